import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The card on which the user decides a local command that waits for
// approval. `card` is one entry of CommandList.cards; every decision goes
// to `list`, which hands it to the run coordinator.
Rectangle {
    id: root
    required property var card
    required property var list
    // The chat's inspector: the panel link opens its commands tab; without
    // one (no inspector) the list's own panel opens.
    property var inspector: null
    implicitHeight: column.implicitHeight + 24
    radius: 12
    color: Theme.surface
    border.width: 1
    border.color: Qt.rgba(1, 0.55, 0, 0.6)

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            Icon { name: root.card.symbol; size: 22; color: Theme.accent }
            ColumnLayout {
                spacing: 0
                Layout.fillWidth: true
                Label {
                    objectName: "approvalTitle"
                    text: root.card.title
                    font.bold: true
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    color: Theme.text
                }
                Label {
                    objectName: "approvalChips"
                    text: root.card.chips
                    font.pixelSize: 11
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    color: Theme.secondaryText
                }
            }
        }
        Label {
            visible: root.card.accessLine.length > 0
            text: root.card.accessLine
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            color: Theme.text
        }
        Label {
            visible: root.card.offlineWarning.length > 0
            text: root.card.offlineWarning
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            color: Theme.danger
        }
        Label {
            visible: root.card.moveHint.length > 0
            text: root.card.moveHint
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            color: Theme.secondaryText
        }
        ColumnRepeater {
            spacing: 8
            model: root.card.moves
            TextEdit {
                required property string modelData
                text: modelData
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                Layout.fillWidth: true
                font.family: "monospace"
                color: Theme.text
            }
        }
        Rectangle {
            objectName: "approvalCommandBox"
            visible: root.card.commandText.length > 0
            Layout.fillWidth: true
            // The box holds at most eight lines of the command, cut below.
            implicitHeight: commandBox.height + 16
            radius: 6
            color: Qt.rgba(Theme.window.r, Theme.window.g, Theme.window.b, 0.7)
            TextEdit {
                id: commandBox
                objectName: "approvalCommand"
                x: 8
                y: 8
                width: parent.width - 16
                text: root.card.commandText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font.family: "monospace"
                color: Theme.text
                clip: true
                height: Math.min(implicitHeight, Math.ceil(fontMetrics.lineSpacing * 8))
            }
            FontMetrics { id: fontMetrics; font: commandBox.font }
        }
        ColumnRepeater {
            spacing: 8
            model: root.card.notices
            Label {
                required property string modelData
                text: modelData
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                color: Theme.danger
            }
        }
        ColumnLayout {
            visible: root.card.filesTitle.length > 0
            spacing: 2
            property bool open: false
            id: files
            Label {
                text: (files.open ? "\u25BE " : "\u25B8 ") + root.card.filesTitle
                color: Theme.text
                MouseArea { anchors.fill: parent; onClicked: files.open = !files.open }
            }
            ColumnRepeater {
                spacing: 2
                model: files.open ? root.card.files : []
                Label {
                    required property string modelData
                    text: modelData
                    font.family: "monospace"
                    font.pixelSize: 11
                    color: Theme.text
                }
            }
        }
        Label {
            visible: root.card.purpose.length > 0
            text: root.card.purpose
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            color: Theme.secondaryText
        }
        Label {
            visible: root.card.trustHint.length > 0
            text: root.card.trustHint
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            font.pixelSize: 11
            color: Theme.secondaryText
        }
        // The decisions wrap onto more lines when the card is narrow; the
        // primary one stays at the trailing edge, inside the card.
        // Return (or Enter) acts only on the decision that has the keyboard
        // focus: typed anywhere else, in the composer say, it decides nothing.
        Flow {
            objectName: "approvalButtons"
            Layout.fillWidth: true
            spacing: 8
            layoutDirection: Qt.RightToLeft
            Button {
                objectName: "approvalRun"
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                text: root.card.primaryLabel
                highlighted: true
                onClicked: root.list.decide(root.card.id, true, "")
            }
            Button {
                objectName: "approvalSandboxAuto"
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                visible: root.card.sandboxAutoLabel.length > 0
                text: root.card.sandboxAutoLabel
                onClicked: root.list.decide(root.card.id, true, "sandbox_auto")
            }
            Button {
                objectName: "approvalTrust"
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                visible: root.card.trustLabel.length > 0
                text: root.card.trustLabel
                onClicked: root.list.decide(root.card.id, true, "trust_project")
            }
            Button {
                objectName: "approvalAlwaysAllow"
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                visible: root.card.ruleItems.length > 0
                text: root.card.alwaysAllowLabel + " \u25BE"
                onClicked: ruleMenu.open()
                Menu {
                    id: ruleMenu
                    Repeater {
                        model: root.card.ruleItems
                        MenuItem {
                            required property var modelData
                            text: modelData.label
                            onTriggered: root.list.decide(root.card.id, true, modelData.remember)
                        }
                    }
                }
            }
            Button {
                objectName: "approvalDeny"
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                text: root.card.denyLabel
                onClicked: root.list.decide(root.card.id, false, "")
            }
            Button {
                objectName: "approvalPanelLink"
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                text: root.card.panelLink
                flat: true
                onClicked: {
                    if (root.inspector)
                        root.inspector.showPanel("commands")
                    else
                        root.list.openPanel()
                }
            }
        }
    }
}
