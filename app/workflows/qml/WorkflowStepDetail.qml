import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The selected step: its name, type and settings in short, its actions,
// one picker per route for the step that route leads to, and its findings.
ScrollView {
    id: detail
    objectName: "workflowStepDetail"
    required property QtObject editor
    required property var window
    property var step: null
    readonly property var choices: step ? [{"id": "", "label": editor.text("NATIVE.ASSISTANTS.WORKFLOW_NOT_CONNECTED")}]
                                          .concat(editor.routeChoices(step.id)) : []
    clip: true

    ColumnLayout {
        width: detail.availableWidth
        spacing: 10

        ColumnLayout {
            Layout.margins: 16
            spacing: 10
            Layout.fillWidth: true

            Label {
                objectName: "workflowStepDetailTitle"
                text: detail.step ? detail.editor.text("SHARED.WORKFLOW.CONFIGURE_TITLE", {"type": detail.step.typeLabel}) : ""
                font.bold: true
                color: Theme.text
            }
            GridLayout {
                columns: 2
                columnSpacing: 12
                rowSpacing: 6
                Layout.fillWidth: true
                Label { text: detail.editor.text("SHARED.WORKFLOW.LABEL"); color: Theme.secondaryText }
                // The name as stored: empty stays empty here.
                Label {
                    objectName: "workflowStepName"
                    text: detail.step ? detail.step.label : ""
                    font.weight: Font.DemiBold
                    color: Theme.text
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                Label { text: detail.editor.text("SHARED.WORKFLOW.TRIAGE_FIELD_TYPE"); color: Theme.secondaryText }
                RowLayout {
                    spacing: 6
                    Icon { name: detail.step ? detail.step.icon : ""; size: 14; color: Theme.text; visible: detail.step !== null }
                    Label { objectName: "workflowStepType"; text: detail.step ? detail.step.typeLabel : ""; color: Theme.text }
                }
            }
            Label {
                visible: text !== ""
                text: detail.step ? detail.step.description : ""
                wrapMode: Text.Wrap
                color: Theme.text
                Layout.fillWidth: true
            }
            // The configuration in short, whole, and for copying.
            TextEdit {
                objectName: "workflowStepSummary"
                visible: text !== ""
                text: detail.step ? detail.step.details : ""
                wrapMode: TextEdit.Wrap
                readOnly: true
                selectByMouse: true
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize - 1
                Layout.fillWidth: true
            }

            RowLayout {
                spacing: 6
                Button {
                    objectName: "workflowConfigureStep"
                    text: detail.editor.text("SHARED.WORKFLOW.CONFIGURE")
                    visible: detail.step !== null
                    onClicked: detail.window.configure(detail.step.id)
                }
                Button {
                    objectName: "workflowMoveUp"
                    text: "\u2191"
                    enabled: detail.step !== null && detail.step.canMoveUp
                    onClicked: detail.editor.moveUp(detail.step.id)
                    ToolTip.visible: hovered
                    ToolTip.text: detail.editor.text("SHARED.WORKFLOW.MOVE_UP")
                }
                Button {
                    objectName: "workflowMoveDown"
                    text: "\u2193"
                    enabled: detail.step !== null && detail.step.canMoveDown
                    onClicked: detail.editor.moveDown(detail.step.id)
                    ToolTip.visible: hovered
                    ToolTip.text: detail.editor.text("SHARED.WORKFLOW.MOVE_DOWN")
                }
                Button {
                    objectName: "workflowRemoveStep"
                    text: detail.editor.text("SHARED.WORKFLOW.REMOVE")
                    visible: detail.step !== null && detail.step.type !== "start"
                    onClicked: detail.window.askRemove(detail.step)
                }
            }

            Label {
                visible: detail.step !== null && detail.step.routes.length > 0
                text: detail.editor.text("NATIVE.ASSISTANTS.WORKFLOW_NEXT_STEPS")
                font.bold: true
                color: Theme.text
            }
            ColumnRepeater {
                spacing: 10
                model: detail.step ? detail.step.routes : []
                delegate: RowLayout {
                    id: routeRow
                    required property var modelData
                    spacing: 8
                    Layout.fillWidth: true
                    Label {
                        text: routeRow.modelData.label
                        color: routeRow.modelData.required ? Theme.text : Theme.secondaryText
                        Layout.preferredWidth: 170
                        elide: Text.ElideRight
                    }
                    ComboBox {
                        objectName: "workflowRoute-" + routeRow.modelData.handle
                        Layout.fillWidth: true
                        model: detail.choices
                        textRole: "label"
                        valueRole: "id"
                        currentIndex: {
                            for (let i = 0; i < detail.choices.length; ++i)
                                if (detail.choices[i].id === routeRow.modelData.target)
                                    return i
                            return 0
                        }
                        onActivated: index => detail.editor.connectRoute(detail.step.id, routeRow.modelData.handle,
                                                                         detail.choices[index].id)
                    }
                }
            }

            Label {
                visible: detail.step !== null && detail.step.issues.length > 0
                text: detail.editor.text("SHARED.WORKFLOW.VALIDATION_TITLE")
                font.bold: true
                color: Theme.text
            }
            ColumnRepeater {
                spacing: 10
                model: detail.step ? detail.step.issues : []
                delegate: Label {
                    required property string modelData
                    text: "\u26A0 " + modelData
                    color: Theme.warning
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }
    }
}
