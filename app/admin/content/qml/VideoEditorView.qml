import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import Corvane.Ui

// The editor of one video: the toolbar (close, save), the model's messages
// and the editor's own error with the upload progress and its cancel; the
// basic information, thumbnail, video files and attachments, translations,
// related items and the exercise's quiz. Closing with unsaved changes asks
// first.
Rectangle {
    id: root
    objectName: "videoEditor"
    property var admin: null
    property var editor: null
    property string pickKind: ""

    color: Theme.window

    function t(key) {
        return root.admin ? root.admin.text(key) : ""
    }
    function value(key) {
        return root.editor && root.editor.values[key] !== undefined ? root.editor.values[key] : ""
    }
    function flag(key) {
        return root.editor !== null && root.editor.values[key] === true
    }

    Connections {
        target: root.editor
        function onStateChanged() {
            if (root.editor.confirmClose)
                closeDialog.open()
            else
                closeDialog.close()
        }
    }
    Dialog {
        id: closeDialog
        objectName: "videoCloseDialog"
        anchors.centerIn: parent
        width: Math.min(440, root.width - 40)
        modal: true
        closePolicy: Popup.NoAutoClose
        title: root.t("SHARED.WORKFLOW.UNSAVED_EDITOR_CHANGES_TITLE")
        onClosed: if (root.editor && root.editor.confirmClose) root.editor.keepEditing()
        footer: DialogButtonBox {
            Button {
                objectName: "videoCloseDiscard"
                text: root.t("COMMON.CLOSE")
                palette.active.buttonText: Theme.danger
                palette.inactive.buttonText: Theme.danger
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: root.editor.discardChanges()
            }
            Button {
                objectName: "videoCloseKeepEditing"
                text: root.t("COMMON.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: root.editor.keepEditing()
            }
        }
    }

    FileDialog {
        id: filePicker
        title: root.t("ADMIN.VIDEOS.CHOOSE_FILE")
        nameFilters: root.pickKind === "images" ? ["*.png *.jpg *.jpeg *.heic *.webp *.gif"]
                   : root.pickKind === "videos" ? ["*.mp4 *.mov *.m4v *.webm *.mkv"] : ["*"]
        onAccepted: {
            if (root.pickKind === "images")
                root.editor.importThumbnail(selectedFile)
            else if (root.pickKind === "videos")
                root.editor.uploadVideoFile(selectedFile, videoLanguage.currentText)
            else
                root.editor.uploadAttachment(selectedFile)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Button {
                objectName: "videoEditorClose"
                text: root.t("COMMON.CLOSE")
                enabled: root.editor !== null && !root.editor.locked
                onClicked: root.editor.close()
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: root.editor && root.editor.isNew ? root.t("ADMIN.VIDEOS.NEW_VIDEO") : root.t("ADMIN.VIDEOS.EDIT_VIDEO")
                font.bold: true
                color: Theme.text
            }
            Button {
                objectName: "videoEditorSave"
                text: root.t("COMMON.SAVE")
                highlighted: true
                enabled: root.editor !== null && root.editor.canSave
                onClicked: root.editor.save()
            }
        }

        Label {
            objectName: "videoEditorModelError"
            Layout.fillWidth: true
            visible: root.admin !== null && root.admin.modelError.length > 0
            text: root.admin ? root.admin.modelError : ""
            color: Theme.danger
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        Label {
            objectName: "videoEditorError"
            Layout.fillWidth: true
            visible: root.editor !== null && root.editor.error.length > 0
            text: root.editor ? root.editor.error : ""
            color: Theme.danger
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        // The pickers' lists could not be read: why, and a retry.
        RowLayout {
            Layout.fillWidth: true
            visible: root.editor !== null && root.editor.listsError.length > 0
            Label {
                objectName: "videoEditorListsError"
                Layout.fillWidth: true
                text: root.editor ? root.editor.listsError : ""
                color: Theme.danger
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            Button {
                objectName: "videoEditorListsRetry"
                text: root.t("DOCUMENT_PREVIEW.RETRY")
                enabled: root.editor !== null && !root.editor.listsLoading
                onClicked: root.editor.reloadLists()
            }
        }
        RowLayout {
            Layout.fillWidth: true
            visible: root.editor !== null && root.editor.uploadProgress >= 0
            ProgressBar {
                objectName: "videoUploadProgress"
                Layout.fillWidth: true
                from: 0
                to: 1
                value: root.editor ? Math.max(0, root.editor.uploadProgress) : 0
            }
            Button {
                objectName: "videoUploadCancel"
                text: root.t("COMMON.CANCEL")
                onClicked: root.editor.cancelUpload()
            }
        }

        // The values and sections wait for the lists they are chosen from.
        BusyIndicator {
            objectName: "videoEditorListsLoading"
            Layout.alignment: Qt.AlignHCenter
            visible: root.editor !== null && !root.editor.listsRead
            running: visible
        }
        ScrollView {
            id: scroll
            objectName: "videoEditorForm"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            visible: root.editor !== null && root.editor.listsRead
            enabled: root.editor !== null && !root.editor.locked

            ColumnLayout {
                width: scroll.availableWidth
                spacing: 8

                Label { text: root.t("ADMIN.VIDEOS.SECTION_BASIC"); font.bold: true; color: Theme.text }
                Label { text: root.t("ADMIN.VIDEOS.VIDEO_FORM.TITEL"); color: Theme.secondaryText; font.pixelSize: 12 }
                TextField {
                    objectName: "videoTitle"
                    Layout.fillWidth: true
                    text: root.value("titel")
                    onTextEdited: root.editor.setText("titel", text)
                }
                Label { text: root.t("ADMIN.VIDEOS.VIDEO_FORM.BESCHRIJVING"); color: Theme.secondaryText; font.pixelSize: 12 }
                TextBox {
                    objectName: "videoDescription"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 70
                    wrapMode: TextEdit.Wrap
                    text: root.value("beschrijving")
                    onTextChanged: if (activeFocus) root.editor.setText("beschrijving", text)
                }
                GridLayout {
                    columns: 4
                    columnSpacing: 12
                    Label { text: root.t("ADMIN.VIDEOS.VIDEO_FORM.CATEGORIE"); color: Theme.secondaryText }
                    ComboBox {
                        objectName: "videoEditorCategory"
                        model: root.editor ? root.editor.categories : []
                        textRole: "label"
                        valueRole: "value"
                        Component.onCompleted: currentIndex = Math.max(0, indexOfValue(root.value("categorie")))
                        onActivated: root.editor.setText("categorie", currentValue)
                    }
                    Label { text: root.t("ADMIN.VIDEOS.VIDEO_FORM.VISIBILITY"); color: Theme.secondaryText }
                    ComboBox {
                        objectName: "videoVisibility"
                        model: [{ "value": "public", "label": root.t("ADMIN.VIDEOS.VISIBILITY_PUBLIC") },
                                { "value": "e-learning", "label": root.t("ADMIN.VIDEOS.VISIBILITY_ELEARNING") }]
                        textRole: "label"
                        valueRole: "value"
                        Component.onCompleted: currentIndex = Math.max(0, indexOfValue(root.value("visibility")))
                        onActivated: root.editor.setText("visibility", currentValue)
                    }
                    Label { text: root.t("ADMIN.VIDEOS.VIDEO_FORM.STATUS"); color: Theme.secondaryText }
                    ComboBox {
                        objectName: "videoStatus"
                        model: [{ "value": "publish", "label": root.t("ADMIN.VISIBLE") },
                                { "value": "review", "label": root.t("ADMIN.VIDEOS.STATUS_REVIEW") },
                                { "value": "draft", "label": root.t("ADMIN.DRAFT") }]
                        textRole: "label"
                        valueRole: "value"
                        Component.onCompleted: currentIndex = Math.max(0, indexOfValue(root.value("_nativeStatus")))
                        onActivated: root.editor.setText("_nativeStatus", currentValue)
                    }
                    Label {
                        visible: root.editor !== null && root.editor.showsSubject
                        text: root.t("ADMIN.VIDEOS.VIDEO_FORM.VAK")
                        color: Theme.secondaryText
                    }
                    ComboBox {
                        objectName: "videoSubject"
                        visible: root.editor !== null && root.editor.showsSubject
                        model: root.editor ? root.editor.subjects : []
                        textRole: "name"
                        valueRole: "id"
                        onModelChanged: currentIndex = Math.max(0, indexOfValue(root.value("vak")))
                        onActivated: root.editor.setText("vak", currentValue)
                    }
                    Label { text: root.t("ADMIN.VIDEOS.VIDEO_FORM.ORDER"); color: Theme.secondaryText }
                    TextField {
                        objectName: "videoOrder"
                        property bool wholeNumber: true
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        Component.onCompleted: text = String(Number(root.value("order")) || 0)
                        onTextEdited: wholeNumber = root.editor.setOrderText(text)
                        color: wholeNumber ? Theme.text : Theme.danger
                    }
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: 12
                    Repeater {
                        // [flag, text key, whether the text is about the staff]
                        model: [["medewerker", "ADMIN.VIDEOS.VIDEO_FORM.MEDEWERKER", true],
                                ["leerling", "ADMIN.VIDEOS.VIDEO_FORM.LEERLING", false],
                                ["admin", "ADMIN.VIDEOS.VIDEO_FORM.ADMIN", false],
                                ["geschiktAlsOnboardingVideoVoorMedewerkers", "ADMIN.VIDEOS.VIDEO_FORM.ONBOARDING_MEDEWERKERS", true],
                                ["geschiktAlsOnboardingVideoVoorLeerlingen", "ADMIN.VIDEOS.VIDEO_FORM.ONBOARDING_LEERLINGEN", false]]
                        delegate: CheckBox {
                            required property var modelData
                            objectName: "videoFlag_" + modelData[0]
                            text: !root.admin ? "" : modelData[2] ? root.admin.editionText(modelData[1]) : root.admin.text(modelData[1])
                            checked: root.flag(modelData[0])
                            onToggled: root.editor.setFlag(modelData[0], checked)
                        }
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    CheckBox {
                        objectName: "videoExternal"
                        text: root.t("ADMIN.VIDEOS.VIDEO_FORM.IS_EXTERNE_LINK")
                        checked: root.flag("isExterneLink")
                        onToggled: root.editor.setFlag("isExterneLink", checked)
                    }
                    TextField {
                        id: linkField
                        objectName: "videoLink"
                        Layout.fillWidth: true
                        placeholderText: "https://"
                        text: root.value("link")
                        onTextEdited: root.editor.setText("link", text)
                    }
                    Button {
                        objectName: "videoFetchMetadata"
                        text: root.t("ADMIN.VIDEOS.FETCH_METADATA")
                        enabled: linkField.text.length > 0
                        onClicked: root.editor.fetchMetadata(linkField.text)
                    }
                }

                Label { text: root.t("ADMIN.VIDEOS.SECTION_MEDIA"); font.bold: true; color: Theme.text }
                RowLayout {
                    Label { text: root.t("ADMIN.VIDEOS.THUMBNAIL"); color: Theme.secondaryText }
                    Label {
                        objectName: "videoThumbnailName"
                        Layout.fillWidth: true
                        text: root.editor && root.editor.thumbnailName.length > 0 ? root.editor.thumbnailName : "—"
                        color: Theme.text
                        elide: Text.ElideMiddle
                    }
                    ComboBox {
                        objectName: "videoThumbnailPicker"
                        Layout.preferredWidth: 260
                        model: root.editor ? root.editor.thumbnailOptions : []
                        textRole: "name"
                        valueRole: "id"
                        currentIndex: root.editor ? root.editor.thumbnailOptions.findIndex(o => o.id === root.editor.thumbnailChoice) : -1
                        onActivated: index => root.editor.chooseThumbnail(valueAt(index))
                    }
                    Button {
                        objectName: "videoChooseThumbnail"
                        text: root.t("ADMIN.VIDEOS.CHOOSE_THUMBNAIL")
                        onClicked: { root.pickKind = "images"; filePicker.open() }
                    }
                }
                ColumnRepeater {
                    spacing: 8
                    model: root.editor ? root.editor.videoChoices.length : 0
                    delegate: RowLayout {
                        id: videoRow
                        required property int index
                        readonly property var choice: root.editor && index < root.editor.videoChoices.length
                                                      ? root.editor.videoChoices[index] : ({ language: "", options: [], choice: "" })
                        Label { text: videoRow.choice.language.toUpperCase(); color: Theme.secondaryText; Layout.preferredWidth: 40 }
                        ComboBox {
                            objectName: "videoFilePicker_" + videoRow.choice.language
                            Layout.fillWidth: true
                            model: videoRow.choice.options
                            textRole: "name"
                            valueRole: "id"
                            currentIndex: videoRow.choice.options.findIndex(o => o.id === videoRow.choice.choice)
                            onActivated: index => root.editor.chooseVideoFile(videoRow.choice.language, valueAt(index))
                        }
                    }
                }
                RowLayout {
                    Label { text: root.t("ADMIN.VIDEOS.VIDEO_FILE"); color: Theme.secondaryText }
                    ComboBox {
                        id: videoLanguage
                        objectName: "videoFileLanguage"
                        model: root.editor ? root.editor.languages : []
                    }
                    Label {
                        Layout.fillWidth: true
                        text: {
                            const files = root.editor ? root.editor.videoFiles : []
                            return files.map(f => f.language + ": " + f.name).join(", ")
                        }
                        color: Theme.text
                        elide: Text.ElideRight
                    }
                    Button {
                        objectName: "videoChooseFile"
                        text: root.t("ADMIN.VIDEOS.CHOOSE_VIDEO")
                        onClicked: { root.pickKind = "videos"; filePicker.open() }
                    }
                }
                Label { text: root.t("ADMIN.VIDEOS.ATTACHMENTS"); color: Theme.secondaryText }
                ColumnRepeater {
                    spacing: 8
                    // By count: a row keeps its focus while its name is typed.
                    model: root.editor ? root.editor.attachments.length : 0
                    delegate: RowLayout {
                        id: attachmentRow
                        required property int index
                        readonly property var modelData: root.editor && index < root.editor.attachments.length
                                                         ? root.editor.attachments[index] : ({ id: "", name: "" })
                        TextField {
                            objectName: "videoAttachmentName_" + attachmentRow.index
                            Layout.fillWidth: true
                            text: attachmentRow.modelData.name
                            onTextEdited: root.editor.setAttachmentName(attachmentRow.index, text)
                        }
                        Button {
                            objectName: "videoRemoveAttachment_" + attachmentRow.index
                            text: root.t("COMMON.DELETE")
                            onClicked: root.editor.removeAttachment(attachmentRow.index)
                        }
                    }
                }
                Label {
                    visible: root.editor !== null && root.editor.fileRecords.length > 0
                    text: root.t("ADMIN.VIDEOS.CHOOSE_STORED")
                    color: Theme.secondaryText
                }
                ColumnRepeater {
                    spacing: 4
                    model: root.editor ? root.editor.fileRecords : []
                    delegate: Switch {
                        required property var modelData
                        required property int index
                        objectName: "videoFileRecord_" + index
                        text: modelData.name
                        checked: modelData.on
                        onToggled: root.editor.attachFileRecord(modelData.id, checked)
                    }
                }
                Button {
                    objectName: "videoAddAttachment"
                    text: root.t("ADMIN.VIDEOS.ADD_ATTACHMENT")
                    onClicked: { root.pickKind = "files"; filePicker.open() }
                }

                Label { text: root.t("ADMIN.VIDEOS.SECTION_TRANSLATIONS"); font.bold: true; color: Theme.text }
                RowLayout {
                    Label { text: root.t("ADMIN.VIDEOS.VIDEO_FORM.TRANSLATIONS"); color: Theme.secondaryText }
                    ComboBox {
                        objectName: "videoTranslationLanguage"
                        Layout.preferredWidth: 220
                        model: root.editor ? root.editor.languages : []
                        displayText: currentText.length > 0 && Qt.locale(currentText).name !== "C"
                                     ? Qt.locale(currentText).nativeLanguageName + " (" + currentText + ")" : currentText
                        currentIndex: root.editor ? root.editor.languages.indexOf(root.editor.translationLanguage) : -1
                        onActivated: root.editor.translationLanguage = currentText
                    }
                    Label {
                        objectName: "videoTranslationCount"
                        text: root.t("ADMIN.VIDEOS.TRANSLATIONS") + ": " + (root.editor ? root.editor.translationCount : 0)
                        color: Theme.secondaryText
                    }
                }
                Label { text: root.t("ADMIN.VIDEOS.VIDEO_FORM.TITEL"); color: Theme.secondaryText }
                TextField {
                    objectName: "videoTranslatedTitle"
                    Layout.fillWidth: true
                    text: root.editor ? root.editor.translatedTitle : ""
                    onTextEdited: root.editor.setTranslatedText("titel", text)
                }
                Label { text: root.t("ADMIN.VIDEOS.VIDEO_FORM.BESCHRIJVING"); color: Theme.secondaryText }
                TextBox {
                    objectName: "videoTranslatedDescription"
                    Layout.fillWidth: true
                    wrapMode: TextEdit.Wrap
                    text: root.editor ? root.editor.translatedDescription : ""
                    onTextChanged: if (activeFocus && root.editor && text !== root.editor.translatedDescription)
                                       root.editor.setTranslatedText("beschrijving", text)
                }
                Button {
                    objectName: "videoTranslate"
                    text: root.t("ADMIN.VIDEOS.TRANSLATE")
                    enabled: root.editor !== null && root.editor.canTranslate
                    onClicked: root.editor.translate()
                }
                CheckBox {
                    objectName: "videoRelatedKnowledge"
                    text: root.t("ADMIN.VIDEOS.MAKE_KNOWLEDGE")
                    checked: root.editor !== null && root.editor.relatedKnowledge
                    onToggled: root.editor.relatedKnowledge = checked
                }
                CheckBox {
                    objectName: "videoRelatedNews"
                    visible: root.editor !== null && root.editor.canMakeNews
                    text: root.t("ADMIN.VIDEOS.MAKE_NEWS")
                    checked: root.editor !== null && root.editor.relatedNews
                    onToggled: root.editor.relatedNews = checked
                }
                RowLayout {
                    visible: root.editor !== null && root.editor.canMakeNews && root.editor.relatedNews
                    Label { text: root.t("ADMIN.VIDEOS.NEWS_CATEGORY"); color: Theme.secondaryText }
                    TextField {
                        objectName: "videoNewsCategory"
                        Layout.preferredWidth: 240
                        text: root.editor ? root.editor.newsCategory : ""
                        onTextEdited: root.editor.newsCategory = text
                    }
                }

                Label { text: root.t("ADMIN.VIDEOS.SECTION_EXERCISE"); font.bold: true; color: Theme.text }
                CheckBox {
                    objectName: "videoHasExercise"
                    text: root.t("ADMIN.VIDEOS.VIDEO_FORM.HEEFT_VERWERKING")
                    checked: root.flag("heeftVerwerking")
                    onToggled: root.editor.setFlag("heeftVerwerking", checked)
                }
                QuizAuthorView {
                    Layout.fillWidth: true
                    visible: root.flag("heeftVerwerking")
                    admin: root.admin
                    editor: root.editor
                }
            }
        }
    }
}
