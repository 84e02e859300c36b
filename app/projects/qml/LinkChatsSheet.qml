import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// Links existing chats into the open project: the window's chats that are
// not linked yet, narrowed by the search, several chosen at once.
Dialog {
    id: sheet
    objectName: "linkChatsSheet"
    required property QtObject model
    modal: true
    width: 480
    height: 520
    title: sheet.model.text("NATIVE.HISTORY.LINK_CHATS_TITLE", { "name": sheet.model.current.name === undefined ? "" : sheet.model.current.name })
    onClosed: sheet.model.resetLink()

    ColumnLayout {
        anchors.fill: parent
        spacing: Theme.spacing
        TextField {
            objectName: "linkChatsSearch"
            Layout.fillWidth: true
            placeholderText: sheet.model.text("HISTORY.SEARCH_HISTORY")
            text: sheet.model.linkSearch
            onTextEdited: sheet.model.linkSearch = text
        }
        ListView {
            objectName: "linkChatsList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: sheet.model.linkCandidates
            delegate: CheckDelegate {
                required property var modelData
                objectName: "linkChat-" + modelData.id
                width: ListView.view.width
                text: modelData.title + "  \u00B7  " + modelData.modified
                checked: modelData.selected
                onClicked: sheet.model.toggleLinkSelection(modelData.id)
            }
        }
        Label {
            objectName: "linkChatsSelected"
            visible: sheet.model.linkSelection.length > 0
            text: sheet.model.text("NATIVE.HISTORY.SELECTED", { "count": sheet.model.linkSelection.length })
            color: Theme.secondaryText
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "linkChatsConfirm"
            text: sheet.model.text("COMMON.ADD")
            enabled: sheet.model.linkSelection.length > 0
            onClicked: {
                sheet.model.linkSelected()
                sheet.close()
            }
        }
        Button {
            text: sheet.model.text("COMMON.CANCEL")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }
}
