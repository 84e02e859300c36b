import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Assistants

// The details of one library item: its name with the favourite star, its
// description, start and edit, its facts, files, tools, sharing with the
// share code, the user's own chats with it and its instructions. Every
// value comes from `model` (an AssistantDetailModel); its commands go
// through `actions` (the LibraryItemActions of the place that shows it:
// the library's pane or the detail window).
Item {
    id: root
    required property QtObject model
    property Item actions: null
    readonly property int revision: model.revision

    Component.onCompleted: model.load()
    // Ctrl+Return starts a chat with the item, as the start button does.
    Shortcut {
        sequence: "Ctrl+Return"
        enabled: root.visible && root.model.startFailure.length === 0
        onActivated: root.model.start()
    }

    component Section: ColumnLayout {
        id: section
        property string header: ""
        default property alias rows: box.data
        Layout.fillWidth: true
        spacing: 6
        Label {
            visible: section.header.length > 0
            text: section.header
            color: Theme.secondaryText
            font.bold: true
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: box.implicitHeight + 20
            radius: 10
            color: Theme.surface
            border.color: Theme.separator
            ColumnLayout {
                id: box
                anchors.fill: parent
                anchors.margins: 10
                spacing: 8
            }
        }
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            x: 18
            width: scroll.availableWidth - 36
            spacing: 16

            Item { implicitHeight: 4 }

            // The header: name, star, description, actions.
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 10
                RowLayout {
                    Layout.fillWidth: true
                    TextEdit {
                        objectName: "assistantDetailTitle"
                        Layout.fillWidth: true
                        text: root.model.title
                        color: Theme.text
                        font.pixelSize: Theme.titleSize
                        font.bold: true
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                    }
                    ToolButton {
                        objectName: "assistantDetailFavorite"
                        visible: root.model.showsStar
                        text: root.model.favorite ? "★" : "☆"
                        font.pixelSize: Theme.bodySize + 4
                        palette.buttonText: root.model.favorite ? "#e0a100" : Theme.secondaryText
                        ToolTip.visible: hovered
                        ToolTip.text: L10n.t(root.model.favorite ? "ASSISTANTS.REMOVE_FAVORITE_TOOLTIP"
                                                                 : "ASSISTANTS.ADD_FAVORITE_TOOLTIP")
                        Accessible.name: ToolTip.text
                        onClicked: root.model.toggleFavorite()
                    }
                    // The same commands as the item's menu in the library.
                    ToolButton {
                        id: manageButton
                        objectName: "assistantDetailManage"
                        visible: Assistants.model !== null
                        icon.name: "ellipsis.circle"
                        Accessible.name: L10n.t("COMMON.MANAGE")
                        ToolTip.visible: hovered
                        ToolTip.text: L10n.t("COMMON.MANAGE")
                        onClicked: manageMenu.open()
                        LibraryItemMenu {
                            id: manageMenu
                            y: manageButton.height
                            model: Assistants.model
                            key: root.model.key
                            actions: root.actions
                            namePrefix: "assistantDetailMenu"
                        }
                    }
                }
                TextEdit {
                    objectName: "assistantDetailSummary"
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: root.model.summary
                    color: Theme.secondaryText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    font.pixelSize: Theme.bodySize
                }
                RowLayout {
                    spacing: 8
                    Button {
                        objectName: "assistantDetailStart"
                        text: root.model.startText
                        enabled: root.model.startFailure.length === 0
                        highlighted: true
                        onClicked: root.model.start()
                    }
                    Button {
                        objectName: "assistantDetailEdit"
                        visible: root.model.canManage
                        text: L10n.t("COMMON.EDIT")
                        onClicked: root.actions.perform(root.model.key, root.model.editAction)
                    }
                    Button {
                        objectName: "assistantDetailWorksheet"
                        visible: root.model.showsWorksheet
                        text: L10n.t("LESSONS.WORKSHEET.OPEN")
                        onClicked: root.actions.perform(root.model.key, "worksheetOpen")
                    }
                }
                Label {
                    objectName: "assistantDetailStartFailure"
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: root.model.startFailure
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                }
            }

            Section {
                objectName: "assistantDetailFacts"
                header: L10n.t("ASSISTANTS.DETAILS.MENU")
                Repeater {
                    model: root.model.facts
                    delegate: RowLayout {
                        required property var modelData
                        Layout.fillWidth: true
                        Label {
                            text: modelData.label
                            color: Theme.text
                        }
                        Label {
                            objectName: "assistantDetailFact-" + modelData.label
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignRight
                            text: modelData.value
                            color: Theme.secondaryText
                            elide: Text.ElideRight
                        }
                    }
                }
            }

            Section {
                objectName: "assistantDetailFiles"
                visible: root.model.files.length > 0
                header: L10n.t("FILES.TITLE")
                Repeater {
                    model: root.model.files
                    delegate: RowLayout {
                        required property var modelData
                        Layout.fillWidth: true
                        Icon { name: modelData.icon; size: 16; color: Theme.secondaryText }
                        Label {
                            Layout.fillWidth: true
                            text: modelData.name
                            color: Theme.text
                            elide: Text.ElideMiddle
                        }
                    }
                }
            }

            Section {
                objectName: "assistantDetailTools"
                visible: root.model.tools.length > 0
                header: L10n.t("DIALOGS.CHATBOT_FORM.STEP_TOOLS")
                Repeater {
                    model: root.model.tools
                    delegate: RowLayout {
                        required property var modelData
                        Layout.fillWidth: true
                        Icon { name: modelData.icon; size: 16; color: Theme.secondaryText }
                        Label {
                            Layout.fillWidth: true
                            text: modelData.label
                            color: Theme.text
                        }
                    }
                }
            }

            Section {
                objectName: "assistantDetailSharing"
                visible: root.model.showsSharing
                header: L10n.t("ASSISTANTS.DETAILS.SHARING")
                Repeater {
                    model: root.model.sharingLines
                    delegate: Label {
                        required property string modelData
                        Layout.fillWidth: true
                        text: modelData
                        color: Theme.text
                        wrapMode: Text.Wrap
                    }
                }
                Label {
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: root.model.sharedNames
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                }
                RowLayout {
                    Layout.fillWidth: true
                    visible: root.model.showsCode
                    ToolTip.visible: codeHover.hovered
                    ToolTip.text: L10n.t("SHARED.ASSISTANT_SHARE.CODE_HINT")
                    HoverHandler { id: codeHover }
                    Label {
                        text: L10n.t("SHARED.ASSISTANT_SHARE.CODE_LABEL")
                        color: Theme.text
                    }
                    TextEdit {
                        objectName: "assistantDetailCode"
                        Layout.fillWidth: true
                        horizontalAlignment: TextEdit.AlignRight
                        text: root.model.code
                        color: Theme.text
                        font.family: "monospace"
                        readOnly: true
                        selectByMouse: true
                    }
                    ToolButton {
                        objectName: "assistantDetailCopyCode"
                        icon.name: "doc.on.doc"
                        ToolTip.visible: hovered
                        ToolTip.text: L10n.t("ASSISTANT_SHARE.COPY_CODE")
                        Accessible.name: L10n.t("ASSISTANT_SHARE.COPY_CODE")
                        onClicked: root.model.copyCode()
                    }
                }
            }

            Section {
                objectName: "assistantDetailChats"
                header: L10n.t("NATIVE.ASSISTANTS.MY_CHATS")
                BusyIndicator {
                    visible: !root.model.chatsLoaded
                    running: visible
                    implicitWidth: 22
                    implicitHeight: 22
                }
                Label {
                    objectName: "assistantDetailNoChats"
                    visible: root.model.chatsLoaded && root.model.chats.length === 0
                    text: L10n.t("NATIVE.ASSISTANTS.NO_CHATS")
                    color: Theme.secondaryText
                }
                Repeater {
                    model: root.model.chatsLoaded ? root.model.chats : []
                    delegate: ItemDelegate {
                        focusPolicy: Qt.TabFocus
                        required property var modelData
                        objectName: "assistantDetailChat-" + modelData.id
                        Layout.fillWidth: true
                        onClicked: root.model.openChat(modelData.id)
                        contentItem: RowLayout {
                            Label {
                                Layout.fillWidth: true
                                text: modelData.title
                                color: Theme.text
                                elide: Text.ElideRight
                            }
                            Label {
                                objectName: "assistantDetailChatDate-" + modelData.id
                                visible: modelData.date.length > 0
                                text: modelData.date
                                color: Theme.secondaryText
                                font.pixelSize: Theme.bodySize - 2
                            }
                        }
                    }
                }
            }

            Section {
                objectName: "assistantDetailInstructions"
                visible: root.model.instructions.length > 0
                header: L10n.t("ASSISTANTS.INSTRUCTIONS")
                TextEdit {
                    Layout.fillWidth: true
                    text: root.model.instructions
                    color: Theme.secondaryText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    font.pixelSize: Theme.bodySize - 1
                    clip: true
                    Layout.maximumHeight: 12 * (font.pixelSize + 5)
                }
            }
            Item { implicitHeight: 8 }
        }
    }
}
