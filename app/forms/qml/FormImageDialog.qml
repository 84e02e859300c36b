import QtQuick
import QtQuick.Dialogs
import Corvane.Forms

// The importer of one PNG or JPEG picture for an image field; made on the
// first picture asked for, so the dialogs module loads only then.
FileDialog {
    id: dialog
    objectName: "formImageDialog"
    property FormFieldsModel form: null
    fileMode: FileDialog.OpenFile
    nameFilters: [dialog.form ? dialog.form.text("FORMS.IMAGE_FILES") : "*.png *.jpg *.jpeg"]
    onAccepted: dialog.form.importImage(dialog.selectedFile, "")
    onRejected: dialog.form.importImage("", "")
}
