import QtQuick
import QtQuick.Dialogs

// The open dialog of the file library sheet's upload button: several files,
// no folders; only pictures for an image library.
FileDialog {
    objectName: "fileLibraryOpenDialog"
    property bool images: false
    fileMode: FileDialog.OpenFiles
    nameFilters: images ? ["* (*.png *.jpg *.jpeg *.gif *.webp *.heic *.bmp *.tif *.tiff)"] : []
}
