import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The General tab: language, theme and interface mode, voice support, file
// notifications, and this machine's notifications and keep-awake switches.
ScrollView {
    id: tab
    objectName: "generalTab"
    property QtObject host: null
    property QtObject model: null
    property bool showsModeInfo: false
    contentWidth: availableWidth

    ColumnLayout {
        width: tab.availableWidth - 32
        x: 16
        spacing: 16

        Item { implicitHeight: 4 }

        SettingsSection {
            header: L10n.t("SETTINGS.GENERAL")
            RowLayout {
                Label { text: L10n.t("SETTINGS.LANGUAGE"); color: Theme.text; Layout.fillWidth: true }
                ComboBox {
                    objectName: "languageChoice"
                    model: tab.host ? tab.host.languages : []
                    textRole: "name"
                    valueRole: "code"
                    enabled: tab.model && !tab.model.saving
                    currentIndex: tab.model ? indexOfValue(tab.model.languagePreference) : -1
                    onActivated: { tab.model.setLanguagePreference(currentValue); currentIndex = Qt.binding(function() { return tab.model ? indexOfValue(tab.model.languagePreference) : -1 }) }
                    implicitWidth: 220
                }
            }
            RowLayout {
                Label { text: L10n.t("SETTINGS.THEME"); color: Theme.text; Layout.fillWidth: true }
                ComboBox {
                    objectName: "appearanceChoice"
                    model: [
                        { value: "system", label: L10n.t("SETTINGS.THEME_SYSTEM") },
                        { value: "light", label: L10n.t("SETTINGS.THEME_LIGHT") },
                        { value: "dark", label: L10n.t("SETTINGS.THEME_DARK") }
                    ]
                    textRole: "label"
                    valueRole: "value"
                    currentIndex: tab.host ? indexOfValue(tab.host.appearance) : 0
                    onActivated: tab.host.appearance = currentValue
                    implicitWidth: 220
                }
            }
        }

        SettingsSection {
            header: L10n.t("SETTINGS.INTERFACE_MODE")
            footer: tab.showsModeInfo ? L10n.t("SETTINGS.INTERFACE_MODE_DESC") : ""
            RowLayout {
                RadioButton {
                    objectName: "interfaceModeBasic"
                    text: L10n.t("SETTINGS.INTERFACE_MODE_BASIC")
                    checked: tab.model && tab.model.interfaceMode === "basic"
                    enabled: tab.model && !tab.model.saving
                    onClicked: { tab.model.setInterfaceMode("basic"); checked = Qt.binding(function() { return tab.model && tab.model.interfaceMode === "basic" }) }
                }
                RadioButton {
                    objectName: "interfaceModeAdvanced"
                    text: L10n.t("SETTINGS.INTERFACE_MODE_ADVANCED")
                    checked: tab.model && tab.model.interfaceMode === "advanced"
                    enabled: tab.model && !tab.model.saving
                    onClicked: { tab.model.setInterfaceMode("advanced"); checked = Qt.binding(function() { return tab.model && tab.model.interfaceMode === "advanced" }) }
                }
                Item { Layout.fillWidth: true }
                ToolButton {
                    objectName: "interfaceModeInfo"
                    contentItem: Icon { name: "info.circle"; color: Theme.secondaryText }
                    checkable: true
                    checked: tab.showsModeInfo
                    onToggled: tab.showsModeInfo = checked
                }
            }
        }

        SettingsSection {
            header: L10n.t("SETTINGS.VOICE_SUPPORT")
            Switch {
                objectName: "voiceSupportSwitch"
                text: L10n.t("SETTINGS.VOICE_SUPPORT_DESC")
                checked: tab.model ? tab.model.voiceSupport : false
                enabled: tab.model && !tab.model.saving
                onToggled: { tab.model.setVoiceSupport(checked); checked = Qt.binding(function() { return tab.model ? tab.model.voiceSupport : false }) }
            }
        }

        SettingsSection {
            header: L10n.t("SETTINGS.NOTIFICATIONS")
            RowLayout {
                Label { text: L10n.t("SETTINGS.FILE_PROCESSING_NOTIFICATIONS"); color: Theme.text; Layout.fillWidth: true; wrapMode: Text.WordWrap }
                ComboBox {
                    objectName: "fileNotificationsChoice"
                    model: [
                        { value: "groot_of_fout", label: L10n.t("SETTINGS.NOTIFY_LARGE_OR_ERROR") },
                        { value: "altijd", label: L10n.t("SETTINGS.NOTIFY_ALWAYS") },
                        { value: "alleen_fout", label: L10n.t("SETTINGS.NOTIFY_ERROR_ONLY") },
                        { value: "nooit", label: L10n.t("SETTINGS.NOTIFY_NEVER") }
                    ]
                    textRole: "label"
                    valueRole: "value"
                    enabled: tab.model && !tab.model.saving
                    currentIndex: tab.model ? indexOfValue(tab.model.fileProcessingNotifications) : -1
                    onActivated: { tab.model.setFileProcessingNotifications(currentValue); currentIndex = Qt.binding(function() { return tab.model ? indexOfValue(tab.model.fileProcessingNotifications) : -1 }) }
                    implicitWidth: 220
                }
            }
            Switch {
                objectName: "desktopNotificationsSwitch"
                text: L10n.t("DESKTOP_PREMIUM.NOTIFICATIONS")
                checked: tab.host ? tab.host.notifications : true
                onToggled: tab.host.notifications = checked
            }
            Switch {
                objectName: "keepAwakeSwitch"
                text: L10n.t("DESKTOP_PREMIUM.KEEP_AWAKE")
                checked: tab.host ? tab.host.keepAwake : true
                onToggled: tab.host.keepAwake = checked
            }
        }
        Item { implicitHeight: 8 }
    }
}
