import QtQuick
import Corvane.Files

// The files destination of the window: the screen over the signed-in
// user's model, once the application has made it.
Item {
    id: host
    objectName: "filesHost"
    // The window's workspace (its offline flag); may be null.
    property var workspace: null
    // The window's stored files (the pictures' thumbnails); may be null.
    property var storedFiles: null
    // The window's chat screens, whose toolbar without a chat the screen
    // shows too; may be null.
    property var screens: null

    Loader {
        anchors.fill: parent
        active: Files.model !== null
        sourceComponent: FilesScreen {
            files: Files.model
            workspace: host.workspace
            storedFiles: host.storedFiles
            toolbar: host.screens !== null && host.screens.views !== null ? host.screens.views.startToolbar : null
        }
    }
}
