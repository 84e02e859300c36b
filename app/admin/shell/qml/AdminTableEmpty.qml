import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui

// What a table screen shows in place of its rows when there are none: an
// icon above a line of text, both in the secondary colour.
Column {
    property string iconName: ""
    property string text: ""
    spacing: 8
    Icon {
        anchors.horizontalCenter: parent.horizontalCenter
        name: parent.iconName
        size: 32
        color: Theme.secondaryText
    }
    Label {
        text: parent.text
        color: Theme.secondaryText
    }
}
