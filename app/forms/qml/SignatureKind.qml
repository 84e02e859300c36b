import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui
import Corvane.Forms

// The title and a pad to sign on; each stroke stores the drawing as PNG,
// clearing removes the answer.
Column {
    id: kind
    property FormFieldsModel form: null
    property string name
    property var field: ({})
    spacing: 6

    Label { text: kind.field.title || ""; color: Theme.text; wrapMode: Text.Wrap; width: kind.width }
    Rectangle {
        width: Math.min(kind.width, 420)
        height: 150
        border.color: Theme.separator
        radius: 4
        SignaturePad {
            id: pad
            objectName: "formSignaturePad_" + kind.name
            anchors.fill: parent
            anchors.margins: 1
            picture: kind.form ? (kind.form.revision >= 0 ? kind.form.signatureBytes(kind.name) : "") : ""
            onDrawn: function (png) { kind.form.setSignature(kind.name, png) }
            onCleared: kind.form.setSignature(kind.name, "")
        }
    }
    Button {
        objectName: "formSignatureClear_" + kind.name
        text: kind.form ? kind.form.text("NATIVE_AGREEMENT.CLEAR_SIGNATURE") : ""
        onClicked: pad.clear()
    }
}
