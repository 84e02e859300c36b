import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Forms

// The intake of an automation workflow: its title and description, the
// form, any error in red, and Cancel and Start. The form is disabled while
// the start runs; Cancel stays usable.
Rectangle {
    id: root
    objectName: "n8nIntakeSheet"
    required property var intake
    signal closeRequested()
    implicitWidth: 560
    implicitHeight: Math.max(360, Math.min(620, content.implicitHeight + 120))
    radius: 12
    color: Theme.surface
    border.color: Theme.separator

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12

        RowLayout {
            spacing: 8
            Icon {
                name: "point.3.connected.trianglepath.dotted"
                size: 20
                color: Theme.text
            }
            Label {
                objectName: "n8nIntakeTitle"
                Layout.fillWidth: true
                text: root.intake.title
                color: Theme.text
                font.pixelSize: Theme.titleSize - 2
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
        }
        Label {
            Layout.fillWidth: true
            visible: text.length > 0
            text: root.intake.description
            color: Theme.secondaryText
            font.pixelSize: Theme.bodySize
            wrapMode: Text.Wrap
        }

        ScrollView {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: availableWidth
            ColumnLayout {
                id: content
                width: scroller.availableWidth
                spacing: 12
                enabled: !root.intake.starting

                BusyIndicator {
                    objectName: "n8nIntakeLoading"
                    Layout.alignment: Qt.AlignHCenter
                    visible: root.intake.loading
                    running: visible
                }
                FormFields {
                    objectName: "n8nIntakeForm"
                    Layout.fillWidth: true
                    visible: root.intake.hasFields
                    form: root.intake.fields
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            visible: root.intake.error.length > 0
            spacing: 6
            Icon {
                name: "exclamationmark.triangle.fill"
                size: 14
                color: Theme.danger
            }
            TextEdit {
                objectName: "n8nIntakeError"
                Layout.fillWidth: true
                text: root.intake.error
                color: Theme.danger
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font.pixelSize: Theme.bodySize
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            Button {
                objectName: "n8nIntakeCancel"
                text: L10n.t("COMMON.CANCEL")
                onClicked: root.closeRequested()
            }
            Button {
                objectName: "n8nIntakeStart"
                enabled: root.intake.canStart
                text: root.intake.starting ? "…" : L10n.t("ADMIN.N8N_WORKFLOW.START")
                highlighted: true
                onClicked: root.intake.start()
            }
        }
    }
}
