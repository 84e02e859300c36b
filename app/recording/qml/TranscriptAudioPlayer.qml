import QtQuick
import QtMultimedia

// The audio of the transcript on show, one part at a time. Loaded only for
// a transcript with audio, so the media libraries never load at start.
Item {
    id: player
    objectName: "transcriptAudioPlayer"
    property url source
    readonly property real position: media.position / 1000
    readonly property real duration: media.duration / 1000
    readonly property bool playing: media.playbackState === MediaPlayer.PlayingState
    readonly property bool failed: media.error !== MediaPlayer.NoError
    // Where the last seek asked to go, in seconds.
    property real requestedPosition: -1

    function play() { media.play() }
    function pause() { media.pause() }
    function toggle() { playing ? media.pause() : media.play() }
    function seek(seconds) {
        requestedPosition = Math.max(0, seconds)
        media.position = Math.round(requestedPosition * 1000)
    }
    function playFrom(seconds) {
        seek(seconds)
        media.play()
    }

    MediaPlayer {
        id: media
        source: player.source
        audioOutput: AudioOutput {}
        onMediaStatusChanged: {
            if (mediaStatus === MediaPlayer.EndOfMedia) media.stop()
        }
    }
    Component.onDestruction: media.stop()
}
