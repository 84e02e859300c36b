import QtQuick
import QtQuick.Pdf

// The pages of a PDF file, about as wide as the pane, scrolling on. Made on
// first use, so QtPdf loads with the first PDF shown.
PdfMultiPageView {
    id: root
    objectName: "pdfPreview"
    property url source: ""
    // A page of 595 to 612 points (some 800 pixels at scale 1) fills the width.
    renderScale: Math.max(0.25, Math.min(2, (width - 24) / 800))
    document: PdfDocument {
        objectName: "pdfDocument"
        source: root.source
    }
}
