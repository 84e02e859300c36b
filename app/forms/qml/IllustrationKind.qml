import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui
import Corvane.Forms

// A picture from the field's address: a progress indicator while it loads,
// the picture (at most 240 high) once loaded, a red message when it fails.
Item {
    id: kind
    property FormFieldsModel form: null
    property string name
    property var field: ({})
    implicitHeight: picture.status === Image.Ready ? Math.min(240, picture.implicitHeight) : 40

    Image {
        id: picture
        objectName: "formIllustration_" + kind.name
        anchors.left: parent.left
        width: Math.min(kind.width, picture.implicitWidth * (kind.height / Math.max(1, picture.implicitHeight)))
        height: kind.height
        visible: picture.status === Image.Ready
        source: kind.field.imageURL || ""
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        Accessible.name: kind.field.title || ""
    }
    BusyIndicator {
        running: picture.status === Image.Loading || picture.status === Image.Null
        visible: running
        height: 40
        width: 40
    }
    Label {
        objectName: "formIllustrationError_" + kind.name
        visible: picture.status === Image.Error
        text: kind.form ? kind.form.text("FILE.UNAVAILABLE") : ""
        color: Theme.danger
    }
}
