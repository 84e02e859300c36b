import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The sheet of one organisation record: one row per field of the form,
// the model's messages on top, cancel and save; closing with changes asks
// first.
Rectangle {
    id: root
    objectName: "adminEditor"
    property var admin: null
    property var records: null
    radius: 12
    color: Theme.surface
    border.color: Theme.separator

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            Button {
                objectName: "adminEditorCancel"
                text: root.admin ? root.admin.text("COMMON.CANCEL") : ""
                enabled: root.records && !root.records.busy
                onClicked: root.records.cancelEditor()
            }
            Label {
                objectName: "adminEditorTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: root.records ? root.records.editorTitle : ""
                color: Theme.text
                font.bold: true
                font.pixelSize: Theme.bodySize + 2
                elide: Text.ElideRight
            }
            Button {
                objectName: "adminEditorSave"
                text: root.records && root.records.busy ? "\u2026" : (root.admin ? root.admin.text("COMMON.SAVE") : "")
                enabled: root.records && root.records.canSave
                onClicked: root.records.save()
            }
        }

        Label {
            objectName: "adminEditorError"
            Layout.fillWidth: true
            visible: text.length > 0
            text: root.records ? root.records.editorError : ""
            color: Theme.danger
            wrapMode: Text.Wrap
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: availableWidth
            enabled: root.records && !root.records.busy

            ColumnLayout {
                width: parent.width
                spacing: 8
                ColumnRepeater {
                    spacing: 8
                    model: root.records ? root.records.editorFields : []
                    delegate: ColumnLayout {
                        id: field
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: 2
                        readonly property bool textKind: field.modelData.kind !== "choice" && field.modelData.kind !== "multiline"
                        Label {
                            visible: !field.textKind
                            text: field.modelData.label
                            color: Theme.secondaryText
                            font.pixelSize: Theme.bodySize - 2
                        }
                        ComboBox {
                            visible: field.modelData.kind === "choice"
                            objectName: "adminChoice_" + field.modelData.key
                            Layout.fillWidth: true
                            model: field.modelData.options
                            textRole: "label"
                            valueRole: "value"
                            // Nothing chosen yet: say so instead of an empty box.
                            displayText: currentIndex < 0 ? (root.admin ? root.admin.text("FORMS.NO_CHOICE") : "") : currentText
                            currentIndex: {
                                const options = field.modelData.options
                                for (let i = 0; i < options.length; ++i)
                                    if (options[i].value === field.modelData.text)
                                        return i
                                return -1
                            }
                            onActivated: index => root.records.setFieldText(field.modelData.key, field.modelData.options[index].value)
                        }
                        TextBox {
                            visible: field.modelData.kind === "multiline"
                            Layout.fillWidth: true
                            Layout.preferredHeight: 90
                            text: field.modelData.text
                            wrapMode: TextEdit.Wrap
                            onTextChanged: if (activeFocus && text !== field.modelData.text) root.records.setFieldText(field.modelData.key, text)
                        }
                        AdminField {
                            id: textField
                            visible: field.textKind
                            inputName: "adminField_" + field.modelData.key
                            label: field.modelData.label
                            text: field.modelData.text
                            valid: root.records !== null && root.records.revision >= 0 && root.records.fieldValid(field.modelData.key)
                            onEdited: value => root.records.setFieldText(field.modelData.key, value)
                            // A value the form does not take says so beside it.
                            Icon {
                                objectName: "adminFieldInvalid_" + field.modelData.key
                                visible: !textField.valid
                                name: "exclamationmark.triangle.fill"
                                size: 16
                                color: Theme.danger
                            }
                        }
                    }
                }
            }
        }
    }

    // Unsaved changes: close without saving, or stay.
    Rectangle {
        anchors.fill: parent
        visible: root.records && root.records.leaveAsked
        radius: 12
        color: Theme.dark ? "#cc000000" : "#cc666666"
        ColumnLayout {
            anchors.centerIn: parent
            width: parent.width - 64
            spacing: 12
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: root.admin ? root.admin.text("GROUP_PAGE.AI_POLICY.UNSAVED") : ""
                color: "white"
                font.bold: true
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                Button {
                    objectName: "adminLeaveClose"
                    text: root.admin ? root.admin.text("COMMON.CLOSE") : ""
                    onClicked: root.records.confirmLeave()
                }
                Button {
                    objectName: "adminLeaveStay"
                    text: root.admin ? root.admin.text("COMMON.CANCEL") : ""
                    onClicked: root.records.stayInEditor()
                }
            }
        }
    }
}
