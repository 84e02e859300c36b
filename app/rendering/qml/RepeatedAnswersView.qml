import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui
import Corvane.Rendering

// One section per document of a repeated request, each with copy and export.
Column {
    id: root
    property RepeatedAnswersModel answers
    spacing: 6

    Repeater {
        model: root.answers.sections
        delegate: Column {
            id: section
            readonly property int sectionIndex: modelData.index
            width: root.width
            spacing: 8

            ToolButton {
                objectName: "answerSection"
                text: (modelData.open ? "\u25BE " : "\u25B8 ") + modelData.title
                flat: true
                onClicked: root.answers.toggle(modelData.index)
            }

            Column {
                visible: modelData.open
                width: parent.width
                spacing: 8
                Label { visible: modelData.text.length === 0; text: root.answers.emptyText; color: Theme.secondaryText }
                MarkdownView { visible: modelData.text.length > 0; width: parent.width; source: modelData.text }
                Row {
                    spacing: 12
                    ToolButton { text: root.answers.copyText; flat: true; onClicked: root.answers.copy(section.sectionIndex) }
                    ToolButton {
                        text: root.answers.exportText
                        flat: true
                        onClicked: exportMenu.open()
                        Menu {
                            id: exportMenu
                            Repeater {
                                model: root.answers.exportFormats
                                delegate: MenuItem {
                                    text: modelData.text
                                    onTriggered: root.answers.exportAs(section.sectionIndex, modelData.id)
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
