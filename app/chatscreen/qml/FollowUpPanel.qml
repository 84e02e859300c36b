import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The chat's waiting follow-up prompts (FollowUpPanelModel): a header with
// its symbol, count and status, then one row per prompt with its actions;
// nothing at all while the queue is empty.
Rectangle {
    id: root
    required property var panel
    visible: root.panel.count > 0
    implicitHeight: visible ? column.implicitHeight + 20 : 0
    radius: 10
    color: Qt.rgba(Theme.secondaryText.r, Theme.secondaryText.g, Theme.secondaryText.b, 0.12)

    // A borderless button that shows only its symbol, its text as tooltip.
    component SymbolButton: ToolButton {
        property string symbol
        property string tip
        flat: true
        ToolTip.text: tip
        ToolTip.visible: hovered
        Accessible.name: tip
        contentItem: Icon {
            name: parent.symbol
            size: 14
            color: parent.enabled ? Theme.text : Theme.secondaryText
        }
        // Borderless: only a soft highlight under the pointer.
        background: Rectangle {
            implicitWidth: 24
            implicitHeight: 24
            radius: 6
            color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, parent.enabled && parent.down ? 0.16 : parent.enabled && parent.hovered ? 0.08 : 0)
        }
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 10
        spacing: 6
        RowLayout {
            Layout.fillWidth: true
            Icon {
                objectName: "followUpSymbol"
                readonly property string symbol: root.panel.headerSymbol
                name: symbol
                size: 14
                color: Theme.secondaryText
            }
            Label {
                objectName: "followUpTitle"
                text: root.panel.title
                font.bold: true
                color: Theme.text
                font.pixelSize: Theme.bodySize - 1
            }
            Label {
                objectName: "followUpStatus"
                text: root.panel.statusText
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize - 1
                elide: Text.ElideRight
                maximumLineCount: 1
                Layout.fillWidth: true
            }
        }
        ColumnRepeater {
            spacing: 6
            objectName: "followUpItems"
            model: root.panel.items
            delegate: RowLayout {
                id: row
                required property var modelData
                required property int index
                readonly property bool editing: root.panel.editing === modelData.id
                objectName: "followUpRow_" + index
                Layout.fillWidth: true
                Label {
                    objectName: "followUpText"
                    visible: !row.editing
                    text: row.modelData.text
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.text
                    font.pixelSize: Theme.bodySize - 1
                    Layout.fillWidth: true
                    HoverHandler { id: textHover }
                    ToolTip.text: row.modelData.text
                    ToolTip.visible: textHover.hovered && truncated
                }
                TextField {
                    objectName: "followUpEditField"
                    visible: row.editing
                    placeholderText: root.panel.text("FOLLOW_UP_QUEUE.EDIT_LABEL")
                    Accessible.name: placeholderText
                    text: root.panel.draft
                    onTextEdited: root.panel.draft = text
                    onVisibleChanged: if (visible) forceActiveFocus()
                    Keys.onReturnPressed: root.panel.submitEdit()
                    Keys.onEnterPressed: root.panel.submitEdit()
                    Keys.onEscapePressed: root.panel.cancelEdit()
                    Layout.fillWidth: true
                }
                SymbolButton {
                    objectName: "followUpSendNow"
                    visible: root.panel.showsSendNow
                    symbol: "paperplane"
                    tip: root.panel.text("FOLLOW_UP_QUEUE.SEND_NOW")
                    onClicked: root.panel.sendNow(row.modelData.id)
                }
                SymbolButton {
                    objectName: "followUpEdit"
                    symbol: "pencil"
                    tip: root.panel.text("FOLLOW_UP_QUEUE.EDIT")
                    onClicked: root.panel.beginEdit(row.modelData.id)
                }
                SymbolButton {
                    objectName: "followUpMoveUp"
                    visible: root.panel.showsMoveButtons
                    enabled: row.index > 0
                    symbol: "arrow.up"
                    tip: root.panel.text("FOLLOW_UP_QUEUE.MOVE_UP")
                    onClicked: root.panel.moveUp(row.modelData.id)
                }
                SymbolButton {
                    objectName: "followUpMoveDown"
                    visible: root.panel.showsMoveButtons
                    enabled: row.index < root.panel.count - 1
                    symbol: "arrow.down"
                    tip: root.panel.text("FOLLOW_UP_QUEUE.MOVE_DOWN")
                    onClicked: root.panel.moveDown(row.modelData.id)
                }
                SymbolButton {
                    objectName: "followUpRemove"
                    symbol: "xmark"
                    tip: root.panel.text("FOLLOW_UP_QUEUE.REMOVE")
                    onClicked: root.panel.remove(row.modelData.id)
                }
            }
        }
    }
}
