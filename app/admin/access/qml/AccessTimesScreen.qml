import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// When AI may be used: the levels on the left; for the selected one its
// access mode, the tenant's time zone and weekly hours, the tenant's
// running temporary access, and below the tenant the temporary access and
// the planned windows of that level.
Item {
    id: root
    objectName: "accessTimesScreen"
    property var admin: null
    property var model: null

    function t(key) {
        return root.admin ? root.admin.text(key) : ""
    }

    Shortcut {
        sequences: [StandardKey.Save]
        enabled: root.model !== null && root.model.canSave
        onActivated: root.model.save()
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        PolicyTargetList {
            objectName: "accessTargets"
            Layout.preferredWidth: 240
            Layout.fillHeight: true
            namePrefix: "accessTarget"
            admin: root.admin
            source: root.model
            targets: root.model ? root.model.targets : []
            selectedID: root.model ? root.model.selectedID : ""
            loading: root.model !== null && root.model.loading
            onPicked: (id) => root.model.selectTarget(id)
        }
        Rectangle {
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            color: Theme.separator
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                objectName: "accessPlaceholder"
                anchors.centerIn: parent
                visible: root.model !== null && !root.model.hasSelection && !root.model.loading
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: root.t("ADMIN.TOEGANGSTIJDEN.TITLE")
                    color: Theme.text
                    font.pixelSize: Theme.titleSize
                    font.bold: true
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: root.t("ADMIN.FEATURES.NO_TARGET")
                    color: Theme.secondaryText
                }
            }

            ScrollView {
                id: scroller
                anchors.fill: parent
                visible: root.model !== null && root.model.hasSelection
                contentWidth: availableWidth
                clip: true

                ColumnLayout {
                    id: form
                    width: scroller.availableWidth - 32
                    x: 16
                    spacing: 12
                    enabled: root.model !== null && !root.model.busy

                    RowLayout {
                        Layout.fillWidth: true
                        Layout.topMargin: 12
                        Label {
                            Layout.fillWidth: true
                            text: root.model ? root.model.subtitle : ""
                            color: Theme.text
                            font.bold: true
                            wrapMode: Text.Wrap
                        }
                        Button {
                            objectName: "accessSave"
                            text: root.t("COMMON.SAVE")
                            ToolTip.visible: hovered
                            ToolTip.text: root.t("COMMON.SAVE")
                            enabled: root.model !== null && root.model.canSave
                            onClicked: root.model.save()
                        }
                    }

                    Label {
                        objectName: "accessReadOnly"
                        Layout.fillWidth: true
                        visible: root.model !== null && !root.model.canEditSettings
                        text: root.t("ADMIN.TOEGANGSTIJDEN.READ_ONLY")
                        color: Theme.secondaryText
                        wrapMode: Text.Wrap
                    }
                    Label {
                        objectName: "accessError"
                        Layout.fillWidth: true
                        visible: root.model !== null && root.model.error.length > 0
                        text: root.model ? root.model.error : ""
                        color: Theme.danger
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                    }
                    Label {
                        objectName: "accessNotice"
                        Layout.fillWidth: true
                        visible: root.model !== null && root.model.notice.length > 0
                        text: root.model ? root.model.notice : ""
                        color: "#1a7f37"
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                    }

                    // The tenant's running temporary access.
                    Label {
                        text: root.t("ADMIN.TOEGANGSTIJDEN.ACTIVE_OVERVIEW")
                        color: Theme.secondaryText
                        font.bold: true
                    }
                    Label {
                        objectName: "accessNoActive"
                        visible: root.model !== null && root.model.activeRows.length === 0
                        text: root.t("ADMIN.TOEGANGSTIJDEN.NO_ACTIVE_ACCESS")
                        color: Theme.secondaryText
                    }
                    ColumnRepeater {
                        spacing: 12
                        model: root.model ? root.model.activeRows : []
                        delegate: RowLayout {
                            required property var modelData
                            required property int index
                            objectName: "accessActiveRow_" + index
                            Layout.fillWidth: true
                            Label {
                                Layout.fillWidth: true
                                text: modelData.label
                                color: Theme.text
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                            }
                            Label {
                                visible: modelData.hasCountdown
                                text: modelData.countdown
                                color: Theme.secondaryText
                                font.family: "monospace"
                            }
                            Button {
                                objectName: "accessStopActive_" + index
                                text: root.t("ADMIN.TOEGANGSTIJDEN.STOP_ACCESS")
                                enabled: root.model.canManageAccess
                                onClicked: root.model.stopActive(index)
                            }
                        }
                    }

                    // Access mode, time zone and weekly hours.
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        enabled: root.model !== null && root.model.canEditSettings
                        Label {
                            text: root.t("ADMIN.TOEGANGSTIJDEN.AI_ACCESS")
                            color: Theme.secondaryText
                            font.bold: true
                        }
                        RowLayout {
                            spacing: 0
                            RowRepeater {
                                spacing: 0
                                model: root.model ? root.model.modes : []
                                delegate: Button {
                                    required property var modelData
                                    objectName: "accessMode_" + modelData.value
                                    text: modelData.label
                                    checkable: true
                                    checked: root.model.mode === modelData.value
                                    onClicked: root.model.setMode(modelData.value)
                                }
                            }
                        }
                        RowLayout {
                            visible: root.model !== null && root.model.selectedIsTenant
                            spacing: 8
                            Label {
                                text: root.t("ADMIN.TOEGANGSTIJDEN.TIME_ZONE")
                                color: Theme.text
                            }
                            ComboBox {
                                objectName: "accessTimeZone"
                                Layout.preferredWidth: 240
                                model: root.model ? root.model.timeZones : []
                                currentIndex: root.model ? root.model.timeZones.indexOf(root.model.timeZone) : -1
                                onActivated: (index) => root.model.setTimeZone(root.model.timeZones[index])
                            }
                        }
                        ColumnRepeater {
                            spacing: 8
                            model: root.model && root.model.mode === "scheduled" ? root.model.days : []
                            delegate: RowLayout {
                                required property var modelData
                                objectName: "accessDay_" + modelData.key
                                spacing: 8
                                Label {
                                    Layout.preferredWidth: 120
                                    text: modelData.label
                                    color: Theme.text
                                }
                                SpinBox {
                                    objectName: "accessDayStart_" + modelData.key
                                    from: 0
                                    to: 24
                                    value: modelData.van
                                    textFromValue: (v) => (v < 10 ? "0" : "") + v + ":00"
                                    onValueModified: root.model.setDayStart(modelData.key, value)
                                }
                                Label {
                                    text: "\u2013"
                                    color: Theme.text
                                }
                                SpinBox {
                                    objectName: "accessDayEnd_" + modelData.key
                                    from: 0
                                    to: 24
                                    value: modelData.tot
                                    textFromValue: (v) => (v < 10 ? "0" : "") + v + ":00"
                                    onValueModified: root.model.setDayEnd(modelData.key, value)
                                }
                            }
                        }
                    }

                    // Temporary access of a level below the tenant.
                    ColumnLayout {
                        objectName: "accessTemporary"
                        Layout.fillWidth: true
                        spacing: 8
                        visible: root.model !== null && !root.model.selectedIsTenant
                        enabled: root.model !== null && root.model.canManageAccess
                        Label {
                            text: root.t("ADMIN.TOEGANGSTIJDEN.TEMPORARY_ACCESS")
                            color: Theme.secondaryText
                            font.bold: true
                        }
                        RowLayout {
                            objectName: "accessActiveSession"
                            visible: root.model !== null && root.model.hasActiveAccess
                            Label {
                                text: root.t("ADMIN.TOEGANGSTIJDEN.ACTIVE_ACCESS")
                                color: Theme.text
                            }
                            Label {
                                objectName: "accessActiveCountdown"
                                text: root.model ? root.model.activeCountdown : ""
                                color: Theme.secondaryText
                                font.family: "monospace"
                            }
                        }
                        Switch {
                            objectName: "accessBlockInternet"
                            text: root.t("ADMIN.TOEGANGSTIJDEN.BLOCK_INTERNET")
                            checked: root.model ? root.model.blockInternet : false
                            onToggled: root.model.blockInternet = checked
                        }
                        Switch {
                            objectName: "accessBlockImages"
                            text: root.t("ADMIN.TOEGANGSTIJDEN.BLOCK_IMAGES")
                            checked: root.model ? root.model.blockImages : false
                            onToggled: root.model.blockImages = checked
                        }
                        Switch {
                            objectName: "accessBlockCode"
                            text: root.t("ADMIN.TOEGANGSTIJDEN.BLOCK_CODE_EXECUTION")
                            checked: root.model ? root.model.blockCode : false
                            onToggled: root.model.blockCode = checked
                        }
                        Switch {
                            objectName: "accessBlockMcp"
                            text: root.t("ADMIN.TOEGANGSTIJDEN.BLOCK_MCP")
                            checked: root.model ? root.model.blockMcp : false
                            onToggled: root.model.blockMcp = checked
                        }
                        GridLayout {
                            columns: 2
                            columnSpacing: 8
                            Label {
                                text: root.t("ADMIN.TOEGANGSTIJDEN.CONTEXT_LIMIT")
                                color: Theme.text
                            }
                            TextField {
                                objectName: "accessContextLimit"
                                Layout.preferredWidth: 120
                                text: root.model ? root.model.contextLimit : ""
                                inputMethodHints: Qt.ImhDigitsOnly
                                onTextEdited: root.model.contextLimit = text
                            }
                            Label {
                                text: root.t("ADMIN.TOEGANGSTIJDEN.INTERACTION_LIMIT")
                                color: Theme.text
                            }
                            TextField {
                                objectName: "accessSessionLimit"
                                Layout.preferredWidth: 120
                                text: root.model ? root.model.sessionLimit : ""
                                inputMethodHints: Qt.ImhDigitsOnly
                                onTextEdited: root.model.sessionLimit = text
                            }
                        }
                        Flow {
                            Layout.fillWidth: true
                            spacing: 8
                            Repeater {
                                model: root.model ? root.model.durationButtons : []
                                delegate: Button {
                                    required property var modelData
                                    objectName: "accessDuration_" + modelData.minutes
                                    text: modelData.label
                                    onClicked: root.model.startOrExtend(modelData.minutes)
                                }
                            }
                            Button {
                                objectName: "accessStop"
                                visible: root.model !== null && root.model.hasActiveAccess
                                text: root.t("ADMIN.TOEGANGSTIJDEN.STOP_ACCESS")
                                palette.active.buttonText: Theme.danger
                                palette.inactive.buttonText: Theme.danger
                                onClicked: root.model.stopTemporaryAccess()
                            }
                        }
                        Label {
                            Layout.fillWidth: true
                            text: root.t("ADMIN.TOEGANGSTIJDEN.TEMPORARY_ACCESS_HINT")
                            color: Theme.secondaryText
                            wrapMode: Text.Wrap
                        }
                    }

                    // Planned windows of a level below the tenant.
                    ColumnLayout {
                        objectName: "accessPlanned"
                        Layout.fillWidth: true
                        Layout.bottomMargin: 16
                        spacing: 8
                        visible: root.model !== null && !root.model.selectedIsTenant
                        enabled: root.model !== null && root.model.canManageAccess
                        Label {
                            text: root.t("ADMIN.TOEGANGSTIJDEN.PLANNED_ACCESS")
                            color: Theme.secondaryText
                            font.bold: true
                        }
                        ColumnRepeater {
                            spacing: 8
                            model: root.model ? root.model.windows : []
                            delegate: RowLayout {
                                required property var modelData
                                required property int index
                                objectName: "accessWindow_" + index
                                Layout.fillWidth: true
                                Label {
                                    Layout.fillWidth: true
                                    text: modelData.text
                                    color: Theme.text
                                }
                                Button {
                                    objectName: "accessRemoveWindow_" + index
                                    text: root.t("ADMIN.TOEGANGSTIJDEN.REMOVE_WINDOW")
                                    ToolTip.visible: hovered
                                    ToolTip.text: text
                                    flat: true
                                    palette.active.buttonText: Theme.danger
                                    palette.inactive.buttonText: Theme.danger
                                    onClicked: root.model.removeWindow(index)
                                }
                            }
                        }
                        GridLayout {
                            columns: 2
                            columnSpacing: 8
                            Label {
                                text: root.t("ADMIN.TOEGANGSTIJDEN.START_AT")
                                color: Theme.text
                            }
                            TextField {
                                objectName: "accessWindowStart"
                                Layout.preferredWidth: 180
                                placeholderText: "yyyy-MM-dd HH:mm"
                                text: root.model ? root.model.windowStart : ""
                                onTextEdited: root.model.windowStart = text
                            }
                            Label {
                                text: root.t("ADMIN.TOEGANGSTIJDEN.END_AT")
                                color: Theme.text
                            }
                            TextField {
                                objectName: "accessWindowEnd"
                                Layout.preferredWidth: 180
                                placeholderText: "yyyy-MM-dd HH:mm"
                                text: root.model ? root.model.windowEnd : ""
                                onTextEdited: root.model.windowEnd = text
                            }
                        }
                        Button {
                            objectName: "accessAddWindow"
                            text: root.t("ADMIN.TOEGANGSTIJDEN.ADD_WINDOW")
                            enabled: root.model !== null && root.model.canAddWindow
                            onClicked: root.model.addWindow()
                        }
                    }
                }
            }
        }
    }
}
