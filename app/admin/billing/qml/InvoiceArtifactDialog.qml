import QtQuick
import QtQuick.Dialogs

// The save panel of a work item's document. The detail sheet makes it on
// its first use: the dialogs module it needs loads only then.
FileDialog {
    objectName: "invoiceArtifactDialog"
    fileMode: FileDialog.SaveFile
    signal chosen(url file)
    signal dropped()
    onAccepted: chosen(selectedFile)
    onRejected: dropped()
}
