import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui
import Corvane.Forms

// A section headed by the title with a nested form for the sub-fields,
// whose answers form one dictionary under the field's name.
Column {
    id: kind
    property FormFieldsModel form: null
    property string name
    property var field: ({})
    spacing: 6

    Label { text: kind.field.title || ""; font.bold: true; color: Theme.text; wrapMode: Text.Wrap; width: kind.width }
    Loader {
        objectName: "formObject_" + kind.name
        x: 12
        width: kind.width - 12
        // By address: the nested form is the form view itself.
        Component.onCompleted: setSource("FormFields.qml", { form: kind.form.objectModel(kind.name) })
        onLoaded: item.width = Qt.binding(function () { return width })
    }
}
