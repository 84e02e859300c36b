import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The sheet in which the user writes or changes the chat's goal
// (GoalEditorModel).
Rectangle {
    id: root
    required property var editor
    implicitWidth: 480
    implicitHeight: column.implicitHeight + 40
    color: Theme.window

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 20
        spacing: 14
        Label {
            objectName: "goalEditorTitle"
            text: root.editor.title
            font.bold: true
            font.pixelSize: Theme.titleSize
            color: Theme.text
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.preferredHeight: goalField.font.pixelSize * 5 + 24
            TextBox {
                id: goalField
                objectName: "goalTextField"
                text: root.editor.text
                placeholderText: root.editor.label("DESKTOP_PLAN_GOAL.GOAL")
                wrapMode: TextEdit.Wrap
                onTextChanged: if (text !== root.editor.text) root.editor.text = text
            }
        }
        Label {
            text: root.editor.label("DESKTOP_PLAN_GOAL.CRITERIA")
            font.bold: true
            color: Theme.text
        }
        ColumnRepeater {
            spacing: 14
            objectName: "goalCriteria"
            model: root.editor.criteria
            delegate: RowLayout {
                required property var modelData
                required property int index
                Layout.fillWidth: true
                TextField {
                    objectName: "goalCriterionField"
                    text: modelData
                    Layout.fillWidth: true
                    onTextEdited: root.editor.setCriterion(index, text)
                }
                ToolButton {
                    objectName: "goalCriterionRemove"
                    text: "\u2296"
                    onClicked: root.editor.removeCriterion(index)
                }
            }
        }
        Button {
            objectName: "goalAddCriterion"
            text: root.editor.label("DESKTOP_PLAN_GOAL.ADD_CRITERION")
            enabled: root.editor.canAdd
            onClicked: root.editor.addCriterion()
        }
        Label {
            objectName: "goalEditorError"
            visible: root.editor.error.length > 0
            text: root.editor.error
            color: Theme.danger
            wrapMode: Text.Wrap
            font.pixelSize: Theme.bodySize - 1
            Layout.fillWidth: true
        }
        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            Button {
                objectName: "goalEditorCancel"
                text: root.editor.label("COMMON.CANCEL")
                onClicked: root.editor.cancel()
            }
            Button {
                objectName: "goalEditorSave"
                text: root.editor.label("DESKTOP_PLAN_GOAL.SAVE_GOAL")
                highlighted: true
                enabled: root.editor.canSave
                onClicked: root.editor.save()
            }
        }
    }
    Shortcut {
        sequences: [StandardKey.Cancel]
        onActivated: root.editor.cancel()
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: root.editor.canSave
        onActivated: root.editor.save()
    }
}
