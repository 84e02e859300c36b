import QtQuick
import QtMultimedia

// A stored video file, played while it is on screen. Loaded only when a
// video sheet plays a file, so the media libraries never load at start.
Item {
    id: root
    objectName: "knowledgeVideoPlayer"
    property url source
    readonly property bool failed: player.error !== MediaPlayer.NoError
    readonly property string errorText: player.errorString

    MediaPlayer {
        id: player
        source: root.source
        videoOutput: output
        audioOutput: AudioOutput {}
        Component.onCompleted: play()
    }
    VideoOutput {
        id: output
        anchors.fill: parent
    }
    Component.onDestruction: player.stop()
}
