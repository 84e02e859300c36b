import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui

// The pin of an entry: "pin.fill" while pinned, with the unpin text as its
// help, else "pin".
ToolButton {
    id: pin
    required property QtObject model
    required property var entry
    signal toggled()
    objectName: "knowledgePin-" + pin.entry.key
    readonly property string helpText: pin.model.t(pin.entry.pinned ? "KENNISBANK.UNPIN" : "KENNISBANK.PIN")
    Accessible.name: pin.helpText + " " + pin.entry.title
    ToolTip.text: pin.helpText
    ToolTip.visible: hovered
    contentItem: Icon { name: pin.entry.pinned ? "pin.fill" : "pin"; color: pin.entry.pinned ? Theme.accent : Theme.secondaryText }
    onClicked: pin.toggled()
}
