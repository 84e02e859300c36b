import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Corvane.Ui

// The message input of the chat and start screens: attachment chips,
// passage comments, the text and the control row. The chat screen hosts it
// with its ComposerModel and texts and connects the model's signals.
T.Control {
    id: composer
    required property var model
    required property var texts
    // The run settings and, on the start screen, the model picker; a host
    // without them shows neither.
    property var controls: null
    property var picker: null
    // The live voice control; a host without voice shows none.
    property var voice: composer.model && composer.model.liveVoice ? composer.model.liveVoice : null
    // The cloud library sheet of "select existing files" and "process per file".
    property var filePicker: null
    // The file chooser of "upload files", made on its first use.
    property QtObject fileDialog: null
    // The passage comments are listed (their toggle unfolds them).
    property bool annotationsExpanded: false
    // The input's height range: 44 to 300 in a chat, 96 to 200 on the
    // start screen (which sets them).
    property real inputMinimumHeight: 44
    property real inputMaximumHeight: 300

    function openFileDialog() {
        if (fileDialog === null) {
            const component = Qt.createComponent("ComposerFileDialog.qml")
            const dialog = component.createObject(composer)
            if (dialog === null) {
                console.warn("ComposerView: the file chooser could not be made: " + component.errorString())
                return
            }
            dialog.chosen.connect((files) => composer.model.dropUrls(files))
            fileDialog = dialog
        }
        fileDialog.open()
    }

    // The window's transient notice sits above the composer, not over its
    // buttons.
    readonly property var noticeWindow: Window.window
    Component.onCompleted: NoticeClearance.add(composer)
    Component.onDestruction: NoticeClearance.remove(composer)

    implicitHeight: column.implicitHeight + 24
    // Its frame; the composer is a control, so the controls in it find the
    // locale and hover setting they inherit here, not up the window's items.
    Rectangle {
        anchors.fill: parent
        radius: 14
        color: Theme.surface
        border.color: dropArea.containsDrag ? Theme.accent : Theme.separator
    }

    DropArea {
        id: dropArea
        objectName: "dropArea"
        anchors.fill: parent
        keys: ["text/uri-list"]
        onDropped: (drop) => { composer.model.dropUrls(drop.urls); drop.accept() }
    }
    // Made while files are dragged over the composer.
    Loader {
        active: dropArea.containsDrag
        z: 2
        anchors.centerIn: parent
        sourceComponent: Rectangle {
            objectName: "dropOverlay"
            width: dropLabel.implicitWidth + 16
            height: dropLabel.implicitHeight + 16
            radius: height / 2
            color: Theme.surface
            border.color: Theme.accent
            T.Label {
                id: dropLabel
                anchors.centerIn: parent
                text: "⬇ " + composer.texts.text("CHAT.INPUT.DROP_FILES_HERE")
                color: Theme.text
            }
        }
    }
    // The cloud library sheet, made the first time it is shown (and again
    // for another library picker); it stays made after that.
    readonly property bool filePickerShown: filePicker !== null && filePicker.shown
    onFilePickerChanged: { filePickerSlot.source = ""; followFilePicker() }
    onFilePickerShownChanged: followFilePicker()
    function followFilePicker() {
        if (filePickerShown && filePickerSlot.status === Loader.Null)
            filePickerSlot.setSource("CloudFilePickerSheet.qml", { "picker": filePicker, "texts": texts })
    }
    Loader {
        id: filePickerSlot
        objectName: "filePickerSlot"
        Component.onCompleted: composer.followFilePicker()
    }
    // The quick look, made (its file read) the first time it shows a file;
    // it stays made after that.
    readonly property bool showsPreview: model.previewFile.length > 0
    onShowsPreviewChanged: if (showsPreview) previewSlot.active = true
    Loader {
        id: previewSlot
        objectName: "attachmentPreviewSlot"
        active: false
        Component.onCompleted: if (composer.showsPreview) active = true
        sourceComponent: Item {
            id: previewLayer
            Component.onCompleted: {
                const preview = Qt.createComponent("qrc:/Corvane/Composer/AttachmentPreview.qml")
                if (preview.status === Component.Ready)
                    preview.createObject(previewLayer, { model: composer.model, texts: composer.texts })
                else
                    console.warn("the quick look could not be made: " + preview.errorString())
            }
        }
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        // The strips and the comments' toggle are made while they have
        // something to show.
        Loader {
            Layout.fillWidth: true
            active: composer.model.attachments.length > 0
            visible: active
            Component.onCompleted: setSource("qrc:/Corvane/Composer/AttachmentStrip.qml", { composer: composer })
        }
        Loader {
            Layout.fillWidth: true
            active: composer.model.repeatDocuments.length > 0
            visible: active
            sourceComponent: Flow {
                objectName: "repeatDocumentStrip"
                spacing: 6
                Repeater {
                    model: composer.model.repeatDocuments
                    delegate: Rectangle {
                        required property var modelData
                        implicitWidth: repeatRow.implicitWidth + 16
                        implicitHeight: 30
                        radius: height / 2
                        color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12)
                        T.ToolTip.text: composer.texts.text("CHAT.PROCESS_PER_FILE_TOOLTIP")
                        RowLayout {
                            id: repeatRow
                            anchors.centerIn: parent
                            spacing: 6
                            T.Label { text: "⟳"; color: Theme.text }
                            T.Label {
                                text: modelData.name
                                elide: Text.ElideMiddle
                                Layout.maximumWidth: 180
                                color: Theme.text
                            }
                            StyleToolButton {
                                objectName: "removeRepeatDocument"
                                text: "✕"
                                T.ToolTip.text: composer.texts.text("COMMON.DELETE")
                                T.ToolTip.visible: hovered
                                Accessible.name: composer.texts.text("COMMON.DELETE") + " " + modelData.name
                                onClicked: composer.model.removeRepeatDocument(modelData.id)
                            }
                        }
                    }
                }
            }
        }
        Loader {
            active: composer.model.annotations.length > 0
            visible: active
            sourceComponent: StyleButton {
                objectName: "annotationToggle"
                flat: true
                text: "✎ " + composer.texts.annotationCountText(composer.model.annotations.length)
                onClicked: composer.annotationsExpanded = !composer.annotationsExpanded
            }
        }
        // The comments, while they are shown (their file is read then).
        Loader {
            Layout.fillWidth: true
            active: composer.annotationsExpanded
            visible: active && item !== null && item.count > 0
            Component.onCompleted: setSource("qrc:/Corvane/Composer/AnnotationRows.qml", { composer: composer })
        }

        // The scroll view's template with the style's vertical scroll bar
        // and text area written out: the input wraps its lines, so it never
        // scrolls sideways and needs no horizontal bar (the style's view
        // made one).
        T.ScrollView {
            id: inputScroll
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(Math.max(input.implicitHeight, composer.inputMinimumHeight),
                                             composer.inputMaximumHeight)
            implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                                    contentWidth + leftPadding + rightPadding)
            implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                                     contentHeight + topPadding + bottomPadding)
            T.ScrollBar.vertical: T.ScrollBar {
                id: inputBar
                parent: inputScroll
                x: inputScroll.mirrored ? 0 : inputScroll.width - width
                y: inputScroll.topPadding
                height: inputScroll.availableHeight
                implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                                        implicitContentWidth + leftPadding + rightPadding)
                implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                                         implicitContentHeight + topPadding + bottomPadding)
                padding: 2
                visible: policy !== T.ScrollBar.AlwaysOff
                minimumSize: orientation === Qt.Horizontal ? height / width : width / height
                // Shown while the input scrolls or is dragged, fading out
                // after it.
                contentItem: Rectangle {
                    implicitWidth: inputBar.interactive ? 6 : 2
                    implicitHeight: inputBar.interactive ? 6 : 2
                    radius: width / 2
                    color: inputBar.pressed ? inputBar.palette.dark : inputBar.palette.mid
                    opacity: 0.0
                    states: State {
                        name: "active"
                        when: inputBar.policy === T.ScrollBar.AlwaysOn || (inputBar.active && inputBar.size < 1.0)
                        PropertyChanges { inputBar.contentItem.opacity: 0.75 }
                    }
                    transitions: Transition {
                        from: "active"
                        SequentialAnimation {
                            PauseAnimation { duration: 450 }
                            NumberAnimation { target: inputBar.contentItem; duration: 200; property: "opacity"; to: 0.0 }
                        }
                    }
                }
            }
            T.TextArea {
                id: input
                objectName: "composerInput"
                Connections {
                    target: composer.model
                    function onFocusRequested() { input.forceActiveFocus() }
                }
                implicitWidth: Math.max(contentWidth + leftPadding + rightPadding,
                                        placeholder.implicitWidth + leftPadding + rightPadding)
                implicitHeight: Math.max(contentHeight + topPadding + bottomPadding,
                                         placeholder.implicitHeight + topPadding + bottomPadding)
                padding: 6
                leftPadding: padding + 4
                wrapMode: TextEdit.Wrap
                placeholderText: composer.texts.text("CHAT.INPUT.PLACEHOLDER_QUESTION")
                placeholderTextColor: palette.placeholderText
                selectionColor: palette.highlight
                selectedTextColor: palette.highlightedText
                text: composer.model.text
                font.pixelSize: Theme.bodySize
                color: Theme.text
                Text {
                    id: placeholder
                    x: input.leftPadding
                    y: input.topPadding
                    width: input.width - (input.leftPadding + input.rightPadding)
                    height: input.height - (input.topPadding + input.bottomPadding)
                    text: input.placeholderText
                    font: input.font
                    color: input.placeholderTextColor
                    verticalAlignment: input.verticalAlignment
                    visible: !input.length && !input.preeditText && (!input.activeFocus || input.horizontalAlignment !== Qt.AlignHCenter)
                    elide: Text.ElideRight
                    renderType: input.renderType
                }
                onTextChanged: if (text !== composer.model.text) composer.model.text = text
                Keys.onReturnPressed: (event) => {
                    if (event.modifiers & Qt.ShiftModifier) { event.accepted = false; return }
                    composer.model.send(true)
                }
                // Files and pictures on the clipboard become attachments;
                // plain text pastes as usual.
                Keys.onPressed: (event) => {
                    if (event.matches(StandardKey.Paste) && composer.model.pasteClipboard()) event.accepted = true
                    // The input takes Ctrl+. as text before the window's
                    // stop shortcut sees it: it stops the run here too.
                    else if (event.key === Qt.Key_Period && (event.modifiers & Qt.ControlModifier) && composer.model.running) {
                        composer.model.stopRun()
                        event.accepted = true
                    }
                }
                // During a run Tab queues the text; otherwise Tab and
                // Shift+Tab move the focus on and back, as elsewhere in the
                // window (the text area itself would write a tab).
                Keys.onTabPressed: (event) => {
                    if (composer.model.running && text.trim().length > 0) composer.model.send(false)
                    else input.moveFocus(true)
                }
                Keys.onBacktabPressed: input.moveFocus(false)
                function moveFocus(forward) {
                    const next = input.nextItemInFocusChain(forward)
                    if (next !== null && next !== input)
                        next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                }
            }
        }

        RowLayout {
            objectName: "controlRow"
            Layout.fillWidth: true
            spacing: 6
            ComposerIconButton {
                id: attachButton
                objectName: "attachButton"
                visible: composer.model.fileUploadAllowed
                text: "+"
                font.pixelSize: 20
                T.ToolTip.text: composer.texts.text("CHAT.UPLOAD_FILES")
                T.ToolTip.visible: hovered
                Accessible.name: T.ToolTip.text
                onClicked: attachMenu.open()

                MenuOnDemand {
                    id: attachMenu
                    objectName: "attachmentMenu"
                    anchor: attachButton
                    source: "qrc:/Corvane/Composer/AttachmentMenu.qml"
                    properties: ({ composer: composer })
                    onItemChanged: if (item !== null) item.manageFiles.connect(manageMenu.open)
                }
                MenuOnDemand {
                    id: manageMenu
                    objectName: "manageFilesMenu"
                    anchor: attachButton
                    source: "qrc:/Corvane/Composer/ManageFilesMenu.qml"
                    properties: ({ composer: composer })
                }
            }
            Loader {
                active: composer.model.canDictate || composer.model.dictating
                visible: active
                // The icon map's pictures: the glyphs are missing from the
                // usual interface fonts, and looking them up in the fallback
                // fonts held up the start view's first frame.
                sourceComponent: ComposerIconButton {
                    id: dictateButton
                    objectName: "dictateButton"
                    contentItem: Icon {
                        name: composer.model.dictating ? "stop.circle" : "mic"
                        size: 18
                        color: Theme.text
                    }
                    T.ToolTip.text: composer.texts.text(composer.model.dictating ? "CHAT.STOP_RECORDING" : "CHAT.START_VOICE_RECORDING")
                    T.ToolTip.visible: hovered
                    Accessible.name: T.ToolTip.text
                    onClicked: composer.model.dictating ? composer.model.stopDictation(false) : composer.model.startDictation()
                }
            }
            Loader {
                objectName: "contextControlsSlot"
                active: composer.controls !== null
                visible: active
                sourceComponent: ContextControls {
                    controls: composer.controls
                    picker: composer.picker
                    compact: composer.width < 520
                }
            }
            Item { Layout.fillWidth: true }
            Loader {
                objectName: "liveVoiceSlot"
                active: composer.voice !== null && composer.voice.shown
                visible: active
                Layout.rightMargin: visible && composer.voice.menuForm ? 24 : 0
                // Its file is read when it first shows.
                Component.onCompleted: setSource("qrc:/Corvane/Composer/LiveVoiceButton.qml", { voice: composer.voice })
                onLoaded: item.voice = Qt.binding(() => composer.voice)
            }
            Loader {
                active: composer.model.running
                visible: active
                sourceComponent: StyleButton {
                    objectName: "stopButton"
                    text: composer.texts.text("PENDING_MESSAGE.STOP_GENERATION")
                    onClicked: composer.model.stopRun()
                }
            }
            ComposerIconButton {
                id: sendOptionsButton
                objectName: "sendOptionsButton"
                visible: composer.model.running && composer.model.text.trim().length > 0
                contentItem: Icon {
                    name: "chevron.down"
                    size: 18
                    color: Theme.text
                }
                T.ToolTip.text: composer.texts.text("DESKTOP_COMPOSER.SEND_OPTIONS")
                T.ToolTip.visible: hovered
                onClicked: sendOptionsMenu.open()

                MenuOnDemand {
                    id: sendOptionsMenu
                    objectName: "sendOptionsMenu"
                    anchor: sendOptionsButton
                    source: "qrc:/Corvane/Composer/SendOptionsMenu.qml"
                    properties: ({ composer: composer })
                }
            }
            StyleButton {
                objectName: "sendButton"
                enabled: composer.model.canSend || composer.model.dictating
                highlighted: composer.model.canSend
                text: composer.texts.text(composer.model.running ? "LOCAL.STEER" : "CHAT.SEND_PROMPT")
                T.ToolTip.text: composer.texts.text(composer.model.sendHintKey)
                T.ToolTip.visible: hovered
                Accessible.name: text
                onClicked: composer.model.dictating ? composer.model.stopDictation(true) : composer.model.send(true)
            }
        }
    }
}
