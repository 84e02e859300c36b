import QtQuick
import QtQuick.Pdf

// The pages of an attached PDF in the quick look (AttachmentPreview), in a
// file of its own: the PDF module loads only when a PDF is previewed.
PdfMultiPageView {
    objectName: "previewPdf"
    property url file
    document: PdfDocument { source: file }
}
