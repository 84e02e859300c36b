import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Rendering

// Answers a workflow step that waits: approve or refuse (with a free answer),
// or continue or stop.
Rectangle {
    id: root
    property WorkflowCardModel card
    property bool approval: true

    implicitHeight: column.implicitHeight + 28
    radius: 12
    color: Theme.window
    border.color: Theme.separator

    ColumnLayout {
        id: column
        x: 14
        y: 14
        width: root.width - 28
        spacing: 10

        Label { text: root.card.heading; font.weight: Font.DemiBold; color: Theme.text; wrapMode: Text.Wrap; Layout.fillWidth: true }
        MarkdownView { visible: root.card.context.length > 0; source: root.card.context; Layout.fillWidth: true }

        RowLayout {
            visible: root.approval
            Button { objectName: "approveButton"; text: root.card.yesText; highlighted: true; onClicked: root.card.choose("yes") }
            Button { text: root.card.noText; onClicked: root.card.choose("no") }
        }
        RowLayout {
            visible: root.approval
            Layout.fillWidth: true
            TextField {
                Layout.fillWidth: true
                placeholderText: root.card.otherPlaceholder
                text: root.card.custom
                onTextEdited: root.card.custom = text
                onAccepted: root.card.submitCustom()
            }
            Button {
                enabled: root.card.canSend
                onClicked: root.card.submitCustom()
                contentItem: Icon { name: "paperplane.fill"; color: Theme.accent }
            }
        }

        RowLayout {
            visible: !root.approval
            Button { text: root.card.continueText; highlighted: true; onClicked: root.card.continueRun() }
            Button { text: root.card.stopText; onClicked: root.card.stopRun() }
        }
    }
}
