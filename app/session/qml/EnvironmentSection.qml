import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The environment part of the sign-in card: the search with its results,
// the chosen environment, or a retry when the list failed to load.
ColumnLayout {
    id: section
    required property var login
    readonly property var session: login.session
    spacing: 6

    Label {
        text: section.login.text("LOGIN.ENVIRONMENT", section.login.language)
        color: Theme.secondaryText
    }

    Rectangle {
        objectName: "selectedEnvironment"
        visible: section.login.hasSelection
        Layout.fillWidth: true
        implicitHeight: selectedRow.implicitHeight + 14
        radius: 7
        color: Qt.rgba(0.5, 0.5, 0.55, 0.12)
        RowLayout {
            id: selectedRow
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            Label {
                objectName: "selectedName"
                Layout.fillWidth: true
                elide: Text.ElideRight
                color: Theme.text
                font.weight: Font.DemiBold
                text: section.login.selectedName
            }
            ToolButton {
                objectName: "clearEnvironment"
                text: "\u00D7"
                Accessible.name: section.login.text(section.login.searchPromptKey, section.login.language)
                ToolTip.text: Accessible.name
                ToolTip.visible: hovered
                onClicked: section.login.clearEnvironment()
            }
        }
    }

    RowLayout {
        objectName: "tenantsFailedRow"
        visible: !section.login.hasSelection && section.session.tenantsFailed
        Layout.fillWidth: true
        Label {
            Layout.fillWidth: true
            color: Theme.secondaryText
            text: section.login.text(section.login.searchPromptKey, section.login.language)
        }
        Button {
            objectName: "retryTenants"
            text: section.login.text("COMMON.RETRY", section.login.language)
            onClicked: section.login.reloadTenants()
        }
    }

    ColumnLayout {
        objectName: "searchArea"
        visible: !section.login.hasSelection && !section.session.tenantsFailed
        Layout.fillWidth: true
        spacing: 6
        TextField {
            objectName: "searchField"
            Layout.fillWidth: true
            placeholderText: section.login.text(section.login.searchPromptKey, section.login.language)
            text: section.login.search
            focus: section.login.focusField === "search"
            onActiveFocusChanged: if (activeFocus) section.login.focusField = "search"
            onTextEdited: section.login.search = text
            onAccepted: section.login.selectFirstMatch()
        }
        Label {
            objectName: "searchHint"
            visible: section.login.showsSearchHint
            color: Theme.secondaryText
            font.pixelSize: Theme.bodySize - 2
            text: section.login.text("LOGIN.SEARCH_ENVIRONMENT_HINT", section.login.language)
        }
        Rectangle {
            visible: section.login.matches.length > 0
            Layout.fillWidth: true
            Layout.preferredHeight: section.login.listHeight
            border.color: Theme.separator
            radius: 4
            color: Theme.surface
            clip: true
            ListView {
                objectName: "environmentList"
                anchors.fill: parent
                anchors.margins: 4
                model: section.login.matches
                delegate: ItemDelegate {
                    focusPolicy: Qt.TabFocus
                    required property var modelData
                    required property int index
                    width: ListView.view.width
                    height: 26
                    objectName: "environment-" + modelData.tenant
                    text: modelData.titel
                    background: Rectangle { color: index % 2 === 0 ? "transparent" : Qt.rgba(0.5, 0.5, 0.55, 0.07) }
                    onClicked: section.login.selectTenant(modelData.tenant)
                }
            }
        }
    }
}
