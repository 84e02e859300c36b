import QtQuick
import QtMultimedia

// The audio of the transcript on show, one part at a time. Loaded only for
// a transcript with audio, so the media libraries never load at start.
Item {
    id: player
    objectName: "transcriptAudioPlayer"
    property url source
    // At the end of a part the position stays at its end (nothing else
    // starts); a play, a seek or another part leaves it.
    property bool atEnd: false
    readonly property real position: atEnd ? media.duration / 1000 : media.position / 1000
    readonly property real duration: media.duration / 1000
    readonly property bool playing: media.playbackState === MediaPlayer.PlayingState
    readonly property bool failed: media.error !== MediaPlayer.NoError
    // Where the last seek asked to go, in seconds.
    property real requestedPosition: -1

    function play() { atEnd = false; media.play() }
    function pause() { media.pause() }
    function toggle() { playing ? media.pause() : play() }
    function seek(seconds) {
        atEnd = false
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
        onSourceChanged: player.atEnd = false
        onMediaStatusChanged: {
            if (mediaStatus === MediaPlayer.EndOfMedia) player.atEnd = true
        }
    }
    Component.onDestruction: media.stop()
}
