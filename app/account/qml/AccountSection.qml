import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// One group of the account form: an optional header, its rows on a card,
// an optional footer in the secondary style.
ColumnLayout {
    id: section
    property string header: ""
    property string footer: ""
    default property alias rows: body.data
    Layout.fillWidth: true
    spacing: 6

    Label {
        visible: section.header.length > 0
        text: section.header
        font.bold: true
        color: Theme.text
        font.pixelSize: Theme.bodySize
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: body.implicitHeight + 24
        radius: Theme.radius
        color: Theme.surface
        border.color: Theme.separator
        ColumnLayout {
            id: body
            anchors.fill: parent
            anchors.margins: 12
            spacing: 10
        }
    }
    Label {
        visible: section.footer.length > 0
        Layout.fillWidth: true
        text: section.footer
        wrapMode: Text.WordWrap
        color: Theme.secondaryText
        font.pixelSize: Theme.bodySize - 2
    }
}
