import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Corvane.Ui
import Corvane.Composer
import Corvane.Rendering
import Corvane.Commands
import Corvane.Assistants
import Corvane.Inspector
import Corvane.Review
import QtQuick.Layouts

// The page of the open chat, made for one chat: the chat stays this page's
// own until the page goes, so nothing here reads a chat that is changing.
ChatPage {
    id: root
    required property var chat
    required property var screens
    page: chat.page
    messageDelegate: messageView
    composer: chatComposer
    // The card of the library item the chat belongs to (none for other
    // chats) while the chat has no messages; its suggested question goes to
    // the composer, unsent.
    emptyChat: Component {
        AssistantChatIntro {
            chatId: root.chat.chatId
            onSuggestion: (question) => root.chat.composer.text = question
        }
    }
    // The chat's answers as versions of one text, while the page's switch
    // for tracked changes is on.
    trackedChangesEditor: Component {
        Loader {
            active: root.chat.trackedChanges !== null
            sourceComponent: TrackedChangesView {
                objectName: "trackedChangesView"
                model: root.chat.trackedChanges
                onCloseRequested: root.page.trackedChanges = false
            }
        }
    }
    inspectorOpen: chat.views.inspector !== null && chat.views.inspector.open
    inspector: Component {
        InspectorView {
            inspector: root.chat.views.inspector
            coordinator: root.screens.coordinator
        }
    }

    // One exchange of the chat, drawn by the message rendering, with the
    // agent's work log above the answer and a proposed plan's card below it.
    Component {
        id: messageView
        // Placed by bindings rather than a Column, so the list measures
        // an exchange as soon as it is made (see ChatPage).
        Item {
            id: exchange
            property var message
            readonly property string messageId: message !== undefined ? message.id : ""
            readonly property var views: root.chat.views
            readonly property var log: views.exchanges >= 0 ? views.workLog(messageId) : null
            readonly property var plan: views.exchanges >= 0 ? views.planCard(messageId) : null
            readonly property real gap: Theme.spacing
            implicitHeight: planLoader.y + planLoader.height
            Loader {
                id: logLoader
                objectName: "workLogLoader"
                width: parent.width
                active: exchange.log !== null
                sourceComponent: WorkLog {
                    objectName: "workLog"
                    width: exchange.width
                    log: exchange.log
                }
            }
            Loader {
                id: body
                y: logLoader.height > 0 ? logLoader.height + exchange.gap : 0
                width: parent.width
                active: exchange.message !== undefined && exchange.message.view !== null
                sourceComponent: MessageView {
                    objectName: "messageView"
                    width: body.width
                    model: exchange.message.view
                    viewport: root.messageViewport
                    storedFiles: root.screens.storedFiles
                    // Links to files of the chat's folder open in the inspector.
                    canOpenFiles: true
                    approvedFolders: root.chat.views.fileFolders
                    onOpenWorkspaceFile: (path) => root.chat.openWorkspaceFile(path)
                }
            }
            Loader {
                id: planLoader
                objectName: "planCardLoader"
                y: body.y + body.height + (planLoader.height > 0 ? exchange.gap : 0)
                active: exchange.plan !== null
                sourceComponent: PlanCard {
                    objectName: "planCard"
                    width: Math.min(exchange.width, 640)
                    card: exchange.plan
                }
            }
        }
    }

    // The chat of an automation run shows the run's page in its place.
    readonly property var automationRun: Assistants.model !== null ? Assistants.model.runPage(root.chat) : null
    Loader {
        objectName: "automationRunLoader"
        anchors.fill: parent
        z: 10
        active: root.automationRun !== null && root.automationRun.shown
        sourceComponent: N8nRunView {
            run: root.automationRun
        }
    }

    // The passage being commented on, while the page has an annotation sheet.
    Loader {
        active: root.page.annotating !== null
        sourceComponent: Popup {
            objectName: "annotationPopup"
            parent: T.Overlay.overlay
            x: parent ? (parent.width - width) / 2 : 0
            y: parent ? (parent.height - height) / 4 : 0
            modal: true
            padding: 0
            visible: true
            closePolicy: Popup.CloseOnEscape
            onClosed: if (root.page.annotating !== null) root.page.annotating.cancel()
            AnnotationSheet {
                sheet: root.page.annotating
                texts: root.screens.composerTexts
            }
        }
    }

    Component {
        id: chatComposer
        // The chat's local commands (approval cards, commands panel) sit
        // right above its composer.
        ColumnLayout {
            spacing: Theme.spacing
            ChatCommands {
                objectName: "chatCommands"
                coordinator: root.screens.coordinator
                chatId: root.chat.chatId
                inspector: root.chat.views.inspector
                Layout.fillWidth: true
            }
            // The input box, and beside it the chat's settings button
            // (while the chat has a settings panel), bottom aligned.
            RowLayout {
                id: composerRow
                objectName: "chatComposerRow"
                Layout.fillWidth: true
                spacing: 8
                readonly property var settingsPanel: root.screens.chatSettings && root.screens.chatSettings.panel
                                                     ? root.screens.chatSettings.panel : null
                ComposerView {
                    objectName: "chatComposer"
                    model: root.chat.composer
                    texts: root.screens.composerTexts
                    filePicker: root.screens.filePicker
                    controls: root.chat.controls
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignBottom
                }
                Loader {
                    active: composerRow.settingsPanel !== null
                    visible: active
                    Layout.alignment: Qt.AlignBottom
                    Layout.bottomMargin: 12
                    sourceComponent: ComposerIconButton {
                        readonly property var panel: composerRow.settingsPanel
                        objectName: "chatSettingsButton"
                        T.ToolTip.text: root.screens.composerTexts.text("CHAT.OPEN_SETTINGS")
                        T.ToolTip.visible: hovered
                        Accessible.name: T.ToolTip.text
                        onClicked: panel.shown ? panel.close() : panel.open()
                        contentItem: Icon {
                            name: "slider.horizontal.3"
                            size: 20
                            color: Theme.secondaryText
                        }
                    }
                }
            }
        }
    }
}
