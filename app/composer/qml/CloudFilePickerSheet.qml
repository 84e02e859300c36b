import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Corvane.Ui

// The sheet that chooses files of the cloud library: a list with check
// boxes, confirm and cancel.
Popup {
    id: sheet
    required property var picker
    required property var texts

    objectName: "cloudFilePicker"
    modal: true
    visible: sheet.picker.shown
    anchors.centerIn: T.Overlay.overlay
    width: 420
    height: 360
    closePolicy: Popup.CloseOnEscape
    onClosed: sheet.picker.cancel()

    ColumnLayout {
        anchors.fill: parent
        spacing: 8
        Label {
            text: sheet.picker.title
            font.pixelSize: Theme.titleSize
            color: Theme.text
        }
        BusyIndicator {
            visible: sheet.picker.loading
            running: visible
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            objectName: "pickerFailed"
            visible: sheet.picker.failed
            text: sheet.texts.text("FILE.UNAVAILABLE")
            color: Theme.danger
        }
        ListView {
            objectName: "pickerRows"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: sheet.picker.rows
            delegate: CheckDelegate {
                required property var modelData
                width: ListView.view.width
                text: modelData.name
                checked: modelData.checked
                onClicked: sheet.picker.toggle(modelData.id)
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                text: sheet.texts.text("COMMON.CANCEL")
                onClicked: sheet.picker.cancel()
            }
            Button {
                objectName: "pickerConfirm"
                highlighted: true
                text: sheet.texts.text("COMMON.CONFIRM")
                onClicked: sheet.picker.confirm()
            }
        }
    }
}
