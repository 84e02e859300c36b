import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The quiz of a video's exercise: the editing language, the quiz title,
// the pages with their questions (title, type, choices with the correct
// answer marked), the controls that add, move and remove them, whether the
// quiz is complete, and its automatic translation.
ColumnLayout {
    id: root
    objectName: "quizAuthor"
    property var admin: null
    property var editor: null
    spacing: 6

    function t(key) {
        return root.admin ? root.admin.text(key) : ""
    }

    RowLayout {
        Layout.fillWidth: true
        Label { text: root.t("NATIVE.SURVEY_AUTHOR.LANGUAGE"); color: Theme.secondaryText }
        ComboBox {
            objectName: "quizLanguage"
            model: root.editor ? root.editor.languages : []
            onActivated: root.editor.quizLanguage = currentText
        }
        Label {
            objectName: "quizCompleteness"
            Layout.fillWidth: true
            text: root.editor && root.editor.quizComplete ? root.t("NATIVE.SURVEY_AUTHOR.COMPLETE")
                                                          : root.t("NATIVE.SURVEY_AUTHOR.INCOMPLETE")
            color: root.editor && root.editor.quizComplete ? Theme.success : Theme.danger
        }
        Button {
            objectName: "quizTranslate"
            text: root.t("ADMIN.VIDEOS.TRANSLATE_QUIZ")
            enabled: root.editor !== null && root.editor.quizComplete
            onClicked: root.editor.translateQuiz()
        }
    }

    Repeater {
        model: root.editor ? root.editor.quizPages : []
        delegate: Rectangle {
            id: page
            required property var modelData
            required property int index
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

                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        Layout.fillWidth: true
                        text: root.t("NATIVE.SURVEY_AUTHOR.PAGE") + " " + (page.index + 1)
                        font.bold: true
                        color: Theme.text
                    }
                    Button { text: "↑"; onClicked: root.editor.movePage(page.index, -1) }
                    Button { text: "↓"; onClicked: root.editor.movePage(page.index, 1) }
                    Button {
                        objectName: "quizRemovePage_" + page.index
                        text: root.t("COMMON.DELETE")
                        onClicked: root.editor.removePage(page.index)
                    }
                }

                Repeater {
                    model: page.modelData.questions
                    delegate: ColumnLayout {
                        id: question
                        required property var modelData
                        required property int index
                        Layout.fillWidth: true
                        spacing: 4

                        RowLayout {
                            Layout.fillWidth: true
                            Label { text: question.modelData.typeLabel; color: Theme.secondaryText }
                            TextField {
                                objectName: "quizQuestionTitle_" + page.index + "_" + question.index
                                Layout.fillWidth: true
                                text: question.modelData.title
                                onTextEdited: root.editor.setQuestionTitle(page.index, question.index, text)
                            }
                            Button { text: "↑"; onClicked: root.editor.moveQuestion(page.index, question.index, -1) }
                            Button { text: "↓"; onClicked: root.editor.moveQuestion(page.index, question.index, 1) }
                            Button {
                                objectName: "quizRemoveQuestion_" + page.index + "_" + question.index
                                text: root.t("COMMON.DELETE")
                                onClicked: root.editor.removeQuestion(page.index, question.index)
                            }
                        }
                        Repeater {
                            model: question.modelData.choices
                            delegate: RowLayout {
                                id: choice
                                required property var modelData
                                required property int index
                                Layout.leftMargin: 24
                                CheckBox {
                                    objectName: "quizCorrect_" + page.index + "_" + question.index + "_" + choice.index
                                    checked: choice.modelData.correct
                                    ToolTip.visible: hovered
                                    ToolTip.text: root.t("NATIVE.SURVEY_AUTHOR.CORRECT_ANSWER")
                                    onToggled: root.editor.toggleCorrectChoice(page.index, question.index, choice.index)
                                }
                                TextField {
                                    objectName: "quizChoice_" + page.index + "_" + question.index + "_" + choice.index
                                    Layout.preferredWidth: 320
                                    text: choice.modelData.text
                                    onTextEdited: root.editor.setChoiceText(page.index, question.index, choice.index, text)
                                }
                                Button {
                                    text: "×"
                                    onClicked: root.editor.removeChoice(page.index, question.index, choice.index)
                                }
                            }
                        }
                        Button {
                            Layout.leftMargin: 24
                            visible: question.modelData.type === "radiogroup" || question.modelData.type === "checkbox"
                                     || question.modelData.type === "dropdown"
                            objectName: "quizAddChoice_" + page.index + "_" + question.index
                            text: root.t("NATIVE.SURVEY_AUTHOR.ADD_CHOICE")
                            onClicked: root.editor.addChoice(page.index, question.index)
                        }
                        RowLayout {
                            Layout.leftMargin: 24
                            visible: question.modelData.type === "boolean"
                            Label { text: root.t("NATIVE.SURVEY_AUTHOR.CORRECT_ANSWER"); color: Theme.secondaryText }
                            Switch {
                                objectName: "quizBooleanAnswer_" + page.index + "_" + question.index
                                checked: question.modelData.answer === true
                                onToggled: root.editor.setCorrectAnswer(page.index, question.index, checked)
                            }
                        }
                    }
                }

                RowLayout {
                    ComboBox {
                        id: questionType
                        objectName: "quizQuestionType_" + page.index
                        model: root.editor ? root.editor.questionTypes : []
                        textRole: "label"
                        valueRole: "value"
                    }
                    Button {
                        objectName: "quizAddQuestion_" + page.index
                        text: root.t("NATIVE.SURVEY_AUTHOR.ADD_QUESTION")
                        onClicked: root.editor.addQuestion(page.index, questionType.currentValue)
                    }
                }
            }
        }
    }

    Button {
        objectName: "quizAddPage"
        text: root.t("NATIVE.SURVEY_AUTHOR.ADD_PAGE")
        onClicked: root.editor.addPage()
    }
}
