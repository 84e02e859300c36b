import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The administration's sidebar: the overview entry above the sections of
// the audience's catalogue, each with its panels; choosing one selects its
// route (choosing the selected one again keeps its detail pages). Compact
// (in a narrow area), a rail of the panels' symbols: a line between the
// sections stands for their headers, and each title is its entry's tool tip.
ScrollView {
    id: root
    objectName: "adminSectionList"
    property var admin: null
    property bool compact: false
    clip: true
    contentWidth: availableWidth
    Accessible.name: admin ? admin.text("ADMIN.TITLE") : ""

    ColumnLayout {
        width: root.availableWidth - (root.compact ? 8 : 16)
        x: root.compact ? 4 : 8
        spacing: 2

        Item { Layout.preferredHeight: 8 }

        AdminSectionRow {
            route: ""
            title: root.admin ? root.admin.text("KENNISBANK.VIEWS.OVERZICHT") : ""
            symbol: "square.grid.2x2"
            selected: root.admin !== null && root.admin.selection === ""
            compact: root.compact
            onClicked: root.admin.showOverview()
        }

        ColumnRepeater {
            spacing: 2
            model: root.admin ? root.admin.sidebar : []
            delegate: ColumnLayout {
                id: section
                required property var modelData
                Layout.fillWidth: true
                spacing: 2
                Rectangle {
                    visible: root.compact
                    Layout.topMargin: 6
                    Layout.bottomMargin: 4
                    Layout.fillWidth: true
                    Layout.preferredHeight: 1
                    color: Theme.separator
                }
                Label {
                    visible: !root.compact
                    Layout.topMargin: 12
                    Layout.leftMargin: 8
                    text: section.modelData.title
                    color: Theme.secondaryText
                    font.pixelSize: Theme.bodySize - 2
                    font.weight: Font.DemiBold
                    Accessible.role: Accessible.Heading
                }
                ColumnRepeater {
                    Layout.fillWidth: true
                    spacing: 2
                    model: section.modelData.panels
                    delegate: AdminSectionRow {
                        required property var modelData
                        route: modelData.route
                        title: modelData.title
                        description: modelData.description
                        symbol: modelData.icon
                        badge: modelData.alerts
                        compact: root.compact
                        selected: root.admin !== null && root.admin.selection === modelData.route
                        onClicked: root.admin.select(modelData.route)
                    }
                }
            }
        }

        Item { Layout.preferredHeight: 8 }
    }
}
