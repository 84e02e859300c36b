import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Forms
import Corvane.Rendering

// The quiz of a video: its questions from the form engine, Submit, then the
// verdict with the score and written feedback (or, in preview, only that
// the answers were submitted) and Try again. It cannot be closed while a
// submission runs.
KnowledgeSheet {
    id: sheet
    objectName: "videoExerciseSheet"
    property QtObject viewer: null
    property QtObject exercise: null
    heading: sheet.exercise ? sheet.exercise.title : ""
    closable: sheet.exercise === null || !sheet.exercise.busy
    width: Math.min(parent ? parent.width - 40 : 720, 720)
    Component.onCompleted: {
        sheet.exercise = sheet.viewer ? sheet.viewer.exercise(sheet) : null
        if (sheet.exercise)
            sheet.exercise.evaluate()
    }

    ScrollView {
        id: scroller
        anchors.fill: parent
        contentWidth: availableWidth
        ColumnLayout {
            width: scroller.availableWidth - 48
            x: 24
            spacing: 12
            Item { Layout.preferredHeight: 8 }
            BusyIndicator {
                objectName: "exerciseBusy"
                Layout.alignment: Qt.AlignHCenter
                visible: sheet.exercise !== null && sheet.exercise.busy
                running: visible
            }
            Label {
                objectName: "exerciseError"
                Layout.fillWidth: true
                visible: sheet.exercise !== null && sheet.exercise.error.length > 0
                text: sheet.exercise ? sheet.exercise.error : ""
                color: Theme.danger
                wrapMode: Text.Wrap
            }

            // The verdict.
            ColumnLayout {
                objectName: "exerciseVerdict"
                Layout.fillWidth: true
                visible: sheet.exercise !== null && sheet.exercise.hasFeedback
                spacing: 10
                Label {
                    objectName: "exerciseVerdictTitle"
                    text: sheet.model.t(sheet.exercise && sheet.exercise.passed ? "SHARED.QUIZ.PASSED" : "SHARED.QUIZ.FAILED")
                    font.bold: true
                    font.pixelSize: Theme.bodySize + 2
                    color: Theme.text
                }
                Label {
                    objectName: "exerciseScore"
                    visible: text.length > 0
                    text: sheet.exercise ? sheet.exercise.scoreText : ""
                    color: Theme.text
                }
                MarkdownView {
                    objectName: "exerciseFeedback"
                    Layout.fillWidth: true
                    source: sheet.exercise ? sheet.exercise.feedbackText : ""
                }
            }

            Label {
                objectName: "exerciseSubmitted"
                visible: sheet.exercise !== null && !sheet.exercise.hasFeedback && sheet.exercise.previewSubmitted
                text: sheet.model.t("QUIZ.SUBMITTED")
                color: Theme.text
            }
            Button {
                objectName: "exerciseRetry"
                visible: sheet.exercise !== null && (sheet.exercise.hasFeedback || sheet.exercise.previewSubmitted)
                enabled: sheet.exercise !== null && !sheet.exercise.busy
                text: sheet.model.t("SHARED.QUIZ.RETRY")
                onClicked: sheet.exercise.retry()
            }

            // The questions.
            ColumnLayout {
                Layout.fillWidth: true
                visible: sheet.exercise !== null && !sheet.exercise.hasFeedback && !sheet.exercise.previewSubmitted
                         && sheet.exercise.hasSurvey
                spacing: 12
                FormFields {
                    objectName: "exerciseForm"
                    Layout.fillWidth: true
                    enabled: sheet.exercise !== null && !sheet.exercise.busy
                    form: sheet.exercise ? sheet.exercise.fields : null
                }
                Button {
                    objectName: "exerciseSubmit"
                    Layout.alignment: Qt.AlignRight
                    highlighted: true
                    enabled: sheet.exercise !== null && sheet.exercise.canSubmit
                    text: sheet.model.t("QUIZ.SUBMIT")
                    onClicked: sheet.exercise.submit()
                }
            }
            Item { Layout.preferredHeight: 8 }
        }
    }
}
