import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// One entry of the administration's sidebar: the panel's symbol and title,
// its badge (none at 0) and its description as the tool tip. Compact (the
// narrow sidebar), the symbol alone with the badge on it, and the title
// leading the tool tip.
ItemDelegate {
    id: root
    focusPolicy: Qt.TabFocus
    property string route: ""
    property string title: ""
    property string description: ""
    property string symbol: ""
    property int badge: 0
    property bool selected: false
    property bool compact: false
    objectName: "adminSection_" + (route.length > 0 ? route : "overview")
    Layout.fillWidth: true
    implicitHeight: 32
    highlighted: selected
    Accessible.name: title
    ToolTip.visible: hovered && (compact || description.length > 0)
    ToolTip.text: compact && description.length > 0 ? title + "\n" + description : (compact ? title : description)
    ToolTip.delay: 600

    background: Rectangle {
        radius: 6
        color: root.selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.18)
             : root.hovered || root.visualFocus ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.08) : "transparent"
        border.color: Theme.accent
        border.width: root.visualFocus ? 1 : 0
    }
    contentItem: RowLayout {
        spacing: 8
        Item { visible: root.compact; Layout.fillWidth: true }
        Icon { name: root.symbol; size: 16; color: root.selected ? Theme.accent : Theme.secondaryText }
        Item { visible: root.compact; Layout.fillWidth: true }
        Label {
            visible: !root.compact
            Layout.fillWidth: true
            text: root.title
            color: Theme.text
            font.pixelSize: Theme.bodySize
            elide: Text.ElideRight
        }
        Rectangle {
            objectName: "adminSectionBadge_" + root.route
            visible: root.badge > 0 && !root.compact
            radius: height / 2
            color: "#d92d20"
            implicitWidth: badgeText.implicitWidth + 12
            implicitHeight: badgeText.implicitHeight + 2
            Label {
                id: badgeText
                anchors.centerIn: parent
                text: String(root.badge)
                color: "white"
                font.pixelSize: Theme.bodySize - 2
                font.bold: true
            }
        }
    }
    // The badge on the symbol of a compact entry.
    Rectangle {
        objectName: "adminSectionCompactBadge_" + root.route
        visible: root.compact && root.badge > 0
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.rightMargin: 2
        anchors.topMargin: 1
        radius: height / 2
        color: "#d92d20"
        implicitWidth: Math.max(implicitHeight, compactBadgeText.implicitWidth + 6)
        implicitHeight: compactBadgeText.implicitHeight
        Label {
            id: compactBadgeText
            anchors.centerIn: parent
            text: String(root.badge)
            color: "white"
            font.pixelSize: Theme.bodySize - 4
            font.bold: true
        }
    }
}
