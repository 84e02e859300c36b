import QtQuick
import QtQuick.Templates as T
import Corvane.Ui

// The chat model menu of the start screen: the local server's models, then
// the cloud models, the current one checked.
ComposerIconButton {
    id: root
    required property var picker

    objectName: "modelPicker"
    text: (root.picker.symbol === "desktopcomputer" ? "⌂ " : "⚙ ") + root.picker.title + " ▾"
    font.pixelSize: 13
    T.ToolTip.text: root.picker.tooltip
    T.ToolTip.visible: hovered
    Accessible.name: root.picker.title
    onClicked: { root.picker.appeared(); menuSlot.open() }

    MenuOnDemand {
        id: menuSlot
        objectName: "modelPickerMenu"
        anchor: root
        source: "qrc:/Corvane/Composer/ModelPickerMenu.qml"
        properties: ({ picker: root.picker })
    }
}
