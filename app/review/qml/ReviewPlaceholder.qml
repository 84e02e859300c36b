import QtQuick
import QtQuick.Layouts
import Corvane.Ui

// A symbol and a title in the middle of an empty area.
Item {
    id: root
    property string symbol
    property string title
    ColumnLayout {
        anchors.centerIn: parent
        spacing: 8
        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: root.symbol
            size: 32
            color: Theme.secondaryText
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: root.title
            color: Theme.secondaryText
            font.pixelSize: 15
        }
    }
}
