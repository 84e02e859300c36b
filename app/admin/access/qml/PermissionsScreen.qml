import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// What each role of the tenant may do: the roles on the left; for the
// selected one its inspection rights and, per collection, the tile and the
// records reading and each change extend over.
Item {
    id: root
    objectName: "permissionsScreen"
    property var admin: null
    property var model: null
    // The collections shown open; kept while the rows are rebuilt.
    property var opened: ({})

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

        Rectangle {
            Layout.preferredWidth: 220
            Layout.fillHeight: true
            color: Theme.surface
            ListView {
                id: roleList
                anchors.fill: parent
                anchors.margins: 8
                clip: true
                model: root.model ? root.model.roles : []
                delegate: ItemDelegate {
                    focusPolicy: Qt.TabFocus
                    required property var modelData
                    objectName: "permissionsRole_" + modelData.id
                    width: roleList.width
                    highlighted: root.model !== null && modelData.id === root.model.selectedID
                    onClicked: root.model.selectRole(modelData.id)
                    contentItem: ColumnLayout {
                        spacing: 0
                        Label {
                            text: modelData.name
                            color: Theme.text
                            textFormat: Text.PlainText
                        }
                        Label {
                            text: modelData.subtitle
                            color: Theme.secondaryText
                            font.pixelSize: Theme.bodySize - 2
                            textFormat: Text.PlainText
                        }
                    }
                }
            }
            BusyIndicator {
                anchors.centerIn: parent
                visible: root.model !== null && root.model.loading
                running: visible
            }
        }
        Rectangle {
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            color: Theme.separator
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Label {
                objectName: "permissionsEmpty"
                anchors.centerIn: parent
                visible: root.model !== null && !root.model.hasSelection && !root.model.loading
                         && root.model.roles.length > 0
                text: root.t("SHARED.NAVIGATION.PERMISSIES")
                color: Theme.text
                font.pixelSize: Theme.titleSize
                font.bold: true
            }
            // No roles to choose from: why (the load's failure, else that
            // there are none yet).
            Label {
                objectName: "permissionsNoRoles"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 32)
                visible: root.model !== null && !root.model.hasSelection && !root.model.loading
                         && root.model.roles.length === 0
                text: root.model && root.model.error.length > 0 ? root.model.error : root.t("BEWERK_PERMISSIE.NO_ROLES")
                color: root.model && root.model.error.length > 0 ? Theme.danger : Theme.secondaryText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
            }

            ScrollView {
                id: scroller
                anchors.fill: parent
                visible: root.model !== null && root.model.hasSelection
                contentWidth: availableWidth
                clip: true

                ColumnLayout {
                    width: scroller.availableWidth - 32
                    x: 16
                    spacing: 10
                    enabled: root.model !== null && !root.model.busy

                    RowLayout {
                        Layout.fillWidth: true
                        Layout.topMargin: 12
                        Label {
                            Layout.fillWidth: true
                            text: root.t("BEWERK_PERMISSIE.INZAGE.TITLE")
                            color: Theme.secondaryText
                            font.bold: true
                        }
                        Button {
                            objectName: "permissionsSave"
                            text: root.t("COMMON.SAVE")
                            ToolTip.visible: hovered
                            ToolTip.text: root.t("COMMON.SAVE")
                            enabled: root.model !== null && root.model.canSave
                            onClicked: root.model.save()
                        }
                    }
                    Label {
                        objectName: "permissionsReadOnly"
                        visible: root.model !== null && !root.model.canEdit
                        text: root.t("ADMIN.PII.READ_ONLY")
                        color: Theme.secondaryText
                    }
                    Label {
                        objectName: "permissionsError"
                        Layout.fillWidth: true
                        visible: root.model !== null && root.model.error.length > 0
                        text: root.model ? root.model.error : ""
                        color: Theme.danger
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                    }
                    Label {
                        objectName: "permissionsNotice"
                        visible: root.model !== null && root.model.notice.length > 0
                        text: root.model ? root.model.notice : ""
                        color: "#1a7f37"
                        textFormat: Text.PlainText
                    }

                    ColumnRepeater {
                        spacing: 10
                        model: root.model ? root.model.inspection : []
                        delegate: RowLayout {
                            id: inspectionGroup
                            required property var modelData
                            spacing: 14
                            Label {
                                Layout.preferredWidth: 160
                                text: inspectionGroup.modelData.title
                                color: Theme.text
                            }
                            RowRepeater {
                                spacing: 14
                                model: inspectionGroup.modelData.rights
                                delegate: CheckBox {
                                    required property var modelData
                                    objectName: "permissionsInspection_" + modelData.key
                                    text: modelData.title
                                    checked: modelData.value
                                    enabled: root.model.canEdit
                                    onToggled: root.model.setInspection(modelData.key, checked)
                                }
                            }
                        }
                    }
                    Label {
                        Layout.fillWidth: true
                        text: root.t("BEWERK_PERMISSIE.INZAGE.DESCRIPTION")
                        color: Theme.secondaryText
                        wrapMode: Text.Wrap
                    }

                    Label {
                        Layout.topMargin: 8
                        text: root.t("BEWERK_PERMISSIE.TENANT.TITLE")
                        color: Theme.secondaryText
                        font.bold: true
                    }
                    ColumnRepeater {
                        spacing: 10
                        model: root.model ? root.model.collections : []
                        delegate: ColumnLayout {
                            id: collection
                            required property var modelData
                            readonly property bool open: root.opened[modelData.key] === true
                            Layout.fillWidth: true
                            spacing: 4
                            Button {
                                objectName: "permissionsCollection_" + collection.modelData.key
                                flat: true
                                text: (collection.open ? "\u25BE " : "\u25B8 ") + collection.modelData.title
                                onClicked: {
                                    const next = Object.assign({}, root.opened)
                                    next[collection.modelData.key] = !collection.open
                                    root.opened = next
                                }
                            }
                            ColumnLayout {
                                visible: collection.open
                                Layout.leftMargin: 20
                                spacing: 4
                                CheckBox {
                                    objectName: "permissionsRight_" + collection.modelData.key + "_view"
                                    text: root.t("BEWERK_PERMISSIE.TENANT.PERMISSIONS.VIEW.ADMIN_TILE")
                                    checked: collection.modelData.view
                                    enabled: root.model.canEdit
                                    onToggled: root.model.setRight(collection.modelData.key, "", "view", checked)
                                }
                                Label {
                                    text: root.t("BEWERK_PERMISSIE.TENANT.PERMISSIONS.READ.TITLE")
                                    color: Theme.text
                                }
                                ColumnRepeater {
                                    spacing: 4
                                    model: collection.modelData.read
                                    delegate: CheckBox {
                                        required property var modelData
                                        objectName: "permissionsRight_" + collection.modelData.key + "_read_" + modelData.key
                                        text: modelData.title
                                        checked: modelData.value
                                        enabled: root.model.canEdit && !collection.modelData.adminOnly
                                        onToggled: root.model.setRight(collection.modelData.key, "read", modelData.key, checked)
                                    }
                                }
                                ColumnRepeater {
                                    spacing: 4
                                    model: collection.modelData.actions
                                    delegate: RowLayout {
                                        id: actionRow
                                        required property var modelData
                                        spacing: 14
                                        Label {
                                            Layout.preferredWidth: 140
                                            text: actionRow.modelData.title
                                            color: Theme.text
                                        }
                                        RowRepeater {
                                            spacing: 14
                                            model: actionRow.modelData.scopes
                                            delegate: CheckBox {
                                                required property var modelData
                                                objectName: "permissionsRight_" + collection.modelData.key + "_"
                                                            + actionRow.modelData.action + "_" + modelData.key
                                                text: modelData.title
                                                checked: modelData.value
                                                enabled: root.model.canEdit && !collection.modelData.adminOnly
                                                onToggled: root.model.setRight(collection.modelData.key, actionRow.modelData.action,
                                                                               modelData.key, checked)
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                    Label {
                        Layout.fillWidth: true
                        Layout.bottomMargin: 16
                        text: root.t("BEWERK_PERMISSIE.TENANT.DESCRIPTION")
                        color: Theme.secondaryText
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }
}
