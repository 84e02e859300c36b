import QtQuick
import Corvane.Ui

// A symbol of the icon map drawn in one colour at `size` pixels; without
// the icon theme, the symbol's text glyph in the same colour.
Item {
    id: root
    property string name
    property int size: 16
    property color color: Theme.text
    readonly property url iconSource: Icons.source(root.name, root.color)
    readonly property bool themed: root.iconSource.toString().length > 0

    implicitWidth: size
    implicitHeight: size

    // Drawn at its size in the middle: a control that stretches its
    // content item (a tool button's) does not blow the symbol up.
    Image {
        objectName: "iconImage"
        anchors.centerIn: parent
        width: Math.min(root.size, root.width > 0 ? root.width : root.size)
        height: Math.min(root.size, root.height > 0 ? root.height : root.size)
        visible: root.themed
        source: root.iconSource
        sourceSize: Qt.size(root.size, root.size)
        fillMode: Image.PreserveAspectFit
        smooth: true
    }

    // The glyph exists only without the theme's drawing: a hidden text
    // still loaded the font of its size for its metrics, and every icon of
    // the window carried one.
    Loader {
        anchors.centerIn: parent
        active: !root.themed
        sourceComponent: Text {
            objectName: "iconGlyph"
            text: Icons.glyph(root.name)
            color: root.color
            font.pixelSize: Math.round(root.size * 0.9)
        }
    }
}
