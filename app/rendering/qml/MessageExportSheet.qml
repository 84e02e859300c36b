import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Rendering

// Confirms an export and asks whether the document gets headers.
Rectangle {
    id: root
    property alias format: sheet.format
    readonly property alias model: sheet
    signal exportChosen(bool includeHeaders)
    signal cancelled()

    implicitWidth: 440
    implicitHeight: column.implicitHeight + 40
    color: Theme.surface

    ExportSheetModel { id: sheet }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 20
        spacing: 10

        Label { text: sheet.title; font.pixelSize: 16; font.weight: Font.DemiBold; color: Theme.text }
        Label { Layout.fillWidth: true; text: sheet.message; wrapMode: Text.Wrap; color: Theme.text }
        Label { text: sheet.optionsHeader; font.pixelSize: 12; color: Theme.secondaryText }
        Switch {
            objectName: "headersSwitch"
            text: sheet.headersLabel
            checked: sheet.includeHeaders
            onToggled: sheet.includeHeaders = checked
        }
        Label { objectName: "headersCaption"; text: sheet.caption; font.pixelSize: 12; color: Theme.secondaryText }

        RowLayout {
            Item { Layout.fillWidth: true }
            Button { objectName: "exportCancel"; text: sheet.cancelText; onClicked: root.cancelled() }
            Button {
                objectName: "exportButton"
                text: sheet.exportText
                highlighted: true
                onClicked: root.exportChosen(sheet.includeHeaders)
            }
        }
    }

    Keys.onEscapePressed: root.cancelled()
    Keys.onReturnPressed: root.exportChosen(sheet.includeHeaders)
}
