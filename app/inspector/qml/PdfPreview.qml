import QtQuick
import Corvane.Ui

// The pages of a PDF file, about as wide as the pane, scrolling on. Made on
// first use, so the PDF reader loads with the first PDF shown.
PdfPages {
    objectName: "pdfPreview"
}
