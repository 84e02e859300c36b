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
        text: kind.form ? (kind.form.revision, kind.form.fieldsRevision, kind.form.sliderText(kind.name)) : ""
        color: Theme.secondaryText
    }
    Repeater {
        model: kind.range ? 2 : 1
        delegate: Slider {
            required property int index
            objectName: "formSlider_" + kind.name + "_" + index
            width: Math.min(kind.width, 420)
            from: kind.field.minimum !== undefined ? kind.field.minimum : 0
            to: kind.field.maximum !== undefined ? kind.field.maximum : 100
            stepSize: kind.field.step !== undefined ? kind.field.step : 1
            snapMode: Slider.SnapAlways
            value: kind.form ? (kind.form.revision, kind.form.fieldsRevision, kind.form.sliderPosition(kind.name, index)) : 0
            Accessible.name: kind.range ? (kind.field.title || "") + " \u00B7 " + (index + 1) : (kind.field.title || "")
            onMoved: kind.form.setSlider(kind.name, index, value)
        }
    }
    Button {
        objectName: "formSliderClear_" + kind.name
        visible: kind.form ? (kind.form.revision, kind.form.hasAnswer(kind.name)) : false
        text: L10n.t("COMMON.DELETE")
        onClicked: kind.form.removeAnswer(kind.name)
    }
}
