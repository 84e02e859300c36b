import QtQuick
import QtQuick.Dialogs

// The file the account export is written to. AccountBulk makes it on its
// first use: the dialogs module it needs loads only then.
FileDialog {
    objectName: "accountExportFileDialog"
    fileMode: FileDialog.SaveFile
    defaultSuffix: "csv"
    nameFilters: ["CSV (*.csv)"]
    // The file the user chose, once the dialog is accepted.
    signal chosen(url file)
    onAccepted: chosen(selectedFile)
}
