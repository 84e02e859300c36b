import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// One lesson group: its name, school year, order, visibility and login
// code, and its teachers and students; save, delete after asking, cancel.
Item {
    id: root
    objectName: "lessonGroupEditor"
    property var admin: null
    // A LessonGroupEditorModel.
    property var editor: null
    signal closeRequested()

    function t(key) {
        return root.admin ? root.admin.text(key) : ""
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8

        Label {
            text: root.editor && root.editor.isNew ? root.t("BEWERK_LESGROEP_DIALOG.TITLE_NEW")
                                                   : root.t("BEWERK_LESGROEP_DIALOG.TITLE_EDIT")
            font.pixelSize: Theme.titleSize
            font.bold: true
        }
        GridLayout {
            columns: 2
            columnSpacing: 8
            rowSpacing: 6
            Label { text: root.t("ADMIN.NAME") }
            TextField {
                objectName: "lessonGroupName"
                Layout.fillWidth: true
                enabled: root.editor !== null && !root.editor.synced
                text: root.editor ? root.editor.name : ""
                onTextEdited: root.editor.name = text
            }
            Label { text: root.t("ADMIN.SCHOOL_YEAR") }
            TextField {
                objectName: "lessonGroupYear"
                Layout.fillWidth: true
                enabled: root.editor !== null && !root.editor.synced
                text: root.editor ? root.editor.schoolYear : ""
                onTextEdited: root.editor.schoolYear = text
            }
            Label { text: root.t("ADMIN.ORDER") }
            SpinBox {
                objectName: "lessonGroupOrder"
                from: 0
                to: 1000000
                editable: true
                value: root.editor ? root.editor.order : 0
                onValueModified: root.editor.order = value
            }
            Label { text: root.t("ADMIN.VISIBLE") }
            Switch {
                objectName: "lessonGroupPublished"
                checked: root.editor !== null && root.editor.published
                onToggled: root.editor.published = checked
            }
            Label { text: root.t("BEWERK_LESGROEP_DIALOG.LOGIN_CODE") }
            Switch {
                objectName: "lessonGroupLoginCode"
                checked: root.editor !== null && root.editor.loginCode
                onToggled: root.editor.loginCode = checked
            }
        }
        Label {
            objectName: "lessonGroupLoadError"
            visible: root.editor !== null && root.editor.loadError.length > 0
            text: root.editor ? root.editor.loadError : ""
            textFormat: Text.PlainText
            color: Theme.danger
        }
        BusyIndicator {
            visible: root.editor !== null && (root.editor.loading || root.editor.saving)
            running: visible
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 12
            Repeater {
                model: [{"key": "BEWERK_LESGROEP_DIALOG.TEACHERS", "list": "teachers"},
                        {"key": "BEWERK_LESGROEP_DIALOG.STUDENTS", "list": "students"}]
                ColumnLayout {
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Label {
                        text: root.t(parent.modelData.key)
                        font.bold: true
                    }
                    ListView {
                        id: peopleList
                        readonly property string kind: parent.modelData.list
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true
                        enabled: root.editor !== null && !root.editor.synced
                        model: root.editor ? (kind === "teachers" ? root.editor.teachers : root.editor.students) : []
                        ScrollBar.vertical: ScrollBar {}
                        delegate: CheckDelegate {
                            required property var modelData
                            objectName: "lessonGroupMember_" + peopleList.kind + "_" + modelData.id
                            width: ListView.view ? ListView.view.width : 0
                            text: modelData.name
                            checked: modelData.selected
                            onToggled: peopleList.kind === "teachers" ? root.editor.setTeacher(modelData.id, checked)
                                                                      : root.editor.setStudent(modelData.id, checked)
                        }
                    }
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Button {
                objectName: "lessonGroupDelete"
                visible: root.editor !== null && !root.editor.isNew
                enabled: root.editor !== null && !root.editor.saving
                text: root.t("COMMON.DELETE")
                onClicked: deleteDialog.open()
            }
            Item {
                Layout.fillWidth: true
            }
            Button {
                objectName: "lessonGroupCancel"
                text: root.t("COMMON.CANCEL")
                enabled: root.editor === null || !root.editor.saving
                onClicked: root.closeRequested()
            }
            Button {
                objectName: "lessonGroupSave"
                text: root.t("COMMON.SAVE")
                enabled: root.editor !== null && root.editor.valid && !root.editor.saving
                onClicked: root.editor.save()
            }
        }
    }

    Dialog {
        id: deleteDialog
        objectName: "lessonGroupDeleteDialog"
        anchors.centerIn: parent
        width: 380
        modal: true
        title: root.t("COMMON.DELETE")
        contentItem: Label {
            objectName: "lessonGroupDeleteName"
            text: root.editor ? root.editor.name : ""
            textFormat: Text.PlainText
        }
        footer: DialogButtonBox {
            Button {
                objectName: "lessonGroupDeleteCancel"
                text: root.t("COMMON.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "lessonGroupDeleteConfirm"
                text: root.t("COMMON.DELETE")
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: {
                    deleteDialog.close()
                    root.editor.remove()
                }
            }
        }
    }
}
