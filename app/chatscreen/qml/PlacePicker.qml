import QtQuick
import Corvane.Ui

// Where a new chat works: a project, an approved folder or the default
// folder (StartViewModel).
StyleButton {
    id: root
    required property var start
    objectName: "placePicker"
    text: (root.start.placeSymbol === "shippingbox" ? "\u25A3  " : "\u25A1  ") + root.start.placeTitle + "  \u25BE"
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
