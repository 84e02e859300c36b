import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The AI tab: the default provider among the offered cards with their
// models (each with its information sheet), the four answer preferences and
// the additional instructions.
ScrollView {
    id: tab
    objectName: "aiTab"
    property QtObject host: null
    property QtObject model: null
    property bool extraLoaded: false
    contentWidth: availableWidth

    readonly property var preferences: [
        { key: "antwoordBasisstijl", label: "DASHBOARD.ONBOARDING.STYLE_LABEL",
          options: [["standaard", "DEFAULT"], ["kort", "STYLE_SHORT"], ["uitleggend", "STYLE_EXPLAINING"], ["praktisch", "STYLE_PRACTICAL"]] },
        { key: "antwoordToon", label: "DASHBOARD.ONBOARDING.TONE_LABEL",
          options: [["standaard", "DEFAULT"], ["vriendelijk", "TONE_FRIENDLY"], ["zakelijk", "TONE_PROFESSIONAL"], ["coachend", "TONE_COACHING"]] },
        { key: "antwoordOpmaak", label: "DASHBOARD.ONBOARDING.FORMAT_LABEL",
          options: [["standaard", "DEFAULT"], ["koppen-lijsten", "FORMAT_HEADINGS_LISTS"], ["stappen", "FORMAT_STEPS"], ["compact", "FORMAT_COMPACT"]] },
        { key: "antwoordEmojis", label: "DASHBOARD.ONBOARDING.EMOJI_LABEL",
          options: [["standaard", "DEFAULT"], ["prima", "EMOJI_OK"], ["liever-niet", "EMOJI_PREFER_NOT"], ["graag", "EMOJI_YES_PLEASE"]] }
    ]

    function showModel(identifier) {
        modelSheet.info = tab.host.modelInfo(identifier)
        modelSheet.open()
    }

    ColumnLayout {
        width: tab.availableWidth - 32
        x: 16
        spacing: 16
        Item { implicitHeight: 4 }

        SettingsSection {
            header: L10n.t("NATIVE.SETTINGS.PROVIDERS")
            footer: L10n.t("NATIVE.SETTINGS.PROVIDERS_HINT")
            Label {
                visible: !tab.model || tab.model.providerCards.length === 0
                text: L10n.t("NATIVE.SETTINGS.NO_PROVIDERS")
                color: Theme.secondaryText
            }
            Repeater {
                model: tab.model ? tab.model.providerCards : []
                ColumnLayout {
                    id: card
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 4
                    RowLayout {
                        Layout.fillWidth: true
                        RadioButton {
                            objectName: "provider_" + card.modelData.id
                            text: L10n.t("NATIVE.SETTINGS.PROVIDER." + card.modelData.id.toUpperCase())
                            checked: tab.model && tab.model.favoriteTextProvider === card.modelData.id
                            enabled: tab.model && !tab.model.saving
                            onClicked: {
                                tab.model.selectProvider(card.modelData.id)
                                checked = Qt.binding(function() { return tab.model && tab.model.favoriteTextProvider === card.modelData.id })
                            }
                        }
                        Item { Layout.fillWidth: true }
                        Button {
                            visible: card.modelData.newsURL.length > 0
                            text: L10n.t("NATIVE.SETTINGS.PROVIDER_NEWS")
                            onClicked: tab.host.openAddress(card.modelData.newsURL)
                        }
                    }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 6
                        Repeater {
                            model: card.modelData.text.concat(card.modelData.image).concat(card.modelData.speech)
                            Button {
                                required property var modelData
                                objectName: "modelInfo_" + modelData.identifier
                                text: modelData.label
                                flat: true
                                onClicked: tab.showModel(modelData.identifier)
                            }
                        }
                    }
                }
            }
        }

        SettingsSection {
            header: L10n.t("DASHBOARD.ONBOARDING.TITLE")
            Repeater {
                model: tab.preferences
                RowLayout {
                    id: preference
                    required property var modelData
                    Label { text: L10n.t(preference.modelData.label); color: Theme.text; Layout.fillWidth: true }
                    ComboBox {
                        objectName: "preference_" + preference.modelData.key
                        implicitWidth: 240
                        model: preference.modelData.options.map(function(o) {
                            return { value: o[0], label: L10n.t("DASHBOARD.ONBOARDING.OPTIONS." + o[1]) } })
                        textRole: "label"
                        valueRole: "value"
                        enabled: tab.model && !tab.model.saving
                        currentIndex: tab.model ? indexOfValue(tab.model.answerPreference(preference.modelData.key)) : 0
                        onActivated: {
                            tab.model.choosePreference(preference.modelData.key, currentValue)
                            currentIndex = Qt.binding(function() {
                                return tab.model ? indexOfValue(tab.model.answerPreference(preference.modelData.key)) : 0 })
                        }
                    }
                }
            }
        }

        SettingsSection {
            header: L10n.t("NATIVE.SETTINGS.EXTRA_INSTRUCTIONS")
            footer: L10n.t("NATIVE.SETTINGS.EXTRA_INSTRUCTIONS_HINT")
            TextArea {
                id: extra
                objectName: "additionalPrompt"
                Layout.fillWidth: true
                Layout.preferredHeight: 90
                wrapMode: TextEdit.Wrap
                placeholderText: L10n.t("NATIVE.SETTINGS.EXTRA_INSTRUCTIONS_PLACEHOLDER")
                Component.onCompleted: if (tab.model) { text = tab.model.additionalSystemPrompt; tab.extraLoaded = true }
            }
            RowLayout {
                Button {
                    objectName: "instructionsInfo"
                    text: L10n.t("NATIVE.SETTINGS.INSTRUCTIONS_INFO")
                    flat: true
                    onClicked: instructionsSheet.open()
                }
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "resetPreferences"
                    text: L10n.t("COMMON.RESET")
                    enabled: tab.model && !tab.model.saving
                    onClicked: tab.model.resetAnswerPreferences()
                }
                Button {
                    objectName: "saveAdditionalPrompt"
                    text: L10n.t("COMMON.SAVE")
                    enabled: tab.model && !tab.model.saving
                    onClicked: tab.model.saveAdditionalPrompt(extra.text)
                }
            }
        }
        Item { implicitHeight: 8 }
    }

    ModelInfoSheet { id: modelSheet }
    InstructionsInfoSheet { id: instructionsSheet }
}
