import QtQuick
import QtQuick.Dialogs

// The file chooser of the people import. PeopleImportView makes it on its
// first use: the dialogs module it needs loads only then.
FileDialog {
    objectName: "peopleImportFileDialog"
    fileMode: FileDialog.OpenFile
    nameFilters: ["CSV (*.csv *.txt)"]
    // The file the user chose, once the dialog is accepted.
    signal chosen(url file)
    onAccepted: chosen(selectedFile)
}
