import QtQuick
import QtQuick.Dialogs

// The file chooser of the assistant's files. The attachments section makes
// it on its first use: the dialogs module it needs loads only then.
FileDialog {
    objectName: "assistantsFilePicker"
    fileMode: FileDialog.OpenFiles
    // The files the user chose, once the dialog is accepted.
    signal chosen(var files)
    onAccepted: chosen(selectedFiles)
}
