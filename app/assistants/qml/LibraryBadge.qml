import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui

// A small capsule label of a library row: its text in the colour of its
// tone, on that colour at 12 % opacity.
Rectangle {
    id: badge
    property string text: ""
    // "orange", "secondary", "purple", "blue", "green" or "teal".
    property string tone: "secondary"
    readonly property var tones: ({
        orange: Theme.dark ? "#f5a524" : "#c2410c",
        purple: Theme.dark ? "#b08cf0" : "#7c3aed",
        blue: Theme.dark ? "#6ea8fe" : "#1d4ed8",
        green: Theme.success,
        teal: Theme.dark ? "#4fd1c5" : "#0f766e",
        secondary: Theme.secondaryText
    })
    readonly property color toneColor: tones[tone] !== undefined ? tones[tone] : Theme.secondaryText

    implicitWidth: label.implicitWidth + 12
    implicitHeight: label.implicitHeight + 2
    radius: height / 2
    color: Qt.rgba(toneColor.r, toneColor.g, toneColor.b, 0.12)
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Label {
        id: label
        anchors.centerIn: parent
        text: badge.text
        color: badge.toneColor
        font.pixelSize: Theme.bodySize - 2
        maximumLineCount: 1
    }
}
