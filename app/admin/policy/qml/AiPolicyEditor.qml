import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The editor of one level's AI policy: a row per field of the policy form.
// A switch inherits, allows or blocks; a tool has its mode; numbers and
// texts inherit when empty. Fields a higher level blocks are locked.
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
                Repeater {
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
            }
        }
    }
}
