import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The levels whose system prompts the administrator may view or change
// (the environment, the selected school and its groups), searchable; a
// level opens its prompts beside the list.
Item {
    id: root
    objectName: "adminPromptsScreen"
    property var admin: null
    property var model: null

    function t(key) { return root.admin ? root.admin.text(key) : "" }
    // The administration's back button: an open editor closes first (and
    // asks when a prompt has unsaved changes).
    function requestBack() {
        if (root.model && root.model.editorOpen) root.model.close()
        else root.admin.back()
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 16
        visible: root.model !== null

        ColumnLayout {
            Layout.preferredWidth: 320
            Layout.maximumWidth: 320
            Layout.fillHeight: true
            spacing: 8
            TextField {
                objectName: "adminPromptsSearch"
                Layout.fillWidth: true
                placeholderText: root.t("COMMON.SEARCH")
                text: root.model ? root.model.search : ""
                onTextEdited: root.model.search = text
            }
            BusyIndicator {
                visible: root.model && root.model.loading
                running: visible
                Layout.alignment: Qt.AlignHCenter
            }
            Label {
                objectName: "adminPromptsLoadError"
                Layout.fillWidth: true
                visible: root.model && root.model.loadError.length > 0
                text: root.model ? root.model.loadError : ""
                color: Theme.danger
                wrapMode: Text.Wrap
            }
            Button {
                visible: root.model && root.model.loadError.length > 0
                enabled: root.model && !root.model.loading && !root.model.busy
                text: root.t("DOCUMENT_PREVIEW.RETRY")
                onClicked: root.model.load()
            }
            Label {
                objectName: "adminPromptsEmpty"
                visible: root.model && root.model.showsEmpty
                text: root.t("ADMIN.PROMPTS.NO_TARGET")
                color: Theme.secondaryText
            }
            ListView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: root.model ? root.model.rows : []
                delegate: ItemDelegate {
                    focusPolicy: Qt.TabFocus
                    objectName: "adminPromptsRow_" + modelData.id
                    width: ListView.view.width
                    height: Math.max(44, implicitHeight)
                    enabled: root.model && !root.model.busy && !root.model.loading
                    onClicked: root.model.open(modelData.id)
                    contentItem: ColumnLayout {
                        spacing: 2
                        Label { text: modelData.title; color: Theme.text; elide: Text.ElideRight; Layout.fillWidth: true }
                        Label { text: modelData.caption; color: Theme.secondaryText; font.pixelSize: 12 }
                    }
                }
            }
        }

        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            color: Theme.separator
        }

        ColumnLayout {
            objectName: "adminPromptEditor"
            Layout.preferredWidth: 1
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.model && root.model.editorOpen
            spacing: 8

            RowLayout {
                Layout.fillWidth: true
                Label {
                    objectName: "adminPromptEditorTitle"
                    Layout.fillWidth: true
                    text: root.model ? root.model.editorTitle : ""
                    font.pixelSize: Theme.titleSize
                    elide: Text.ElideRight
                }
                Button {
                    objectName: "adminPromptClose"
                    text: root.t("COMMON.CLOSE")
                    enabled: root.model && !root.model.busy
                    onClicked: root.model.close()
                }
                Button {
                    objectName: "adminPromptSave"
                    text: root.t("COMMON.SAVE")
                    enabled: root.model && root.model.canSave
                    onClicked: root.model.askSave()
                }
            }
            Label {
                objectName: "adminPromptReadOnly"
                visible: root.model && root.model.editorOpen && !root.model.canWrite
                text: root.t("ADMIN.PROMPTS.READ_ONLY")
                color: Theme.secondaryText
            }
            Label {
                objectName: "adminPromptEditorError"
                Layout.fillWidth: true
                visible: root.model && root.model.editorError.length > 0
                text: root.model ? root.model.editorError : ""
                color: Theme.danger
                wrapMode: Text.Wrap
            }
            RowLayout {
                visible: root.model && root.model.saveAsked
                Label { text: root.model ? root.model.editorTitle : ""; Layout.fillWidth: true; elide: Text.ElideRight }
                Button { objectName: "adminPromptConfirmSave"; text: root.t("COMMON.SAVE"); onClicked: root.model.save() }
                Button { objectName: "adminPromptCancelSave"; text: root.t("COMMON.CANCEL"); onClicked: root.model.cancelSave() }
            }
            RowLayout {
                visible: root.model && root.model.leaveAsked
                Label { text: root.t("GROUP_PAGE.AI_POLICY.UNSAVED"); Layout.fillWidth: true; wrapMode: Text.Wrap }
                Button { objectName: "adminPromptDiscard"; text: root.t("COMMON.CLOSE"); onClicked: root.model.confirmLeave() }
                Button { objectName: "adminPromptStay"; text: root.t("COMMON.CANCEL"); onClicked: root.model.stay() }
            }

            ScrollView {
                id: promptsScroll
                objectName: "adminPromptSections"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                // The prompts wrap in the editor's width and scroll down only.
                contentWidth: availableWidth
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                ColumnLayout {
                    width: promptsScroll.availableWidth
                    spacing: 12
                    ColumnRepeater {
                        spacing: 12
                        model: root.model ? root.model.sections : []
                        delegate: ColumnLayout {
                            id: section
                            required property var modelData
                            property bool showDefault: false
                            Layout.fillWidth: true
                            spacing: 4
                            Label { text: section.modelData.title; font.bold: true }
                            TextArea {
                                objectName: "adminPromptText_" + section.modelData.key
                                Layout.fillWidth: true
                                Layout.minimumHeight: 180
                                wrapMode: TextEdit.Wrap
                                text: section.modelData.value
                                enabled: root.model && root.model.canWrite && !root.model.busy
                                Accessible.name: section.modelData.title
                                background: Rectangle { color: Theme.surface; border.color: Theme.separator; radius: Theme.radius }
                                onTextChanged: if (activeFocus) root.model.setPrompt(section.modelData.key, text)
                            }
                            Label {
                                Layout.fillWidth: true
                                text: root.t("ADMIN.PROMPTS.HINT")
                                color: Theme.secondaryText
                                font.pixelSize: 12
                                wrapMode: Text.Wrap
                            }
                            RowLayout {
                                Button {
                                    objectName: "adminPromptShowDefault_" + section.modelData.key
                                    text: root.t("ADMIN.PROMPTS.SHOW_DEFAULT")
                                    onClicked: section.showDefault = !section.showDefault
                                }
                                Button {
                                    objectName: "adminPromptUseDefault_" + section.modelData.key
                                    visible: root.model && root.model.canWrite
                                    enabled: root.model && !root.model.busy
                                    text: root.t("ADMIN.PROMPTS.USE_DEFAULT_PROMPT")
                                    onClicked: root.model.useDefault(section.modelData.key)
                                }
                            }
                            TextEdit {
                                objectName: "adminPromptDefault_" + section.modelData.key
                                Layout.fillWidth: true
                                visible: section.showDefault
                                readOnly: true
                                selectByMouse: true
                                wrapMode: TextEdit.Wrap
                                text: section.modelData.defaultText
                                color: Theme.secondaryText
                            }
                        }
                    }
                }
            }
        }
        Item {
            Layout.fillWidth: true
            visible: !root.model || !root.model.editorOpen
        }
    }
}
