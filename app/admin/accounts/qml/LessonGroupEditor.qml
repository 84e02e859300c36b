import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// One lesson group: the model's messages, its name, school year, order,
// visibility, the purpose of a new group (students or a login code) or the
// login code of a stored one, the note of a group a school system keeps,
// its teachers and its students (with a search); Close, Save and Delete
// each ask first. The form waits while the administration model is busy.
Item {
    id: root
    objectName: "lessonGroupEditor"
    property var admin: null
    // A LessonGroupEditorModel.
    property var editor: null
    signal closeRequested()
    readonly property bool busy: root.editor !== null && root.editor.busy
    readonly property bool membersShown: root.editor !== null && !root.editor.synced && !root.editor.loading
                                         && root.editor.loadError.length === 0

    function t(key) {
        return root.admin ? root.admin.text(key) : ""
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Button {
                objectName: "lessonGroupClose"
                text: root.t("COMMON.CLOSE")
                enabled: !root.busy
                onClicked: closeDialog.open()
            }
            Label {
                objectName: "lessonGroupTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: root.editor ? root.editor.title : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Theme.titleSize
                font.bold: true
            }
            Button {
                objectName: "lessonGroupSave"
                text: root.t("COMMON.SAVE")
                enabled: root.editor !== null && root.editor.valid && !root.busy
                onClicked: saveDialog.open()
            }
        }
        BusyIndicator {
            visible: root.editor !== null && (root.editor.loading || root.busy)
            running: visible
            implicitWidth: 24
            implicitHeight: 24
        }
        RowLayout {
            visible: root.editor !== null && root.editor.loadError.length > 0
            Label {
                objectName: "lessonGroupLoadError"
                Layout.fillWidth: true
                text: root.editor ? root.editor.loadError : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.danger
            }
            Button {
                objectName: "lessonGroupRetry"
                text: root.t("DOCUMENT_PREVIEW.RETRY")
                enabled: !root.busy
                onClicked: root.editor.loadPeople()
            }
        }

        ColumnLayout {
            objectName: "lessonGroupForm"
            Layout.fillWidth: true
            Layout.fillHeight: true
            enabled: !root.busy
            spacing: 8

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
                Label { text: root.t("BEWERK_LESGROEP_DIALOG.FORM.ORDER_LABEL") }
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
                Label {
                    visible: root.editor !== null && root.editor.isNew
                    text: root.t("BEWERK_LESGROEP_DIALOG.PURPOSE.LABEL")
                }
                ComboBox {
                    objectName: "lessonGroupPurpose"
                    visible: root.editor !== null && root.editor.isNew
                    Layout.fillWidth: true
                    textRole: "name"
                    valueRole: "id"
                    model: [{"id": "", "name": "\u2014"},
                            {"id": "students", "name": root.t("BEWERK_LESGROEP_DIALOG.PURPOSE.STUDENTS")},
                            {"id": "code", "name": root.t("BEWERK_LESGROEP_DIALOG.PURPOSE.LOGIN_CODE")}]
                    currentIndex: root.editor ? indexOfValue(root.editor.purpose) : 0
                    onActivated: root.editor.purpose = currentValue
                }
                Label {
                    visible: root.editor !== null && !root.editor.isNew
                    text: root.t("BEWERK_LESGROEP_DIALOG.FORM.LOGIN_CODE")
                }
                Switch {
                    objectName: "lessonGroupLoginCode"
                    visible: root.editor !== null && !root.editor.isNew
                    checked: root.editor !== null && root.editor.loginCode
                    onToggled: root.editor.loginCode = checked
                }
            }
            Label {
                objectName: "lessonGroupSynced"
                Layout.fillWidth: true
                visible: text.length > 0
                text: root.editor ? root.editor.syncedNote : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 11
                color: Theme.secondaryText
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                visible: root.membersShown
                spacing: 12
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Label {
                        text: root.t("BEWERK_LESGROEP_DIALOG.MEMBERS.TEACHERS")
                        font.bold: true
                    }
                    ListView {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true
                        model: root.editor ? root.editor.teachers : []
                        ScrollBar.vertical: ScrollBar {}
                        delegate: CheckDelegate {
                            required property var modelData
                            objectName: "lessonGroupMember_teachers_" + modelData.id
                            width: ListView.view ? ListView.view.width : 0
                            text: modelData.name
                            checked: modelData.selected
                            onToggled: root.editor.setTeacher(modelData.id, checked)
                        }
                    }
                }
                ColumnLayout {
                    objectName: "lessonGroupStudents"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    visible: root.editor !== null && root.editor.purpose !== "code"
                    Label {
                        objectName: "lessonGroupStudentsHeader"
                        text: root.admin && root.editor
                              ? root.admin.text("BEWERK_LESGROEP_DIALOG.MEMBERS.STUDENTS", {"count": String(root.editor.studentCount)}) : ""
                        font.bold: true
                    }
                    TextField {
                        objectName: "lessonGroupSearch"
                        Layout.fillWidth: true
                        placeholderText: root.t("COMMON.SEARCH")
                        text: root.editor ? root.editor.search : ""
                        onTextEdited: root.editor.search = text
                    }
                    ListView {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true
                        model: root.editor ? root.editor.students : []
                        ScrollBar.vertical: ScrollBar {}
                        delegate: CheckDelegate {
                            required property var modelData
                            objectName: "lessonGroupMember_students_" + modelData.id
                            width: ListView.view ? ListView.view.width : 0
                            text: modelData.name
                            checked: modelData.selected
                            onToggled: root.editor.setStudent(modelData.id, checked)
                        }
                    }
                }
            }
            Item {
                visible: !root.membersShown
                Layout.fillHeight: true
            }
            RowLayout {
                Layout.fillWidth: true
                visible: root.editor !== null && root.editor.canDelete
                Button {
                    objectName: "lessonGroupDelete"
                    text: root.t("COMMON.DELETE")
                    palette.active.buttonText: Theme.danger
                    palette.inactive.buttonText: Theme.danger
                    onClicked: deleteDialog.open()
                }
                Item {
                    Layout.fillWidth: true
                }
            }
        }
    }

    Dialog {
        id: saveDialog
        objectName: "lessonGroupSaveDialog"
        anchors.centerIn: parent
        width: 380
        modal: true
        title: root.editor ? root.editor.recordName : ""
        footer: DialogButtonBox {
            Button {
                objectName: "lessonGroupSaveCancel"
                text: root.t("COMMON.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "lessonGroupSaveConfirm"
                text: root.t("COMMON.SAVE")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                onClicked: {
                    saveDialog.close()
                    root.editor.save()
                }
            }
        }
    }

    Dialog {
        id: deleteDialog
        objectName: "lessonGroupDeleteDialog"
        anchors.centerIn: parent
        width: 380
        modal: true
        title: root.t("LESGROEPEN.ACTIONS.DELETE_LOGIN_CODE")
        contentItem: Label {
            objectName: "lessonGroupDeleteName"
            text: root.editor ? root.editor.recordName : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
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
                palette.active.buttonText: Theme.danger
                palette.inactive.buttonText: Theme.danger
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: {
                    deleteDialog.close()
                    root.editor.remove()
                }
            }
        }
    }

    Dialog {
        id: closeDialog
        objectName: "lessonGroupCloseDialog"
        anchors.centerIn: parent
        width: 380
        modal: true
        title: root.t("GROUP_PAGE.AI_POLICY.UNSAVED")
        footer: DialogButtonBox {
            Button {
                objectName: "lessonGroupCloseCancel"
                text: root.t("COMMON.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "lessonGroupCloseConfirm"
                text: root.t("COMMON.CLOSE")
                palette.active.buttonText: Theme.danger
                palette.inactive.buttonText: Theme.danger
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: {
                    closeDialog.close()
                    root.closeRequested()
                }
            }
        }
    }
}
