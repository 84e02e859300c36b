import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// One incident: its title, its state with the time that goes with it, and
// the summary and resolution when it has them.
ColumnLayout {
    id: incident
    objectName: "incidentRow-" + incident.row.number
    required property var row
    spacing: 3
    Accessible.role: Accessible.StaticText
    Accessible.name: incident.row.title + ". " + incident.row.statusLine

    Label {
        Layout.topMargin: 2
        Layout.fillWidth: true
        text: incident.row.title
        wrapMode: Text.Wrap
        color: Theme.text
        font.weight: Font.DemiBold
    }
    Label {
        objectName: "incidentStatus"
        Layout.fillWidth: true
        text: incident.row.statusLine
        wrapMode: Text.Wrap
        color: Theme.secondaryText
        font.pixelSize: Theme.bodySize - 1
    }
    Label {
        Layout.fillWidth: true
        visible: incident.row.summary.length > 0
        text: incident.row.summary
        wrapMode: Text.Wrap
        color: Theme.text
    }
    Label {
        Layout.fillWidth: true
        Layout.bottomMargin: 2
        visible: incident.row.resolution.length > 0
        text: incident.row.resolution
        wrapMode: Text.Wrap
        color: Theme.text
    }
}
