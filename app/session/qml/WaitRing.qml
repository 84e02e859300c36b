import QtQuick
import Corvane.Ui

// A ring with a moving dot: drawn in every frame, so it also shows in a
// still image of the screen.
Item {
    id: ring
    property bool running: true
    implicitWidth: 36
    implicitHeight: 36
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.width: 3
        border.color: Theme.separator
    }
    Item {
        anchors.fill: parent
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1100
            loops: Animation.Infinite
            running: ring.running
        }
        Rectangle {
            width: ring.width / 4
            height: width
            radius: width / 2
            color: Theme.accent
            x: parent.width / 2 - width / 2
            y: -width / 6
        }
    }
}
