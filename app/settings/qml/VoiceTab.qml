import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The Voice tab: each built-in default voice chatbot switched on or off.
ScrollView {
    id: tab
    objectName: "voiceTab"
    property QtObject host: null
    property QtObject model: null
    contentWidth: availableWidth

    ColumnLayout {
        width: tab.availableWidth - 32
        x: 16
        spacing: 16
        Item { implicitHeight: 4 }
        SettingsSection {
            header: L10n.t("SETTINGS.VOICE_CHATBOTS")
            footer: L10n.t("SETTINGS.MANAGE_VOICE_CHATBOTS")
            Repeater {
                model: tab.host ? tab.host.voiceChatbots : []
                Switch {
                    required property var modelData
                    objectName: "voiceChatbot_" + modelData.code
                    text: modelData.flag.length > 0 ? modelData.flag + "  " + modelData.name : modelData.name
                    Accessible.name: modelData.name  // the flag is not read out
                    checked: tab.model ? tab.model.disabledDefaultSpraakChatbots.indexOf(modelData.code) < 0 : true
                    enabled: tab.model && !tab.model.saving
                    onToggled: {
                        tab.model.setDefaultSpraakChatbot(modelData.code, checked)
                        checked = Qt.binding(function() { return tab.model ? tab.model.disabledDefaultSpraakChatbots.indexOf(modelData.code) < 0 : true })
                    }
                }
            }
        }
    }
}
