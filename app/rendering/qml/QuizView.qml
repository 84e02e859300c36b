import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Rendering

// A quiz to fill in and submit; read-only once it was submitted.
Item {
    id: root
    property QuizModel quiz
    implicitHeight: column.implicitHeight

    ColumnLayout {
        id: column
        width: root.width
        spacing: 14
        enabled: !root.quiz.locked

        ColumnRepeater {
            spacing: 14
            model: root.quiz.items
            delegate: Item {
                id: entry
                objectName: "quiz_" + modelData.kind
                Layout.fillWidth: true
                implicitHeight: loader.item ? loader.item.implicitHeight : 0

                Loader {
                    id: loader
                    width: parent.width
                    sourceComponent: modelData.kind === "question" ? questionView : textView
                }

                Component {
                    id: textView
                    InlineText {
                        html: modelData.html
                        pixelSize: modelData.kind === "title" ? 19 : modelData.kind === "pageTitle" ? 16 : Theme.bodySize
                        weight: modelData.kind === "description" ? Font.Normal : Font.DemiBold
                        color: modelData.kind === "description" ? Theme.secondaryText : Theme.text
                        Accessible.name: modelData.plain
                    }
                }

                Component {
                    id: questionView
                    Rectangle {
                        implicitHeight: questionColumn.implicitHeight + 20
                        color: Theme.surface
                        radius: Theme.radius
                        border.color: Theme.separator

                        ColumnLayout {
                            id: questionColumn
                            x: 10
                            y: 10
                            width: parent.width - 20
                            spacing: 8

                            InlineText {
                                Layout.fillWidth: true
                                html: modelData.html
                                weight: Font.DemiBold
                                Accessible.name: modelData.plain
                            }

                            ColumnRepeater {
                                spacing: 8
                                model: modelData.control === "radio" ? modelData.choices : []
                                delegate: RadioButton {
                                    text: modelData.plain
                                    checked: (root.quiz.revision, root.quiz.textAnswer(entry.name) === modelData.value)
                                    onClicked: root.quiz.setText(entry.name, modelData.value)
                                }
                            }

                            ColumnRepeater {
                                spacing: 8
                                model: modelData.control === "checkbox" ? modelData.choices : []
                                delegate: CheckBox {
                                    text: modelData.plain
                                    checked: (root.quiz.revision, root.quiz.isChecked(entry.name, modelData.value))
                                    onClicked: root.quiz.setChecked(entry.name, modelData.value, checked)
                                }
                            }

                            ComboBox {
                                visible: modelData.control === "dropdown"
                                model: ["\u2014"].concat(modelData.choices.map(c => c.value))
                                currentIndex: (root.quiz.revision, Math.max(0, model.indexOf(root.quiz.textAnswer(entry.name))))
                                onActivated: (index) => root.quiz.setText(entry.name, index === 0 ? "" : model[index])
                            }

                            RowLayout {
                                visible: modelData.control === "boolean"
                                RadioButton {
                                    text: root.quiz.yesText
                                    checked: (root.quiz.revision, root.quiz.booleanAnswer(entry.name) === 1)
                                    onClicked: root.quiz.setBoolean(entry.name, 1)
                                }
                                RadioButton {
                                    text: root.quiz.noText
                                    checked: (root.quiz.revision, root.quiz.booleanAnswer(entry.name) === 0)
                                    onClicked: root.quiz.setBoolean(entry.name, 0)
                                }
                            }

                            RowLayout {
                                visible: modelData.control === "rating"
                                spacing: 0
                                RowRepeater {
                                    spacing: 0
                                    model: 5
                                    delegate: Button {
                                        text: String(index + 1)
                                        checkable: true
                                        checked: (root.quiz.revision, root.quiz.ratingAnswer(entry.name) === index + 1)
                                        onClicked: root.quiz.setRating(entry.name, index + 1)
                                    }
                                }
                            }

                            TextBox {
                                visible: modelData.control === "comment" || modelData.control === "text"
                                Layout.fillWidth: true
                                Layout.minimumHeight: modelData.control === "comment" ? 64 : 0
                                placeholderText: root.quiz.answerPlaceholder
                                wrapMode: TextEdit.Wrap
                                text: (root.quiz.revision, root.quiz.textAnswer(entry.name))
                                Accessible.name: modelData.plain
                                onTextChanged: if (activeFocus) root.quiz.setText(entry.name, text)
                            }
                        }
                    }
                }

                readonly property string name: modelData.name || ""
            }
        }

        Button {
            objectName: "quizSubmit"
            visible: !root.quiz.submitted
            text: root.quiz.submitText
            highlighted: true
            enabled: root.quiz.canSubmit
            onClicked: root.quiz.submit()
        }

        Row {
            objectName: "quizSubmitted"
            visible: root.quiz.submitted
            spacing: 6
            Icon {
                name: "checkmark.circle"
                color: Theme.secondaryText
                anchors.verticalCenter: parent.verticalCenter
            }
            Label {
                text: root.quiz.submittedText
                color: Theme.secondaryText
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
