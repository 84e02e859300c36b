import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The administration's sidebar: the overview entry above the sections of
// the audience's catalogue, each with its panels; choosing one selects its
// route (choosing the selected one again keeps its detail pages).
ScrollView {
    id: root
    objectName: "adminSectionList"
    property var admin: null
    clip: true
    contentWidth: availableWidth
    Accessible.name: admin ? admin.text("ADMIN.TITLE") : ""

    ColumnLayout {
        width: root.availableWidth - 16
        x: 8
        spacing: 2

        Item { Layout.preferredHeight: 8 }

        AdminSectionRow {
            route: ""
            title: root.admin ? root.admin.text("KENNISBANK.VIEWS.OVERZICHT") : ""
            symbol: "square.grid.2x2"
            selected: root.admin !== null && root.admin.selection === ""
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
                Label {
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
                        selected: root.admin !== null && root.admin.selection === modelData.route
                        onClicked: root.admin.select(modelData.route)
                    }
                }
            }
        }

        Item { Layout.preferredHeight: 8 }
    }
}
