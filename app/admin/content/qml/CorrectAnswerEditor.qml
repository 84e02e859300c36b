import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The correct answer of the selected question, by its type: one chosen
// choice (single choice, dropdown), the switched-on choices (multiple
// choice), a flag (yes or no), a number of the scale (rating) or a text;
// and its delete.
ColumnLayout {
    id: root
    property var admin: null
    property var author: null
    property var question: ({})
    readonly property string kind: question.answerKind || "text"
    spacing: 4

    function t(key) {
        return root.admin ? root.admin.text(key) : ""
    }

    ColumnRepeater {
        spacing: 4
        model: root.kind === "single" ? root.question.choices : []
        delegate: Button {
            id: single
            required property var modelData
            required property int index
            objectName: "quizCorrectChoice_" + index
            Layout.fillWidth: true
            flat: true
            contentItem: RowLayout {
                Label { Layout.fillWidth: true; text: single.modelData.label; color: Theme.text }
                Label {
                    text: single.modelData.correct ? "●" : "○"
                    color: single.modelData.correct ? Theme.success : Theme.secondaryText
                }
            }
            onClicked: root.author.toggleCorrectChoice(index)
        }
    }
    ColumnRepeater {
        spacing: 4
        model: root.kind === "multiple" ? root.question.choices : []
        delegate: Switch {
            required property var modelData
            required property int index
            objectName: "quizCorrectToggle_" + index
            text: modelData.label
            checked: modelData.correct
            onToggled: root.author.toggleCorrectChoice(index)
        }
    }
    Switch {
        objectName: "quizCorrectFlag"
        visible: root.kind === "boolean"
        text: root.t("NATIVE.SURVEY_AUTHOR.CORRECT_ANSWER")
        checked: root.question.answerFlag === true
        onToggled: root.author.setAnswerFlag(checked)
    }
    RowLayout {
        visible: root.kind === "rating"
        Layout.fillWidth: true
        Label {
            objectName: "quizCorrectValueLabel"
            text: root.t("NATIVE.SURVEY_AUTHOR.CORRECT_ANSWER")
            color: Theme.text
        }
        TextField {
            objectName: "quizCorrectValue"
            Layout.fillWidth: true
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            // A refused number stays in the field beside its message.
            text: root.question.answerError ? root.question.answerTyped : (root.question.answerText || "")
            onEditingFinished: if (text !== root.question.answerText || root.question.answerError) root.author.setAnswerValue(text)
        }
        Label {
            objectName: "quizRatingScale"
            text: root.t("NATIVE.SURVEY_AUTHOR.RATING_SCALE") + " " + (root.question.ratingScale || "")
            color: Theme.secondaryText
        }
    }
    Label {
        objectName: "quizCorrectValueError"
        Layout.fillWidth: true
        visible: root.kind === "rating" && (root.question.answerError || "").length > 0
        text: root.question.answerError || ""
        color: Theme.danger
        wrapMode: Text.Wrap
    }
    TextBox {
        objectName: "quizCorrectText"
        visible: root.kind === "text"
        Layout.fillWidth: true
        wrapMode: TextEdit.Wrap
        placeholderText: root.t("NATIVE.SURVEY_AUTHOR.CORRECT_ANSWER")
        text: root.question.answerText || ""
        onTextChanged: if (activeFocus && text !== root.question.answerText) root.author.setAnswerText(text)
    }
    Button {
        objectName: "quizRemoveCorrectAnswer"
        text: root.t("SHARED.WORKFLOW.DELETE")
        palette.active.buttonText: Theme.danger
        palette.inactive.buttonText: Theme.danger
        onClicked: root.author.removeCorrectAnswer()
    }
}
