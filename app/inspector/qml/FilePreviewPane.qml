import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The preview of one file of the work folder under a header with the way
// back to the tree, the file's name and its two file actions.
ColumnLayout {
    id: root
    objectName: "filePreviewPane"
    required property var files
    required property var preview
    spacing: 0

    RowLayout {
        objectName: "previewHeader"
        Layout.fillWidth: true
        Layout.margins: 10
        ToolButton {
            objectName: "backToFilesButton"
            flat: true
            text: "\u2039 " + root.files.text("DESKTOP_FILE_VIEWER.BACK_TO_FILES")
            onClicked: root.files.back()
        }
        Label {
            objectName: "previewName"
            Layout.fillWidth: true
            text: root.preview.name
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            font.weight: Font.Bold
            color: Theme.text
        }
        InspectorIconButton {
            objectName: "openDefaultAppButton"
            enabled: root.preview.kind !== "missing"
            symbol: "arrow.up.forward.app"
            tooltip: root.files.text("DESKTOP_FILE_VIEWER.OPEN_DEFAULT_APP")
            onClicked: root.files.openWithDefaultApp(root.preview.path)
        }
        InspectorIconButton {
            objectName: "showInFolderButton"
            enabled: root.preview.kind !== "missing"
            symbol: "folder"
            tooltip: root.files.text("DESKTOP_FILE_VIEWER.SHOW_IN_FINDER")
            onClicked: root.files.showInFolder(root.preview.path)
        }
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Theme.separator
    }

    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true

        InspectorPlaceholder {
            objectName: "previewNotFound"
            anchors.fill: parent
            visible: root.preview.kind === "missing"
            symbol: "questionmark.folder"
            title: root.files.text("DESKTOP_FILE_VIEWER.ERRORS.NOT_FOUND")
        }
        // Loading and failure of a sheet or an Office document.
        BusyIndicator {
            objectName: "previewLoading"
            anchors.centerIn: parent
            visible: (root.preview.kind === "sheet" || root.preview.kind === "office") && root.preview.status === "loading"
            running: visible
        }
        InspectorPlaceholder {
            objectName: "previewFailed"
            anchors.fill: parent
            visible: (root.preview.kind === "sheet" || root.preview.kind === "office") && root.preview.status === "failed"
            symbol: root.preview.kind === "sheet" ? "tablecells" : "doc.questionmark"
            title: root.files.text("DESKTOP_FILE_VIEWER.ERRORS.PREVIEW_FAILED")
            description: root.preview.failure
        }
        Loader {
            objectName: "sheetLoader"
            anchors.fill: parent
            active: root.preview.kind === "sheet" && root.preview.status === "ready"
            sourceComponent: SheetPreview { preview: root.preview }
        }
        // The PDF view comes with the first PDF shown.
        Loader {
            id: pdfLoader
            objectName: "pdfLoader"
            anchors.fill: parent
            readonly property url pdf: root.preview.kind === "pdf" ? root.preview.url
                                     : root.preview.kind === "office" && root.preview.status === "ready" ? root.preview.pdfSource : ""
            // Made anew for every document, which it is given as it is made;
            // once for each: the same document asked again keeps its view.
            property url shown: ""
            onPdfChanged: follow()
            Component.onCompleted: follow()
            function follow() {
                if (pdf.toString() === shown.toString()) return
                shown = pdf
                if (pdf.toString().length > 0) setSource("qrc:/Corvane/Inspector/PdfPreview.qml", { "source": pdf })
                else source = ""
            }
        }
        Image {
            objectName: "imagePreview"
            anchors.fill: parent
            anchors.margins: 10
            visible: root.preview.kind === "image"
            source: visible ? root.preview.url : ""
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            cache: false
        }
        ScrollView {
            objectName: "textPreview"
            anchors.fill: parent
            visible: root.preview.kind === "text"
            TextArea {
                objectName: "textPreviewArea"
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                font.family: "monospace"
                text: root.preview.kind === "text" ? root.preview.text : ""
                color: Theme.text
                background: null
            }
        }
        // Anything else goes to its default application.
        ColumnLayout {
            objectName: "otherPreview"
            anchors.centerIn: parent
            visible: root.preview.kind === "other"
            spacing: Theme.spacing
            Icon {
                Layout.alignment: Qt.AlignHCenter
                name: root.preview.symbol
                size: 48
                color: Theme.secondaryText
            }
            Button {
                objectName: "openOtherButton"
                Layout.alignment: Qt.AlignHCenter
                text: root.files.text("DESKTOP_FILE_VIEWER.OPEN_DEFAULT_APP")
                onClicked: root.files.openWithDefaultApp(root.preview.path)
            }
        }
    }
}
