import QtQuick
import Corvane.Ui
import Corvane.Recording

// The transcription destination of the window: the transcription screen
// over the signed-in user's model, once the application has made it.
Item {
    id: host
    objectName: "recordingHost"
    property var workspace: null

    Rectangle {
        anchors.fill: parent
        color: Theme.window
    }

    Loader {
        anchors.fill: parent
        active: Recording.model !== null
        sourceComponent: TranscriptionScreen { model: Recording.model }
    }
}
