import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The lesson-group editor: the purpose of a new school group, its name,
// order and school year, and (school edition) its teachers, students and
// login-code switch; Escape cancels (asking first while a choice was
// changed), Return saves when saving is allowed.
Item {
    id: sheet
    objectName: "lessonGroupEditor"
    required property QtObject editor

    Component.onCompleted: sheet.editor.load()
    function requestCancel() {
        if (sheet.editor.dirty)
            unsaved.open()
        else
            sheet.editor.cancel()
    }
    UnsavedChangesDialog {
        id: unsaved
        canSave: !sheet.editor.saveDisabled
        onSaveChosen: sheet.editor.save()
        onDiscardChosen: sheet.editor.cancel()
    }

    Rectangle { anchors.fill: parent; color: Theme.dark ? "#99000000" : "#55000000" }
    MouseArea { anchors.fill: parent }

    Rectangle {
        anchors.centerIn: parent
        width: 560
        height: 640
        radius: Theme.radius
        color: Theme.window
        focus: true
        Keys.onEscapePressed: sheet.requestCancel()
        Keys.onReturnPressed: if (!sheet.editor.saveDisabled) sheet.editor.save()

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            ScrollView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentWidth: availableWidth
                ColumnLayout {
                    width: parent.width - 40
                    x: 20
                    spacing: Theme.spacing

                    // The purpose of a new school group.
                    ColumnLayout {
                        visible: sheet.editor.isSchool && sheet.editor.isNew
                        Layout.topMargin: 14
                        Label { text: L10n.t("BEWERK_LESGROEP_DIALOG.PURPOSE.LABEL"); font.bold: true; color: Theme.text }
                        ColumnRepeater {
                            model: [["leerlingen", "BEWERK_LESGROEP_DIALOG.PURPOSE.STUDENTS"], ["inlogcode", "BEWERK_LESGROEP_DIALOG.PURPOSE.LOGIN_CODE"]]
                            delegate: ColumnLayout {
                                required property var modelData
                                spacing: 2
                                Layout.topMargin: 3
                                Layout.bottomMargin: 3
                                RadioButton {
                                    objectName: "purpose-" + modelData[0]
                                    text: L10n.t(modelData[1])
                                    checked: sheet.editor.purpose === modelData[0]
                                    onClicked: sheet.editor.purpose = modelData[0]
                                }
                                Label {
                                    Layout.leftMargin: 36
                                    Layout.maximumWidth: 440
                                    text: L10n.t(modelData[1] + "_HINT")
                                    color: Theme.secondaryText
                                    font.pixelSize: Theme.bodySize - 2
                                    wrapMode: Text.Wrap
                                }
                            }
                        }
                    }

                    // The group's own fields.
                    ColumnLayout {
                        visible: !sheet.editor.purposePending
                        Layout.fillWidth: true
                        Layout.topMargin: 14
                        Label { objectName: "editorTitle"; text: sheet.editor.title; font.bold: true; color: Theme.text }
                        Label { text: L10n.t("BEWERK_LESGROEP_DIALOG.FORM.NAME_LABEL"); color: Theme.text }
                        TextField {
                            objectName: "editorName"
                            Layout.fillWidth: true
                            enabled: !sheet.editor.synced
                            placeholderText: L10n.t("BEWERK_LESGROEP_DIALOG.FORM.NAME_PLACEHOLDER")
                            text: sheet.editor.name
                            onTextEdited: sheet.editor.name = text
                        }
                        Label { text: L10n.t("BEWERK_LESGROEP_DIALOG.FORM.ORDER_LABEL"); color: Theme.text }
                        SpinBox {
                            objectName: "editorOrder"
                            from: -100000
                            to: 100000
                            editable: true
                            value: sheet.editor.order
                            onValueModified: sheet.editor.order = value
                        }
                        Label { visible: sheet.editor.isSchool; text: L10n.t("BEWERK_LESGROEP_DIALOG.FORM.SCHOOL_YEAR_LABEL"); color: Theme.text }
                        TextField {
                            objectName: "editorSchoolYear"
                            visible: sheet.editor.isSchool
                            enabled: !sheet.editor.synced
                            text: sheet.editor.schoolYear
                            onTextEdited: sheet.editor.schoolYear = text
                        }
                        Label {
                            visible: sheet.editor.synced
                            text: sheet.editor.syncedNotice
                            color: Theme.secondaryText
                        }
                    }

                    // The members: teachers, students and the login code.
                    ColumnLayout {
                        visible: sheet.editor.isSchool && !sheet.editor.purposePending
                        Layout.fillWidth: true
                        Label { visible: sheet.editor.loadFailed; text: L10n.t("BEWERK_LESGROEP_DIALOG.MEMBERS.LOAD_ERROR"); color: Theme.danger }
                        Label { Layout.topMargin: 10; text: L10n.t("BEWERK_LESGROEP_DIALOG.MEMBERS.TEACHERS"); font.bold: true; color: Theme.text }
                        ColumnRepeater {
                            model: sheet.editor.teachers
                            delegate: PlainCheckBox {
                                required property var modelData
                                objectName: "teacher-" + modelData.id
                                enabled: !sheet.editor.synced
                                text: modelData.name
                                checked: modelData.checked
                                onToggled: sheet.editor.setTeacher(modelData.id, checked)
                            }
                        }
                        Label { visible: sheet.editor.teachersMissing; text: L10n.t("BEWERK_LESGROEP_DIALOG.MEMBERS.TEACHERS_REQUIRED"); color: Theme.danger }

                        ColumnLayout {
                            visible: sheet.editor.purpose !== "inlogcode"
                            Layout.fillWidth: true
                            Label { objectName: "studentsHeader"; Layout.topMargin: 10; text: sheet.editor.studentsHeader; font.bold: true; color: Theme.text }
                            ColumnRepeater {
                                model: sheet.editor.selectedStudents
                                delegate: RowLayout {
                                    required property var modelData
                                    objectName: "selectedStudent-" + modelData.id
                                    Label { text: modelData.name; color: Theme.text; Layout.fillWidth: true }
                                    ToolButton {
                                        visible: !sheet.editor.synced
                                        icon.source: Icons.source("minus.circle.fill", Theme.secondaryText)
                                        ToolTip.visible: hovered
                                        ToolTip.text: L10n.t("BEWERK_LESGROEP_DIALOG.MEMBERS.REMOVE_STUDENT", { "name": modelData.name })
                                        Accessible.name: ToolTip.text
                                        onClicked: sheet.editor.setStudent(modelData.id, modelData.name, false)
                                    }
                                }
                            }
                            RowLayout {
                                visible: !sheet.editor.synced
                                Label { text: L10n.t("BEWERK_LESGROEP_DIALOG.MEMBERS.ADD_FROM_HOME_GROUP"); color: Theme.text }
                                ComboBox {
                                    objectName: "homeGroupPicker"
                                    Layout.preferredWidth: 240
                                    model: [{ "id": "", "name": "\u2014" }].concat(sheet.editor.homeGroups)
                                    textRole: "name"
                                    valueRole: "id"
                                    currentIndex: Math.max(0, indexOfValue(sheet.editor.homeGroup))
                                    onActivated: sheet.editor.homeGroup = currentValue
                                }
                            }
                            Button {
                                objectName: "toggleAllStudents"
                                visible: !sheet.editor.synced && sheet.editor.homeGroupStudents.length > 0
                                text: L10n.t(sheet.editor.homeGroupFullySelected ? "BEWERK_LESGROEP_DIALOG.MEMBERS.DESELECT_ALL"
                                                                                  : "BEWERK_LESGROEP_DIALOG.MEMBERS.SELECT_ALL")
                                onClicked: sheet.editor.toggleAllHomeGroupStudents()
                            }
                            ColumnRepeater {
                                model: sheet.editor.synced ? [] : sheet.editor.homeGroupStudents
                                delegate: PlainCheckBox {
                                    required property var modelData
                                    objectName: "homeGroupStudent-" + modelData.id
                                    text: modelData.name
                                    checked: modelData.checked
                                    onToggled: sheet.editor.setStudent(modelData.id, modelData.name, checked)
                                }
                            }
                        }
                        Switch {
                            objectName: "editorLoginCode"
                            Layout.topMargin: 10
                            text: L10n.t("BEWERK_LESGROEP_DIALOG.FORM.LOGIN_CODE")
                            checked: sheet.editor.loginCode
                            onToggled: sheet.editor.loginCode = checked
                        }
                    }

                    Label {
                        objectName: "editorError"
                        visible: sheet.editor.error.length > 0
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: sheet.editor.error
                        color: Theme.danger
                    }
                }
            }

            Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.separator }
            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 14
                BusyIndicator { visible: sheet.editor.loading || sheet.editor.saving; running: visible; Layout.preferredHeight: 20; Layout.preferredWidth: 20 }
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "editorCancel"
                    text: L10n.t("BEWERK_LESGROEP_DIALOG.BUTTONS.CANCEL")
                    onClicked: sheet.requestCancel()
                }
                Button {
                    objectName: "editorSave"
                    highlighted: true
                    enabled: !sheet.editor.saveDisabled
                    text: L10n.t("BEWERK_LESGROEP_DIALOG.BUTTONS.SAVE")
                    onClicked: sheet.editor.save()
                }
            }
        }
    }
}
