import QtQuick
import QtQuick.Pdf

// The pages of a PDF file, fitted to the width and scrolling on. Made on
// first use, so QtPdf loads with the first PDF shown.
PdfMultiPageView {
    id: root
    objectName: "pdfPreview"
    property url source: ""
    document: PdfDocument {
        id: pdf
        objectName: "pdfDocument"
        source: root.source
        onStatusChanged: if (status === PdfDocument.Ready) root.scaleToWidth(root.width, root.height)
    }
}
