import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Commands

// The command safety of a chat's work folder, collapsed at first: approval
// mode, sandbox, network, package installs and the saved rules, each change
// saved at once through the command manager.
Rectangle {
    id: root
    required property var coordinator
    property string folder: ""
    property bool expanded: false
    readonly property alias settings: form
    implicitHeight: column.implicitHeight + 20
    radius: 10
    color: Qt.rgba(Theme.separator.r, Theme.separator.g, Theme.separator.b, 0.3)

    CommandSettings {
        id: form
        coordinator: root.coordinator
        folder: root.folder
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 10
        spacing: 10

        RowLayout {
            spacing: 8
            Label { text: root.expanded ? "\u25BE" : "\u25B8"; color: Theme.secondaryText }
            Icon { name: "slider.horizontal.3"; size: 16; color: Theme.text }
            Label { objectName: "commandSafetyTitle"; text: form.texts.SETTINGS_TITLE; font.bold: true; color: Theme.text }
            TapHandler { onTapped: root.expanded = !root.expanded }
        }

        Label {
            visible: root.expanded && !form.hasFolder
            text: form.texts.NO_FOLDER
            color: Theme.secondaryText
        }

        ColumnLayout {
            objectName: "commandSafetyForm"
            visible: root.expanded && form.hasFolder
            spacing: 10
            Layout.topMargin: 6
            Layout.fillWidth: true

            Label {
                visible: !form.enabled
                text: form.texts.DISABLED_BY_ADMIN
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                color: Theme.secondaryText
            }
            BusyIndicator {
                visible: form.enabled && !form.loaded
                running: visible
                implicitWidth: 24
                implicitHeight: 24
            }
            ColumnLayout {
                visible: form.enabled && form.loaded
                spacing: 8
                Layout.fillWidth: true
                ColumnRepeater {
                    spacing: 8
                    model: form.modes
                    RadioButton {
                        required property var modelData
                        objectName: "mode_" + modelData.mode
                        // The text places the indicator at the start; the
                        // content below draws title and description.
                        text: modelData.title
                        checked: modelData.chosen
                        enabled: modelData.enabled
                        Layout.fillWidth: true
                        onClicked: {
                            form.setMode(modelData.mode)
                            checked = Qt.binding(function() { return modelData.chosen })
                        }
                        contentItem: ColumnLayout {
                            spacing: 0
                            Label { leftPadding: 28; text: modelData.title; color: Theme.text }
                            Label {
                                leftPadding: 28
                                text: modelData.description
                                font.pixelSize: 11
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                                color: Theme.secondaryText
                            }
                        }
                    }
                }
                Switch {
                    objectName: "useSandbox"
                    text: form.texts.USE_SANDBOX
                    checked: form.useSandbox
                    enabled: form.sandboxToggleEnabled
                    onToggled: {
                        // Saved, then shown as stored: a refused save shows the old value again.
                        form.setUseSandbox(checked)
                        checked = Qt.binding(function() { return form.useSandbox })
                    }
                }
                Switch {
                    objectName: "allowNetwork"
                    text: form.texts.ALLOW_NETWORK
                    checked: form.allowNetwork
                    enabled: form.networkToggleEnabled
                    onToggled: {
                        // Saved, then shown as stored: a refused save shows the old value again.
                        form.setAllowNetwork(checked)
                        checked = Qt.binding(function() { return form.allowNetwork })
                    }
                }
                Switch {
                    objectName: "allowPackageInstalls"
                    text: form.texts.ALLOW_PACKAGE_INSTALLS
                    checked: form.allowPackageInstalls
                    enabled: form.packageToggleEnabled
                    onToggled: {
                        // Saved, then shown as stored: a refused save shows the old value again.
                        form.setAllowPackageInstalls(checked)
                        checked = Qt.binding(function() { return form.allowPackageInstalls })
                    }
                }
                Label { text: form.texts.RULES_TITLE; font.bold: true; color: Theme.text }
                Label {
                    visible: form.rules.length === 0
                    text: form.texts.RULES_EMPTY
                    color: Theme.secondaryText
                }
                ColumnRepeater {
                    spacing: 8
                    model: form.rules
                    RowLayout {
                        required property var modelData
                        Layout.fillWidth: true
                        Label { text: modelData.kindText; font.pixelSize: 11; color: Theme.secondaryText }
                        Label { text: modelData.tokens; font.family: "monospace"; color: Theme.text }
                        Item { Layout.fillWidth: true }
                        Button {
                            objectName: "removeRule"
                            flat: true
                            ToolTip.visible: hovered
                            ToolTip.text: modelData.removeHelp
                            contentItem: Icon { name: "trash"; size: 14; color: Theme.text }
                            onClicked: form.removeRule(modelData.id)
                        }
                    }
                }
            }
            Label {
                objectName: "commandSafetyError"
                visible: form.error.length > 0
                text: form.error
                color: Theme.danger
            }
        }
    }
}
