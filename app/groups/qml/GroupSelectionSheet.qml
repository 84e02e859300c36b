import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The home groups of the teacher's schools, each ticked when the teacher
// follows it; a tick is saved at once, and Close is the only button.
Item {
    id: sheet
    objectName: "groupSelectionSheet"
    required property QtObject model

    Rectangle { anchors.fill: parent; color: Theme.dark ? "#99000000" : "#55000000" }
    MouseArea { anchors.fill: parent }

    Rectangle {
        anchors.centerIn: parent
        width: 460
        height: 480
        radius: Theme.radius
        color: Theme.window

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            ScrollView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentWidth: availableWidth
                ColumnLayout {
                    width: parent.width - 40
                    x: 20
                    spacing: Theme.spacing
                    Label { Layout.topMargin: 14; text: L10n.t("SHARED.NAVIGATION.SELECTEER_GROEPEN"); font.bold: true; color: Theme.text }
                    BusyIndicator { Layout.alignment: Qt.AlignHCenter; visible: sheet.model.selectionLoading; running: visible }
                    Label {
                        visible: !sheet.model.selectionLoading && sheet.model.selectableGroups.length === 0
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: L10n.t("SHARED.SELECT_GROUPS.NO_GROUPS") + " " + L10n.t("SHARED.SELECT_GROUPS.ASK_ADMIN")
                        color: Theme.secondaryText
                    }
                    ColumnRepeater {
                        spacing: Theme.spacing
                        model: sheet.model.selectableGroups
                        delegate: CheckBox {
                            required property var modelData
                            objectName: "selectGroup-" + modelData.id
                            enabled: !sheet.model.selectionBusy
                            checked: modelData.checked
                            text: modelData.schoolYear.length > 0 ? modelData.name + "  \u00b7  " + modelData.schoolYear : modelData.name
                            onToggled: sheet.model.setGroup(modelData.id, checked)
                        }
                    }
                    Label {
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: L10n.t("SHARED.SELECT_GROUPS.SELECT_INSTRUCTION")
                        color: Theme.secondaryText
                        font.pixelSize: Theme.bodySize - 2
                    }
                    Label {
                        objectName: "groupSelectionError"
                        visible: sheet.model.error.length > 0
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: sheet.model.error
                        color: Theme.danger
                    }
                }
            }
            Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.separator }
            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 14
                BusyIndicator { visible: sheet.model.selectionBusy; running: visible; Layout.preferredWidth: 20; Layout.preferredHeight: 20 }
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "groupSelectionClose"
                    enabled: !sheet.model.selectionBusy
                    text: L10n.t("COMMON.CLOSE")
                    onClicked: sheet.model.closeGroupSelection()
                }
            }
        }
    }
}
