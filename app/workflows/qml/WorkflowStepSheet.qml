import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The configuration of one step on a copy: name and description for every
// step, the instructions of an agent step, the question of an approval, the
// branches of a condition. Save hands the copy to the model.
Popup {
    id: sheet
    objectName: "workflowStepSheet"
    required property QtObject editor
    property var step: ({})
    // The branch rows; their texts are edited in `texts` (changed in place, so
    // typing does not rebuild the rows).
    property var branches: []
    property var texts: []
    property var origins: []
    // The start step's intake form as JSON text; empty when it has none.
    property string intakeForm: ""
    // An evaluate step's schema fields; edited in place, rebuilt on add and remove.
    property var schemaRows: []
    function addField() {
        schemaRows = schemaRows.concat([{"name": "", "type": "string", "values": "", "custom": "", "origin": -1}])
    }
    function removeField(index) {
        const rows = schemaRows.slice()
        rows.splice(index, 1)
        schemaRows = rows
    }
    function fieldTypes(row) {
        const types = [{"value": "string", "label": editor.text("SHARED.WORKFLOW.TRIAGE_TYPE_STRING")},
                       {"value": "number", "label": editor.text("SHARED.WORKFLOW.TRIAGE_TYPE_NUMBER")},
                       {"value": "boolean", "label": editor.text("SHARED.WORKFLOW.TRIAGE_TYPE_BOOLEAN")},
                       {"value": "enum", "label": editor.text("SHARED.WORKFLOW.TRIAGE_TYPE_ENUM")}]
        if (row.origin >= 0 && row.custom !== "")
            types.push({"value": "custom", "label": row.custom})
        return types
    }
    property string initial: ""
    // An agent step's switches over the workflow's tools, servers, files
    // and images: the rows, and what the user switched (id to on).
    property var resources: ({})
    property var switched: ({"tools": {}, "servers": {}, "files": {}, "images": {}})
    readonly property bool takesResources: step.type === "llm" || step.type === "subagent"
    function switchesOf(kind, key) {
        const out = {}
        for (const row of (resources[kind] || []))
            out[row[key]] = switched[kind][row[key]] !== undefined ? switched[kind][row[key]] : row.on
        return out
    }

    modal: true
    closePolicy: Popup.NoAutoClose
    x: Math.round((parent ? parent.width - width : 0) / 2)
    y: Math.max(0, Math.round((parent ? parent.height - height : 0) / 2))
    width: 560
    padding: 20

    function load(value) {
        step = value
        labelField.text = value.label || ""
        descriptionField.text = value.description || ""
        systemPromptField.text = value.systemPrompt || ""
        questionField.text = value.question || ""
        contractBox.currentIndex = Math.max(0, contractChoices.map(c => c.value).indexOf(value.outputType || "structured_json"))
        iterationsField.text = value.maxIterations >= 0 ? String(value.maxIterations) : ""
        const list = value.branches || []
        texts = list.slice()
        branches = list.slice()
        const o = []
        for (let i = 0; i < list.length; ++i)
            o.push(i)
        origins = o
        intakeForm = value.intakeForm || ""
        const fields = (value.schema || []).map((f, i) => ({"name": f.name, "type": f.type, "values": f.values,
                                                            "custom": f.custom, "origin": i}))
        schemaRows = fields
        endMessageField.text = value.endMessage || ""
        returnRouteField.text = value.returnRoute || ""
        returnLabelField.text = value.returnLabel || ""
        waitSwitch.checked = value.waitForInput === true
        llmOutputBox.currentIndex = llmOutputChoices.map(c => c.value).indexOf(value.outputType || "message")
        itemsSourceField.text = value.itemsSource || ""
        itemLabelField.text = value.itemLabelField || ""
        parallelBox.value = value.maxParallel !== undefined ? value.maxParallel : 4
        memoryKeyField.text = value.resultMemoryKey || ""
        resources = value.resources || {}
        switched = {"tools": {}, "servers": {}, "files": {}, "images": {}}
        initial = snapshot()
    }
    // The fields as they stand, to tell whether anything was changed; an
    // empty form and none look the same.
    function snapshot() {
        return JSON.stringify([labelField.text, descriptionField.text, systemPromptField.text,
                               questionField.text, contractBox.currentIndex, iterationsField.text, texts,
                               intakeForm === "{}" ? "" : intakeForm, JSON.stringify(schemaRows), endMessageField.text, returnRouteField.text,
                               returnLabelField.text, waitSwitch.checked, llmOutputBox.currentIndex, itemsSourceField.text,
                               itemLabelField.text, parallelBox.value, memoryKeyField.text, switchesOf("tools", "id"),
                               switchesOf("servers", "id"), switchesOf("files", "name"), switchesOf("images", "name")])
    }
    function cancel() {
        if (snapshot() === initial)
            sheet.close()
        else
            discardDialog.open()
    }
    function setBranch(index, text) {
        texts[index] = text
    }
    function addBranch() {
        texts = texts.concat([""])
        origins = origins.concat([-1])
        branches = texts.slice()
    }
    function removeBranch(index) {
        const t = texts.slice()
        const o = origins.slice()
        t.splice(index, 1)
        o.splice(index, 1)
        texts = t
        origins = o
        branches = t.slice()
    }
    readonly property bool isAgent: step.type === "llm" || step.type === "evaluate" || step.type === "subagent"
    readonly property bool isCondition: step.type === "condition"
    readonly property bool isEvaluate: step.type === "evaluate"
    readonly property var llmOutputChoices: [
        {"value": "message", "label": editor.text("SHARED.WORKFLOW.OUTPUT_CONTRACT_OPTION_MESSAGE")},
        {"value": "structured_json", "label": editor.text("SHARED.WORKFLOW.OUTPUT_CONTRACT_OPTION_STRUCTURED_JSON")},
        {"value": "artifact", "label": editor.text("SHARED.WORKFLOW.OUTPUT_CONTRACT_OPTION_ARTIFACT")}
    ]
    readonly property var contractChoices: [
        {"value": "structured_json", "label": editor.text("SHARED.WORKFLOW.OUTPUT_CONTRACT_OPTION_STRUCTURED_JSON")},
        {"value": "boolean", "label": editor.text("SHARED.WORKFLOW.OUTPUT_CONTRACT_OPTION_BOOLEAN")},
        {"value": "score", "label": editor.text("SHARED.WORKFLOW.OUTPUT_CONTRACT_OPTION_SCORE")},
        {"value": "message", "label": editor.text("SHARED.WORKFLOW.OUTPUT_CONTRACT_OPTION_TEXT")}
    ]

    background: Rectangle { color: Theme.surface; radius: Theme.radius; border.color: Theme.separator }

    contentItem: ColumnLayout {
        spacing: 8
        Label {
            text: sheet.step.typeLabel || ""
            font.pixelSize: 18
            font.weight: Font.DemiBold
            color: Theme.text
        }
        Label { text: sheet.editor.text("SHARED.WORKFLOW.STEP_NAME"); color: Theme.secondaryText }
        TextField {
            id: labelField
            objectName: "workflowStepLabelField"
            Layout.fillWidth: true
        }
        Label { text: sheet.editor.text("SHARED.WORKFLOW.STEP_DESCRIPTION"); color: Theme.secondaryText }
        TextField {
            id: descriptionField
            objectName: "workflowStepDescriptionField"
            Layout.fillWidth: true
        }
        Label { visible: sheet.isAgent; text: sheet.editor.text("SHARED.WORKFLOW.STEP_SYSTEM_PROMPT"); color: Theme.secondaryText }
        TextBox {
            id: systemPromptField
            objectName: "workflowStepSystemPromptField"
            visible: sheet.isAgent
            Layout.fillWidth: true
            Layout.preferredHeight: 70
            wrapMode: TextEdit.Wrap
        }
        Label { visible: sheet.isEvaluate; text: sheet.editor.text("SHARED.WORKFLOW.OUTPUT_CONTRACT_LABEL"); color: Theme.secondaryText }
        ComboBox {
            id: contractBox
            objectName: "workflowStepContract"
            visible: sheet.isEvaluate
            Layout.fillWidth: true
            model: sheet.contractChoices
            textRole: "label"
            valueRole: "value"
        }
        Label {
            visible: sheet.isEvaluate
            text: sheet.editor.text("SHARED.WORKFLOW.OUTPUT_CONTRACT_SCHEMA_HINT")
            color: Theme.secondaryText
            font.pixelSize: 11
        }
        // The fields of a structured answer.
        ColumnLayout {
            visible: sheet.isEvaluate && contractBox.currentIndex === 0
            Layout.fillWidth: true
            spacing: 4
            Label { text: sheet.editor.text("SHARED.WORKFLOW.TRIAGE_OUTPUT_SCHEMA"); font.bold: true; color: Theme.text }
            Label {
                visible: sheet.schemaRows.length === 0
                text: sheet.editor.text("SHARED.WORKFLOW.TRIAGE_SCHEMA_EMPTY")
                color: Theme.secondaryText
            }
            ColumnRepeater {
                spacing: 4
                model: sheet.schemaRows
                delegate: ColumnLayout {
                    id: fieldRow
                    required property var modelData
                    required property int index
                    property string type: modelData.type
                    Layout.fillWidth: true
                    RowLayout {
                        Layout.fillWidth: true
                        TextField {
                            objectName: "workflowSchemaName-" + fieldRow.index
                            Layout.fillWidth: true
                            placeholderText: "route"
                            text: fieldRow.modelData.name
                            onTextEdited: sheet.schemaRows[fieldRow.index].name = text
                        }
                        ComboBox {
                            id: typeBox
                            objectName: "workflowSchemaType-" + fieldRow.index
                            Layout.preferredWidth: 150
                            model: sheet.fieldTypes(fieldRow.modelData)
                            textRole: "label"
                            valueRole: "value"
                            currentIndex: Math.max(0, sheet.fieldTypes(fieldRow.modelData).map(t => t.value).indexOf(fieldRow.modelData.type))
                            onActivated: index => {
                                fieldRow.type = sheet.fieldTypes(fieldRow.modelData)[index].value
                                sheet.schemaRows[fieldRow.index].type = fieldRow.type
                            }
                        }
                        ToolButton {
                            objectName: "workflowSchemaRemove-" + fieldRow.index
                            text: "\u2296"
                            ToolTip.visible: hovered
                            ToolTip.text: sheet.editor.text("SHARED.WORKFLOW.TRIAGE_REMOVE_FIELD")
                            Accessible.name: sheet.editor.text("SHARED.WORKFLOW.TRIAGE_REMOVE_FIELD")
                            onClicked: sheet.removeField(fieldRow.index)
                        }
                    }
                    TextField {
                        objectName: "workflowSchemaValues-" + fieldRow.index
                        visible: fieldRow.type === "enum"
                        Layout.fillWidth: true
                        text: fieldRow.modelData.values
                        placeholderText: sheet.editor.text("SHARED.WORKFLOW.TRIAGE_ENUM_VALUES_PLACEHOLDER")
                        ToolTip.visible: hovered
                        ToolTip.text: sheet.editor.text("SHARED.WORKFLOW.TRIAGE_ENUM_VALUES_HINT")
                        onTextEdited: sheet.schemaRows[fieldRow.index].values = text
                    }
                }
            }
            Button {
                objectName: "workflowSchemaAdd"
                text: "+ " + sheet.editor.text("SHARED.WORKFLOW.TRIAGE_SCHEMA_ADD_FIELD")
                onClicked: sheet.addField()
            }
        }
        Label { visible: sheet.isEvaluate; text: sheet.editor.text("SHARED.WORKFLOW.MAX_ITERATIONS"); color: Theme.secondaryText }
        TextField {
            id: iterationsField
            objectName: "workflowStepIterations"
            visible: sheet.isEvaluate
            Layout.fillWidth: true
            validator: IntValidator { bottom: 0 }
        }
        // An agent step's answer and wait.
        Label { visible: sheet.step.type === "llm"; text: sheet.editor.text("SHARED.WORKFLOW.OUTPUT_CONTRACT_LABEL"); color: Theme.secondaryText }
        ComboBox {
            id: llmOutputBox
            objectName: "workflowStepOutputType"
            visible: sheet.step.type === "llm"
            Layout.fillWidth: true
            model: sheet.llmOutputChoices
            textRole: "label"
            valueRole: "value"
            ToolTip.visible: hovered
            ToolTip.text: sheet.editor.text("SHARED.WORKFLOW.OUTPUT_CONTRACT_TECHNICAL_HINT", {"nodeId": sheet.step.id || ""})
        }
        Label {
            visible: sheet.step.type === "llm"
            text: sheet.editor.text("SHARED.WORKFLOW.OUTPUT_CONTRACT_HINT")
            color: Theme.secondaryText
            font.pixelSize: 11
        }
        Switch {
            id: waitSwitch
            objectName: "workflowStepWait"
            visible: sheet.step.type === "llm"
            text: sheet.editor.text("SHARED.WORKFLOW.WAIT_FOR_INPUT") + "\n" + sheet.editor.text("SHARED.WORKFLOW.WAIT_FOR_INPUT_HINT")
        }
        // A sub-agent step's items.
        Label { visible: sheet.step.type === "subagent"; text: sheet.editor.text("SHARED.WORKFLOW.SUBAGENT_ITEMS_SOURCE"); color: Theme.secondaryText }
        TextField {
            id: itemsSourceField
            objectName: "workflowStepItemsSource"
            visible: sheet.step.type === "subagent"
            Layout.fillWidth: true
            placeholderText: "state.leerlingbestanden_json"
        }
        Label {
            visible: sheet.step.type === "subagent"
            text: sheet.editor.text("SHARED.WORKFLOW.SUBAGENT_ITEMS_SOURCE_HINT")
            color: Theme.secondaryText
            font.pixelSize: 11
        }
        Label { visible: sheet.step.type === "subagent"; text: sheet.editor.text("SHARED.WORKFLOW.SUBAGENT_LABEL_FIELD"); color: Theme.secondaryText }
        TextField {
            id: itemLabelField
            objectName: "workflowStepItemLabel"
            visible: sheet.step.type === "subagent"
            Layout.fillWidth: true
            placeholderText: "naam"
        }
        RowLayout {
            visible: sheet.step.type === "subagent"
            Label { text: sheet.editor.text("SHARED.WORKFLOW.SUBAGENT_MAX_PARALLEL"); color: Theme.secondaryText; Layout.fillWidth: true }
            SpinBox {
                id: parallelBox
                objectName: "workflowStepParallel"
                from: 1
                to: 12
                value: 4
            }
        }
        Label { visible: sheet.step.type === "subagent"; text: sheet.editor.text("SHARED.WORKFLOW.SUBAGENT_RESULT_MEMORY_KEY"); color: Theme.secondaryText }
        TextField {
            id: memoryKeyField
            objectName: "workflowStepMemoryKey"
            visible: sheet.step.type === "subagent"
            Layout.fillWidth: true
            placeholderText: "subagent_resultaten"
        }
        Label { visible: sheet.step.type === "approval"; text: sheet.editor.text("SHARED.WORKFLOW.APPROVAL_QUESTION"); color: Theme.secondaryText }
        TextField {
            id: questionField
            objectName: "workflowStepQuestionField"
            visible: sheet.step.type === "approval"
            Layout.fillWidth: true
            placeholderText: sheet.editor.text("SHARED.WORKFLOW.APPROVAL_QUESTION_PLACEHOLDER")
        }
        // The end step's closing message and way back.
        Label { visible: sheet.step.type === "end"; text: sheet.editor.text("SHARED.WORKFLOW.FORM_LAST_MESSAGE"); color: Theme.secondaryText }
        TextBox {
            id: endMessageField
            objectName: "workflowStepEndMessage"
            visible: sheet.step.type === "end"
            Layout.fillWidth: true
            Layout.preferredHeight: 70
            wrapMode: TextEdit.Wrap
            placeholderText: sheet.editor.text("SHARED.WORKFLOW.FORM_LAST_MESSAGE_PLACEHOLDER")
        }
        Label { visible: sheet.step.type === "end"; text: sheet.editor.text("SHARED.WORKFLOW.RETURN_ROUTE_LABEL"); color: Theme.secondaryText }
        TextField {
            id: returnRouteField
            objectName: "workflowStepReturnRoute"
            visible: sheet.step.type === "end"
            Layout.fillWidth: true
            placeholderText: "/auth/admin/nieuws"
        }
        Label {
            visible: sheet.step.type === "end"
            text: sheet.editor.text("SHARED.WORKFLOW.RETURN_ROUTE_HINT")
            color: Theme.secondaryText
            font.pixelSize: 11
        }
        Label { visible: sheet.step.type === "end"; text: sheet.editor.text("SHARED.WORKFLOW.RETURN_LABEL_LABEL"); color: Theme.secondaryText }
        TextField {
            id: returnLabelField
            objectName: "workflowStepReturnLabel"
            visible: sheet.step.type === "end"
            Layout.fillWidth: true
        }
        // What an agent step may use.
        Label {
            visible: sheet.takesResources && ((sheet.resources.tools || []).length > 0 || (sheet.resources.servers || []).length > 0)
            text: sheet.editor.text("SHARED.WORKFLOW.TOOLS_LABEL")
            font.bold: true
            color: Theme.text
        }
        ColumnRepeater {
            spacing: 8
            model: sheet.takesResources ? (sheet.resources.tools || []).concat(sheet.resources.servers || []) : []
            delegate: RowLayout {
                id: toolRow
                required property var modelData
                required property int index
                readonly property bool isServer: index >= (sheet.resources.tools || []).length
                Layout.fillWidth: true
                Icon { name: toolRow.isServer ? "server.rack" : toolRow.modelData.icon; size: 16; color: Theme.secondaryText }
                Switch {
                    objectName: (toolRow.isServer ? "workflowStepServer-" : "workflowStepTool-") + toolRow.modelData.id
                    Layout.fillWidth: true
                    text: toolRow.modelData.label
                    checked: toolRow.modelData.on
                    onToggled: sheet.switched[toolRow.isServer ? "servers" : "tools"][toolRow.modelData.id] = checked
                }
            }
        }
        Label {
            visible: sheet.takesResources && ((sheet.resources.tools || []).length > 0 || (sheet.resources.servers || []).length > 0)
            text: sheet.editor.text("SHARED.WORKFLOW.STEP_TOOLS_HINT")
            color: Theme.secondaryText
            font.pixelSize: 11
        }
        Label {
            visible: sheet.takesResources && ((sheet.resources.files || []).length > 0 || (sheet.resources.images || []).length > 0)
            text: sheet.editor.text("DIALOGS.CHATBOT_FORM.SELECTED_FILES") + " / " + sheet.editor.text("DIALOGS.CHATBOT_FORM.SELECTED_IMAGES")
            font.bold: true
            color: Theme.text
        }
        ColumnRepeater {
            spacing: 8
            model: sheet.takesResources ? (sheet.resources.files || []).concat(sheet.resources.images || []) : []
            delegate: RowLayout {
                id: fileRow
                required property var modelData
                required property int index
                readonly property bool isImage: index >= (sheet.resources.files || []).length
                Layout.fillWidth: true
                Icon { name: fileRow.isImage ? "photo" : "doc.text"; size: 16; color: Theme.secondaryText }
                Switch {
                    objectName: "workflowStepFile-" + fileRow.modelData.display
                    Layout.fillWidth: true
                    text: fileRow.modelData.display
                    checked: fileRow.modelData.on
                    onToggled: sheet.switched[fileRow.isImage ? "images" : "files"][fileRow.modelData.name] = checked
                }
            }
        }
        Label {
            visible: sheet.takesResources && ((sheet.resources.files || []).length > 0 || (sheet.resources.images || []).length > 0)
            text: sheet.editor.text("SHARED.WORKFLOW.STEP_FILES_HINT")
            color: Theme.secondaryText
            font.pixelSize: 11
        }
        // The start step's intake form.
        Label {
            visible: sheet.step.type === "start"
            text: sheet.editor.text("SHARED.WORKFLOW.INTAKE_FORM_DESIGNER")
            font.bold: true
            color: Theme.text
        }
        Label {
            visible: sheet.step.type === "start"
            text: sheet.editor.text("SHARED.WORKFLOW.INTAKE_FORM_DESC")
            color: Theme.secondaryText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        RowLayout {
            visible: sheet.step.type === "start"
            spacing: 6
            Icon {
                name: sheet.intakeForm !== "" ? "checkmark.circle.fill" : "info.circle"
                size: 16
                color: sheet.intakeForm !== "" ? Theme.accent : Theme.secondaryText
            }
            Label {
                objectName: "workflowIntakeStatus"
                text: sheet.editor.text(sheet.intakeForm !== "" ? "SHARED.WORKFLOW.INTAKE_FORM_CONFIGURED"
                                                                : "SHARED.WORKFLOW.INTAKE_FORM_NOT_CONFIGURED")
                color: Theme.text
            }
        }
        RowLayout {
            visible: sheet.step.type === "start"
            spacing: 6
            Button {
                objectName: "workflowIntakeDesign"
                text: sheet.editor.text(sheet.intakeForm !== "" ? "SHARED.WORKFLOW.INTAKE_FORM_EDIT"
                                                                : "SHARED.WORKFLOW.INTAKE_FORM_CREATE")
                onClicked: intakeSheet.openFor(sheet.intakeForm)
            }
            Button {
                objectName: "workflowIntakeRemove"
                visible: sheet.intakeForm !== ""
                text: sheet.editor.text("SHARED.WORKFLOW.INTAKE_FORM_REMOVE")
                palette.active.buttonText: Theme.danger
                palette.inactive.buttonText: Theme.danger
                onClicked: sheet.intakeForm = ""
            }
        }
        Label {
            objectName: "workflowConditionIntro"
            visible: sheet.isCondition
            Layout.fillWidth: true
            text: sheet.editor.text("SHARED.WORKFLOW.CONDITION_INTRO")
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
        ColumnRepeater {
            spacing: 10
            model: sheet.isCondition ? sheet.branches : []
            delegate: ColumnLayout {
                id: branchRow
                required property int index
                required property string modelData
                Layout.fillWidth: true
                spacing: 4
                RowLayout {
                    Layout.fillWidth: true
                    Icon {
                        name: branchRow.index === 0 ? "arrow.triangle.branch" : "arrow.turn.down.right"
                        size: 14
                        color: Theme.text
                    }
                    Label {
                        text: sheet.editor.text(branchRow.index === 0 ? "SHARED.WORKFLOW.CONDITION_IF_HEADER"
                                                                      : "SHARED.WORKFLOW.CONDITION_ELSEIF_HEADER")
                        color: Theme.text
                        font.weight: Font.DemiBold
                    }
                    Item { Layout.fillWidth: true }
                    // The first branch stays; the others can go.
                    Button {
                        objectName: "workflowRemoveBranch-" + branchRow.index
                        visible: branchRow.index > 0
                        flat: true
                        text: "\u2212"
                        ToolTip.visible: hovered
                        ToolTip.text: sheet.editor.text("SHARED.WORKFLOW.CONDITION_REMOVE_BRANCH")
                        Accessible.name: sheet.editor.text("SHARED.WORKFLOW.CONDITION_REMOVE_BRANCH")
                        onClicked: sheet.removeBranch(branchRow.index)
                    }
                }
                Label {
                    text: sheet.editor.text("SHARED.WORKFLOW.CONDITION_EXPR_LABEL")
                    color: Theme.secondaryText
                }
                TextField {
                    objectName: "workflowBranchField-" + branchRow.index
                    text: branchRow.modelData
                    placeholderText: sheet.editor.text("SHARED.WORKFLOW.CONDITION_EXPR_PLACEHOLDER")
                    font.family: "monospace"
                    Layout.fillWidth: true
                    onTextEdited: sheet.setBranch(branchRow.index, text)
                }
                Label {
                    Layout.fillWidth: true
                    text: sheet.editor.text("SHARED.WORKFLOW.CONDITION_CEL_HINT")
                    color: Theme.secondaryText
                    font.pixelSize: 11
                    wrapMode: Text.Wrap
                }
            }
        }
        Button {
            objectName: "workflowAddBranch"
            visible: sheet.isCondition
            text: "+ " + sheet.editor.text("SHARED.WORKFLOW.CONDITION_ADD_ELSEIF")
            onClicked: sheet.addBranch()
        }
        RowLayout {
            objectName: "workflowConditionElse"
            visible: sheet.isCondition
            Layout.fillWidth: true
            spacing: 8
            Label {
                text: sheet.editor.text("SHARED.WORKFLOW.CONDITION_ELSE_HEADER")
                color: Theme.text
                font.weight: Font.DemiBold
            }
            Label {
                Layout.fillWidth: true
                text: sheet.editor.text("SHARED.WORKFLOW.CONDITION_ELSE_INFO")
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
        }
        RowLayout {
            Layout.topMargin: 8
            Item { Layout.fillWidth: true }
            Button {
                objectName: "workflowStepSheetCancel"
                text: sheet.editor.text("SHARED.CONFIRM_DIALOG.CANCEL")
                onClicked: sheet.cancel()
            }
            Button {
                objectName: "workflowStepSheetSave"
                text: sheet.editor.text("SHARED.WORKFLOW.SAVE")
                highlighted: true
                onClicked: {
                    const changes = {"label": labelField.text, "description": descriptionField.text}
                    if (sheet.isAgent) {
                        changes.systemPrompt = systemPromptField.text
                    }
                    if (sheet.step.type === "approval")
                        changes.question = questionField.text
                    if (sheet.step.type === "end") {
                        changes.endMessage = endMessageField.text
                        changes.returnRoute = returnRouteField.text
                        changes.returnLabel = returnLabelField.text
                    }
                    if (sheet.step.type === "llm") {
                        changes.waitForInput = waitSwitch.checked
                        if (llmOutputBox.currentIndex >= 0)
                            changes.outputType = sheet.llmOutputChoices[llmOutputBox.currentIndex].value
                    }
                    if (sheet.step.type === "subagent") {
                        changes.itemsSource = itemsSourceField.text
                        changes.itemLabelField = itemLabelField.text
                        changes.maxParallel = parallelBox.value
                        changes.resultMemoryKey = memoryKeyField.text
                    }
                    if (sheet.isEvaluate) {
                        changes.outputType = sheet.contractChoices[contractBox.currentIndex].value
                        changes.maxIterations = iterationsField.text === "" ? -1 : parseInt(iterationsField.text)
                        changes.schema = sheet.schemaRows
                    }
                    if (sheet.isCondition)
                        changes.branches = sheet.texts
                    if (sheet.step.type === "start")
                        changes.intakeForm = sheet.intakeForm
                    if (sheet.takesResources) {
                        changes.toolsOn = sheet.switchesOf("tools", "id")
                        changes.serversOn = sheet.switchesOf("servers", "id")
                        changes.filesOn = sheet.switchesOf("files", "name")
                        changes.imagesOn = sheet.switchesOf("images", "name")
                    }
                    sheet.editor.updateStep(sheet.step.id, changes, sheet.isCondition ? sheet.origins : [])
                    sheet.close()
                }
            }
        }
    }

    Shortcut {
        sequence: "Escape"
        enabled: sheet.opened && !intakeSheet.opened && !discardDialog.opened
        onActivated: sheet.cancel()
    }
    WorkflowIntakeSheet {
        id: intakeSheet
        parent: sheet.parent
        editor: sheet.editor
        onSaved: form => sheet.intakeForm = form
    }
    WorkflowConfirmDialog {
        id: discardDialog
        objectName: "workflowDiscardStepDialog"
        parent: sheet.parent
        editor: sheet.editor
        titleText: sheet.editor.text("SHARED.WORKFLOW.UNSAVED_NODE_CHANGES_TITLE")
        messageText: sheet.editor.text("SHARED.WORKFLOW.UNSAVED_NODE_CHANGES_MESSAGE")
        confirmText: sheet.editor.text("COMMON.CONFIRM")
        destructive: true
        onConfirmed: sheet.close()
    }
}
