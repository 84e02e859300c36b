import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Corvane.Ui

// A new group chat: a name (at most 100 characters), one of the six
// activities with its steps, and 1 to 20 of the groups the model offers.
// Every showing starts empty with a new request id, which each attempt of
// that showing reuses; a failure keeps everything and shows one line.
Popup {
    id: root
    objectName: "groupChatSetupSheet"
    required property var model
    signal created(string chatId)
    property string name: ""
    property var groupIds: []
    property string activity: "discussion"
    property bool saving: false
    property bool failed: false
    property string requestId: ""
    anchors.centerIn: T.Overlay.overlay
    modal: true
    width: 520
    height: 560
    padding: 0
    closePolicy: saving ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside

    onAboutToShow: {
        name = ""
        groupIds = []
        activity = "discussion"
        saving = false
        failed = false
        requestId = model.newRequestId()
    }
    function save() {
        if (!model.canSave(name, groupIds) || saving)
            return
        saving = true
        failed = false
        model.createChat(name.trim(), groupIds, activity, requestId)
    }
    Connections {
        target: root.model
        function onChatCreated(requestId, chatId) {
            if (requestId !== root.requestId || !root.saving)
                return
            root.close()
            root.created(chatId)
            root.saving = false
        }
        function onChatCreateFailed(requestId) {
            if (requestId !== root.requestId || !root.saving)
                return
            root.failed = true
            root.saving = false
        }
    }

    contentItem: ColumnLayout {
        spacing: 0
        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ColumnLayout {
                width: 520 - 40
                x: 20
                spacing: 10
                Item { Layout.preferredHeight: 6 }
                Label { text: root.model.text("GROUP_CHAT.CREATE"); color: Theme.text; font.bold: true; font.pixelSize: Theme.bodySize + 1 }
                TextField {
                    objectName: "groupChatSetupName"
                    Layout.fillWidth: true
                    placeholderText: root.model.text("GROUP_CHAT.NAME")
                    Accessible.name: placeholderText
                    text: root.name
                    onTextChanged: if (text !== root.name) root.name = text
                }
                RowLayout {
                    Layout.fillWidth: true
                    Label { text: root.model.text("GROUP_CHAT.ACTIVITY"); color: Theme.text }
                    Item { Layout.fillWidth: true }
                    ComboBox {
                        objectName: "groupChatSetupActivity"
                        Layout.preferredWidth: 220
                        model: root.model.activities
                        currentIndex: Math.max(0, root.model.activities.indexOf(root.activity))
                        displayText: root.model.text("GROUP_CHAT.ACTIVITY_" + root.activity)
                        delegate: ItemDelegate {
                            required property string modelData
                            width: ListView.view ? ListView.view.width : 220
                            text: root.model.text("GROUP_CHAT.ACTIVITY_" + modelData)
                        }
                        onActivated: index => root.activity = root.model.activities[index]
                    }
                }
                Label {
                    objectName: "groupChatSetupSteps"
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: root.model.text("GROUP_CHAT.STEPS_" + root.activity)
                    color: Theme.secondaryText
                }
                Label { text: root.model.text("GROUP_CHAT.GROUPS"); color: Theme.secondaryText; font.bold: true; font.pixelSize: Theme.bodySize - 2 }
                ColumnRepeater {
                    spacing: 10
                    model: root.model.availableGroups
                    delegate: PlainCheckBox {
                        required property var modelData
                        objectName: "groupChatSetupGroup-" + modelData.id
                        text: modelData.label
                        checked: root.groupIds.indexOf(modelData.id) >= 0
                        onToggled: root.groupIds = root.model.toggled(root.groupIds, modelData.id, checked)
                    }
                }
                Label {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: root.model.text("GROUP_CHAT.GROUPS_HINT")
                    color: Theme.secondaryText
                    font.pixelSize: Theme.bodySize - 2
                }
                Label {
                    objectName: "groupChatSetupError"
                    visible: root.failed
                    text: root.model.text("GROUP_CHAT.ERROR")
                    color: Theme.danger
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.separator }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            BusyIndicator { visible: root.saving; running: visible; Layout.preferredWidth: 20; Layout.preferredHeight: 20 }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "groupChatSetupCancel"
                enabled: !root.saving
                text: root.model.text("GROUP_CHAT.CANCEL")
                onClicked: root.close()
            }
            Button {
                objectName: "groupChatSetupCreate"
                text: root.model.text("GROUP_CHAT.CREATE")
                highlighted: true
                enabled: root.model.canSave(root.name, root.groupIds) && !root.saving
                onClicked: root.save()
            }
        }
    }
}
