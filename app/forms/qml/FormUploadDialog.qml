import QtQuick
import QtQuick.Dialogs
import Corvane.Forms

// The chooser of files to upload for a file field; made on its first use.
FileDialog {
    id: dialog
    objectName: "formUploadDialog"
    property FormFieldsModel form: null
    fileMode: FileDialog.OpenFiles
    onAccepted: dialog.upload(dialog.selectedFiles)
    // Hands the chosen files to the form's file service.
    function upload(files) {
        for (var i = 0; i < files.length; ++i) dialog.form.uploadFile(files[i])
    }
}
