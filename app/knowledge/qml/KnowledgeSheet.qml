import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The frame of the knowledge screen's sheets: a title row with its close
// button (Escape closes too) over the sheet's own content. Made for one
// showing and destroyed when it closes, with everything it owns. A sheet
// that edits says so in `dirty`: closing it then asks first (Save emits
// `saveRequested`).
Dialog {
    id: sheet
    required property QtObject model
    property string heading: ""
    property bool closable: true
    property bool dirty: false
    property bool canSave: false
    signal saveRequested()
    function requestClose() {
        if (sheet.dirty)
            unsaved.open()
        else
            sheet.close()
    }
    default property alias body: bodyArea.data
    property alias headerTools: toolsArea.data
    modal: true
    padding: 0
    width: Math.min(parent ? parent.width - 40 : 820, 820)
    height: Math.min(parent ? parent.height - 40 : 620, 620)
    anchors.centerIn: parent
    closePolicy: sheet.closable && !sheet.dirty ? Popup.CloseOnEscape : Popup.NoAutoClose
    onClosed: sheet.destroy()
    Component.onCompleted: open()
    Shortcut {
        sequences: [StandardKey.Cancel]
        enabled: sheet.visible && sheet.closable && sheet.dirty && !unsaved.visible
        onActivated: sheet.requestClose()
    }
    UnsavedChangesDialog {
        id: unsaved
        canSave: sheet.canSave
        onSaveChosen: sheet.saveRequested()
        onDiscardChosen: sheet.close()
    }

    contentItem: ColumnLayout {
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: Theme.spacing
            Label {
                objectName: "knowledgeSheetTitle"
                Layout.fillWidth: true
                text: sheet.heading
                textFormat: Text.PlainText
                font.bold: true
                font.pixelSize: Theme.bodySize + 2
                color: Theme.text
                elide: Text.ElideRight
            }
            RowLayout { id: toolsArea; spacing: Theme.spacing }
            Button {
                objectName: "knowledgeSheetClose"
                text: sheet.model.t("COMMON.CLOSE")
                enabled: sheet.closable
                onClicked: sheet.requestClose()
            }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.separator }
        Item {
            id: bodyArea
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }
}
