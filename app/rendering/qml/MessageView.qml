import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Rendering

// One exchange: the prompt at the trailing edge, the answer below it with
// its state and its actions. Everything shown comes from `model`.
Item {
    id: root
    property MessageViewModel model
    property bool canOpenFiles: false
    property var approvedFolders: []
    // The window's stored files (attachments and generated images); without
    // it the chips cannot open and images do not load.
    property StoredFiles storedFiles: null
    // The list this exchange scrolls in (see MarkdownView.viewport).
    property Flickable viewport: null
    signal openWorkspaceFile(string path)

    implicitHeight: column.implicitHeight

    // The export formats' menu, made the first time it opens (one per
    // message, not one per button).
    function openExportMenu(button) {
        exportMenuLoader.active = true
        exportMenuLoader.item.popup(button, 0, button.height)
    }
    Loader {
        id: exportMenuLoader
        active: false
        sourceComponent: Menu {
            objectName: "exportMenu"
            Repeater {
                model: root.model.exportFormats
                delegate: MenuItem {
                    objectName: "exportFormat_" + modelData.id
                    text: modelData.text
                    onTriggered: root.model.exportAs(modelData.id)
                }
            }
        }
    }

    // The earlier answers' menu, made the first time it opens.
    function openVersionsMenu(button, title) {
        versionsMenuLoader.active = true
        versionsMenuLoader.item.title = title
        versionsMenuLoader.item.popup(button, 0, button.height)
    }
    Loader {
        id: versionsMenuLoader
        active: false
        sourceComponent: Menu {
            id: versionsMenu
            objectName: "versionsMenu"
            MenuItem {
                text: versionsMenu.title
                enabled: false
            }
            Repeater {
                model: root.model.versionItems
                delegate: MenuItem {
                    objectName: "version_" + index
                    text: modelData.text
                    onTriggered: root.model.chooseVersion(modelData.id)
                }
            }
        }
    }

    // The answer's sources, open while the model says so; made the first
    // time they are shown.
    Loader {
        active: root.model.showsSources
        sourceComponent: Popup {
            objectName: "sourcesPopup"
            parent: T.Overlay.overlay
            x: parent ? (parent.width - width) / 2 : 0
            y: parent ? (parent.height - height) / 3 : 0
            modal: true
            padding: 0
            visible: true
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
            onClosed: root.model.closeSources()
            SourcesSheet {
                objectName: "sourcesSheet"
                sources: root.model.sources
                onClosed: root.model.closeSources()
            }
        }
    }

    // The pending export's options sheet, open while the model says so.
    Loader {
        active: root.model.showsExport
        sourceComponent: Popup {
            objectName: "exportPopup"
            parent: T.Overlay.overlay
            x: parent ? (parent.width - width) / 2 : 0
            y: parent ? (parent.height - height) / 3 : 0
            modal: true
            padding: 0
            visible: true
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
            onClosed: root.model.cancelExport()
            MessageExportSheet {
                objectName: "exportSheet"
                format: root.model.exportFormat
                onExportChosen: (includeHeaders) => root.model.confirmExport(includeHeaders)
                onCancelled: root.model.cancelExport()
            }
        }
    }

    // The answer read aloud, open while the model says so; each opening has
    // a player of its own.
    Loader {
        active: root.model.showsReadAloud
        sourceComponent: Popup {
            objectName: "readAloudPopup"
            parent: T.Overlay.overlay
            x: parent ? (parent.width - width) / 2 : 0
            y: parent ? (parent.height - height) / 3 : 0
            modal: true
            padding: 0
            visible: true
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
            onClosed: root.model.closeReadAloud()
            ReadAloudSheet {
                objectName: "readAloudSheet"
                markdown: root.model.readAloudMarkdown
                player: root.model.readAloudPlayer
                title: root.model.readAloudTexts.title
                pauseText: root.model.readAloudTexts.pause
                resumeText: root.model.readAloudTexts.resume
                cancelText: root.model.readAloudTexts.cancel
                onClosed: root.model.closeReadAloud()
            }
        }
    }

    Column {
        id: column
        width: root.width
        spacing: 10

        Item {
            objectName: "promptSection"
            visible: root.model.hasPromptSection
            width: parent.width
            height: visible ? promptColumn.implicitHeight : 0

            Column {
                id: promptColumn
                anchors.right: parent.right
                width: Math.min(implicitWidth, parent.width - 80)
                spacing: 6

                Row {
                    visible: root.model.hasVersionHeader
                    anchors.right: parent.right
                    spacing: 4
                    Icon {
                        name: "clock.arrow.circlepath"
                        size: 12
                        color: Theme.secondaryText
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Label {
                        text: root.model.versionHeaderText
                        font.pixelSize: 11
                        color: Theme.secondaryText
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }

                Rectangle {
                    id: bubble
                    objectName: "promptBubble"
                    visible: root.model.promptText.length > 0
                    anchors.right: parent.right
                    width: Math.min(promptLabel.implicitWidth + 28, root.width - 80)
                    height: promptLabel.implicitHeight + 20
                    radius: 14
                    color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12)

                    TextEdit {
                        id: promptLabel
                        x: 14
                        y: 10
                        width: Math.min(implicitWidth, root.width - 80 - 28)
                        text: root.model.promptText
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.Wrap
                        readOnly: true
                        selectByMouse: true
                        color: Theme.text
                        font.pixelSize: Theme.bodySize
                        clip: root.model.promptLineLimit > 0
                        height: root.model.promptLineLimit > 0
                                ? Math.min(implicitHeight, root.model.promptLineLimit * font.pixelSize * 1.4)
                                : implicitHeight
                    }

                    ToolButton {
                        visible: root.model.promptLong
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        flat: true
                        contentItem: Icon {
                            name: root.model.promptExpanded ? "chevron.up" : "chevron.down"
                            color: Theme.secondaryText
                        }
                        ToolTip.visible: hovered
                        ToolTip.text: root.model.expandTooltip
                        onClicked: root.model.togglePromptExpanded()
                    }
                }

                ToolButton {
                    objectName: "restorePrompt"
                    visible: root.model.restoreShown
                    enabled: root.model.restoreEnabled
                    anchors.right: parent.right
                    flat: true
                    contentItem: Icon {
                        name: "clock.arrow.circlepath"
                        size: 14
                        color: Theme.secondaryText
                    }
                    ToolTip.visible: hovered
                    ToolTip.text: root.model.restoreText
                    Accessible.name: root.model.restoreText
                    onClicked: root.model.restore()
                }

                // Made only for a prompt with files: most exchanges have none,
                // and a long chat makes many exchanges.
                Loader {
                    objectName: "promptAttachmentsLoader"
                    active: root.model.promptAttachments.length > 0
                    anchors.right: parent.right
                    sourceComponent: PromptAttachmentsView {
                        objectName: "promptAttachments"
                        attachments: PromptAttachmentsModel {
                            files: root.storedFiles
                            attachments: root.model.promptAttachments
                            onNoticeRequested: (text) => root.model.showNotice(text)
                        }
                    }
                }
            }
        }

        Column {
            objectName: "responseSection"
            width: parent.width
            spacing: 8

            // The model's reasoning, folded behind its label until opened.
            Column {
                objectName: "reasoning"
                visible: root.model.reasoningVisible
                width: parent.width
                spacing: 4
                ToolButton {
                    objectName: "reasoningToggle"
                    flat: true
                    padding: 2
                    contentItem: Row {
                        spacing: 6
                        Icon {
                            name: root.model.reasoningExpanded ? "chevron.down" : "chevron.right"
                            size: 11
                            color: Theme.secondaryText
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Icon {
                            name: "brain"
                            color: Theme.secondaryText
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Label {
                            text: root.model.reasoningLabel
                            color: Theme.secondaryText
                            font.pixelSize: 13
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    onClicked: root.model.toggleReasoning()
                }
                TextEdit {
                    objectName: "reasoningText"
                    visible: root.model.reasoningExpanded
                    width: parent.width
                    text: root.model.reasoning
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    readOnly: true
                    selectByMouse: true
                    color: Theme.secondaryText
                    font.pixelSize: 13
                }
            }

            Loader {
                objectName: "workflowStepsLoader"
                active: root.model.showsWorkflowSteps
                width: parent.width
                sourceComponent: WorkflowStepsView {
                    objectName: "workflowSteps"
                    width: parent ? parent.width : 0
                    steps: root.model.workflowSteps
                }
            }

            MarkdownView {
                objectName: "answer"
                visible: root.model.mainKind === "markdown"
                width: parent.width
                answerOf: root.model
                viewport: root.viewport
                canOpenFiles: root.canOpenFiles
                approvedFolders: root.approvedFolders
                onOpenWorkspaceFile: (path) => root.openWorkspaceFile(path)
            }

            Loader {
                objectName: "repeatedAnswersLoader"
                active: root.model.mainKind === "repeated"
                width: parent.width
                sourceComponent: RepeatedAnswersView {
                    objectName: "repeatedAnswers"
                    width: parent ? parent.width : 0
                    answers: root.model.repeatedAnswers
                }
            }

            Loader {
                objectName: "quizLoader"
                active: root.model.showsQuiz
                width: parent.width
                sourceComponent: QuizView {
                    objectName: "quiz"
                    width: parent ? parent.width : 0
                    quiz: root.model.quiz
                }
            }

            Row {
                objectName: "errorLabel"
                visible: root.model.mainKind === "error"
                width: parent.width
                spacing: 6
                Icon {
                    name: "exclamationmark.triangle.fill"
                    color: Theme.danger
                }
                TextEdit {
                    width: parent.width - 22
                    text: root.model.errorText
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    color: Theme.danger
                    wrapMode: TextEdit.Wrap
                    font.pixelSize: Theme.bodySize
                }
            }

            Row {
                objectName: "generating"
                visible: root.model.mainKind === "generating"
                spacing: 8
                BusyIndicator { width: 18; height: 18; running: parent.visible }
                Label { text: root.model.generatingText; color: Theme.secondaryText }
            }

            Loader {
                objectName: "generatedImagesLoader"
                active: root.model.generatedImages.length > 0
                width: parent.width
                sourceComponent: GeneratedImagesView {
                    objectName: "generatedImages"
                    width: parent ? parent.width : 0
                    files: root.storedFiles
                    images: root.model.generatedImages
                }
            }

            Label {
                objectName: "stopNotice"
                visible: root.model.stopText.length > 0
                text: root.model.stopText
                color: Theme.secondaryText
            }

            // The workflow's end, and the card of a step that waits for the user.
            Rectangle {
                objectName: "workflowEndCard"
                visible: root.model.showsEndCard
                width: parent.width
                height: visible ? endColumn.implicitHeight + 24 : 0
                radius: 12
                color: Theme.window
                border.color: Theme.separator
                Column {
                    id: endColumn
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 6
                    Row {
                        spacing: 6
                        Icon {
                            name: "checkmark.seal"
                            color: Theme.accent
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Label {
                            objectName: "workflowEndHeading"
                            text: root.model.endCardHeading
                            font.pixelSize: 16
                            font.weight: Font.DemiBold
                            color: Theme.text
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    Loader {
                        active: root.model.showsEndCard && root.model.endCardMessage.length > 0
                        width: parent.width
                        sourceComponent: MarkdownView {
                            width: parent ? parent.width : 0
                            source: root.model.endCardMessage
                        }
                    }
                }
            }

            Loader {
                objectName: "workflowCardLoader"
                active: root.model.workflowCardKind.length > 0
                width: parent.width
                sourceComponent: WorkflowActionCard {
                    objectName: "workflowCard"
                    width: parent ? parent.width : 0
                    card: root.model.workflowCard
                    approval: root.model.workflowCardKind === "approval"
                }
            }

            Loader {
                objectName: "sourceUsageLoader"
                active: root.model.showsSourceUsage
                width: parent.width
                sourceComponent: SourceUsageView {
                    objectName: "sourceUsage"
                    width: parent ? parent.width : 0
                    sources: root.model.sources
                }
            }

            // The actions wrap onto a next row where the answer is narrow
            // (the right panel open beside it): none is cut off.
            Flow {
                objectName: "actionBar"
                visible: root.model.showsActionBar
                width: parent.width
                spacing: 14

                Label {
                    visible: root.model.modelLabel.length > 0
                    height: actionRepeater.count > 0 && actionRepeater.itemAt(0) ? actionRepeater.itemAt(0).height
                                                                                  : implicitHeight
                    verticalAlignment: Text.AlignVCenter
                    text: root.model.modelLabel
                    font.pixelSize: 11
                    color: Theme.secondaryText
                }

                Repeater {
                    id: actionRepeater
                    model: root.model.actionItems
                    delegate: Button {
                        objectName: "action_" + modelData.id
                        flat: true
                        enabled: modelData.enabled
                        text: modelData.text
                        font.pixelSize: 12
                        onClicked: {
                            if (modelData.id === "export")
                                root.openExportMenu(this)
                            else if (modelData.id === "versions")
                                root.openVersionsMenu(this, modelData.text)
                            else
                                root.model.trigger(modelData.id)
                        }
                    }
                }
            }
        }
    }
}
