import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The group's AI access: the status with the time left, temporary access
// of 30, 45 or 60 minutes (extend and stop while it runs), the restrictions
// of such sessions, and the planned access windows.
ScrollView {
    id: tab
    objectName: "groupAccessTab"
    required property QtObject model
    // Re-read every second so the status and time left move on.
    property int tick: 0
    readonly property var state: { tab.tick; tab.model.revision; return tab.model.accessState() }
    enabled: !tab.model.busy && !tab.model.loading
    contentWidth: availableWidth

    Component.onCompleted: tab.model.resetWindow()
    Timer { interval: 1000; repeat: true; running: true; onTriggered: tab.tick++ }

    ColumnLayout {
        width: tab.availableWidth - 40
        x: 20
        spacing: Theme.spacing

        Label { Layout.topMargin: 14; text: L10n.t("ADMIN.TOEGANGSTIJDEN.AI_ACCESS"); font.bold: true; color: Theme.text }
        RowLayout {
            Icon { name: tab.state.icon; size: 16; color: Theme.text }
            Label { objectName: "accessStatus"; text: tab.state.status; color: Theme.text }
        }
        Label {
            objectName: "accessRemaining"
            visible: tab.state.remaining.length > 0
            text: tab.state.remaining
            color: Theme.secondaryText
            font.family: "monospace"
        }
        RowLayout {
            visible: tab.state.temporary
            spacing: Theme.spacing
            Label { text: L10n.t("ADMIN.TOEGANGSTIJDEN.TEMPORARY_ACCESS"); color: Theme.text }
            RowRepeater {
                spacing: Theme.spacing
                model: tab.state.durations
                delegate: Button {
                    required property var modelData
                    objectName: "accessDuration-" + modelData.minutes
                    text: modelData.text
                    onClicked: tab.model.setAccessDuration(modelData.minutes)
                }
            }
        }
        Label {
            visible: tab.state.temporary
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: L10n.t("ADMIN.TOEGANGSTIJDEN.TEMPORARY_ACCESS_HINT")
            color: Theme.secondaryText
        }
        Button {
            objectName: "accessStop"
            visible: tab.state.temporary && tab.state.running
            text: L10n.t("ADMIN.TOEGANGSTIJDEN.STOP_ACCESS")
            onClicked: tab.model.stopAccess()
        }

        ColumnLayout {
            objectName: "sessionRestrictions"
            visible: tab.state.restrictions
            Layout.fillWidth: true
            Label { Layout.topMargin: 10; text: L10n.t("ADMIN.TOEGANGSTIJDEN.SESSION_RESTRICTIONS"); font.bold: true; color: Theme.text }
            ColumnRepeater {
                model: [["blockInternet", "ADMIN.TOEGANGSTIJDEN.BLOCK_INTERNET"], ["blockImages", "ADMIN.TOEGANGSTIJDEN.BLOCK_IMAGES"],
                        ["blockCode", "ADMIN.TOEGANGSTIJDEN.BLOCK_CODE_EXECUTION"], ["blockConnectors", "ADMIN.TOEGANGSTIJDEN.BLOCK_MCP"]]
                delegate: Switch {
                    required property var modelData
                    objectName: "sessionSwitch-" + modelData[0]
                    text: L10n.t(modelData[1])
                    checked: tab.model.sessionForm[modelData[0]]
                    onToggled: tab.model.setSessionField(modelData[0], checked)
                }
            }
            LimitField {
                Layout.fillWidth: true
                title: L10n.t("ADMIN.TOEGANGSTIJDEN.CONTEXT_LIMIT")
                value: tab.model.sessionForm.contextLimit
                onEdited: text => tab.model.setSessionField("contextLimit", text)
            }
            LimitField {
                Layout.fillWidth: true
                title: L10n.t("ADMIN.TOEGANGSTIJDEN.INTERACTION_LIMIT")
                value: tab.model.sessionForm.sessionLimit
                onEdited: text => tab.model.setSessionField("sessionLimit", text)
            }
        }

        ColumnLayout {
            objectName: "plannedAccess"
            visible: tab.state.planned
            Layout.fillWidth: true
            Label { Layout.topMargin: 10; text: L10n.t("ADMIN.TOEGANGSTIJDEN.PLANNED_ACCESS"); font.bold: true; color: Theme.text }
            RowLayout {
                Label { text: L10n.t("ADMIN.TOEGANGSTIJDEN.START_AT"); color: Theme.text }
                TextField {
                    objectName: "windowStart"
                    text: tab.model.windowStart
                    onEditingFinished: tab.model.windowStart = text
                }
                Label { text: L10n.t("ADMIN.TOEGANGSTIJDEN.END_AT"); color: Theme.text }
                TextField {
                    objectName: "windowEnd"
                    text: tab.model.windowEnd
                    onEditingFinished: tab.model.windowEnd = text
                }
                Button {
                    objectName: "addWindow"
                    enabled: tab.model.canAddWindow
                    text: L10n.t("ADMIN.TOEGANGSTIJDEN.ADD_WINDOW")
                    onClicked: tab.model.addWindow()
                }
            }
            ColumnRepeater {
                model: tab.state.windows
                delegate: RowLayout {
                    required property var modelData
                    objectName: "window-" + modelData.id
                    Label { text: modelData.label; color: Theme.text; Layout.fillWidth: true }
                    ToolButton {
                        objectName: "removeWindow-" + modelData.id
                        icon.source: Icons.source("trash", Theme.danger)
                        ToolTip.visible: hovered
                        ToolTip.text: L10n.t("ADMIN.TOEGANGSTIJDEN.REMOVE_WINDOW")
                        Accessible.name: L10n.t("ADMIN.TOEGANGSTIJDEN.REMOVE_WINDOW")
                        onClicked: tab.model.removeAccessWindow(modelData.id)
                    }
                }
            }
        }
    }
}
