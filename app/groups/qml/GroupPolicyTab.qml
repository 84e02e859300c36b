import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The teacher's AI policy for the whole group or, in a home group, for one
// student: switches and limits, with unsaved changes marked until saved.
ScrollView {
    id: tab
    property string pendingTarget: ""
    UnsavedChangesDialog {
        id: unsavedPolicy
        canSave: tab.model.policyUnsaved
        onSaveChosen: tab.model.savePolicy()  // the target follows once saved
        onDiscardChosen: {
            const target = tab.pendingTarget
            tab.pendingTarget = ""
            tab.model.policyTarget = target
        }
        onCancelChosen: tab.pendingTarget = ""
    }
    Connections {
        target: tab.model
        function onChanged() {
            if (!tab.model.policyUnsaved && tab.pendingTarget.length > 0 && !unsavedPolicy.visible) {
                const target = tab.pendingTarget
                tab.pendingTarget = ""
                tab.model.policyTarget = target
            }
        }
    }
    objectName: "groupPolicyTab"
    required property QtObject model
    enabled: !tab.model.busy && !tab.model.loading
    contentWidth: availableWidth

    ColumnLayout {
        width: tab.availableWidth - 40
        x: 20
        spacing: Theme.spacing

        RowLayout {
            Layout.topMargin: 14
            Label { text: L10n.t("GROUP_PAGE.AI_POLICY.TITLE"); font.bold: true; color: Theme.text }
            Item { Layout.fillWidth: true }
            Label { objectName: "policyCount"; text: tab.model.policyCountText; color: Theme.secondaryText }
        }
        Label {
            visible: !tab.model.lesson
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: L10n.t("GROUP_PAGE.AI_POLICY.HINT")
            color: Theme.secondaryText
        }
        RowLayout {
            Label { text: L10n.t("GROUP_PAGE.AI_POLICY.TARGET_LABEL"); color: Theme.text }
            ComboBox {
                objectName: "policyTarget"
                Layout.preferredWidth: 320
                model: tab.model.policyTargets
                textRole: "text"
                valueRole: "value"
                currentIndex: indexOfValue(tab.model.policyTarget)
                // Another target leaves the unsaved form behind: asked first.
                onActivated: {
                    const chosen = currentValue
                    currentIndex = Qt.binding(() => indexOfValue(tab.model.policyTarget))
                    if (tab.model.policyUnsaved) {
                        tab.pendingTarget = chosen
                        unsavedPolicy.open()
                    } else {
                        tab.model.policyTarget = chosen
                    }
                }
            }
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: L10n.t(tab.model.policyTarget === "group" ? "GROUP_PAGE.AI_POLICY.GROUP_HINT" : "GROUP_PAGE.AI_POLICY.STUDENT_HINT")
                  + " " + L10n.t("GROUP_PAGE.AI_POLICY.INHERIT_HINT")
            color: Theme.secondaryText
        }

        Label { Layout.topMargin: 10; text: L10n.t("GROUP_PAGE.AI_POLICY.SECTION_ACCESS"); font.bold: true; color: Theme.text }
        ColumnRepeater {
            spacing: Theme.spacing
            model: [["blockAccess", "GROUP_PAGE.AI_POLICY.BLOCK_ACCESS"], ["closedMode", "GROUP_PAGE.AI_POLICY.CLOSED_MODE"]]
            delegate: PolicySwitch {}
        }
        Label { Layout.topMargin: 10; text: L10n.t("GROUP_PAGE.AI_POLICY.SECTION_FEATURES"); font.bold: true; color: Theme.text }
        ColumnRepeater {
            spacing: Theme.spacing
            model: [["blockInternet", "GROUP_PAGE.AI_POLICY.BLOCK_INTERNET"], ["blockImages", "GROUP_PAGE.AI_POLICY.BLOCK_IMAGES"],
                    ["blockCode", "GROUP_PAGE.AI_POLICY.BLOCK_CODE"], ["blockConnectors", "GROUP_PAGE.AI_POLICY.BLOCK_CONNECTORS"]]
            delegate: PolicySwitch {}
        }
        Label { Layout.topMargin: 10; text: L10n.t("GROUP_PAGE.AI_POLICY.SECTION_LIMITS"); font.bold: true; color: Theme.text }
        LimitField {
            Layout.fillWidth: true
            title: L10n.t("GROUP_PAGE.AI_POLICY.CONTEXT_LIMIT")
            hint: L10n.t("GROUP_PAGE.AI_POLICY.EMPTY_INHERITS")
            value: tab.model.policyForm.contextLimit
            onEdited: text => tab.model.setPolicyField("contextLimit", text)
        }
        LimitField {
            Layout.fillWidth: true
            title: L10n.t("GROUP_PAGE.AI_POLICY.SESSION_LIMIT")
            hint: L10n.t("GROUP_PAGE.AI_POLICY.EMPTY_INHERITS")
            value: tab.model.policyForm.sessionLimit
            onEdited: text => tab.model.setPolicyField("sessionLimit", text)
        }

        RowLayout {
            Layout.topMargin: 10
            Layout.bottomMargin: 14
            Label {
                objectName: "policyUnsaved"
                visible: tab.model.policyUnsaved
                text: L10n.t("GROUP_PAGE.AI_POLICY.UNSAVED")
                color: "#c26a00"
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "policyRemove"
                visible: tab.model.policyStoredConfigured
                text: L10n.t("GROUP_PAGE.AI_POLICY.REMOVE")
                onClicked: tab.model.removePolicy()
            }
            Button {
                objectName: "policySave"
                highlighted: true
                enabled: tab.model.policyUnsaved
                text: L10n.t(tab.model.policyTarget === "group" ? "GROUP_PAGE.AI_POLICY.SAVE_GROUP" : "GROUP_PAGE.AI_POLICY.SAVE_STUDENT")
                onClicked: tab.model.savePolicy()
            }
        }
    }

    component PolicySwitch: Switch {
        required property var modelData
        objectName: "policySwitch-" + modelData[0]
        text: L10n.t(modelData[1])
        checked: tab.model.policyForm[modelData[0]]
        onToggled: tab.model.setPolicyField(modelData[0], checked)
    }
}
