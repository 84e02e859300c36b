import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The overview: every panel the administrator may open as a tile, grouped
// by area, with the directory search above them.
ScrollView {
    id: root
    objectName: "adminOverview"
    property var admin: null
    clip: true
    contentWidth: availableWidth

    ColumnLayout {
        width: Math.min(root.availableWidth - 48, 1100)
        x: 24
        spacing: 28

        Item { Layout.preferredHeight: 4 }

        Label {
            objectName: "adminTenantError"
            Layout.fillWidth: true
            visible: text.length > 0
            text: root.admin ? root.admin.tenantError : ""
            color: Theme.danger
            wrapMode: Text.Wrap
        }

        AdminSearchResults {
            Layout.fillWidth: true
            visible: root.admin && root.admin.showsResults
            admin: root.admin
        }

        Label {
            objectName: "adminEmptyState"
            Layout.fillWidth: true
            Layout.topMargin: 40
            visible: root.admin && root.admin.showsEmptyState
            horizontalAlignment: Text.AlignHCenter
            text: root.admin ? root.admin.emptyStateText : ""
            color: Theme.secondaryText
            font.pixelSize: Theme.bodySize + 2
            wrapMode: Text.Wrap
        }

        ColumnRepeater {
            spacing: 28
            model: root.admin ? root.admin.sections : []
            delegate: ColumnLayout {
                id: section
                required property var modelData
                objectName: "adminArea_" + modelData.id
                Layout.fillWidth: true
                spacing: 12

                RowLayout {
                    spacing: 8
                    Icon { name: section.modelData.icon; size: 20; color: Theme.text }
                    Label {
                        text: section.modelData.title
                        color: Theme.text
                        font.pixelSize: Theme.bodySize + 4
                        font.weight: Font.DemiBold
                        Accessible.role: Accessible.Heading
                    }
                }

                Flow {
                    Layout.fillWidth: true
                    spacing: 12
                    // Wide enough for a panel's title on one line.
                    readonly property int columns: Math.max(1, Math.floor((width + 12) / (280 + 12)))
                    readonly property real tileWidth: Math.min(340, (width - (columns - 1) * 12) / columns)
                    Repeater {
                        model: section.modelData.panels
                        delegate: AdminTile {
                            required property var modelData
                            width: parent.tileWidth
                            panel: modelData
                            onOpened: root.admin.select(modelData.route)
                        }
                    }
                }
            }
        }

        Item { Layout.preferredHeight: 12 }
    }
}
