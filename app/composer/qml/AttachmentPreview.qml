import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Corvane.Ui

// The quick look at an attached file: a picture, text or a PDF, shown in
// the window while the model names a preview file. What it shows is made
// while it is open; the PDF view (AttachmentPdfView) is a file of its own,
// so the PDF module loads with the first PDF previewed.
Popup {
    id: preview
    required property var model
    required property var texts

    objectName: "attachmentPreview"
    modal: true
    visible: preview.model.previewFile.length > 0
    anchors.centerIn: T.Overlay.overlay
    width: T.Overlay.overlay ? T.Overlay.overlay.width * 0.8 : 600
    height: T.Overlay.overlay ? T.Overlay.overlay.height * 0.8 : 400
    onClosed: preview.model.closePreview()

    Loader {
        anchors.fill: parent
        active: preview.visible
        sourceComponent: ColumnLayout {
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
                visible: active
                active: preview.model.previewKind === "image" || preview.model.previewKind === "text"
                sourceComponent: preview.model.previewKind === "image" ? imageView : textView
            }
            Loader {
                Layout.fillWidth: true
                Layout.fillHeight: true
                visible: active
                active: preview.model.previewKind === "pdf"
                source: "AttachmentPdfView.qml"
                onLoaded: item.file = Qt.binding(() => preview.model.previewUrl)
            }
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
}
