import QtQuick
import Corvane.Ui

// Where a new chat works: a project, an approved folder or the default
// folder (StartViewModel).
StyleButton {
    id: root
    required property var start
    objectName: "placePicker"
    text: root.start.placeTitle + "  \u25BE"
    // The place's symbol from the icon map (a text glyph of it is missing
    // from the usual interface fonts and showed as an empty box).
    contentItem: Row {
        spacing: root.spacing
        Icon {
            objectName: "placePickerIcon"
            anchors.verticalCenter: parent.verticalCenter
            name: root.start.placeSymbol
            size: 16
            color: root.textColor
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            font: root.font
            color: root.textColor
            elide: Text.ElideRight
        }
    }
    Accessible.name: root.start.text("DESKTOP_NEW_CHAT.CHOOSE_FOLDER") + ": " + root.start.placeTitle
    onClicked: menuSlot.open()

    MenuOnDemand {
        id: menuSlot
        objectName: "placeMenu"
        anchor: root
        source: "qrc:/Corvane/ChatScreen/PlaceMenu.qml"
        properties: ({ start: root.start, button: root })
    }
}
