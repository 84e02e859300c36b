import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The open chat's activity: its title and the steps the teacher chose.
Popup {
    id: root
    objectName: "groupChatActivityPopover"
    required property var model
    property string activity
    width: 340
    focus: true
    padding: 16

    contentItem: ColumnLayout {
        spacing: 8
        Label { text: root.model.text("GROUP_CHAT.ACTIVITY"); color: Theme.secondaryText; font.pixelSize: Theme.bodySize - 2 }
        Label {
            objectName: "groupChatActivityTitle"
            Layout.fillWidth: true
            text: root.model.text("GROUP_CHAT.ACTIVITY_" + root.activity)
            color: Theme.text
            font.bold: true
            wrapMode: Text.Wrap
        }
        Label {
            objectName: "groupChatActivitySteps"
            Layout.fillWidth: true
            text: root.model.text("GROUP_CHAT.STEPS_" + root.activity)
            textFormat: Text.PlainText
            color: Theme.text
            wrapMode: Text.Wrap
        }
    }
}
