import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The AI tab: the default provider among the offered cards with their
// models (each with its information sheet), the four answer preferences and
// the additional instructions. Only the editor's text is the tab's own; the
// rest shows what the model holds.
ScrollView {
    id: tab
    objectName: "aiTab"
    property QtObject host: null
    property QtObject model: null
    property string extra: ""        // the editor's text, saved or not
    property bool extraLoaded: false
    readonly property string storedExtra: tab.model ? tab.model.additionalSystemPrompt : ""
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
    readonly property bool canSave: !!tab.model && !tab.model.saving && tab.extra !== tab.storedExtra
    // Typed instructions not saved yet: another tab and closing the window
    // ask first.
    readonly property bool dirty: tab.extraLoaded && tab.extra !== tab.storedExtra

    function showModel(identifier) {
        modelSheet.info = tab.host.modelInfo(identifier)
        modelSheet.open()
    }
    function loadExtra() {
        if (tab.extraLoaded || !tab.model) return
        tab.extra = tab.model.additionalSystemPrompt
        tab.extraLoaded = true
    }
    function save() {
        if (tab.canSave) tab.model.saveAdditionalPrompt(tab.extra)
    }
    // The typed instructions not saved, kept while the tab is made anew.
    function keptEdits() { return tab.dirty ? tab.extra : undefined }
    function restoreEdits(text) {
        tab.loadExtra()
        tab.extra = text
    }
    Component.onCompleted: loadExtra()
    onModelChanged: loadExtra()

    Shortcut {
        sequences: [StandardKey.Save]
        enabled: tab.canSave
        onActivated: tab.save()
    }

    ColumnLayout {
        width: tab.availableWidth - 32
        x: 16
        spacing: 16
        Item { implicitHeight: 4 }

        SettingsSection {
            objectName: "providersSection"
            header: L10n.t("SETTINGS.DEFAULT_AI_PROVIDER")
            footer: L10n.t("SETTINGS.CHOOSE_DEFAULT_AI_PROVIDER")
            Label {
                objectName: "providersEmpty"
                visible: !tab.model || tab.model.providerCards.length === 0
                text: L10n.t("SETTINGS.INTEGRATIONS.ORGANIZATION_EMPTY")
                color: Theme.secondaryText
            }
            Repeater {
                model: tab.model ? tab.model.providerCards : []
                Item {
                    id: card
                    required property var modelData
                    readonly property bool selected: !!tab.model && tab.model.favoriteTextProvider === card.modelData.id
                    readonly property string title: L10n.t("ADMIN.MODELLEN.AI_PROVIDER.PROVIDERS." + card.modelData.id + ".TITLE")
                    function choose() { tab.model.selectProvider(card.modelData.id) }
                    objectName: "provider_" + card.modelData.id
                    Layout.fillWidth: true
                    implicitHeight: row.implicitHeight + 8
                    Accessible.role: Accessible.RadioButton
                    Accessible.name: card.title
                    Accessible.checked: card.selected
                    Accessible.onPressAction: card.choose()

                    // A tap on the row chooses its provider; the chosen one stays.
                    TapHandler { onTapped: if (!card.selected) card.choose() }

                    RowLayout {
                        id: row
                        y: 4
                        width: parent.width
                        spacing: 10
                        Icon {
                            objectName: "providerMark_" + card.modelData.id
                            Layout.alignment: Qt.AlignTop
                            name: card.selected ? "largecircle.fill.circle" : "circle"
                            color: card.selected ? Theme.accent : Theme.secondaryText
                            size: 20
                            Accessible.ignored: true
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 4
                            Label { text: card.title; color: Theme.text; font.bold: true; Layout.fillWidth: true }
                            Label {
                                text: L10n.t("ADMIN.MODELLEN.AI_PROVIDER.PROVIDERS." + card.modelData.id + ".DESCRIPTION")
                                color: Theme.secondaryText
                                font.pixelSize: Theme.bodySize - 2
                                wrapMode: Text.WordWrap
                                Layout.fillWidth: true
                            }
                            // The card's models: text, then image, then speech.
                            ColumnRepeater {
                                spacing: 4
                                model: card.modelData.text.map(function(m) { return { m: m, icon: "text.bubble" } })
                                       .concat(card.modelData.image.map(function(m) { return { m: m, icon: "photo" } }))
                                       .concat(card.modelData.speech.map(function(m) { return { m: m, icon: "speaker.wave.2" } }))
                                ToolButton {
                                    id: link
                                    required property var modelData
                                    objectName: "modelInfo_" + modelData.m.identifier
                                    Layout.preferredHeight: implicitHeight - 8
                                    ToolTip.visible: hovered
                                    ToolTip.text: modelData.m.identifier
                                    Accessible.name: modelData.m.label
                                    onClicked: tab.showModel(modelData.m.identifier)
                                    contentItem: RowLayout {
                                        spacing: 6
                                        Icon { name: link.modelData.icon; size: 14; color: Theme.accent }
                                        Label {
                                            text: link.modelData.m.label
                                            color: Theme.accent
                                            font.pixelSize: Theme.bodySize - 2
                                        }
                                    }
                                }
                            }
                        }
                        Item { Layout.minimumWidth: 8; Layout.fillWidth: false }
                        ToolButton {
                            objectName: "providerNews_" + card.modelData.id
                            Layout.alignment: Qt.AlignTop
                            visible: card.modelData.newsURL.length > 0
                            contentItem: Icon { name: "newspaper"; size: 16; color: Theme.secondaryText }
                            ToolTip.visible: hovered
                            ToolTip.text: L10n.t("COMMON.PROVIDER_NEWS")
                            Accessible.name: L10n.t("COMMON.PROVIDER_NEWS") + ", " + card.title
                            onClicked: tab.host.openAddress(card.modelData.newsURL)
                        }
                    }
                }
            }
        }

        SettingsSection {
            objectName: "instructionsSection"
            header: L10n.t("SETTINGS.GENERAL_INSTRUCTIONS_TITLE")
            footer: L10n.t("DASHBOARD.ONBOARDING.SYSTEM_PROMPT_HINT")
            Repeater {
                model: tab.preferences
                RowLayout {
                    id: preference
                    required property var modelData
                    Label { text: L10n.t(preference.modelData.label); color: Theme.text; Layout.fillWidth: true }
                    ComboBox {
                        id: picker
                        objectName: "preference_" + preference.modelData.key
                        implicitWidth: 240
                        model: preference.modelData.options.map(function(o) {
                            return { value: o[0], label: L10n.t("DASHBOARD.ONBOARDING.OPTIONS." + o[1]) } })
                        textRole: "label"
                        valueRole: "value"
                        currentIndex: tab.model ? indexOfValue(tab.model.answerPreference(preference.modelData.key)) : 0
                        onActivated: {
                            // The editor's text goes with it once it was loaded.
                            tab.model.choosePreference(preference.modelData.key, currentValue,
                                                       tab.extraLoaded ? tab.extra : undefined)
                            currentIndex = Qt.binding(function() {
                                return tab.model ? picker.indexOfValue(tab.model.answerPreference(preference.modelData.key)) : 0 })
                        }
                    }
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                Label { text: L10n.t("SETTINGS.ADDITIONAL_SYSTEM_PROMPT_LABEL"); color: Theme.text }
                ScrollView {
                    Layout.fillWidth: true
                    Layout.minimumHeight: 90
                    Layout.maximumHeight: 160
                    Layout.preferredHeight: Math.min(160, Math.max(90, editor.implicitHeight))
                    background: Rectangle {
                        radius: 6
                        color: Theme.surface
                        border.color: Theme.separator
                        border.width: 1
                    }
                    TextArea {
                        id: editor
                        objectName: "additionalPrompt"
                        padding: 4
                        wrapMode: TextEdit.Wrap
                        background: null
                        text: tab.extra
                        color: Theme.text
                        Accessible.name: L10n.t("SETTINGS.ADDITIONAL_SYSTEM_PROMPT_LABEL")
                        onTextChanged: if (text !== tab.extra) tab.extra = text
                    }
                }
                Label {
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: L10n.t("SETTINGS.ADDITIONAL_SYSTEM_PROMPT_INFO_TEXT")
                    color: Theme.secondaryText
                    font.pixelSize: Theme.bodySize - 2
                }
            }
            RowLayout {
                Button {
                    objectName: "instructionsInfo"
                    text: L10n.t("COMMON.INFORMATION")
                    onClicked: instructionsSheet.open()
                }
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "saveAdditionalPrompt"
                    text: L10n.t("COMMON.SAVE")
                    enabled: tab.canSave
                    onClicked: tab.save()
                }
            }
        }
        Item { implicitHeight: 8 }
    }

    UnsavedCloseGuard {
        dirty: tab.dirty
        canSave: tab.canSave
        onSaveRequested: tab.save()
    }

    ModelInfoSheet { id: modelSheet; host: tab.host }
    InstructionsInfoSheet { id: instructionsSheet }
}
