import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui
import Corvane.Forms

// The files of the form's file service that the field accepts, each with a
// switch, and the button that uploads more.
Column {
    id: kind
    property FormFieldsModel form: null
    property string name
    property var field: ({})
    spacing: 6

    Label {
        text: (kind.field.title || "") + (kind.field.required ? " *" : "")
        color: Theme.text
        wrapMode: Text.Wrap
        width: kind.width
    }
    Button {
        id: uploadButton
        objectName: "formFileUpload_" + kind.name
        text: kind.form ? kind.form.text("CHAT.ADD_FILES") : ""
        enabled: !kind.field.readOnly && !(kind.form && kind.form.files && kind.form.files.uploading)
        onClicked: {
            uploadDialog.active = true
            uploadDialog.item.open()
        }
        // The paperclip from the icon map: the emoji is missing from most fonts.
        contentItem: Row {
            spacing: 6
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "paperclip"
                size: 14
                color: uploadButton.enabled ? Theme.text : Theme.secondaryText
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: uploadButton.text
                color: uploadButton.enabled ? Theme.text : Theme.secondaryText
            }
        }
    }
    Label {
        objectName: "formFileError_" + kind.name
        // A service that lists its uploads shows their errors with them.
        visible: text.length > 0 && !(kind.form && kind.form.files && kind.form.files.listsUploads)
        text: kind.form && kind.form.files ? kind.form.files.error : ""
        color: Theme.danger
        wrapMode: Text.Wrap
        width: kind.width
    }
    Repeater {
        model: kind.form ? (kind.form.revision >= 0 ? kind.form.attachmentsFor(kind.name) : []) : []
        delegate: Switch {
            required property var modelData
            required property int index
            objectName: "formFile_" + kind.name + "_" + index
            text: modelData.fileName
            checked: kind.form ? (kind.form.revision >= 0 ? kind.form.fileOn(kind.name, modelData.fileName) : false) : false
            onToggled: kind.form.setFileChosen(kind.name, modelData.fileName, checked)
        }
    }
    Loader {
        id: uploadDialog
        active: false
        source: "FormUploadDialog.qml"
        onLoaded: item.form = kind.form
    }
}
