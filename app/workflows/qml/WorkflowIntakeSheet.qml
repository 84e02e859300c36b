import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The intake form designer of a start step: the questions of the form's
// first page as a list, or the whole form as JSON text. openFor(form)
// shows it for a form's JSON text (empty for a new form); Save hands the
// whole form back (`saved(form)`), Cancel hands nothing back.
Popup {
    id: sheet
    objectName: "workflowIntakeSheet"
    required property QtObject editor
    property var designer: null
    signal saved(string form)

    function openFor(form) {
        designer = editor.intakeDesigner(form || "")
        open()
    }
    function tr(key) { return editor.text(key) }

    modal: true
    x: Math.round((parent ? parent.width - width : 0) / 2)
    y: Math.max(0, Math.round((parent ? parent.height - height : 0) / 2))
    width: Math.min(720, Math.max(620, parent ? parent.width - 80 : 720))
    height: Math.min(700, Math.max(560, parent ? parent.height - 60 : 700))
    padding: 0
    closePolicy: Popup.CloseOnEscape
    onClosed: designer = null

    background: Rectangle { color: Theme.surface; radius: Theme.radius; border.color: Theme.separator }

    contentItem: ColumnLayout {
        spacing: 0

        TabBar {
            id: views
            objectName: "workflowIntakeViews"
            Layout.fillWidth: true
            Layout.margins: 12
            currentIndex: sheet.designer !== null && sheet.designer.showsJson ? 1 : 0
            TabButton {
                objectName: "workflowIntakeListView"
                text: sheet.tr("SHARED.WORKFLOW.INTAKE_FORM_DESIGNER")
                onClicked: if (sheet.designer !== null && !sheet.designer.setShowsJson(false)) views.currentIndex = 1
            }
            TabButton {
                objectName: "workflowIntakeJsonView"
                text: "JSON"
                onClicked: if (sheet.designer !== null) sheet.designer.setShowsJson(true)
            }
        }

        // The question list.
        ScrollView {
            id: listView
            visible: sheet.designer !== null && !sheet.designer.showsJson
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            ColumnLayout {
                width: listView.availableWidth
                spacing: 10
                ColumnRepeater {
                    spacing: 10
                    model: sheet.designer !== null ? sheet.designer.rows : []
                    delegate: Rectangle {
                        id: question
                        required property var modelData
                        required property int index
                        objectName: "workflowIntakeQuestion-" + index
                        Layout.fillWidth: true
                        Layout.leftMargin: 12
                        Layout.rightMargin: 12
                        implicitHeight: fields.implicitHeight + 20
                        radius: Theme.radius
                        color: Theme.window
                        border.color: Theme.separator
                        // Set once the fields hold the stored texts: only the user's edits write.
                        property bool ready: false
                        Component.onCompleted: ready = true
                        readonly property bool last: index === (sheet.designer !== null ? sheet.designer.rows.length - 1 : 0)
                        // The six types, and the question's own when it is none of them.
                        readonly property var typeRows: {
                            const rows = sheet.designer !== null ? sheet.designer.typeOptions.slice() : []
                            if (!rows.some(r => r.value === modelData.type))
                                rows.push({"value": modelData.type, "label": modelData.type})
                            return rows
                        }
                        ColumnLayout {
                            id: fields
                            anchors.fill: parent
                            anchors.margins: 10
                            spacing: 6
                            Label { text: sheet.tr("NATIVE.ASSISTANTS.INTAKE_QUESTION"); color: Theme.secondaryText }
                            TextArea {
                                objectName: "workflowIntakeTitle-" + question.index
                                Layout.fillWidth: true
                                wrapMode: TextEdit.Wrap
                                background: Rectangle { color: Theme.surface; border.color: Theme.separator; radius: 4 }
                                text: question.modelData.title
                                onTextChanged: if (question.ready && sheet.designer !== null) sheet.designer.setText(question.index, "title", text)
                            }
                            Label { text: sheet.tr("SHARED.WORKFLOW.TRIAGE_FIELD_NAME"); color: Theme.secondaryText }
                            TextField {
                                objectName: "workflowIntakeName-" + question.index
                                Layout.fillWidth: true
                                font.family: "monospace"
                                text: question.modelData.name
                                onTextEdited: if (sheet.designer !== null) sheet.designer.setText(question.index, "name", text)
                            }
                            Label { text: sheet.tr("SHARED.WORKFLOW.TRIAGE_FIELD_TYPE"); color: Theme.secondaryText }
                            ComboBox {
                                objectName: "workflowIntakeType-" + question.index
                                Layout.fillWidth: true
                                model: question.typeRows
                                textRole: "label"
                                valueRole: "value"
                                currentIndex: Math.max(0, question.typeRows.map(r => r.value).indexOf(question.modelData.type))
                                onActivated: index => sheet.designer.setType(question.index, question.typeRows[index].value)
                            }
                            Label {
                                visible: question.modelData.showsChoices
                                text: sheet.tr("SHARED.WORKFLOW.TRIAGE_ENUM_VALUES")
                                color: Theme.secondaryText
                            }
                            TextField {
                                objectName: "workflowIntakeChoices-" + question.index
                                visible: question.modelData.showsChoices
                                Layout.fillWidth: true
                                text: question.modelData.choices
                                placeholderText: sheet.tr("SHARED.WORKFLOW.TRIAGE_ENUM_VALUES_PLACEHOLDER")
                                ToolTip.visible: hovered
                                ToolTip.text: sheet.tr("SHARED.WORKFLOW.TRIAGE_ENUM_VALUES_HINT")
                                onTextEdited: sheet.designer.setChoices(question.index, text)
                                onEditingFinished: sheet.designer.endChoices()
                            }
                            Switch {
                                objectName: "workflowIntakeRequired-" + question.index
                                text: sheet.tr("NATIVE.ASSISTANTS.INTAKE_REQUIRED")
                                checked: question.modelData.required
                                onToggled: sheet.designer.setRequired(question.index, checked)
                            }
                            RowLayout {
                                Layout.fillWidth: true
                                ToolButton {
                                    objectName: "workflowIntakeUp-" + question.index
                                    text: "\u2191"
                                    enabled: question.index > 0
                                    onClicked: sheet.designer.move(question.index, -1)
                                    ToolTip.visible: hovered
                                    ToolTip.text: sheet.tr("NATIVE.ASSISTANTS.WORKFLOW_MOVE_UP")
                                    Accessible.name: sheet.tr("NATIVE.ASSISTANTS.WORKFLOW_MOVE_UP")
                                }
                                ToolButton {
                                    objectName: "workflowIntakeDown-" + question.index
                                    text: "\u2193"
                                    enabled: !question.last
                                    onClicked: sheet.designer.move(question.index, 1)
                                    ToolTip.visible: hovered
                                    ToolTip.text: sheet.tr("NATIVE.ASSISTANTS.WORKFLOW_MOVE_DOWN")
                                    Accessible.name: sheet.tr("NATIVE.ASSISTANTS.WORKFLOW_MOVE_DOWN")
                                }
                                Item { Layout.fillWidth: true }
                                Button {
                                    objectName: "workflowIntakeDelete-" + question.index
                                    text: sheet.tr("COMMON.DELETE")
                                    palette.active.buttonText: Theme.danger
                                    palette.inactive.buttonText: Theme.danger
                                    onClicked: sheet.designer.remove(question.index)
                                }
                            }
                        }
                    }
                }
                Button {
                    objectName: "workflowIntakeAdd"
                    Layout.leftMargin: 12
                    text: "+ " + sheet.tr("NATIVE.ASSISTANTS.INTAKE_ADD_QUESTION")
                    onClicked: sheet.designer.addQuestion()
                }
                Label {
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    Layout.bottomMargin: 12
                    text: sheet.tr("SHARED.WORKFLOW.INTAKE_FORM_DESC")
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                }
            }
        }

        // The JSON editor.
        ScrollView {
            visible: sheet.designer !== null && sheet.designer.showsJson
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            TextBox {
                objectName: "workflowIntakeJson"
                font.family: "monospace"
                text: sheet.designer !== null ? sheet.designer.json : ""
                onTextChanged: if (sheet.designer !== null && text !== sheet.designer.json) sheet.designer.json = text
            }
        }
        Label {
            objectName: "workflowIntakeJsonError"
            visible: sheet.designer !== null && sheet.designer.showsJson && sheet.designer.jsonError !== ""
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            text: sheet.designer !== null ? sheet.designer.jsonError : ""
            color: Theme.danger
            wrapMode: Text.Wrap
        }

        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.separator }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            Item { Layout.fillWidth: true }
            Button {
                objectName: "workflowIntakeCancel"
                text: sheet.tr("SHARED.CONFIRM_DIALOG.CANCEL")
                onClicked: sheet.close()
            }
            Button {
                objectName: "workflowIntakeSave"
                text: sheet.tr("SHARED.WORKFLOW.SAVE")
                highlighted: true
                onClicked: {
                    const form = sheet.designer !== null ? sheet.designer.save() : ""
                    if (form === "")
                        return
                    sheet.saved(form)
                    sheet.close()
                }
            }
        }
    }
}
