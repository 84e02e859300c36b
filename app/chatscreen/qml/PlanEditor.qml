import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The sheet in which the user edits a proposed plan (PlanEditorModel).
Rectangle {
    id: root
    required property var editor
    implicitWidth: 560
    implicitHeight: 560
    color: Theme.window

    component ItemList: ColumnLayout {
        id: section
        required property string list
        required property string headingKey
        required property string addKey
        required property var items
        required property bool canAdd
        Layout.fillWidth: true
        spacing: 4
        Label {
            text: root.editor.text(section.headingKey)
            font.bold: true
            color: Theme.text
        }
        ColumnRepeater {
            spacing: 4
            model: section.items
            delegate: RowLayout {
                required property var modelData
                required property int index
                Layout.fillWidth: true
                TextField {
                    objectName: section.list + "Field"
                    text: modelData
                    Layout.fillWidth: true
                    onTextEdited: root.editor.setItem(section.list, index, text)
                }
                ToolButton {
                    objectName: section.list + "Remove"
                    text: "\u2296"
                    ToolTip.visible: hovered
                    ToolTip.text: root.editor.text("DESKTOP_PLAN_GOAL.REMOVE_ITEM")
                    onClicked: root.editor.removeItem(section.list, index)
                }
            }
        }
        Button {
            objectName: section.list + "Add"
            text: root.editor.text(section.addKey)
            enabled: section.canAdd
            onClicked: root.editor.addItem(section.list)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12
        Label {
            text: root.editor.text("DESKTOP_PLAN_GOAL.EDIT_PLAN")
            font.bold: true
            font.pixelSize: Theme.titleSize
            color: Theme.text
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: availableWidth
            ColumnLayout {
                width: parent.width
                spacing: 12
                Label {
                    text: root.editor.text("DESKTOP_PLAN_GOAL.GOAL")
                    font.bold: true
                    color: Theme.text
                }
                TextBox {
                    objectName: "planGoalField"
                    text: root.editor.goal
                    wrapMode: TextEdit.Wrap
                    Layout.fillWidth: true
                    onTextChanged: if (text !== root.editor.goal) root.editor.goal = text
                }
                ItemList {
                    list: "steps"
                    headingKey: "DESKTOP_PLAN_GOAL.STEPS"
                    addKey: "DESKTOP_PLAN_GOAL.ADD_STEP"
                    items: root.editor.steps
                    canAdd: root.editor.canAddSteps
                }
                ItemList {
                    list: "criteria"
                    headingKey: "DESKTOP_PLAN_GOAL.CRITERIA"
                    addKey: "DESKTOP_PLAN_GOAL.ADD_CRITERION"
                    items: root.editor.criteria
                    canAdd: root.editor.canAddCriteria
                }
                ItemList {
                    list: "risks"
                    headingKey: "DESKTOP_PLAN_GOAL.RISKS"
                    addKey: "DESKTOP_PLAN_GOAL.ADD_RISK"
                    items: root.editor.risks
                    canAdd: root.editor.canAddRisks
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            Button {
                objectName: "planEditorCancel"
                text: root.editor.text("DESKTOP_PLAN_GOAL.CANCEL")
                onClicked: root.editor.cancel()
            }
            Button {
                objectName: "planExecuteEdited"
                text: root.editor.text("DESKTOP_PLAN_GOAL.EXECUTE_EDITED")
                highlighted: true
                enabled: root.editor.canExecute
                onClicked: root.editor.executeEdited()
            }
        }
    }
    Shortcut {
        sequences: [StandardKey.Cancel]
        onActivated: root.editor.cancel()
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: root.editor.canExecute
        onActivated: root.editor.executeEdited()
    }
}
