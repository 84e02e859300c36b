import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The General tab: language and theme, the interface mode with its
// explanation, voice support, file notifications, and this machine's
// notifications and keep-awake switches. The account values show what the
// model holds; only the interface mode waits while a change is saved.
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
            objectName: "languageSection"
            header: L10n.t("SETTINGS.LANGUAGE_PREFERENCE")
            footer: L10n.t("SETTINGS.LANGUAGE_DESCRIPTION")
            RowLayout {
                Label { text: L10n.t("LANGUAGE.SELECT_LANGUAGE"); color: Theme.text; Layout.fillWidth: true }
                ComboBox {
                    id: languageChoice
                    objectName: "languageChoice"
                    model: tab.host ? tab.host.languages : []
                    textRole: "name"
                    valueRole: "code"
                    // The language in use, looked up in the list itself:
                    // also when the list comes after the choice was made.
                    readonly property int shownIndex: (tab.host ? tab.host.languages : []).findIndex(l => l.code === L10n.language)
                    currentIndex: shownIndex
                    onActivated: {
                        tab.model.setLanguagePreference(currentValue)
                        currentIndex = Qt.binding(function() { return languageChoice.shownIndex })
                    }
                    implicitWidth: 220
                }
            }
            RowLayout {
                Label { text: L10n.t("SHARED.SIDENAV.THEME"); color: Theme.text; Layout.fillWidth: true }
                ComboBox {
                    objectName: "appearanceChoice"
                    model: [
                        { value: "system", label: L10n.t("NATIVE.THEME_SYSTEM") },
                        { value: "light", label: L10n.t("SHARED.THEMES.LIGHT") },
                        { value: "dark", label: L10n.t("SHARED.THEMES.DARK") }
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
            objectName: "interfaceModeSection"
            header: L10n.t("SETTINGS.INTERFACE_MODE_TITLE")
            footer: L10n.t("SETTINGS.INTERFACE_MODE_SUBTITLE")
            ColumnLayout {
                spacing: 2
                Accessible.name: L10n.t("SETTINGS.INTERFACE_MODE_TITLE")
                RadioButton {
                    objectName: "interfaceModeAdvanced"
                    text: L10n.t("SETTINGS.INTERFACE_MODE_ADVANCED")
                    checked: !!tab.model && tab.model.interfaceMode === "advanced"
                    enabled: !!tab.model && !tab.model.saving
                    onClicked: { tab.model.setInterfaceMode("advanced"); checked = Qt.binding(function() { return !!tab.model && tab.model.interfaceMode === "advanced" }) }
                }
                RadioButton {
                    objectName: "interfaceModeBasic"
                    text: L10n.t("SETTINGS.INTERFACE_MODE_BASIC")
                    checked: !!tab.model && tab.model.interfaceMode === "basic"
                    enabled: !!tab.model && !tab.model.saving
                    onClicked: { tab.model.setInterfaceMode("basic"); checked = Qt.binding(function() { return !!tab.model && tab.model.interfaceMode === "basic" }) }
                }
            }
            // The explanation opens and closes under its label.
            ToolButton {
                objectName: "interfaceModeInfo"
                checkable: true
                checked: tab.showsModeInfo
                onToggled: tab.showsModeInfo = checked
                contentItem: RowLayout {
                    spacing: 6
                    Icon { name: tab.showsModeInfo ? "chevron.down" : "chevron.right"; size: 12; color: Theme.secondaryText }
                    Label { text: L10n.t("COMMON.INFORMATION"); color: Theme.text }
                }
            }
            ColumnLayout {
                objectName: "interfaceModeMoreInfo"
                visible: tab.showsModeInfo
                Layout.fillWidth: true
                spacing: 6
                Label {
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: L10n.t("SETTINGS.INTERFACE_MODE_ADVANCED_MORE_INFO")
                    color: Theme.secondaryText
                    font.pixelSize: Theme.bodySize - 2
                }
                Label {
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: L10n.t("SETTINGS.INTERFACE_MODE_BASIC_MORE_INFO")
                    color: Theme.secondaryText
                    font.pixelSize: Theme.bodySize - 2
                }
            }
        }

        SettingsSection {
            objectName: "voiceSupportSection"
            footer: L10n.t("SETTINGS.CHOOSE_VOICE_SUPPORT")
            Switch {
                objectName: "voiceSupportSwitch"
                text: L10n.t("SETTINGS.VOICE_SUPPORT")
                checked: tab.model ? tab.model.voiceSupport : false
                onToggled: { tab.model.setVoiceSupport(checked); checked = Qt.binding(function() { return tab.model ? tab.model.voiceSupport : false }) }
            }
        }

        SettingsSection {
            objectName: "notificationsSection"
            header: L10n.t("SETTINGS.NOTIFICATIONS")
            footer: L10n.t("SETTINGS.FILE_PROCESSING_NOTIFICATIONS_SUBTITLE")
            RowLayout {
                Label { text: L10n.t("SETTINGS.FILE_PROCESSING_NOTIFICATIONS"); color: Theme.text; Layout.fillWidth: true; wrapMode: Text.WordWrap }
                ComboBox {
                    id: fileChoice
                    objectName: "fileNotificationsChoice"
                    model: ["groot_of_fout", "altijd", "alleen_fout", "nooit"].map(function(value) {
                        return { value: value, label: L10n.t("SETTINGS.FILE_PROCESSING_NOTIFICATIONS_" + value.toUpperCase()) }
                    })
                    textRole: "label"
                    valueRole: "value"
                    currentIndex: tab.model ? indexOfValue(tab.model.fileProcessingNotifications) : -1
                    onActivated: {
                        tab.model.setFileProcessingNotifications(currentValue)
                        currentIndex = Qt.binding(function() { return tab.model ? fileChoice.indexOfValue(tab.model.fileProcessingNotifications) : -1 })
                    }
                    implicitWidth: 220
                }
            }
            Switch {
                objectName: "desktopNotificationsSwitch"
                text: L10n.t("DESKTOP_NOTIFICATIONS.NOTIFY_SETTING")
                checked: tab.host ? tab.host.notifications : true
                onToggled: tab.host.notifications = checked
            }
            Switch {
                objectName: "keepAwakeSwitch"
                text: L10n.t("DESKTOP_NOTIFICATIONS.KEEP_AWAKE_SETTING")
                checked: tab.host ? tab.host.keepAwake : true
                onToggled: tab.host.keepAwake = checked
            }
        }
        Item { implicitHeight: 8 }
    }
}
