import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Pdf
import Corvane.Ui

// The quick look at an attached file: a picture, text or a PDF, shown in
// the window while the model names a preview file.
Popup {
    id: preview
    required property var model
    required property var texts

    objectName: "attachmentPreview"
    modal: true
    visible: preview.model.previewFile.length > 0
    anchors.centerIn: Overlay.overlay
    width: Overlay.overlay ? Overlay.overlay.width * 0.8 : 600
    height: Overlay.overlay ? Overlay.overlay.height * 0.8 : 400
    onClosed: preview.model.closePreview()

    ColumnLayout {
        anchors.fill: parent
        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: preview.model.previewFile
                elide: Text.ElideMiddle
                color: Theme.secondaryText
            }
            Button {
                objectName: "closePreviewButton"
                text: preview.texts.text("COMMON.CLOSE")
                onClicked: preview.close()
            }
        }
        Loader {
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: preview.model.previewKind === "image" ? imageView
                           : preview.model.previewKind === "text" ? textView
                           : preview.model.previewKind === "pdf" ? pdfView : null
        }
    }

    Component {
        id: imageView
        Image {
            objectName: "previewImage"
            source: preview.model.previewUrl
            fillMode: Image.PreserveAspectFit
            asynchronous: true
        }
    }
    Component {
        id: textView
        ScrollView {
            TextArea {
                objectName: "previewText"
                readOnly: true
                text: preview.model.previewText
                wrapMode: TextEdit.Wrap
                font.family: "monospace"
            }
        }
    }
    Component {
        id: pdfView
        PdfMultiPageView {
            objectName: "previewPdf"
            document: PdfDocument { source: preview.model.previewUrl }
        }
    }
}
