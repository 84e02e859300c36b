import QtQuick
import QtQuick.Dialogs

// The file chooser of the composer's "upload files". ComposerView makes it
// on its first use: the dialogs module it needs loads only then.
FileDialog {
    objectName: "composerFileDialog"
    fileMode: FileDialog.OpenFiles
    // The files the user chose, once the dialog is accepted.
    signal chosen(var files)
    onAccepted: chosen(selectedFiles)
}
