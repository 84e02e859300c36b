import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// One group of the school: its name and school year, and for a stored
// group its order and visibility. Save (Return) is enabled for a name and
// a school year while no other operation runs; Cancel (Escape) closes the
// sheet, after asking while a value was changed.
Dialog {
    id: root
    objectName: "groupEditor"
    property var admin: null
    // A GroupEditorModel.
    property var editor: null
    signal closeRequested()

    function t(key) {
        return root.admin ? root.admin.text(key) : ""
    }
    function trySave() {
        if (root.editor && root.editor.valid && !root.editor.saving)
            root.editor.save()
    }

    modal: true
    width: 420
    title: root.editor ? root.editor.title : ""
    closePolicy: Popup.NoAutoClose
    // Cancel or a close from outside: the screen drops the editor (a no-op
    // when it already has).
    onClosed: root.closeRequested()
    // Escape and Cancel ask first while a value was changed.
    function requestClose() {
        if (root.editor !== null && root.editor.dirty)
            unsaved.open()
        else
            root.close()
    }
    Shortcut {
        sequences: [StandardKey.Cancel]
        enabled: root.visible && !unsaved.visible
        onActivated: root.requestClose()
    }
    UnsavedChangesDialog {
        id: unsaved
        canSave: root.editor !== null && root.editor.valid && !root.editor.saving
        onSaveChosen: root.trySave()
        onDiscardChosen: root.close()
    }

    contentItem: ColumnLayout {
        spacing: 8
        GridLayout {
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 8
            rowSpacing: 6
            Label { text: root.t("ADMIN.NAME") }
            TextField {
                objectName: "groupEditorName"
                Layout.fillWidth: true
                text: root.editor ? root.editor.name : ""
                onTextEdited: root.editor.name = text
                onAccepted: root.trySave()
            }
            Label { text: root.t("ADMIN.SCHOOL_YEAR") }
            TextField {
                objectName: "groupEditorYear"
                Layout.fillWidth: true
                placeholderText: root.editor ? root.editor.schoolYearHint : ""
                text: root.editor ? root.editor.schoolYear : ""
                onTextEdited: root.editor.schoolYear = text
                onAccepted: root.trySave()
            }
            Label {
                visible: root.editor !== null && !root.editor.isNew
                text: root.t("ADMIN.ORDER")
            }
            SpinBox {
                objectName: "groupEditorOrder"
                visible: root.editor !== null && !root.editor.isNew
                from: 0
                to: 100000
                editable: true
                value: root.editor ? root.editor.order : 0
                onValueModified: root.editor.order = value
            }
            Label {
                visible: root.editor !== null && !root.editor.isNew
                text: root.t("ADMIN.VISIBLE")
            }
            Switch {
                objectName: "groupEditorVisible"
                visible: root.editor !== null && !root.editor.isNew
                checked: root.editor ? root.editor.published : true
                onToggled: root.editor.published = checked
            }
        }
        Label {
            objectName: "groupEditorError"
            Layout.fillWidth: true
            visible: text.length > 0
            text: root.admin ? root.admin.modelError : ""
            color: Theme.danger
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            visible: root.editor !== null && root.editor.saving
            running: visible
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "groupEditorCancel"
            text: root.t("COMMON.CANCEL")
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            onClicked: root.requestClose()
        }
        Button {
            objectName: "groupEditorSave"
            text: root.t("COMMON.SAVE")
            enabled: root.editor !== null && root.editor.valid && !root.editor.saving
            onClicked: root.trySave()
        }
    }
}
