import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The editor of the selected question: name, title, field type, required,
// the choices of the choice types, the correct answer, further settings,
// moving it within its page and deleting it. Every edit is written into the
// quiz at once; close changes nothing.
Rectangle {
    id: root
    objectName: "quizQuestionEditor"
    property var admin: null
    property var author: null
    readonly property var question: author ? author.question : ({})
    property bool settingsOpen: false
    color: Theme.window

    function t(key) {
        return root.admin ? root.admin.text(key) : ""
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: root.t("ADMIN.VIDEOS.VIDEO_FORM.PROCESSING")
                font.bold: true
                color: Theme.text
            }
            Button {
                objectName: "quizQuestionClose"
                text: root.t("COMMON.CLOSE")
                onClicked: root.author.closeQuestion()
            }
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: availableWidth

            ColumnLayout {
                width: parent.width
                spacing: 6

                Label { text: root.t("NATIVE.SURVEY_AUTHOR.NAME"); color: Theme.secondaryText }
                TextField {
                    objectName: "quizQuestionName"
                    Layout.fillWidth: true
                    inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                    text: root.question.name || ""
                    onTextEdited: root.author.setName(text)
                }
                Label { text: root.t("NATIVE.SURVEY_AUTHOR.TITLE"); color: Theme.secondaryText }
                TextBox {
                    objectName: "quizQuestionTitle"
                    Layout.fillWidth: true
                    wrapMode: TextEdit.Wrap
                    text: root.question.title || ""
                    onTextChanged: if (activeFocus && text !== root.question.title) root.author.setQuestionTitle(text)
                }
                RowLayout {
                    Label { text: root.t("SHARED.WORKFLOW.NATIVE.FIELD_TYPE"); color: Theme.secondaryText }
                    ComboBox {
                        objectName: "quizQuestionType"
                        Layout.preferredWidth: 220
                        model: root.author ? root.author.questionTypes : []
                        textRole: "label"
                        valueRole: "value"
                        currentIndex: root.author ? root.author.questionTypes.findIndex(type => type.value === root.question.type) : -1
                        onActivated: root.author.setType(currentValue)
                    }
                }
                Switch {
                    objectName: "quizQuestionRequired"
                    text: root.t("NATIVE.SURVEY_AUTHOR.REQUIRED")
                    checked: root.question.isRequired === true
                    onToggled: root.author.setRequired(checked)
                }

                ColumnRepeater {
                    spacing: 6
                    model: root.question.carriesChoices ? root.question.choices.length : 0
                    delegate: RowLayout {
                        id: choice
                        required property int index
                        readonly property var modelData: index < root.question.choices.length ? root.question.choices[index] : ({ text: "" })
                        Layout.fillWidth: true
                        TextField {
                            objectName: "quizChoice_" + choice.index
                            Layout.fillWidth: true
                            placeholderText: root.t("NATIVE.SURVEY_AUTHOR.TITLE")
                            text: choice.modelData.text
                            onTextEdited: root.author.setChoiceText(choice.index, text)
                        }
                        Button {
                            objectName: "quizRemoveChoice_" + choice.index
                            text: root.t("SHARED.WORKFLOW.DELETE")
                            onClicked: root.author.removeChoice(choice.index)
                        }
                    }
                }
                Button {
                    objectName: "quizAddChoice"
                    visible: root.question.carriesChoices === true
                    enabled: root.question.canAddChoice === true
                    text: root.t("NATIVE.SURVEY_AUTHOR.ADD_CHOICE")
                    onClicked: root.author.addChoice()
                }

                Button {
                    objectName: "quizAddCorrectAnswer"
                    visible: root.question.hasCorrectAnswer !== true
                    text: "+ " + root.t("NATIVE.SURVEY_AUTHOR.CORRECT_ANSWER")
                    onClicked: root.author.addCorrectAnswer()
                }
                Label {
                    visible: root.question.hasCorrectAnswer === true
                    text: root.t("NATIVE.SURVEY_AUTHOR.CORRECT_ANSWER")
                    font.bold: true
                    color: Theme.text
                }
                CorrectAnswerEditor {
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    visible: root.question.hasCorrectAnswer === true
                    admin: root.admin
                    author: root.author
                    question: root.question
                }

                Button {
                    objectName: "quizQuestionSettingsToggle"
                    flat: true
                    text: (root.settingsOpen ? "▾ " : "▸ ") + root.t("SHARED.WORKFLOW.SETTINGS")
                    onClicked: root.settingsOpen = !root.settingsOpen
                }
                JsonEntriesEditor {
                    objectName: "quizQuestionSettings"
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    visible: root.settingsOpen
                    admin: root.admin
                    entries: root.question.settings || []
                    onEntryWritten: (key, value) => root.author.setQuestionSetting(key, value)
                    onEntryRemoved: key => root.author.removeQuestionSetting(key)
                }

                RowLayout {
                    Button {
                        objectName: "quizQuestionPrevious"
                        text: root.t("ADMIN.VIDEOS.VIDEO_FORM.PREVIOUS")
                        enabled: root.question.canPrevious === true
                        onClicked: root.author.moveQuestion(-1)
                    }
                    Button {
                        objectName: "quizQuestionNext"
                        text: root.t("ADMIN.VIDEOS.VIDEO_FORM.NEXT")
                        enabled: root.question.canNext === true
                        onClicked: root.author.moveQuestion(1)
                    }
                }
                Button {
                    objectName: "quizQuestionDelete"
                    text: root.t("SHARED.WORKFLOW.DELETE")
                    palette.active.buttonText: Theme.danger
                    palette.inactive.buttonText: Theme.danger
                    onClicked: root.author.removeQuestion()
                }
            }
        }
    }
}
