import QtQuick
import QtQml.Models
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Corvane.Ui
import Corvane.Knowledge

// The author of a video's exercise quiz: the editing language, the quiz's
// title, description and further settings, whether it is complete and its
// automatic translation, the preview of the exercise as a learner answers
// it, one collapsible section per page (title, its questions, the
// add-question menu, move and delete), the add-page button and the
// question editor of the selected question.
ColumnLayout {
    id: root
    objectName: "quizAuthor"
    property var admin: null
    property var editor: null
    readonly property var author: editor ? editor.quizAuthor : null
    property bool settingsOpen: false
    property var openPages: ({})
    spacing: 6

    function t(key) {
        return root.admin ? root.admin.text(key) : ""
    }
    function languageName(code) {
        const name = Qt.locale(code).nativeLanguageName
        return name && name.length > 0 && Qt.locale(code).name !== "C" ? name + " (" + code + ")" : code
    }
    function pageOpen(index) {
        return root.openPages[index] === true
    }
    function togglePage(index) {
        const next = Object.assign({}, root.openPages)
        next[index] = !root.pageOpen(index)
        root.openPages = next
    }

    RowLayout {
        Layout.fillWidth: true
        Label { text: root.t("ADMIN.VIDEOS.VIDEO_FORM.TRANSLATIONS"); color: Theme.secondaryText }
        ComboBox {
            objectName: "quizLanguage"
            Layout.preferredWidth: 220
            model: root.author ? root.author.languages.map(code => ({ code: code, name: root.languageName(code) })) : []
            textRole: "name"
            valueRole: "code"
            currentIndex: root.author ? root.author.languages.indexOf(root.author.language) : -1
            onActivated: root.author.language = currentValue
        }
        Label {
            objectName: "quizCompleteness"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: root.author && root.author.complete ? root.t("NATIVE.SURVEY_AUTHOR.COMPLETE")
                                                      : root.t("NATIVE.SURVEY_AUTHOR.INCOMPLETE")
            color: root.author && root.author.complete ? Theme.success : Theme.danger
        }
        Button {
            objectName: "quizTranslate"
            text: root.t("ADMIN.VIDEOS.TRANSLATE_QUIZ")
            enabled: root.author !== null && root.author.complete
            onClicked: root.editor.translateQuiz()
        }
    }

    Label { text: root.t("NATIVE.SURVEY_AUTHOR.TITLE"); color: Theme.secondaryText }
    TextBox {
        objectName: "quizTitle"
        Layout.fillWidth: true
        wrapMode: TextEdit.Wrap
        text: root.author ? root.author.title : ""
        onTextChanged: if (activeFocus && root.author && text !== root.author.title) root.author.setTitle(text)
    }
    Label { text: root.t("NATIVE.SURVEY_AUTHOR.DESCRIPTION"); color: Theme.secondaryText }
    TextBox {
        objectName: "quizDescription"
        Layout.fillWidth: true
        wrapMode: TextEdit.Wrap
        text: root.author ? root.author.description : ""
        onTextChanged: if (activeFocus && root.author && text !== root.author.description) root.author.setDescription(text)
    }

    Button {
        objectName: "quizPreview"
        text: root.t("NATIVE.SURVEY_AUTHOR.PREVIEW")
        enabled: root.author !== null && root.author.complete
        onClicked: previewSheet.createObject(T.Overlay.overlay, { model: root.author, viewer: root.author })
    }
    Component {
        id: previewSheet
        KnowledgeVideoExerciseSheet {}
    }

    Button {
        objectName: "quizSettingsToggle"
        flat: true
        text: (root.settingsOpen ? "▾ " : "▸ ") + root.t("SHARED.WORKFLOW.SETTINGS")
        onClicked: root.settingsOpen = !root.settingsOpen
    }
    JsonEntriesEditor {
        objectName: "quizSettings"
        Layout.fillWidth: true
        Layout.leftMargin: 16
        visible: root.settingsOpen
        admin: root.admin
        entries: root.author ? root.author.settings : []
        onEntryWritten: (key, value) => root.author.setSetting(key, value)
        onEntryRemoved: key => root.author.removeSetting(key)
    }

    ColumnRepeater {
        spacing: 6
        // By count: the rows stay (and keep their focus) while texts change.
        model: root.author ? root.author.pages.length : 0
        delegate: Rectangle {
            id: page
            required property int index
            readonly property var modelData: root.author && index < root.author.pages.length ? root.author.pages[index] : ({ title: "", questions: [] })
            readonly property bool open: root.pageOpen(index)
            objectName: "quizPage_" + index
            Layout.fillWidth: true
            implicitHeight: pageColumn.implicitHeight + 16
            color: Theme.surface
            border.color: Theme.separator
            radius: Theme.radius

            ColumnLayout {
                id: pageColumn
                anchors.fill: parent
                anchors.margins: 8
                spacing: 6

                Button {
                    objectName: "quizPageToggle_" + page.index
                    flat: true
                    font.bold: true
                    text: (page.open ? "▾ " : "▸ ") + root.t("NATIVE.SURVEY_AUTHOR.PAGE") + " " + (page.index + 1)
                    onClicked: root.togglePage(page.index)
                }
                Label { visible: page.open; text: root.t("NATIVE.SURVEY_AUTHOR.TITLE"); color: Theme.secondaryText }
                TextField {
                    objectName: "quizPageTitle_" + page.index
                    visible: page.open
                    Layout.fillWidth: true
                    text: page.modelData.title
                    onTextEdited: root.author.setPageTitle(page.index, text)
                }
                ColumnRepeater {
                    spacing: 6
                    model: page.open ? page.modelData.questions.length : 0
                    delegate: Button {
                        id: question
                        required property int index
                        readonly property var modelData: index < page.modelData.questions.length ? page.modelData.questions[index] : ({ title: "" })
                        objectName: "quizQuestion_" + page.index + "_" + index
                        Layout.fillWidth: true
                        flat: true
                        text: modelData.title
                        contentItem: Label { text: question.text; elide: Text.ElideRight; color: Theme.text }
                        onClicked: root.author.openQuestion(page.index, question.index)
                    }
                }
                RowLayout {
                    visible: page.open
                    Button {
                        id: addQuestion
                        objectName: "quizAddQuestion_" + page.index
                        text: root.t("NATIVE.SURVEY_AUTHOR.ADD_QUESTION")
                        enabled: root.author !== null && root.author.canAddQuestion
                        onClicked: typeMenu.open()
                        Menu {
                            id: typeMenu
                            y: addQuestion.height
                            Instantiator {
                                model: root.author ? root.author.questionTypes : []
                                delegate: MenuItem {
                                    required property var modelData
                                    objectName: "quizAddQuestionType_" + page.index + "_" + modelData.value
                                    text: modelData.label
                                    onTriggered: root.author.addQuestion(page.index, modelData.value)
                                }
                                onObjectAdded: (index, item) => typeMenu.insertItem(index, item)
                                onObjectRemoved: (index, item) => typeMenu.removeItem(item)
                            }
                        }
                    }
                    Item { Layout.fillWidth: true }
                    Button {
                        objectName: "quizPagePrevious_" + page.index
                        text: root.t("ADMIN.VIDEOS.VIDEO_FORM.PREVIOUS")
                        enabled: page.index > 0
                        onClicked: root.author.movePage(page.index, -1)
                    }
                    Button {
                        objectName: "quizPageNext_" + page.index
                        text: root.t("ADMIN.VIDEOS.VIDEO_FORM.NEXT")
                        enabled: root.author !== null && page.index + 1 < root.author.pages.length
                        onClicked: root.author.movePage(page.index, 1)
                    }
                    Button {
                        objectName: "quizRemovePage_" + page.index
                        text: root.t("SHARED.WORKFLOW.DELETE")
                        palette.active.buttonText: Theme.danger
                        palette.inactive.buttonText: Theme.danger
                        onClicked: root.author.removePage(page.index)
                    }
                }
            }
        }
    }

    Button {
        objectName: "quizAddPage"
        text: "+ " + root.t("NATIVE.SURVEY_AUTHOR.PAGE")
        enabled: root.author !== null && root.author.canAddPage
        onClicked: root.author.addPage()
    }

    Popup {
        id: questionSheet
        objectName: "quizQuestionSheet"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(640, parent ? parent.width - 48 : 640)
        height: Math.min(720, parent ? parent.height - 48 : 720)
        modal: true
        closePolicy: Popup.NoAutoClose
        padding: 0
        visible: root.author !== null && root.author.questionOpen
        contentItem: Loader {
            active: questionSheet.visible
            sourceComponent: QuizQuestionEditor {
                admin: root.admin
                author: root.author
            }
        }
    }
}
