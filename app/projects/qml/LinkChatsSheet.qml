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
                id: linkRow
                required property var modelData
                objectName: "linkChat-" + modelData.id
                width: ListView.view.width
                text: modelData.title
                checked: modelData.selected
                onClicked: sheet.model.toggleLinkSelection(modelData.id)
                // The style draws the check box at the row's trailing edge:
                // the texts keep clear of it.
                contentItem: RowLayout {
                    spacing: Theme.spacing
                    Label {
                        objectName: "linkChatTitle-" + linkRow.modelData.id
                        Layout.fillWidth: true
                        text: linkRow.modelData.title
                        color: Theme.text
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Icon {
                        visible: linkRow.modelData.place.length > 0
                        name: linkRow.modelData.placeIcon
                        color: Theme.secondaryText
                        size: 12
                    }
                    Label {
                        objectName: "linkChatPlace-" + linkRow.modelData.id
                        visible: linkRow.modelData.place.length > 0
                        text: linkRow.modelData.place
                        color: Theme.secondaryText
                        font.pixelSize: 12
                    }
                    Label {
                        objectName: "linkChatModified-" + linkRow.modelData.id
                        Layout.rightMargin: linkRow.indicator.width + linkRow.spacing
                        text: linkRow.modelData.modified
                        color: Theme.secondaryText
                        font.pixelSize: 12
                    }
                }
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
