import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Rendering

// The page of an automation run in place of the chat: the run's card with
// its status, step, message and error (and the recovery of an unconfirmed
// start), one row per reported step, the approval box while a step waits,
// the outputs and quality details, and the page's own error.
Rectangle {
    id: root
    objectName: "n8nRunView"
    property var run: null
    color: Theme.window

    function tint(name) {
        if (name === "green") return "#2f9e44"
        if (name === "red") return Theme.danger
        if (name === "orange") return "#e8590c"
        return Theme.secondaryText
    }

    ScrollView {
        id: scroller
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            x: Math.max(28, (scroller.availableWidth - width) / 2)
            y: 24
            width: Math.min(860, scroller.availableWidth - 56)
            spacing: 18

            BusyIndicator {
                Layout.alignment: Qt.AlignHCenter
                visible: root.run !== null && !root.run.hasRun && !root.run.loaded
                running: visible
            }
            RowLayout {
                visible: root.run !== null && !root.run.hasRun && root.run.loaded
                spacing: 6
                Icon { name: "exclamationmark.triangle"; size: 16; color: Theme.secondaryText }
                Label { text: L10n.t("CHAT.GENERIC_ERROR"); color: Theme.secondaryText }
            }

            // The run card.
            Rectangle {
                objectName: "n8nRunCard"
                Layout.fillWidth: true
                visible: root.run !== null && root.run.hasRun
                implicitHeight: card.implicitHeight + 28
                radius: 12
                color: Qt.rgba(Theme.secondaryText.r, Theme.secondaryText.g, Theme.secondaryText.b, 0.12)
                ColumnLayout {
                    id: card
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 14
                    spacing: 8
                    RowLayout {
                        spacing: 12
                        BusyIndicator {
                            visible: root.run !== null && root.run.waiting
                            running: visible
                            implicitWidth: 22
                            implicitHeight: 22
                        }
                        Icon {
                            objectName: "n8nRunStatusIcon"
                            visible: root.run !== null && !root.run.waiting
                            name: root.run !== null ? root.run.statusSymbol : ""
                            size: 22
                            color: root.tint(root.run !== null ? root.run.statusTint : "")
                        }
                        ColumnLayout {
                            spacing: 2
                            Label {
                                objectName: "n8nRunHeading"
                                text: root.run !== null ? root.run.heading : ""
                                color: Theme.text
                                font.pixelSize: Theme.bodySize + 1
                                font.bold: true
                            }
                            Label {
                                objectName: "n8nRunStep"
                                visible: text.length > 0
                                text: root.run !== null ? root.run.step : ""
                                color: Theme.secondaryText
                            }
                        }
                    }
                    TextEdit {
                        objectName: "n8nRunMessage"
                        Layout.fillWidth: true
                        visible: text.length > 0
                        text: root.run !== null ? root.run.message : ""
                        color: Theme.text
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        font.pixelSize: Theme.bodySize
                    }
                    TextEdit {
                        objectName: "n8nRunError"
                        Layout.fillWidth: true
                        visible: text.length > 0
                        text: root.run !== null ? root.run.runError : ""
                        color: Theme.danger
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        font.pixelSize: Theme.bodySize
                    }
                    Button {
                        objectName: "n8nRunRecover"
                        visible: root.run !== null && root.run.canRecover
                        enabled: root.run !== null && !root.run.busy
                        text: L10n.t("NATIVE.N8N.RECOVER_START")
                        onClicked: root.run.recover()
                    }
                }
            }

            // The steps the workflow reported.
            ColumnRepeater {
                spacing: 18
                model: root.run !== null && root.run.hasRun ? root.run.steps : []
                delegate: ColumnLayout {
                    required property var modelData
                    objectName: "n8nRunStep-" + modelData.id
                    Layout.fillWidth: true
                    spacing: 4
                    RowLayout {
                        spacing: 6
                        Icon {
                            name: modelData.symbol
                            size: 16
                            color: modelData.failed ? Theme.danger : Theme.text
                        }
                        Label {
                            objectName: "n8nRunStepTitle"
                            text: modelData.title
                            color: modelData.failed ? Theme.danger : Theme.text
                            font.pixelSize: Theme.bodySize
                            font.weight: Font.DemiBold
                        }
                    }
                    // The workflow's answer in the answers' one Markdown
                    // renderer: nothing in it is fetched from outside.
                    MarkdownView {
                        objectName: "n8nRunStepResponse"
                        Layout.fillWidth: true
                        visible: modelData.response.length > 0
                        source: modelData.response
                    }
                }
            }

            // The decision a waiting step asks for.
            Rectangle {
                objectName: "n8nApprovalBox"
                Layout.fillWidth: true
                visible: root.run !== null && root.run.showsApproval
                implicitHeight: approval.implicitHeight + 28
                radius: 12
                color: Qt.rgba(0.91, 0.35, 0.05, 0.08)
                ColumnLayout {
                    id: approval
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 14
                    spacing: 10
                    TextBox {
                        objectName: "n8nApprovalDraft"
                        Layout.fillWidth: true
                        placeholderText: L10n.t("CHAT.TYPE_MESSAGE")
                        wrapMode: TextEdit.Wrap
                        text: root.run !== null ? root.run.draft : ""
                        onTextChanged: if (root.run !== null && root.run.draft !== text) root.run.draft = text
                    }
                    RowLayout {
                        spacing: 8
                        RowRepeater {
                            spacing: 8
                            model: root.run !== null ? root.run.choices : []
                            delegate: Button {
                                required property var modelData
                                required property int index
                                objectName: "n8nChoice-" + modelData.value
                                text: modelData.label
                                highlighted: modelData.prominent
                                enabled: !root.run.busy
                                onClicked: root.run.resume(index)
                            }
                        }
                        Item { Layout.fillWidth: true }
                    }
                }
            }

            // The run's files and its quality details.
            ColumnLayout {
                Layout.fillWidth: true
                visible: root.run !== null && root.run.hasRun && (root.run.outputs.length > 0 || root.run.details.length > 0)
                spacing: 8
                ColumnRepeater {
                    spacing: 8
                    model: root.run !== null ? root.run.outputs : []
                    delegate: Button {
                        required property var modelData
                        required property int index
                        objectName: "n8nOutput-" + modelData.id
                        text: modelData.name
                        enabled: !root.run.opening
                        onClicked: root.run.openOutput(index)
                        contentItem: RowLayout {
                            spacing: 6
                            Icon { name: "arrow.down.doc"; size: 14; color: Theme.text }
                            Label { text: modelData.name; color: Theme.text }
                        }
                    }
                }
                // The quality details, closed until asked for.
                ColumnLayout {
                    Layout.fillWidth: true
                    visible: root.run !== null && root.run.details.length > 0
                    spacing: 4
                    Button {
                        id: detailsToggle
                        objectName: "n8nQualityDetails"
                        property bool expanded: false
                        flat: true
                        text: (expanded ? "\u25BE " : "\u25B8 ") + L10n.t("ADMIN.SCHOOL_DOCUMENT.QUALITY_DETAILS")
                        onClicked: expanded = !expanded
                    }
                    TextEdit {
                        objectName: "n8nQualityDetailsText"
                        Layout.fillWidth: true
                        visible: detailsToggle.expanded
                        text: root.run !== null ? root.run.details : ""
                        color: Theme.secondaryText
                        readOnly: true
                        selectByMouse: true
                        font.family: "monospace"
                        font.pixelSize: Theme.bodySize - 2
                        wrapMode: TextEdit.Wrap
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                visible: root.run !== null && root.run.error.length > 0
                spacing: 6
                Icon { name: "exclamationmark.triangle.fill"; size: 14; color: Theme.danger }
                TextEdit {
                    objectName: "n8nRunPageError"
                    Layout.fillWidth: true
                    text: root.run !== null ? root.run.error : ""
                    color: Theme.danger
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    font.pixelSize: Theme.bodySize
                }
            }
        }
    }
}
