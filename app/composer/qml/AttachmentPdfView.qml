import QtQuick
import Corvane.Ui

// The pages of an attached PDF in the quick look (AttachmentPreview), in a
// file of its own: the PDF reader loads only when a PDF is previewed.
PdfPages {
    objectName: "previewPdf"
    property url file
    source: file
}
