import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The Advanced tab: the local runtime and the diagnostics chain, the
// optional tools and the office suite, the exports, the earlier
// application's data folder and the version.
ScrollView {
    id: tab
    objectName: "advancedTab"
    property QtObject host: null
    property QtObject model: null
    readonly property QtObject diagnostics: tab.host ? tab.host.diagnostics : null
    contentWidth: availableWidth

    function stateColor(state) {
        if (state === "ready") return "#2e9d4f"
        if (state === "unknown") return Theme.secondaryText
        return "#d97706"
    }

    // Each time the tab is shown, the checks run again.
    onDiagnosticsChanged: if (tab.diagnostics) tab.diagnostics.run()

    ColumnLayout {
        width: tab.availableWidth - 32
        x: 16
        spacing: 16
        Item { implicitHeight: 4 }

        SettingsSection {
            objectName: "diagnosticsSection"
            header: L10n.t("LOCAL.DESKTOP.STATUS.TITLE")
            footer: L10n.t("DESKTOP_PREMIUM.CLOUD_DIAGNOSTIC_NOTE")
            RowLayout {
                Label { text: L10n.t("LOCAL.DESKTOP.STATUS.LOCAL_RUNTIME"); color: Theme.text; Layout.fillWidth: true }
                Label { text: "\u25CF " + L10n.t("LOCAL.DESKTOP.STATUS.ACTIVE"); color: "#2e9d4f" }
            }
            Repeater {
                model: ["login", "environment", "cloud"]
                RowLayout {
                    id: stage
                    required property string modelData
                    readonly property string state: tab.diagnostics ? tab.diagnostics.chain[modelData] : "unknown"
                    Label { text: L10n.t("DESKTOP_PREMIUM.CHAIN." + stage.modelData); color: Theme.text; Layout.fillWidth: true }
                    Label {
                        objectName: "chainState_" + stage.modelData
                        text: L10n.t("DESKTOP_PREMIUM.CONNECTION." + stage.state)
                        color: tab.stateColor(stage.state)
                    }
                }
            }
            RowLayout {
                BusyIndicator { visible: tab.diagnostics && tab.diagnostics.running; implicitWidth: 24; implicitHeight: 24 }
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "runDiagnostics"
                    text: L10n.t("LOCAL.DESKTOP.STATUS.RUN_DIAGNOSTICS")
                    enabled: tab.diagnostics && !tab.diagnostics.running
                    onClicked: tab.diagnostics.run()
                }
            }
        }

        SettingsSection {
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
                visible: !tab.diagnostics || tab.diagnostics.libreOffice.length === 0
                flat: true
                text: L10n.t("DESKTOP_PREMIUM.OFFICE_INSTALL")
                onClicked: tab.host.openAddress("https://www.libreoffice.org/download/download-libreoffice/")
            }
            Repeater {
                model: tab.diagnostics ? tab.diagnostics.tools : []
                RowLayout {
                    required property var modelData
                    Label {
                        text: (modelData.available ? "\u2713 " : "\u2212 ") + modelData.command
                        font.family: "monospace"
                        color: Theme.text
                        Layout.fillWidth: true
                        ToolTip.visible: hover.hovered && modelData.available
                        ToolTip.text: modelData.path
                        HoverHandler { id: hover }
                    }
                    Label {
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
                    onClicked: tab.diagnostics.exportDiagnostics()
                }
                Button {
                    objectName: "exportSupportBundle"
                    text: L10n.t("NATIVE.SETTINGS.EXPORT_SUPPORT_BUNDLE")
                    onClicked: tab.diagnostics.exportSupportBundle()
                }
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "exportData"
                    text: L10n.t("DESKTOP_PREMIUM.DATA_EXPORT")
                    enabled: tab.diagnostics && !tab.diagnostics.exporting
                    onClicked: tab.diagnostics.exportData()
                }
            }
        }

        SettingsSection {
            visible: tab.diagnostics && tab.diagnostics.legacyDataFolder.length > 0
            header: L10n.t("DESKTOP_PREMIUM.LEGACY_TITLE")
            Label { Layout.fillWidth: true; text: L10n.t("DESKTOP_PREMIUM.LEGACY_DETAIL"); wrapMode: Text.WordWrap; color: Theme.text }
            RowLayout {
                Item { Layout.fillWidth: true }
                Button { text: L10n.t("COMMON.OPEN"); onClicked: tab.diagnostics.revealLegacyFolder() }
            }
        }

        SettingsSection {
            header: (tab.host ? tab.host.productName : "") + " Desktop"
            RowLayout {
                Label { text: L10n.t("NATIVE.SETTINGS.VERSION"); color: Theme.text; Layout.fillWidth: true }
                Label { objectName: "appVersion"; text: tab.diagnostics ? tab.diagnostics.appVersion : ""; color: Theme.secondaryText }
            }
            RowLayout {
                Label { text: L10n.t("NATIVE.SETTINGS.BUILD"); color: Theme.text; Layout.fillWidth: true }
                Label { text: tab.diagnostics ? tab.diagnostics.appBuild : ""; color: Theme.secondaryText }
            }
        }
        Item { implicitHeight: 8 }
    }
}
