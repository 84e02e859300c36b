import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Corvane.Ui

// The run settings of the next prompt in the composer's bottom bar: the
// reasoning effort, plan mode and, on the start screen, the model picker.
RowLayout {
    id: controls
    required property var controls
    property var picker: null
    // Below this width plan mode shows only its symbol.
    property bool compact: false

    spacing: 8

    ComposerIconButton {
        id: effortButton
        objectName: "effortButton"
        visible: controls.controls.effortShown
        text: "◐"
        font.pixelSize: 15
        palette.buttonText: controls.controls.effortActive ? Theme.accent : Theme.secondaryText
        T.ToolTip.text: controls.controls.effortTooltip
        T.ToolTip.visible: hovered
        Accessible.name: controls.controls.effortTitle
        onClicked: effortMenu.open()

        MenuOnDemand {
            id: effortMenu
            objectName: "effortMenu"
            anchor: effortButton
            source: "qrc:/Corvane/Composer/EffortMenu.qml"
            properties: ({ controls: controls.controls })
        }
    }

    ComposerIconButton {
        objectName: "planToggle"
        visible: controls.controls.planShown
        checkable: true
        checked: controls.controls.planOn
        text: (controls.controls.planOn ? "☑" : "☐") + (controls.compact ? "" : " " + controls.controls.planLabel)
        font.pixelSize: 13
        palette.buttonText: controls.controls.planOn ? Theme.accent : Theme.secondaryText
        T.ToolTip.text: controls.controls.planTooltip
        T.ToolTip.visible: hovered
        Accessible.name: controls.controls.planLabel
        onToggled: controls.controls.planOn = checked
    }

    Loader {
        objectName: "pickerSlot"
        active: controls.controls.pickerShown && controls.picker !== null
        visible: active
        sourceComponent: ModelPicker { picker: controls.picker }
    }
}
