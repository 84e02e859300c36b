import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// One section of the support page's grouped form: its header above a
// rounded panel holding the section's rows.
ColumnLayout {
    id: group
    property string title: ""
    // The header's own content, in place of the title (the incidents').
    property Component header: null
    default property alias rows: panel.data
    spacing: 6

    Label {
        visible: group.header === null
        text: group.title
        color: Theme.secondaryText
        font.pixelSize: Theme.bodySize - 1
        font.weight: Font.DemiBold
        Layout.leftMargin: 4
    }
    Loader {
        active: group.header !== null
        visible: active
        Layout.fillWidth: true
        sourceComponent: group.header
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: panel.implicitHeight + 28
        radius: 10
        color: Theme.surface
        border.color: Theme.separator
        ColumnLayout {
            id: panel
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 14
            spacing: 10
        }
    }
}
