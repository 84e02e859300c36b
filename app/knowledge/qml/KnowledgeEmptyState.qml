import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui

// A view with nothing to show: its symbol above one line of text.
Column {
    id: state
    property string symbol: "tray"
    property string text: ""
    spacing: 12
    Icon {
        anchors.horizontalCenter: parent.horizontalCenter
        name: state.symbol
        size: 40
        color: Theme.secondaryText
    }
    Label {
        objectName: "knowledgeEmptyStateText"
        anchors.horizontalCenter: parent.horizontalCenter
        text: state.text
        color: Theme.secondaryText
        font.pixelSize: Theme.bodySize + 2
    }
}
