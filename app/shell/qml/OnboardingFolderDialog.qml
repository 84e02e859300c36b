import QtQuick
import QtQuick.Dialogs

// The work-folder chooser of the first-run sheet. The sheet makes it on its
// first use: the dialogs module it needs loads only then.
FolderDialog {
    objectName: "onboardingFolderDialog"
    // The folder the user chose (a local path), once the dialog is accepted.
    signal chosen(string path)
    onAccepted: chosen(decodeURIComponent(selectedFolder.toString().replace(/^file:\/\//, "")))
}
