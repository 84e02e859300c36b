import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Rendering

// A Markdown text: a note shown read-only or a published knowledge file
// fetched when the sheet opens; copy puts the source text on the clipboard.
KnowledgeSheet {
    id: sheet
    objectName: "markdownSheet"
    property string entryKey: ""
    property string noteId: ""
    property QtObject viewer: null
    Component.onCompleted: sheet.viewer = sheet.model.markdownViewer(sheet.entryKey, sheet.noteId, sheet)
    heading: sheet.viewer ? sheet.viewer.title : ""
    width: Math.min(parent ? parent.width - 40 : 760, 760)

    headerTools: [
        ToolButton {
            objectName: "markdownCopy"
            visible: sheet.viewer !== null && sheet.viewer.hasMarkdown
            contentItem: Icon { name: "doc.on.doc"; color: Theme.secondaryText }
            ToolTip.visible: hovered
            ToolTip.text: sheet.model.t("MESSAGE.COPY")
            onClicked: {
                copyBuffer.text = sheet.viewer.markdown
                copyBuffer.selectAll()
                copyBuffer.copy()
            }
        }
    ]

    TextEdit { id: copyBuffer; visible: false }

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        ColumnLayout {
            width: parent.width
            spacing: Theme.spacing
            MarkdownView {
                objectName: "markdownSheetText"
                visible: sheet.viewer !== null && sheet.viewer.hasMarkdown
                source: sheet.viewer ? sheet.viewer.markdown : ""
                Layout.fillWidth: true
                Layout.margins: 24
            }
            Label {
                objectName: "markdownSheetError"
                visible: sheet.viewer !== null && sheet.viewer.error.length > 0
                text: sheet.viewer ? sheet.viewer.error : ""
                color: Theme.danger
                Layout.margins: 24
            }
            BusyIndicator {
                visible: sheet.viewer !== null && sheet.viewer.loading
                running: visible
                Layout.alignment: Qt.AlignHCenter
            }
        }
    }
}
