import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// An empty panel's state: a large symbol above a title and an optional
// line below it, centred.
Item {
    id: root
    property string symbol: ""
    property string title: ""
    property string description: ""
    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 320)
        spacing: Theme.spacing
        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: root.symbol
            size: 40
            color: Theme.secondaryText
            visible: root.symbol.length > 0
        }
        Label {
            objectName: "placeholderTitle"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.title
            font.pixelSize: Theme.bodySize + 2
            font.weight: Font.DemiBold
            color: Theme.text
        }
        Label {
            objectName: "placeholderDescription"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            visible: text.length > 0
            text: root.description
            color: Theme.secondaryText
        }
    }
}
