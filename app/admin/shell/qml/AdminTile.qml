import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// One panel of the overview: icon, title, description, and its count or
// the red badge of unseen budget alerts.
Rectangle {
    id: root
    property var panel: ({})
    signal opened()
    objectName: "adminTile_" + (panel.route || "")
    implicitHeight: content.implicitHeight + 24
    radius: 10
    color: area.containsMouse ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.15) : Theme.surface
    // The keyboard reaches a tile with Tab and opens it with Space or Enter.
    activeFocusOnTab: true
    border.color: activeFocus ? Theme.accent : Theme.separator
    border.width: activeFocus ? 2 : 1
    Keys.onSpacePressed: root.opened()
    Keys.onReturnPressed: root.opened()
    Keys.onEnterPressed: root.opened()
    Accessible.role: Accessible.Button
    Accessible.name: panel.title || ""
    Accessible.description: panel.description || ""
    Accessible.focusable: true
    Accessible.onPressAction: root.opened()

    RowLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        spacing: 12

        Icon {
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 32
            name: root.panel.icon || ""
            size: 24
            color: Theme.accent
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            RowLayout {
                Layout.fillWidth: true
                spacing: 4
                Label {
                    objectName: "adminTileTitle"
                    Layout.fillWidth: true
                    text: root.panel.title || ""
                    color: Theme.text
                    font.pixelSize: Theme.bodySize + 1
                    font.bold: true
                    elide: Text.ElideRight
                }
                Rectangle {
                    objectName: "adminTileAlerts"
                    visible: (root.panel.alerts || 0) > 0
                    radius: height / 2
                    color: "#d92d20"
                    implicitWidth: alertsText.implicitWidth + 12
                    implicitHeight: alertsText.implicitHeight + 2
                    Label {
                        id: alertsText
                        anchors.centerIn: parent
                        text: String(root.panel.alerts || 0)
                        color: "white"
                        font.pixelSize: Theme.bodySize - 2
                        font.bold: true
                    }
                }
                Label {
                    objectName: "adminTileCount"
                    visible: (root.panel.alerts || 0) === 0 && root.panel.count !== undefined && root.panel.count !== null
                    text: visible ? String(root.panel.count) : ""
                    color: Theme.secondaryText
                    font.pixelSize: Theme.bodySize
                }
            }
            Label {
                id: description
                objectName: "adminTileDescription"
                Layout.fillWidth: true
                Layout.preferredHeight: 2 * Math.ceil(fontMetrics.lineSpacing)  // a text line is a whole number of pixels
                text: root.panel.description || ""
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize - 1
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                FontMetrics { id: fontMetrics; font: description.font }
            }
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.opened()
    }
}
