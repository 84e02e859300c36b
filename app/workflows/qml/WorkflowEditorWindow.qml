import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Corvane.Ui

// The workflow editor: header with the toolbar, the AI panel, the step list
// with the node palette, the detail of the selected step, the validation
// list and the status bar. All state lives in `editor`; the window keeps
// only what its parts share (the selection, the open sheets and dialogs).
Window {
    id: root
    objectName: "workflowEditorWindow"
    required property QtObject editor
    property string start: "blank"
    property string presetId: ""

    property string selection: ""
    property bool showsAi: false
    property string aiPrompt: ""
    property var confirmDelete: null
    property bool confirmPublish: false
    property bool confirmRestore: false
    property bool confirmClose: false

    readonly property bool busy: editor.busy
    readonly property var steps: editor.steps
    readonly property var selectedStep: {
        for (let i = 0; i < steps.length; ++i)
            if (steps[i].id === selection)
                return steps[i]
        return null
    }

    function tr(key, params) { return editor.text(key, params || {}) }

    width: 1120
    height: 760
    minimumWidth: 1020
    minimumHeight: 680
    modality: Qt.WindowModal
    color: Theme.window
    title: editor.title

    Component.onCompleted: editor.open(start === "preset" ? presetId : "", "")
    Connections {
        target: root.editor
        function onOpened() {
            if (root.start === "ai") {
                root.showsAi = true
                // A workflow made from an assistant is handed to the AI at once.
                if (!root.editor.isNew && root.editor.convertedFromAssistant)
                    root.editor.requestAiProposal(root.tr("ASSISTANTS.TO_WORKFLOW.PROMPT"))
            }
            if (root.steps.length > 0 && root.selection === "")
                root.selection = root.steps[0].id
        }
        function onWriteFinished(ok, published) {
            if (!ok && root.editor.nameMissing)
                settingsSheet.open()
            else if (ok && published)
                root.close()
        }
    }

    function saveDraft() { editor.saveDraft() }
    function requestPublish() {
        if (editor.nameMissing) {
            editor.error = tr("SHARED.WORKFLOW.FILL_REQUIRED")
            settingsSheet.open()
            return
        }
        publishDialog.open()
    }
    // With unsaved changes the close guard asks first.
    function closeEditor() { root.close() }
    function configure(id) {
        stepSheet.load(editor.stepForSheet(id))
        stepSheet.open()
    }
    function askRemove(step) {
        root.confirmDelete = step
        deleteDialog.open()
    }

    Shortcut {
        sequence: "Ctrl+S"
        enabled: !root.busy
        onActivated: root.saveDraft()
    }
    Shortcut {
        sequence: "Escape"
        // The step sheet asks before it drops changes.
        enabled: !stepSheet.opened && !closeGuard.asking
        onActivated: root.closeEditor()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header.
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 12
            Layout.bottomMargin: 12
            spacing: 12

            Icon {
                name: "point.3.connected.trianglepath.dotted"
                size: 26
                color: Theme.accent
            }
            ColumnLayout {
                spacing: 4
                Layout.fillWidth: true
                Label {
                    objectName: "workflowTitle"
                    text: root.editor.title
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                    color: Theme.text
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                RowLayout {
                    spacing: 6
                    Label {
                        objectName: "workflowStatus"
                        text: root.editor.statusText
                        font.pixelSize: 11
                        color: Theme.secondaryText
                    }
                    Label {
                        visible: root.editor.versionText !== ""
                        text: "\u00B7 " + root.editor.versionText
                        font.pixelSize: 11
                        color: Theme.secondaryText
                    }
                    Label {
                        objectName: "workflowUnsaved"
                        visible: root.editor.hasUnsavedChanges
                        text: "\u00B7 " + root.tr("SHARED.WORKFLOW.DRAFT_CHANGES")
                        font.pixelSize: 11
                        color: "#e8810c"
                    }
                }
            }
            Button {
                objectName: "workflowAiToggle"
                text: root.tr("AI_AUTHORING.WORKFLOW")
                checkable: true
                checked: root.showsAi
                enabled: !root.editor.saving && !root.editor.publishing
                onToggled: root.showsAi = checked
                ToolTip.visible: hovered
                ToolTip.text: root.tr("AI_AUTHORING.WORKFLOW")
            }
            Button {
                objectName: "workflowSettingsButton"
                text: root.tr("SHARED.WORKFLOW.SETTINGS")
                enabled: !root.busy
                onClicked: settingsSheet.open()
            }
            Button {
                objectName: "workflowRestoreButton"
                text: "\u21B6"
                enabled: !root.busy && root.editor.hasUnsavedChanges
                onClicked: restoreDialog.open()
                ToolTip.visible: hovered
                ToolTip.text: root.tr("SHARED.WORKFLOW.RESTORE_SAVED_STATE")
            }
            Button {
                objectName: "workflowSaveButton"
                text: root.tr("SHARED.WORKFLOW.SAVE_DRAFT")
                enabled: !root.busy
                onClicked: root.saveDraft()
                ToolTip.visible: hovered
                ToolTip.text: root.tr(root.editor.hasUnsavedChanges ? "SHARED.WORKFLOW.SAVE_DRAFT_UNSAVED"
                                                                    : "SHARED.WORKFLOW.SAVE_DRAFT")
            }
            Button {
                objectName: "workflowPublishButton"
                text: root.tr("SHARED.WORKFLOW.PUBLISH")
                highlighted: true
                enabled: !root.busy
                onClicked: root.requestPublish()
            }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.separator }

        BusyIndicator {
            visible: root.editor.loading
            running: visible
            Layout.fillWidth: true
            Layout.fillHeight: true
        }

        // The editing area, disabled while the model is busy.
        RowLayout {
            objectName: "workflowEditingArea"
            visible: !root.editor.loading
            enabled: !root.busy
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            WorkflowAiPanel {
                visible: root.showsAi
                editor: root.editor
                window: root
                Layout.preferredWidth: 330
                Layout.fillHeight: true
            }
            Rectangle { visible: root.showsAi; Layout.fillHeight: true; width: 1; color: Theme.separator }

            // Step column: the list and the palette.
            ColumnLayout {
                Layout.minimumWidth: 300
                Layout.preferredWidth: 340
                Layout.fillHeight: true
                spacing: 0
                ListView {
                    id: stepList
                    objectName: "workflowStepList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    model: root.steps
                    delegate: ItemDelegate {
                        id: row
                        focusPolicy: Qt.TabFocus
                        required property var modelData
                        required property int index
                        objectName: "workflowStepRow-" + index
                        width: ListView.view.width
                        highlighted: modelData.id === root.selection
                        onClicked: root.selection = modelData.id
                        onDoubleClicked: root.configure(modelData.id)
                        // The row's menu, on a secondary click.
                        TapHandler {
                            acceptedButtons: Qt.RightButton
                            onTapped: {
                                root.selection = row.modelData.id
                                stepMenu.step = row.modelData
                                stepMenu.popup()
                            }
                        }
                        contentItem: RowLayout {
                            spacing: 10
                            Icon {
                                name: row.modelData.icon
                                size: 18
                                color: row.modelData.type === "start" ? "#2e9d4c"
                                     : row.modelData.type === "end" ? Theme.danger : Theme.accent
                                Layout.preferredWidth: 22
                            }
                            ColumnLayout {
                                spacing: 1
                                Layout.fillWidth: true
                                Label {
                                    text: row.modelData.label !== "" ? row.modelData.label : row.modelData.typeLabel
                                    color: Theme.text
                                    elide: Text.ElideRight
                                    Layout.fillWidth: true
                                }
                                Label {
                                    text: row.modelData.typeLabel
                                    color: Theme.secondaryText
                                    font.pixelSize: 11
                                }
                            }
                            Label {
                                objectName: "workflowStepWarning-" + row.index
                                visible: row.modelData.issues.length > 0
                                text: "\u26A0"
                                color: "#e8810c"
                                Accessible.name: row.modelData.issues.join(", ")
                                HoverHandler { id: warningHover }
                                ToolTip.visible: warningHover.hovered
                                ToolTip.text: row.modelData.issues.join("\n")
                            }
                        }
                    }
                }
                Rectangle { Layout.fillWidth: true; height: 1; color: Theme.separator }
                // The node palette: a step of each type after the selected
                // one, in its two groups, and the number of steps.
                Flow {
                    objectName: "workflowPalette"
                    Layout.fillWidth: true
                    Layout.margins: 10
                    spacing: 6
                    Repeater {
                        model: root.editor.nodeTypes
                        delegate: Row {
                            id: entry
                            required property var modelData
                            required property int index
                            readonly property bool firstOfGroup: index === 0
                                || root.editor.nodeTypes[index - 1].group !== modelData.group
                            spacing: 6
                            Label {
                                visible: entry.firstOfGroup
                                text: entry.modelData.group
                                color: Theme.secondaryText
                                font.pixelSize: 11
                                height: paletteButton.height
                                verticalAlignment: Text.AlignVCenter
                            }
                            Button {
                                id: paletteButton
                                objectName: "workflowPalette-" + entry.modelData.type
                                text: entry.modelData.label
                                font.pixelSize: 11
                                ToolTip.visible: hovered
                                ToolTip.text: entry.modelData.description
                                onClicked: root.selection = root.editor.addStep(entry.modelData.type, root.selection)
                            }
                        }
                    }
                    Label {
                        objectName: "workflowStepCount"
                        text: root.steps.length + " " + root.tr("SHARED.WORKFLOW.STEPS_COUNT")
                        color: Theme.secondaryText
                        font.pixelSize: 11
                        height: 28
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
            Rectangle { Layout.fillHeight: true; width: 1; color: Theme.separator }

            // Detail pane.
            Item {
                Layout.minimumWidth: 380
                Layout.fillWidth: true
                Layout.fillHeight: true
                WorkflowStepDetail {
                    anchors.fill: parent
                    visible: root.selectedStep !== null
                    editor: root.editor
                    window: root
                    step: root.selectedStep
                }
                ColumnLayout {
                    anchors.centerIn: parent
                    visible: root.selectedStep === null
                    Label {
                        text: root.tr("SHARED.WORKFLOW.STEPS")
                        font.pixelSize: 16
                        color: Theme.text
                        Layout.alignment: Qt.AlignHCenter
                    }
                    Label {
                        text: root.tr("SHARED.WORKFLOW.ADD_NODES_SUBTITLE")
                        color: Theme.secondaryText
                        Layout.alignment: Qt.AlignHCenter
                    }
                }
            }
        }

        // Validation list.
        Rectangle {
            visible: root.editor.validationMessages.length > 0 && !root.editor.loading
            Layout.fillWidth: true
            height: 1
            color: Theme.separator
        }
        // The first three problems, and how many more there are.
        ColumnLayout {
            objectName: "workflowValidationList"
            visible: root.editor.validationMessages.length > 0 && !root.editor.loading
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            spacing: 3
            Label {
                text: "\u26A0 " + root.tr("SHARED.WORKFLOW.VALIDATION_TITLE")
                font.weight: Font.DemiBold
                color: "#e8810c"
            }
            ColumnRepeater {
                spacing: 3
                model: root.editor.validationMessages.slice(0, 3)
                delegate: Label {
                    required property string modelData
                    text: modelData
                    color: Theme.text
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
            Label {
                objectName: "workflowValidationMore"
                visible: root.editor.validationMessages.length > 3
                text: root.tr("SHARED.WORKFLOW.VALIDATION_MORE", {"count": String(root.editor.validationMessages.length - 3)})
                color: Theme.secondaryText
                font.pixelSize: 11
            }
            // Links of a record edited by hand that no step shows.
            Button {
                objectName: "workflowRemoveBrokenLinks"
                visible: root.editor.hasBrokenLinks
                text: root.tr("SHARED.WORKFLOW.REMOVE_BROKEN_LINKS")
                onClicked: root.editor.removeBrokenLinks()
            }
        }

        // Status bar.
        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.separator }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 6
            Layout.bottomMargin: 6
            spacing: 8
            BusyIndicator {
                visible: root.editor.saving || root.editor.publishing
                running: visible
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
            }
            Label {
                objectName: "workflowStatusMessage"
                Layout.fillWidth: true
                text: root.editor.error !== "" ? root.editor.error : root.editor.notice
                color: root.editor.error !== "" ? Theme.danger : Theme.secondaryText
                elide: Text.ElideRight
            }
            Label {
                text: root.editor.validationMessages.length === 0 ? root.tr("SHARED.WORKFLOW.VALID")
                                                                  : root.tr("SHARED.WORKFLOW.ISSUE_COUNT", {"count": String(root.editor.validationMessages.length)})
                color: root.editor.validationMessages.length === 0 ? Theme.secondaryText : Theme.danger
            }
            Button {
                objectName: "workflowCloseButton"
                text: root.tr("COMMON.CLOSE")
                onClicked: root.closeEditor()
            }
        }
    }

    // The context menu of a step row.
    Menu {
        id: stepMenu
        objectName: "workflowStepMenu"
        property var step: null
        MenuItem {
            objectName: "workflowStepMenuConfigure"
            text: root.tr("SHARED.WORKFLOW.CONFIGURE")
            onTriggered: root.configure(stepMenu.step.id)
        }
        MenuItem {
            objectName: "workflowStepMenuUp"
            text: root.tr("NATIVE.ASSISTANTS.WORKFLOW_MOVE_UP")
            enabled: stepMenu.step !== null && stepMenu.step.canMoveUp
            onTriggered: root.editor.moveUp(stepMenu.step.id)
        }
        MenuItem {
            objectName: "workflowStepMenuDown"
            text: root.tr("NATIVE.ASSISTANTS.WORKFLOW_MOVE_DOWN")
            enabled: stepMenu.step !== null && stepMenu.step.canMoveDown
            onTriggered: root.editor.moveDown(stepMenu.step.id)
        }
        MenuSeparator {
            visible: stepMenu.step !== null && stepMenu.step.type !== "start"
            height: visible ? implicitHeight : 0
        }
        MenuItem {
            objectName: "workflowStepMenuRemove"
            visible: stepMenu.step !== null && stepMenu.step.type !== "start"
            height: visible ? implicitHeight : 0
            text: root.tr("SHARED.WORKFLOW.REMOVE")
            palette.windowText: Theme.danger
            onTriggered: root.askRemove(stepMenu.step)
        }
    }

    WorkflowStepSheet {
        id: stepSheet
        editor: root.editor
    }
    WorkflowSettingsSheet {
        id: settingsSheet
        editor: root.editor
    }
    WorkflowConfirmDialog {
        id: deleteDialog
        objectName: "workflowDeleteDialog"
        editor: root.editor
        titleText: root.tr("SHARED.WORKFLOW.DELETE_NODE_TITLE")
        messageText: root.confirmDelete ? root.tr("SHARED.WORKFLOW.DELETE_NODE_MESSAGE", {"label": root.confirmDelete.label}) : ""
        confirmText: root.tr("SHARED.WORKFLOW.REMOVE")
        destructive: true
        onConfirmed: {
            const id = root.confirmDelete ? root.confirmDelete.id : ""
            root.editor.removeStep(id)
            if (root.selection === id)
                root.selection = ""
        }
        onClosed: root.confirmDelete = null
    }
    WorkflowConfirmDialog {
        id: publishDialog
        objectName: "workflowPublishDialog"
        editor: root.editor
        titleText: root.tr("SHARED.WORKFLOW.PUBLISH_CONFIRM_TITLE")
        messageText: root.tr("SHARED.WORKFLOW.PUBLISH_CONFIRM_MESSAGE")
        confirmText: root.tr("SHARED.WORKFLOW.PUBLISH")
        onConfirmed: root.editor.publish()
    }
    WorkflowConfirmDialog {
        id: restoreDialog
        objectName: "workflowRestoreDialog"
        editor: root.editor
        titleText: root.tr("SHARED.WORKFLOW.RESTORE_SAVED_STATE_TITLE")
        messageText: root.tr("SHARED.WORKFLOW.RESTORE_SAVED_STATE_MESSAGE")
        confirmText: root.tr("COMMON.CONFIRM")
        destructive: true
        onConfirmed: {
            root.editor.restoreSavedState()
            root.selection = ""
        }
    }
    // Closing with unsaved changes (Escape, Close, the close button) asks
    // first; Save keeps them as the draft.
    UnsavedCloseGuard {
        id: closeGuard
        dirty: root.editor.hasUnsavedChanges
        canSave: !root.busy
        onSaveRequested: root.saveDraft()
    }

    // A link of this window asks here.
    LinkQuestionHost {
        anchors.fill: parent
    }
}
