import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The editor of one level's AI policy: a row per field of the policy form.
// A switch inherits, allows or blocks; a tool has its mode; numbers and
// texts inherit when empty. Fields a higher level blocks are locked. Below
// them the level's access hours, temporary access and planned windows.
Item {
    id: root
    objectName: "adminPolicyEditor"
    property var admin: null
    property var model: null

    function t(key) { return root.admin ? root.admin.text(key) : "" }
    readonly property var boolChoices: [
        { value: "inherit", key: "ADMIN.AI_POLICY.INHERIT" },
        { value: "true", key: "ADMIN.AI_POLICY.ALLOW" },
        { value: "false", key: "ADMIN.AI_POLICY.BLOCK" }
    ]
    readonly property var toolChoices: [
        { value: "inherit", key: "ADMIN.AI_POLICY.INHERIT" },
        { value: "auto", key: "ADMIN.AI_POLICY.TOOL_AUTO" },
        { value: "enabled", key: "ADMIN.AI_POLICY.TOOL_ENABLED" },
        { value: "disabled", key: "ADMIN.AI_POLICY.TOOL_DISABLED" },
        { value: "hidden", key: "ADMIN.AI_POLICY.TOOL_HIDDEN" }
    ]

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Label {
                objectName: "adminPolicyEditorTitle"
                Layout.fillWidth: true
                text: root.model ? root.model.editorTitle : ""
                font.pixelSize: Theme.titleSize
                elide: Text.ElideRight
            }
            Button {
                objectName: "adminPolicyClose"
                text: root.t("COMMON.CLOSE")
                enabled: root.model && !root.model.busy
                onClicked: root.model.close()
            }
            Button {
                objectName: "adminPolicySave"
                text: root.t("COMMON.SAVE")
                enabled: root.model && root.model.canSave
                onClicked: root.model.save()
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
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            ColumnLayout {
                width: root.width - 16
                spacing: 6
                ColumnRepeater {
                    spacing: 6
                    // Only `fields` itself remakes the rows (not while typing).
                    model: root.model ? root.model.fields : []
                    delegate: RowLayout {
                        id: row
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: 8
                        Label {
                            Layout.preferredWidth: 260
                            text: row.modelData.label + (row.modelData.locked ? " 🔒" : "")
                            color: row.modelData.locked ? Theme.secondaryText : Theme.text
                            wrapMode: Text.Wrap
                        }
                        ComboBox {
                            objectName: "adminPolicyChoice_" + row.modelData.key
                            visible: row.modelData.kind === "boolean" || row.modelData.kind === "tool"
                            enabled: !row.modelData.locked && root.model && !root.model.busy
                            readonly property var choices: row.modelData.kind === "tool" ? root.toolChoices : root.boolChoices
                            model: choices.map(function(choice) { return root.t(choice.key) })
                            currentIndex: {
                                for (var i = 0; i < choices.length; ++i)
                                    if (choices[i].value === row.modelData.value) return i
                                return -1
                            }
                            onActivated: function(index) { root.model.setChoice(row.modelData.key, choices[index].value) }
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

                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 12
                    Label { Layout.fillWidth: true; text: root.t("ADMIN.AI_POLICY.ALERTS"); font.bold: true; font.pixelSize: 16 }
                    ComboBox {
                        objectName: "adminPolicyPreset"
                        implicitWidth: 220
                        enabled: root.model && !root.model.busy
                        displayText: root.t("ADMIN.AI_POLICY.ADD_PRESET")
                        textRole: "name"
                        valueRole: "id"
                        model: root.model ? root.model.presets : []
                        onActivated: root.model.addPreset(currentValue)
                    }
                    Button {
                        objectName: "adminPolicyAddAlert"
                        enabled: root.model && !root.model.busy
                        text: root.t("ADMIN.AI_POLICY.ADD_ALERT")
                        onClicked: root.model.addTheme()
                    }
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
                        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.separator }
                        RowLayout {
                            Layout.fillWidth: true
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
                        RowLayout {
                            ComboBox {
                                implicitWidth: 180
                                model: theme.actionKeys.map(function(k) { return root.t(k) })
                                currentIndex: theme.actions.indexOf(theme.modelData.action)
                                onActivated: function(index) { root.model.setThemeChoice(theme.modelData.id, "action", theme.actions[index]) }
                            }
                            ComboBox {
                                implicitWidth: 180
                                model: theme.severityKeys.map(function(k) { return root.t(k) })
                                currentIndex: theme.severities.indexOf(theme.modelData.severity)
                                onActivated: function(index) { root.model.setThemeChoice(theme.modelData.id, "severity", theme.severities[index]) }
                            }
                        }
                    }
                }

                PolicyAccessSection {
                    Layout.fillWidth: true
                    admin: root.admin
                    access: root.model ? root.model.access : null
                    busy: !root.model || root.model.busy
                }
            }
        }
    }
}
