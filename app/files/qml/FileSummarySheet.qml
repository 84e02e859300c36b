import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The paragraphs of one processed file: summaries or full texts, listed
// live, copied one by one or all together.
Dialog {
    id: sheet
    required property var files
    property var summary: null
    modal: true
    width: 720
    height: 560
    title: summary ? summary.title : ""

    contentItem: ColumnLayout {
        spacing: 12
        Row {
            Button {
                objectName: "summaryMode"
                text: sheet.files.text("TOOLTIPS.SUMMARY")
                checkable: true
                checked: sheet.summary !== null && !sheet.summary.fullText
                onClicked: if (sheet.summary) sheet.summary.fullText = false
            }
            Button {
                objectName: "fullTextMode"
                text: sheet.files.text("TOOLTIPS.FULL_TEXT")
                checkable: true
                checked: sheet.summary !== null && sheet.summary.fullText
                onClicked: if (sheet.summary) sheet.summary.fullText = true
            }
        }
        Label {
            objectName: "summaryStatus"
            visible: sheet.summary !== null && sheet.summary.statusText.length > 0
            text: sheet.summary ? sheet.summary.statusText : ""
            color: sheet.summary && sheet.summary.statusIsError ? Theme.danger : Theme.secondaryText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        BusyIndicator { visible: sheet.summary !== null && !sheet.summary.loaded; running: visible; Layout.alignment: Qt.AlignHCenter }
        ColumnLayout {
            objectName: "summaryPlaceholder"
            visible: sheet.summary !== null && sheet.summary.showsPlaceholder
            Label { text: sheet.files.text("TOOLTIPS.NO_SUMMARY_AVAILABLE"); color: Theme.text }
            Label { text: sheet.files.text("TOOLTIPS.DOCUMENT_JUST_UPLOADED"); color: Theme.secondaryText }
        }
        ListView {
            id: paragraphs
            objectName: "summaryParagraphs"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 300
            clip: true
            spacing: 14
            model: sheet.summary
            delegate: RowLayout {
                required property int index
                required property string shownText
                required property string copyHint
                width: paragraphs.width
                spacing: 8
                ProgressBar { visible: shownText.length === 0; indeterminate: true; Layout.fillWidth: true }
                TextEdit {
                    visible: shownText.length > 0
                    text: shownText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: Text.Wrap
                    color: Theme.text
                    Layout.fillWidth: true
                }
                Button {
                    text: sheet.files.text("TOOLTIPS.COPY")
                    flat: true
                    enabled: shownText.length > 0
                    ToolTip.visible: hovered
                    ToolTip.text: copyHint
                    onClicked: sheet.summary.copyParagraph(index)
                }
            }
        }
    }
    footer: RowLayout {
        Label {
            objectName: "summaryCopied"
            text: sheet.summary ? sheet.summary.copied : ""
            color: Theme.secondaryText
            Layout.fillWidth: true
            Layout.leftMargin: 20
        }
        Button { objectName: "summaryClose"; text: sheet.files.text("COMMON.CLOSE"); onClicked: sheet.close() }
        Button {
            objectName: "summaryCopyAll"
            text: sheet.files.text("TOOLTIPS.COPY")
            enabled: sheet.summary !== null && sheet.summary.count > 0
            onClicked: sheet.summary.copyAll()
            Layout.rightMargin: 20
        }
    }
}
