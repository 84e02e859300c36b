import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The directory search's box above the overview's areas.
Rectangle {
    id: root
    objectName: "adminSearchResults"
    property var admin: null
    implicitHeight: column.implicitHeight + 24
    radius: 10
    color: Theme.surface
    border.color: Theme.separator

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        spacing: 8

        Label {
            text: root.admin ? root.admin.text("ADMIN.GLOBAL_SEARCH.RESULTS") : ""
            color: Theme.text
            font.bold: true
            font.pixelSize: Theme.bodySize + 1
        }
        RowLayout {
            visible: root.admin && root.admin.searching
            spacing: 8
            BusyIndicator { running: parent.visible; implicitWidth: 20; implicitHeight: 20 }
            Label {
                objectName: "adminSearching"
                text: root.admin ? root.admin.text("ADMIN.GLOBAL_SEARCH.SEARCHING") : ""
                color: Theme.secondaryText
            }
        }
        RowLayout {
            visible: root.admin && !root.admin.searching && root.admin.searchFailed
            spacing: 8
            Label {
                objectName: "adminSearchFailed"
                text: root.admin ? root.admin.text("ADMIN.GLOBAL_SEARCH.LOAD_ERROR") : ""
                color: Theme.text
            }
            Button {
                objectName: "adminSearchRetry"
                text: root.admin ? root.admin.text("COMMON.RETRY") : ""
                onClicked: root.admin.retrySearch()
            }
        }
        Label {
            objectName: "adminSearchNoResults"
            visible: root.admin && !root.admin.searching && !root.admin.searchFailed && root.admin.hits.length === 0
            text: root.admin ? root.admin.text("ADMIN.GLOBAL_SEARCH.NO_RESULTS") : ""
            color: Theme.secondaryText
        }
        ColumnRepeater {
            spacing: 8
            model: root.admin && !root.admin.searching && !root.admin.searchFailed ? root.admin.hits : []
            delegate: ItemDelegate {
                id: hitRow
                focusPolicy: Qt.TabFocus
                required property var modelData
                required property int index
                objectName: "adminHit_" + modelData.identity
                Layout.fillWidth: true
                onClicked: root.admin.openHit(index)
                contentItem: RowLayout {
                    spacing: 10
                    Icon { Layout.preferredWidth: 20; name: hitRow.modelData.icon; size: 18; color: Theme.accent }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 1
                        Label { text: hitRow.modelData.label; color: Theme.text; textFormat: Text.PlainText }
                        Label {
                            text: hitRow.modelData.detail
                            color: Theme.secondaryText
                            font.pixelSize: Theme.bodySize - 2
                            textFormat: Text.PlainText
                        }
                    }
                }
            }
        }
    }
}
