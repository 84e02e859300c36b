import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui
import Corvane.Forms

// The fields of a form, one row per field, writing their answers into the
// form model's answers. The screen that hosts it decides the container
// (a column here: it yields its rows one below the other).
Column {
    id: fieldsView
    objectName: "formFields"
    property FormFieldsModel form: null
    spacing: 14

    Label {
        objectName: "formImageError"
        visible: fieldsView.form !== null && fieldsView.form.imageError.length > 0
        text: fieldsView.form ? fieldsView.form.imageError : ""
        color: Theme.danger
        wrapMode: Text.Wrap
        width: fieldsView.width
    }

    Repeater {
        model: fieldsView.form ? fieldsView.form.rows : null
        delegate: FormFieldFrame {
            required property string fieldName
            width: fieldsView.width
            form: fieldsView.form
            name: fieldName
        }
    }

    FormDateSheet {
        form: fieldsView.form
    }

    // The picture importer: made on the first picture asked for.
    Loader {
        id: imageDialog
        active: false
        source: "FormImageDialog.qml"
        onLoaded: item.form = fieldsView.form
    }
    Connections {
        target: fieldsView.form
        function onImageStateChanged() {
            if (!fieldsView.form.choosingImage) return
            imageDialog.active = true
            imageDialog.item.open()
        }
    }
}
