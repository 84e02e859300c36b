import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// A collapsible group of the assistant editor, closed at first.
ColumnLayout {
    id: group
    property string title: ""
    property bool expanded: false
    default property alias content: inner.data
    Layout.fillWidth: true
    spacing: 4

    ToolButton {
        objectName: group.objectName + "_toggle"
        Layout.fillWidth: true
        text: (group.expanded ? "\u25BE " : "\u25B8 ") + group.title
        contentItem: Label {
            text: parent.text
            color: Theme.text
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
        onClicked: group.expanded = !group.expanded
    }
    ColumnLayout {
        id: inner
        Layout.fillWidth: true
        Layout.leftMargin: 16
        visible: group.expanded
        spacing: 4
    }
}
