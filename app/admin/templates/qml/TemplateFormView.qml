import QtQuick
import QtQuick.Controls.Basic
import Corvane.Forms

// The template's form as a user fills it in; made when the preview opens.
ScrollView {
    id: root
    objectName: "templateFormView"
    property var form: null
    contentWidth: availableWidth
    clip: true
    FormFields {
        width: root.availableWidth
        form: root.form
    }
}
