import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui

// The header of a table screen's table: the column titles of `syncView`,
// the sorted column marked with its direction; a click on a title sorts by
// that column (the screen's sortBy, the other way on a second click).
HorizontalHeaderView {
    id: header
    // The table screen: sortColumn, sortAscending, sortBy(column).
    property var tableScreen: null
    // Each title is named cellName + "_" + its column.
    property string cellName: ""
    clip: true
    delegate: Rectangle {
        objectName: header.cellName + "_" + column
        implicitHeight: 32
        implicitWidth: 100
        color: Theme.window
        required property int column
        required property var display
        Label {
            anchors.fill: parent
            anchors.leftMargin: 8
            verticalAlignment: Text.AlignVCenter
            text: parent.display + (header.tableScreen && header.tableScreen.sortColumn === parent.column
                                    ? (header.tableScreen.sortAscending ? "  \u25B2" : "  \u25BC") : "")
            font.bold: true
            color: Theme.text
            elide: Text.ElideRight
        }
        MouseArea {
            anchors.fill: parent
            onClicked: header.tableScreen.sortBy(parent.column)
        }
    }
}
