import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// A workbook or delimited text file as a grid: sheet tabs when there are
// two or more, column letters pinned on top, row numbers on the left.
ColumnLayout {
    id: root
    objectName: "sheetPreview"
    required property var preview
    readonly property int cellWidth: 96
    readonly property int headerWidth: 40
    readonly property int cellHeight: 22
    spacing: 8

    TabBar {
        objectName: "sheetTabs"
        Layout.fillWidth: true
        Layout.leftMargin: 10
        Layout.rightMargin: 10
        Layout.topMargin: 10
        visible: root.preview.sheetNames.length >= 2
        currentIndex: root.preview.activeSheet
        Repeater {
            model: root.preview.sheetNames
            TabButton {
                required property string modelData
                required property int index
                text: modelData
                width: implicitWidth
                onClicked: root.preview.activeSheet = index
            }
        }
    }
    Label {
        objectName: "sheetsOmitted"
        Layout.leftMargin: 10
        visible: text.length > 0
        text: root.preview.omittedNote
        font.pixelSize: Theme.bodySize - 2
        color: Theme.secondaryText
    }
    Label {
        objectName: "sheetEmpty"
        Layout.leftMargin: 10
        visible: root.preview.sheetEmpty
        text: root.preview.label("DESKTOP_FILE_VIEWER.EMPTY_SHEET")
        color: Theme.secondaryText
    }

    Rectangle {
        objectName: "sheetGrid"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.margins: 10
        Layout.topMargin: 0
        visible: !root.preview.sheetEmpty
        border.width: 1
        border.color: Theme.separator
        color: "transparent"
        Accessible.name: root.preview.tableName

        Flickable {
            id: grid
            anchors.fill: parent
            anchors.margins: 1
            clip: true
            contentWidth: root.headerWidth + root.cellWidth * root.preview.columns.length
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            ScrollBar.horizontal: ScrollBar { policy: ScrollBar.AsNeeded }

            ListView {
                id: rows
                objectName: "sheetRows"
                x: 0
                y: root.cellHeight
                width: grid.contentWidth
                height: grid.height - root.cellHeight
                clip: true
                model: root.preview.rows
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                delegate: Row {
                    required property var modelData
                    height: root.cellHeight
                    SheetCell {
                        width: root.headerWidth
                        text: modelData.number
                        heading: true
                        alignment: Text.AlignRight
                    }
                    Repeater {
                        model: modelData.cells
                        SheetCell {
                            required property var modelData
                            width: root.cellWidth
                            text: modelData.text
                            alignment: modelData.numeric ? Text.AlignRight : Text.AlignLeft
                        }
                    }
                }
            }
            // Column letters stay on top while the rows scroll.
            Row {
                objectName: "sheetColumns"
                y: 0
                z: 2
                SheetCell { width: root.headerWidth; text: ""; heading: true }
                Repeater {
                    model: root.preview.columns
                    SheetCell {
                        required property string modelData
                        width: root.cellWidth
                        text: modelData
                        heading: true
                        alignment: Text.AlignHCenter
                    }
                }
            }
        }
    }
    Label {
        objectName: "sheetTruncated"
        Layout.leftMargin: 10
        Layout.bottomMargin: 10
        visible: root.preview.sheetTruncated
        text: root.preview.label("DESKTOP_FILE_VIEWER.TABLE_TRUNCATED")
        font.pixelSize: Theme.bodySize - 2
        color: Theme.secondaryText
    }

    component SheetCell: Rectangle {
        property alias text: cellText.text
        property bool heading: false
        property int alignment: Text.AlignLeft
        height: root.cellHeight
        color: heading ? (Theme.dark ? "#26272b" : "#efeff2") : "transparent"
        Label {
            id: cellText
            anchors.fill: parent
            anchors.leftMargin: 6
            anchors.rightMargin: 6
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: parent.alignment
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: Theme.bodySize - 2
            font.weight: parent.heading ? Font.DemiBold : Font.Normal
            color: parent.heading ? Theme.secondaryText : Theme.text
        }
        Rectangle { anchors.right: parent.right; width: 0.5; height: parent.height; color: Theme.separator }
        Rectangle { anchors.bottom: parent.bottom; height: 0.5; width: parent.width; color: Theme.separator }
    }
}
