import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui
import Corvane.Forms

// The frame of one field: the control of its kind (switched off as a whole
// for a read-only field), its description and its messages.
Column {
    id: frame
    objectName: "formField_" + frame.name
    property FormFieldsModel form: null
    property string name
    readonly property var field: frame.form ? (frame.form.fieldsRevision >= 0 ? frame.form.field(frame.name) : ({})) : ({})
    readonly property string control: frame.form ? frame.form.controlFor(frame.field.type || "") : ""
    spacing: 4

    Loader {
        id: control
        objectName: "formControl_" + frame.name
        width: frame.width
        enabled: !frame.field.readOnly
        sourceComponent: {
            switch (frame.control) {
            case "information": return informationKind
            case "illustration": return illustrationKind
            case "boolean": return booleanKind
            case "imagechoice": return choiceKind
            case "checkbox": return choiceKind
            case "file": return fileKind
            case "dropdown": return dropdownKind
            case "date": return dateKind
            case "image": return imageKind
            case "object": return objectKind
            case "signature": return signatureKind
            case "ranking": return rankingKind
            case "slider": return sliderKind
            case "array": return arrayKind
            case "comment": return commentKind
            case "text": return textKind
            }
            return null
        }
    }

    Label {
        objectName: "formDescription_" + frame.name
        visible: (frame.field.description || "").length > 0
        text: frame.field.description || ""
        font.pixelSize: 12
        color: Theme.secondaryText
        wrapMode: Text.Wrap
        width: frame.width
    }

    Repeater {
        model: frame.field.errors || []
        delegate: Label {
            required property string modelData
            objectName: "formError_" + frame.name
            text: modelData
            font.pixelSize: 12
            color: Theme.danger
            wrapMode: Text.Wrap
            width: frame.width
        }
    }

    Component { id: textKind; TextKind { form: frame.form; name: frame.name; field: frame.field } }
    Component { id: commentKind; CommentKind { form: frame.form; name: frame.name; field: frame.field } }
    Component { id: booleanKind; BooleanKind { form: frame.form; name: frame.name; field: frame.field } }
    Component { id: choiceKind; ChoiceKind { form: frame.form; name: frame.name; field: frame.field } }
    Component { id: dropdownKind; DropdownKind { form: frame.form; name: frame.name; field: frame.field } }
    Component { id: dateKind; DateKind { form: frame.form; name: frame.name; field: frame.field } }
    Component { id: imageKind; ImageKind { form: frame.form; name: frame.name; field: frame.field } }
    Component { id: signatureKind; SignatureKind { form: frame.form; name: frame.name; field: frame.field } }
    Component { id: fileKind; FileKind { form: frame.form; name: frame.name; field: frame.field } }
    Component { id: informationKind; InformationKind { form: frame.form; name: frame.name; field: frame.field } }
    Component { id: illustrationKind; IllustrationKind { form: frame.form; name: frame.name; field: frame.field } }
    Component { id: rankingKind; RankingKind { form: frame.form; name: frame.name; field: frame.field } }
    Component { id: sliderKind; SliderKind { form: frame.form; name: frame.name; field: frame.field } }
    Component { id: objectKind; ObjectKind { form: frame.form; name: frame.name; field: frame.field } }
    Component { id: arrayKind; ArrayKind { form: frame.form; name: frame.name; field: frame.field } }
}
