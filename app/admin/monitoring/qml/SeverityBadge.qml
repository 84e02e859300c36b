import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui

// An alert's severity as a coloured capsule: urgent red, high orange,
// medium yellow, anything else in the secondary colour.
Rectangle {
    id: badge
    property string severity
    property string label
    property string accessibleTitle
    readonly property color tint: severity === "urgent" ? "#d92d20"
                                : severity === "hoog" ? "#e8710a"
                                : severity === "middel" ? "#c9a400" : Theme.secondaryText
    implicitWidth: text.implicitWidth + 14
    implicitHeight: text.implicitHeight + 4
    radius: height / 2
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.15)
    Accessible.name: accessibleTitle + ": " + label

    Label {
        id: text
        anchors.centerIn: parent
        text: badge.label
        textFormat: Text.PlainText
        color: badge.tint
        font.pixelSize: 11
        font.weight: Font.DemiBold
    }
}
