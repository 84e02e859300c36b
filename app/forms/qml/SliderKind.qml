import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui
import Corvane.Forms

// One slider, or two for a range, over the field's scale; the value text
// above them and a button that clears the answer.
Column {
    id: kind
    property FormFieldsModel form: null
    property string name
    property var field: ({})
    readonly property bool range: kind.field.range === true
    spacing: 4

    Label { text: kind.field.title || ""; color: Theme.text; wrapMode: Text.Wrap; width: kind.width }
    Label {
        objectName: "formSliderText_" + kind.name
        text: kind.form ? (kind.form.revision + kind.form.fieldsRevision >= 0 ? kind.form.sliderText(kind.name) : "") : ""
        color: Theme.secondaryText
    }
    Repeater {
        model: kind.range ? 2 : 1
        delegate: Slider {
            id: slider
            required property int index
            objectName: "formSlider_" + kind.name + "_" + index
            width: Math.min(kind.width, 420)
            from: kind.field.minimum !== undefined ? kind.field.minimum : 0
            to: kind.field.maximum !== undefined ? kind.field.maximum : 100
            stepSize: kind.field.step !== undefined ? kind.field.step : 1
            snapMode: Slider.SnapAlways
            // The stored answer, except while the user holds the slider: a
            // range re-sorts its pair as it is written.
            Binding on value {
                when: !slider.pressed
                value: kind.form ? (kind.form.revision + kind.form.fieldsRevision >= 0 ? kind.form.sliderPosition(kind.name, slider.index) : 0) : 0
            }
            Accessible.name: kind.range ? (kind.field.title || "") + " \u00B7 " + (index + 1) : (kind.field.title || "")
            onMoved: kind.form.setSlider(kind.name, slider.index, slider.value)
        }
    }
    Button {
        objectName: "formSliderClear_" + kind.name
        visible: kind.form ? (kind.form.revision >= 0 ? kind.form.hasAnswer(kind.name) : false) : false
        text: kind.form.text("COMMON.DELETE")
        onClicked: kind.form.removeAnswer(kind.name)
    }
}
