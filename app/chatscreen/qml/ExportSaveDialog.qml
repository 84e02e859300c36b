import QtQuick
import QtQuick.Dialogs

// The save dialog of an exported answer's document (ChatScreenView makes it
// on the first save): the chosen place gets the local file.
FileDialog {
    objectName: "exportSaveDialog"
    required property var screens
    // The exported document waiting for its place.
    property string localFile: ""
    fileMode: FileDialog.SaveFile
    onAccepted: screens.saveExport(localFile, selectedFile)
}
