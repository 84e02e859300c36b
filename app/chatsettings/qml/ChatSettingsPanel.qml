import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Corvane.Ui

// The settings of the open chat (ChatSettingsModel) in one grouped form:
// model, role, system prompt, tools, display and repeat documents. Shown
// while the model says so; closing it tells the model.
Popup {
    id: sheet
    required property var panel

    objectName: "chatSettingsPanel"
    modal: true
    visible: sheet.panel.shown
    anchors.centerIn: T.Overlay.overlay
    width: 360
    height: Math.min(560, form.implicitHeight + topPadding + bottomPadding)
    padding: 12
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: sheet.panel.close()

    component SectionHeader: Label {
        Layout.fillWidth: true
        Layout.topMargin: 6
        color: Theme.secondaryText
        font.pixelSize: 12
        font.capitalization: Font.AllUppercase
    }

    component SectionBox: Rectangle {
        default property alias content: column.data
        Layout.fillWidth: true
        implicitHeight: column.implicitHeight + 16
        radius: Theme.radius
        color: Theme.surface
        border.color: Theme.separator
        ColumnLayout {
            id: column
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 8
            spacing: 4
        }
    }

    ScrollView {
        anchors.fill: parent
        clip: true
        contentWidth: availableWidth

        ColumnLayout {
            id: form
            width: parent.width
            spacing: 6

            SectionHeader {
                objectName: "chatSettingsModelHeader"
                visible: sheet.panel.showsModel
                text: sheet.panel.text("SHARED.SIDENAV.MODEL")
            }
            SectionBox {
                visible: sheet.panel.showsModel
                Loader {
                    objectName: "chatSettingsModelPicker"
                    readonly property var picker: sheet.panel.modelPicker
                    active: picker !== null && picker !== undefined
                    Component.onCompleted: if (active) setSource("qrc:/Corvane/Composer/ModelPicker.qml", { "picker": picker })
                }
            }

            SectionHeader {
                visible: sheet.panel.showsRole
                text: sheet.panel.text("SHARED.SIDENAV.ROLE")
            }
            SectionBox {
                visible: sheet.panel.showsRole
                Label {
                    objectName: "chatSettingsRole"
                    Layout.fillWidth: true
                    text: sheet.panel.roleName
                    color: Theme.text
                    elide: Text.ElideRight
                }
            }

            SectionHeader {
                visible: sheet.panel.showsSystemPrompt
                text: sheet.panel.text("SHARED.SIDENAV.SYSTEM_PROMPT")
            }
            SectionBox {
                visible: sheet.panel.showsSystemPrompt
                AbstractButton {
                    id: promptButton
                    objectName: "chatSettingsViewPrompt"
                    Layout.fillWidth: true
                    implicitHeight: promptRow.implicitHeight + 4
                    onClicked: sheet.panel.promptOpen = true
                    contentItem: RowLayout {
                        id: promptRow
                        spacing: 6
                        Icon { name: "text.quote"; color: Theme.accent }
                        Label {
                            Layout.fillWidth: true
                            text: sheet.panel.text("SHARED.SIDENAV.VIEW_SYSTEM_PROMPT")
                            color: Theme.accent
                        }
                    }
                    // The whole prompt over the window, inside it however
                    // small the window is: it scrolls and its text can be
                    // selected and copied.
                    Popup {
                        id: promptSheet
                        objectName: "chatSettingsPromptPopover"
                        parent: T.Overlay.overlay
                        anchors.centerIn: parent
                        margins: 24
                        width: parent ? Math.min(560, parent.width - 48) : 560
                        height: parent ? Math.min(promptText.implicitHeight + topPadding + bottomPadding, parent.height - 48)
                                       : 300
                        padding: 16
                        modal: true
                        visible: sheet.panel.promptOpen
                        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
                        onClosed: sheet.panel.promptOpen = false
                        onOpened: promptText.forceActiveFocus()
                        background: Rectangle {
                            color: Theme.surface
                            border.color: Theme.separator
                            radius: Theme.radius
                        }
                        ScrollView {
                            id: promptScroll
                            objectName: "chatSettingsPromptScroll"
                            anchors.fill: parent
                            clip: true
                            contentWidth: availableWidth
                            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                            ScrollBar.vertical.policy: ScrollBar.AsNeeded
                            TextEdit {
                                id: promptText
                                objectName: "chatSettingsPromptText"
                                width: promptScroll.availableWidth
                                readOnly: true
                                selectByMouse: true
                                selectByKeyboard: true
                                persistentSelection: true
                                textFormat: TextEdit.PlainText
                                wrapMode: TextEdit.Wrap
                                horizontalAlignment: TextEdit.AlignLeft
                                color: Theme.text
                                selectionColor: Theme.accent
                                selectedTextColor: "#ffffff"
                                text: sheet.panel.systemPrompt
                            }
                        }
                    }
                }
            }

            SectionHeader { text: sheet.panel.text("SHARED.SIDENAV.TOOLS") }
            SectionBox {
                objectName: "chatSettingsTools"
                Repeater {
                    model: sheet.panel.toolRows
                    delegate: AbstractButton {
                        id: toolRow
                        required property var modelData
                        objectName: "chatSettingsTool_" + modelData.name
                        Layout.fillWidth: true
                        implicitHeight: toolLabel.implicitHeight + 8
                        enabled: modelData.enabled
                        Accessible.description: modelData.stateLabel
                        onClicked: sheet.panel.cycleToolMode(modelData.name)
                        contentItem: RowLayout {
                            id: toolLabel
                            spacing: 8
                            ColumnLayout {
                                spacing: 2
                                Layout.fillWidth: true
                                Label {
                                    Layout.fillWidth: true
                                    text: toolRow.modelData.label
                                    color: toolRow.enabled ? Theme.text : Theme.secondaryText
                                    elide: Text.ElideRight
                                }
                                Label {
                                    visible: toolRow.modelData.blocked
                                    text: toolRow.modelData.policyNote
                                    color: Theme.secondaryText
                                    font.pixelSize: 11
                                }
                            }
                            Label {
                                objectName: "toolState"
                                text: toolRow.modelData.stateLabel
                                font.pixelSize: 13
                                font.weight: Font.Medium
                                color: toolRow.modelData.tone === "enabled" ? "#1a7f37"
                                     : toolRow.modelData.tone === "disabled" ? Theme.secondaryText : Theme.accent
                            }
                        }
                    }
                }
            }

            SectionHeader { text: sheet.panel.text("SHARED.SIDENAV.DISPLAY") }
            SectionBox {
                Switch {
                    objectName: "chatSettingsTrackChanges"
                    Layout.fillWidth: true
                    text: sheet.panel.text("SHARED.SIDENAV.TRACK_CHANGES")
                    checked: sheet.panel.trackedChanges
                    onToggled: sheet.panel.trackedChanges = checked
                }
            }

            SectionHeader {
                visible: sheet.panel.showsFiles
                text: sheet.panel.text("SHARED.SIDENAV.FILES")
            }
            SectionBox {
                visible: sheet.panel.showsFiles
                AbstractButton {
                    objectName: "chatSettingsProcessPerFile"
                    Layout.fillWidth: true
                    implicitHeight: perFileRow.implicitHeight + 4
                    ToolTip.visible: hovered
                    ToolTip.text: sheet.panel.text("CHAT.PROCESS_PER_FILE_TOOLTIP")
                    onClicked: sheet.panel.pickRepeatDocuments()
                    contentItem: RowLayout {
                        id: perFileRow
                        spacing: 6
                        Icon { name: "repeat"; color: Theme.accent }
                        Label {
                            Layout.fillWidth: true
                            text: sheet.panel.text("CHAT.PROCESS_PER_FILE")
                            color: Theme.accent
                        }
                    }
                }
                RowLayout {
                    objectName: "chatSettingsRepeatRow"
                    visible: sheet.panel.repeatCount > 0
                    Layout.fillWidth: true
                    spacing: 6
                    Icon { name: "repeat"; color: Theme.secondaryText }
                    Label {
                        objectName: "chatSettingsRepeatCount"
                        Layout.fillWidth: true
                        text: sheet.panel.repeatCountText
                        color: Theme.text
                    }
                    ToolButton {
                        objectName: "chatSettingsRemoveRepeat"
                        flat: true
                        ToolTip.visible: hovered
                        ToolTip.text: sheet.panel.text("CHAT.REMOVE_REPEAT_DOCUMENTS")
                        Accessible.name: sheet.panel.text("CHAT.REMOVE_REPEAT_DOCUMENTS")
                        onClicked: sheet.panel.clearRepeatDocuments()
                        contentItem: Icon { name: "xmark.circle.fill"; color: Theme.secondaryText }
                    }
                }
            }
        }
    }
}
