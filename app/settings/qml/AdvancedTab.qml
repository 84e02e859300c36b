import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The Advanced tab: an alert for an unreadable managed policy or a runtime
// store that keeps nothing, the local runtime and the diagnostics chain,
// the optional tools and the office suite, the exports, the earlier
// application's data folder and the version with the update check.
ScrollView {
    id: tab
    objectName: "advancedTab"
    property QtObject host: null
    property QtObject model: null
    property QtObject app: null
    readonly property QtObject diagnostics: tab.host ? tab.host.diagnostics : null
    readonly property QtObject workspace: tab.app ? tab.app.workspace : null
    readonly property int activeRuns: tab.workspace ? tab.workspace.activeRuns : 0
    readonly property var update: tab.host ? tab.host.update : ({})
    readonly property color green: "#2e9d4f"
    readonly property color orange: "#d97706"
    contentWidth: availableWidth

    function stateColor(state) {
        if (state === "ready") return tab.green
        if (state === "unknown") return Theme.secondaryText
        return tab.orange
    }
    function stateSymbol(state) {
        if (state === "ready") return "checkmark.circle.fill"
        if (state === "unknown") return "circle.dotted"
        if (state === "timeout") return "clock.badge.exclamationmark"
        return "exclamationmark.triangle"
    }

    // Each time the tab is shown, the checks run again.
    onDiagnosticsChanged: if (tab.diagnostics) tab.diagnostics.run()

    ColumnLayout {
        width: tab.availableWidth - 32
        x: 16
        spacing: 16
        Item { implicitHeight: 4 }

        // The policy first; a store that keeps nothing otherwise.
        SettingsSection {
            objectName: "advancedAlert"
            visible: !!tab.diagnostics && tab.diagnostics.alert.length > 0
            RowLayout {
                readonly property bool policy: !!tab.diagnostics && tab.diagnostics.alert === "DESKTOP_PREMIUM.POLICY_INVALID"
                readonly property color tint: policy ? "#c62828" : tab.orange
                Icon {
                    name: parent.policy ? "exclamationmark.octagon" : "lock.trianglebadge.exclamationmark"
                    color: parent.tint
                }
                Label {
                    objectName: "advancedAlertText"
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: tab.diagnostics && tab.diagnostics.alert.length > 0 ? L10n.t(tab.diagnostics.alert) : ""
                    color: parent.tint
                    Accessible.role: Accessible.StaticText
                }
            }
        }

        SettingsSection {
            objectName: "diagnosticsSection"
            header: L10n.t("LOCAL.DESKTOP.STATUS.TITLE")
            footer: L10n.t("DESKTOP_PREMIUM.CLOUD_DIAGNOSTIC_NOTE")
            RowLayout {
                readonly property bool restarting: !!tab.diagnostics && tab.diagnostics.restarting
                Label { text: L10n.t("LOCAL.DESKTOP.STATUS.LOCAL_RUNTIME"); color: Theme.text; Layout.fillWidth: true }
                Icon {
                    name: parent.restarting ? "hourglass" : "checkmark.circle.fill"
                    color: parent.restarting ? Theme.secondaryText : tab.green
                }
                Label {
                    objectName: "runtimeState"
                    text: L10n.t(parent.restarting ? "LOCAL.DESKTOP.STATUS.STARTING" : "LOCAL.DESKTOP.STATUS.ACTIVE")
                    color: parent.restarting ? Theme.secondaryText : tab.green
                }
            }
            Repeater {
                model: ["login", "environment", "cloud"]
                RowLayout {
                    id: stage
                    required property string modelData
                    readonly property string state: tab.diagnostics && tab.diagnostics.chain[modelData] !== undefined
                                                    ? tab.diagnostics.chain[modelData] : "unknown"
                    Label { text: L10n.t("DESKTOP_PREMIUM.CHAIN." + stage.modelData); color: Theme.text; Layout.fillWidth: true }
                    Icon {
                        objectName: "chainSymbol_" + stage.modelData
                        name: tab.stateSymbol(stage.state)
                        color: tab.stateColor(stage.state)
                    }
                    Label {
                        objectName: "chainState_" + stage.modelData
                        text: L10n.t("DESKTOP_PREMIUM.CONNECTION." + stage.state)
                        color: tab.stateColor(stage.state)
                    }
                }
            }
            RowLayout {
                BusyIndicator {
                    objectName: "diagnosticsRunning"
                    visible: !!tab.diagnostics && tab.diagnostics.running
                    running: visible
                    implicitWidth: 24
                    implicitHeight: 24
                }
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "runDiagnostics"
                    text: L10n.t("LOCAL.DESKTOP.STATUS.RUN_DIAGNOSTICS")
                    icon.source: Icons.source("stethoscope", Theme.text)
                    icon.width: 16
                    icon.height: 16
                    enabled: !!tab.diagnostics && !tab.diagnostics.running
                    onClicked: tab.diagnostics.run()
                }
                Button {
                    objectName: "restartRuntime"
                    text: L10n.t("LOCAL.DESKTOP.STATUS.RESTART_RUNTIME")
                    icon.source: Icons.source("arrow.clockwise", Theme.text)
                    icon.width: 16
                    icon.height: 16
                    enabled: !!tab.diagnostics && !tab.diagnostics.restarting && tab.activeRuns === 0
                    onClicked: tab.diagnostics.restartRuntime()
                }
            }
        }

        SettingsSection {
            objectName: "toolsSection"
            header: L10n.t("NATIVE.SETTINGS.TOOLS_TITLE")
            footer: L10n.t("DESKTOP_PREMIUM.OPTIONAL_TOOLS")
            RowLayout {
                Label { text: L10n.t("DESKTOP_PREMIUM.OFFICE_VIEW"); color: Theme.text; Layout.fillWidth: true }
                Label {
                    objectName: "officeSuite"
                    text: L10n.t(tab.diagnostics && tab.diagnostics.libreOffice.length > 0
                                 ? "DESKTOP_PREMIUM.OFFICE_LIBREOFFICE" : "DESKTOP_PREMIUM.OFFICE_BUILTIN")
                    color: Theme.secondaryText
                }
            }
            Button {
                objectName: "officeInstall"
                visible: !tab.diagnostics || tab.diagnostics.libreOffice.length === 0
                flat: true
                text: L10n.t("DESKTOP_PREMIUM.OFFICE_INSTALL")
                onClicked: tab.host.openAddress("https://www.libreoffice.org/download/download-libreoffice/")
            }
            Repeater {
                model: tab.diagnostics ? tab.diagnostics.tools : []
                RowLayout {
                    required property var modelData
                    objectName: "tool_" + modelData.command
                    Icon {
                        name: modelData.available ? "checkmark.circle" : "minus.circle"
                        color: modelData.available ? Theme.text : Theme.secondaryText
                    }
                    Label {
                        text: modelData.command
                        font.family: "monospace"
                        color: Theme.text
                        Layout.fillWidth: true
                        ToolTip.visible: hover.hovered && modelData.available
                        ToolTip.text: modelData.available ? modelData.path : ""
                        HoverHandler { id: hover }
                    }
                    Label {
                        objectName: "toolState_" + modelData.command
                        text: L10n.t(modelData.available ? "LOCAL.DESKTOP.STATUS.AVAILABLE" : "LOCAL.DESKTOP.STATUS.MISSING")
                        color: modelData.available ? Theme.text : Theme.secondaryText
                    }
                }
            }
        }

        SettingsSection {
            header: L10n.t("NATIVE.SETTINGS.EXPORTS_TITLE")
            footer: L10n.t("DESKTOP_PREMIUM.DATA_EXPORT_NOTE")
            RowLayout {
                Button {
                    objectName: "exportDiagnostics"
                    text: L10n.t("NATIVE.SETTINGS.EXPORT_DIAGNOSTICS")
                    icon.source: Icons.source("square.and.arrow.down", Theme.text)
                    icon.width: 16
                    icon.height: 16
                    onClicked: tab.diagnostics.exportDiagnostics()
                }
                Button {
                    objectName: "exportSupportBundle"
                    text: L10n.t("NATIVE.SETTINGS.EXPORT_SUPPORT_BUNDLE")
                    icon.source: Icons.source("square.and.arrow.down", Theme.text)
                    icon.width: 16
                    icon.height: 16
                    onClicked: tab.diagnostics.exportSupportBundle()
                }
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "exportData"
                    text: L10n.t("DESKTOP_PREMIUM.DATA_EXPORT")
                    icon.source: Icons.source("archivebox", Theme.text)
                    icon.width: 16
                    icon.height: 16
                    enabled: !!tab.diagnostics && !tab.diagnostics.exporting
                    onClicked: tab.diagnostics.exportData()
                }
            }
        }

        SettingsSection {
            objectName: "legacySection"
            visible: !!tab.diagnostics && tab.diagnostics.legacyDataFolder.length > 0
            header: L10n.t("DESKTOP_PREMIUM.LEGACY_TITLE")
            Label { Layout.fillWidth: true; text: L10n.t("DESKTOP_PREMIUM.LEGACY_DETAIL"); wrapMode: Text.WordWrap; color: Theme.text }
            RowLayout {
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "legacyOpen"
                    text: L10n.t("COMMON.OPEN")
                    icon.source: Icons.source("folder", Theme.text)
                    icon.width: 16
                    icon.height: 16
                    onClicked: tab.diagnostics.revealLegacyFolder()
                }
            }
        }

        SettingsSection {
            objectName: "versionSection"
            header: (tab.host ? tab.host.productName : "") + " Desktop"
            RowLayout {
                Label { text: L10n.t("NATIVE.SETTINGS.VERSION"); color: Theme.text; Layout.fillWidth: true }
                Label { objectName: "appVersion"; text: tab.diagnostics ? tab.diagnostics.appVersion : ""; color: Theme.secondaryText }
            }
            RowLayout {
                Label { text: L10n.t("NATIVE.SETTINGS.BUILD"); color: Theme.text; Layout.fillWidth: true }
                Label { text: tab.diagnostics ? tab.diagnostics.appBuild : ""; color: Theme.secondaryText }
            }
            RowLayout {
                Label {
                    objectName: "updateStatus"
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: tab.update.key ? L10n.t(tab.update.key, tab.update.params) : (tab.update.text || "")
                    color: tab.update.error ? "#c62828" : Theme.text
                }
                Button {
                    objectName: "checkUpdates"
                    flat: true
                    text: L10n.t("DESKTOP_PREMIUM.CHECK_UPDATES")
                    enabled: !!tab.update.canCheck
                    onClicked: tab.host.checkUpdates()
                }
            }
        }
        Item { implicitHeight: 8 }
    }
}
