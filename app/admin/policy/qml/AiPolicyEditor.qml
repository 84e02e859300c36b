import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The editor of one level's AI policy: a row per field of the policy form.
// A switch inherits, allows or blocks; a tool has its mode; numbers and
// texts inherit when empty. Where a higher level blocks a field, only the
// choices that would lift the block are closed. Below them the level's
// alert themes, access hours, temporary access and planned windows.
Item {
    id: root
    objectName: "adminPolicyEditor"
    property var admin: null
    property var model: null

    function t(key) { return root.admin ? root.admin.text(key) : "" }
    // A row of controls of a fixed width (the alert themes' choices, the
    // hours, the planned windows) would make the whole form that wide and
    // push every field past the edge: where the form is narrow, its rows
    // stand their controls one above the other. 600: the widest such row.
    readonly property bool narrow: scroller.availableWidth < 600
    // Each field's label stands above its choice below this (label and
    // choice side by side take 408).
    readonly property bool labelsAbove: scroller.availableWidth < 480

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        // The title beside the buttons; above them where both do not fit.
        GridLayout {
            Layout.fillWidth: true
            columns: root.width < title.implicitWidth + headerButtons.implicitWidth + 8 ? 1 : 2
            columnSpacing: 8
            rowSpacing: 4
            Label {
                id: title
                objectName: "adminPolicyEditorTitle"
                Layout.fillWidth: true
                text: root.model ? root.model.editorTitle : ""
                font.pixelSize: Theme.titleSize
                elide: Text.ElideRight
            }
            RowLayout {
                id: headerButtons
                Button {
                    objectName: "adminPolicyClose"
                    text: root.t("COMMON.CLOSE")
                    enabled: root.model && !root.model.busy
                    onClicked: root.model.close()
                }
                // While the save runs the button holds a spinner in place of its text.
                Button {
                    id: saveButton
                    objectName: "adminPolicySave"
                    readonly property bool running: root.model !== null && root.model.busy
                    text: running ? "" : root.t("COMMON.SAVE")
                    Accessible.name: root.t("COMMON.SAVE")
                    implicitWidth: Math.max(implicitContentWidth, saveLabelWidth.implicitWidth) + leftPadding + rightPadding
                    enabled: root.model && root.model.canSave && !running
                    onClicked: root.model.save()
                    // Keeps the button as wide as its text while the spinner shows.
                    Label { id: saveLabelWidth; visible: false; text: root.t("COMMON.SAVE") }
                    BusyIndicator {
                        objectName: "adminPolicySaveSpinner"
                        anchors.centerIn: parent
                        width: 18
                        height: 18
                        visible: saveButton.running
                        running: visible
                    }
                }
            }
        }
        Label {
            objectName: "adminPolicyEditorError"
            Layout.fillWidth: true
            visible: root.model && root.model.editorError.length > 0
            text: root.model ? root.model.editorError : ""
            color: Theme.danger
            wrapMode: Text.Wrap
        }
        RowLayout {
            objectName: "adminPolicyLeaveQuestion"
            visible: root.model && root.model.leaveAsked
            Label { text: root.t("GROUP_PAGE.AI_POLICY.UNSAVED"); Layout.fillWidth: true; wrapMode: Text.Wrap }
            Button { objectName: "adminPolicyDiscard"; text: root.t("ADMIN.AI_POLICY.DISCARD"); onClicked: root.model.confirmLeave() }
            Button { objectName: "adminPolicyStay"; text: root.t("COMMON.CANCEL"); onClicked: root.model.stay() }
        }

        ScrollView {
            id: scroller
            objectName: "adminPolicyForm"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            // The whole form waits while the model runs an operation (the save).
            enabled: root.model !== null && !root.model.busy
            // Only up and down: no sideways bar over the last row.
            contentWidth: availableWidth
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            ColumnLayout {
                width: scroller.availableWidth - 16
                spacing: 6
                // The lock's legend, only while a higher level blocks a row.
                RowLayout {
                    objectName: "adminPolicyHigherLevelNote"
                    Layout.fillWidth: true
                    visible: root.model !== null && root.model.fields.some(field => field.blocked)
                    spacing: 6
                    Icon {
                        name: "lock"
                        size: 14
                        color: Theme.secondaryText
                    }
                    Label {
                        Layout.fillWidth: true
                        text: root.t("ADMIN.FEATURES.HIGHER_LEVEL_BLOCK")
                        color: Theme.secondaryText
                        font.pixelSize: Theme.bodySize - 2
                        wrapMode: Text.Wrap
                    }
                }
                ColumnRepeater {
                    spacing: 6
                    // Only `fields` itself remakes the rows (not while typing).
                    model: root.model ? root.model.fields : []
                    delegate: ColumnLayout {
                        id: row
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: 6
                        // The first row of a section carries its title.
                        Label {
                            objectName: "adminPolicySection_" + row.modelData.key
                            visible: row.modelData.section.length > 0
                            Layout.topMargin: 8
                            text: row.modelData.section
                            font.bold: true
                            font.pixelSize: 16
                        }
                        // The label beside its choice; where the form is
                        // narrow, above it (the choice would run past the edge).
                        GridLayout {
                            Layout.fillWidth: true
                            columns: root.labelsAbove ? 1 : 2
                            columnSpacing: 8
                            rowSpacing: 4
                            // A choice a higher level blocks carries a lock.
                            RowLayout {
                                Layout.preferredWidth: 260
                                Layout.maximumWidth: root.labelsAbove ? -1 : 260
                                Layout.fillWidth: root.labelsAbove
                                spacing: 6
                                Label {
                                    Layout.fillWidth: true
                                    text: row.modelData.label
                                    color: row.modelData.blocked ? Theme.secondaryText : Theme.text
                                    wrapMode: Text.Wrap
                                }
                                Icon {
                                    objectName: "adminPolicyBlocked_" + row.modelData.key
                                    visible: row.modelData.blocked
                                    name: "lock"
                                    size: 14
                                    color: Theme.secondaryText
                                }
                            }
                            ComboBox {
                                id: choiceBox
                                objectName: "adminPolicyChoice_" + row.modelData.key
                                visible: row.modelData.kind === "boolean" || row.modelData.kind === "tool"
                                enabled: !row.modelData.locked && root.model && !root.model.busy
                                model: row.modelData.choices
                                textRole: "label"
                                valueRole: "value"
                                // A choice a higher level closes stays shown when stored.
                                delegate: ItemDelegate {
                                    required property var modelData
                                    required property int index
                                    objectName: "adminPolicyChoiceItem_" + row.modelData.key + "_" + modelData.value
                                    width: choiceBox.width
                                    text: modelData.label
                                    enabled: modelData.open
                                    highlighted: choiceBox.highlightedIndex === index
                                }
                                currentIndex: {
                                    const choices = row.modelData.choices
                                    for (var i = 0; i < choices.length; ++i)
                                        if (choices[i].value === row.modelData.value) return i
                                    return -1
                                }
                                onActivated: function(index) { root.model.setChoice(row.modelData.key, row.modelData.choices[index].value) }
                            }
                            TextField {
                                objectName: "adminPolicyText_" + row.modelData.key
                                visible: row.modelData.kind !== "boolean" && row.modelData.kind !== "tool"
                                enabled: !row.modelData.locked && root.model && !root.model.busy
                                Layout.fillWidth: true
                                text: row.modelData.value
                                color: root.model && root.model.invalidKeys.indexOf(row.modelData.key) >= 0 ? Theme.danger : Theme.text
                                placeholderText: root.t("ADMIN.AI_POLICY.INHERIT")
                                onTextEdited: root.model.setText(row.modelData.key, text)
                            }
                        }
                    }
                }

                GridLayout {
                    objectName: "adminPolicyAlertsHeader"
                    Layout.fillWidth: true
                    Layout.topMargin: 12
                    columns: root.narrow ? 1 : 3
                    Label { Layout.fillWidth: true; text: root.t("ADMIN.AI_POLICY.ALERTS_TITLE"); font.bold: true; font.pixelSize: 16; wrapMode: Text.Wrap }
                    ComboBox {
                        id: presetBox
                        objectName: "adminPolicyPreset"
                        implicitWidth: 220
                        Layout.fillWidth: root.narrow
                        enabled: root.model && !root.model.busy && root.model.canAddTheme
                        displayText: root.t("ADMIN.AI_POLICY.ADD_PRESET")
                        textRole: "name"
                        valueRole: "id"
                        model: root.model ? root.model.presets : []
                        // A preset whose name a theme already has is not offered twice.
                        delegate: ItemDelegate {
                            required property var modelData
                            required property int index
                            objectName: "adminPolicyPresetItem_" + modelData.id
                            width: presetBox.width
                            text: modelData.name
                            enabled: modelData.enabled
                            highlighted: presetBox.highlightedIndex === index
                        }
                        onActivated: root.model.addPreset(currentValue)
                    }
                    Button {
                        objectName: "adminPolicyAddAlert"
                        Layout.fillWidth: root.narrow
                        enabled: root.model && !root.model.busy && root.model.canAddTheme
                        text: root.t("ADMIN.AI_POLICY.ADD_ALERT")
                        onClicked: root.model.addTheme()
                    }
                }
                Label {
                    objectName: "adminPolicyAlertsDescription"
                    Layout.fillWidth: true
                    text: root.t("ADMIN.AI_POLICY.ALERTS_DESCRIPTION")
                    color: Theme.secondaryText
                    font.pixelSize: Theme.bodySize - 2
                    wrapMode: Text.Wrap
                }
                ColumnRepeater {
                    spacing: 6
                    model: root.model ? root.model.themes : []
                    delegate: ColumnLayout {
                        id: theme
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: 4
                        readonly property var actions: ["signaleren", "blokkeren", "escaleren"]
                        readonly property var actionKeys: ["ADMIN.AI_POLICY.ACTION_SIGNAL", "ADMIN.AI_POLICY.ACTION_BLOCK", "ADMIN.AI_POLICY.ACTION_ESCALATE"]
                        readonly property var severities: ["laag", "middel", "hoog", "urgent"]
                        readonly property var severityKeys: ["ADMIN.AI_POLICY.SEVERITY_LOW", "ADMIN.AI_POLICY.SEVERITY_MEDIUM", "ADMIN.AI_POLICY.SEVERITY_HIGH", "ADMIN.AI_POLICY.SEVERITY_URGENT"]
                        readonly property var detectionModes: ["keywords", "hybride"]
                        readonly property var detectionKeys: ["ADMIN.AI_POLICY.DETECTION_KEYWORDS", "ADMIN.AI_POLICY.DETECTION_HYBRID"]
                        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.separator }
                        GridLayout {
                            Layout.fillWidth: true
                            columns: root.narrow ? 1 : 3
                            TextField {
                                objectName: "adminPolicyAlertName_" + theme.modelData.id
                                Layout.fillWidth: true
                                placeholderText: root.t("ADMIN.AI_POLICY.ALERT_NAME")
                                text: theme.modelData.name
                                onTextEdited: root.model.setThemeText(theme.modelData.id, "name", text)
                            }
                            Switch {
                                text: root.t("ADMIN.AI_POLICY.ALERT_ENABLED")
                                checked: theme.modelData.enabled
                                onToggled: root.model.setThemeChoice(theme.modelData.id, "enabled", checked ? "true" : "false")
                            }
                            Button {
                                objectName: "adminPolicyAlertRemove_" + theme.modelData.id
                                text: root.t("ADMIN.AI_POLICY.ALERT_REMOVE")
                                onClicked: root.model.removeTheme(theme.modelData.id)
                            }
                        }
                        TextField {
                            objectName: "adminPolicyAlertKeywords_" + theme.modelData.id
                            Layout.fillWidth: true
                            placeholderText: root.t("ADMIN.AI_POLICY.ALERT_KEYWORDS")
                            text: theme.modelData.keywords
                            onTextEdited: root.model.setThemeText(theme.modelData.id, "keywords", text)
                        }
                        TextField {
                            objectName: "adminPolicyAlertRecipients_" + theme.modelData.id
                            Layout.fillWidth: true
                            placeholderText: root.t("ADMIN.AI_POLICY.ALERT_RECIPIENTS")
                            text: theme.modelData.recipients
                            onTextEdited: root.model.setThemeText(theme.modelData.id, "recipients", text)
                        }
                        GridLayout {
                            objectName: "adminPolicyAlertChoices_" + theme.modelData.id
                            Layout.fillWidth: root.narrow
                            columns: root.narrow ? 1 : 3
                            ComboBox {
                                Layout.fillWidth: root.narrow
                                implicitWidth: 180
                                model: theme.actionKeys.map(function(k) { return root.t(k) })
                                currentIndex: theme.actions.indexOf(theme.modelData.action)
                                onActivated: function(index) { root.model.setThemeChoice(theme.modelData.id, "action", theme.actions[index]) }
                            }
                            ComboBox {
                                Layout.fillWidth: root.narrow
                                implicitWidth: 180
                                model: theme.severityKeys.map(function(k) { return root.t(k) })
                                currentIndex: theme.severities.indexOf(theme.modelData.severity)
                                onActivated: function(index) { root.model.setThemeChoice(theme.modelData.id, "severity", theme.severities[index]) }
                            }
                            ComboBox {
                                objectName: "adminPolicyAlertDetection_" + theme.modelData.id
                                Layout.fillWidth: root.narrow
                                implicitWidth: 200
                                model: theme.detectionKeys.map(function(k) { return root.t(k) })
                                currentIndex: theme.detectionModes.indexOf(theme.modelData.detectionMode)
                                onActivated: function(index) { root.model.setThemeChoice(theme.modelData.id, "detectionMode", theme.detectionModes[index]) }
                            }
                        }
                        Label { Layout.fillWidth: true; text: root.t("ADMIN.AI_POLICY.SUMMARY_INSTRUCTION"); color: Theme.secondaryText; wrapMode: Text.Wrap }
                        TextBox {
                            objectName: "adminPolicyAlertSummary_" + theme.modelData.id
                            Layout.fillWidth: true
                            Layout.preferredHeight: Math.min(6, Math.max(2, lineCount)) * 20 + 16
                            wrapMode: TextEdit.Wrap
                            text: theme.modelData.summaryInstruction
                            onTextChanged: if (activeFocus) root.model.setThemeText(theme.modelData.id, "summaryInstruction", text)
                        }
                        GridLayout {
                            columns: root.narrow ? 1 : 4
                            Switch {
                                objectName: "adminPolicyAlertInApp_" + theme.modelData.id
                                text: root.t("ADMIN.AI_POLICY.CHANNEL_IN_APP")
                                checked: theme.modelData.inApp
                                onToggled: root.model.setThemeChoice(theme.modelData.id, "in_app", checked ? "true" : "false")
                            }
                            Switch {
                                objectName: "adminPolicyAlertEmail_" + theme.modelData.id
                                text: root.t("ADMIN.AI_POLICY.CHANNEL_EMAIL")
                                checked: theme.modelData.email
                                onToggled: root.model.setThemeChoice(theme.modelData.id, "email", checked ? "true" : "false")
                            }
                            Label { text: root.t("ADMIN.AI_POLICY.RETENTION_DAYS"); color: Theme.secondaryText }
                            TextField {
                                objectName: "adminPolicyAlertRetention_" + theme.modelData.id
                                implicitWidth: 80
                                text: theme.modelData.retentionDays
                                inputMethodHints: Qt.ImhDigitsOnly
                                onTextEdited: root.model.setThemeText(theme.modelData.id, "retentionDays", text)
                            }
                        }
                    }
                }

                PolicyAccessSection {
                    Layout.fillWidth: true
                    narrow: root.narrow
                    admin: root.admin
                    access: root.model ? root.model.access : null
                    busy: !root.model || root.model.busy
                }
            }
        }
    }
}
