import QtQuick
import Corvane.Ui

// The pages of a template's document, as wide as the editor. Made on first
// use, so the PDF reader loads with the first document shown.
PdfPages {
    objectName: "templatePdf"
}
