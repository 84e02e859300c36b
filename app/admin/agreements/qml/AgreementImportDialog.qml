import QtQuick
import QtQuick.Dialogs

// The file picker of an agreement made elsewhere: one PDF.
FileDialog {
    objectName: "agreementImportDialog"
    fileMode: FileDialog.OpenFile
    nameFilters: ["PDF (*.pdf)"]
    // The file the user chose, once the dialog is accepted.
    signal chosen(url file)
    onAccepted: chosen(selectedFile)
}
