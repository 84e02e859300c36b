import QtQuick
import QtQuick.Dialogs

// The save dialog of a downloaded worksheet: proposes the backend's file
// name in the user's documents folder (the model's proposal); the model writes the PDF where the
// user chose, or drops it when the dialog is cancelled.
FileDialog {
    id: dialog
    objectName: "libraryWorksheetDialog"
    property var model: null
    fileMode: FileDialog.SaveFile
    nameFilters: ["PDF (*.pdf)"]
    defaultSuffix: "pdf"

    function propose(proposed) {
        selectedFile = proposed
        open()
    }

    onAccepted: if (model !== null) model.saveWorksheet(selectedFile)
    onRejected: if (model !== null) model.discardWorksheet()
}
