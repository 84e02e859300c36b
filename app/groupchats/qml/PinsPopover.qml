import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The open chat's pinned messages; a manager of an open chat unpins them
// one by one.
Popup {
    id: root
    objectName: "groupChatPinsPopover"
    required property var model
    readonly property bool canUnpin: model.conversation.canManage === true
    width: 380
    focus: true
    padding: 16

    contentItem: ColumnLayout {
        spacing: 10
        Label { text: root.model.text("GROUP_CHAT.PINNED"); color: Theme.text; font.bold: true }
        Label {
            objectName: "groupChatNoPins"
            visible: root.model.pinned.length === 0
            text: root.model.text("GROUP_CHAT.NO_PINS")
            color: Theme.secondaryText
        }
        ColumnRepeater {
            spacing: 10
            model: root.model.pinned
            delegate: ColumnLayout {
                id: pinRow
                required property var modelData
                objectName: "groupChatPinRow-" + modelData.id
                Layout.fillWidth: true
                spacing: 6
                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        Layout.fillWidth: true
                        // Author and text as written, never as markup.
                        text: pinRow.modelData.line
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Theme.text
                    }
                    ToolButton {
                        objectName: "groupChatUnpin-" + pinRow.modelData.id
                        visible: root.canUnpin
                        enabled: !root.model.managing
                        flat: true
                        contentItem: Icon { name: "pin.slash"; size: 14; color: Theme.secondaryText }
                        ToolTip.text: root.model.text("GROUP_CHAT.UNPIN")
                        ToolTip.visible: hovered
                        Accessible.name: ToolTip.text
                        onClicked: root.model.togglePin(pinRow.modelData.id)
                    }
                }
                Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.separator }
            }
        }
    }
}
