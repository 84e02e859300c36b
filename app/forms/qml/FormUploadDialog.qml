import QtQuick
import QtQuick.Dialogs
import Corvane.Forms

// The chooser of files to upload for a file field; made on its first use.
FileDialog {
    id: dialog
    objectName: "formUploadDialog"
    property FormFieldsModel form: null
    fileMode: FileDialog.OpenFiles
    onAccepted: {
        for (var i = 0; i < dialog.selectedFiles.length; ++i) dialog.form.uploadFile(dialog.selectedFiles[i])
    }
}
