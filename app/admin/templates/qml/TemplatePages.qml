import QtQuick
import QtQuick.Pdf

// The pages of a template's document, as wide as the editor. Made on first
// use, so QtPdf loads with the first document shown.
PdfMultiPageView {
    id: root
    objectName: "templatePdf"
    property url source: ""
    renderScale: Math.max(0.25, Math.min(2, (width - 24) / 800))
    document: PdfDocument {
        source: root.source
    }
}
