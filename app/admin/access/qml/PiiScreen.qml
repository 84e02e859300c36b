import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The tenant-wide filter of personal data: on or off, and per category
// what is done with it.
Item {
    id: root
    objectName: "piiScreen"
    property var admin: null
    property var model: null
    property bool explained: false

    function t(key) {
        return root.admin ? root.admin.text(key) : ""
    }

    Shortcut {
        sequences: [StandardKey.Save]
        enabled: root.model !== null && root.model.canSave
        onActivated: root.model.save()
    }

    ScrollView {
        id: scroller
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: Math.min(scroller.availableWidth - 32, 760)
            x: 16
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 12
                Label {
                    Layout.fillWidth: true
                    text: root.t("ADMIN.PII.SUBTITLE")
                    color: Theme.text
                    font.bold: true
                }
                Button {
                    objectName: "piiSave"
                    text: root.t("COMMON.SAVE")
                    ToolTip.visible: hovered
                    ToolTip.text: root.t("COMMON.SAVE")
                    enabled: root.model !== null && root.model.canSave
                    onClicked: root.model.save()
                }
            }
            Label {
                objectName: "piiReadOnly"
                visible: root.model !== null && !root.model.canEdit
                text: root.t("ADMIN.PII.READ_ONLY")
                color: Theme.secondaryText
            }
            Label {
                objectName: "piiError"
                Layout.fillWidth: true
                visible: root.model !== null && root.model.error.length > 0
                text: root.model ? root.model.error : ""
                color: Theme.danger
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            Label {
                objectName: "piiSaved"
                visible: root.model !== null && root.model.saved
                text: root.t("ADMIN.PII.SAVED")
                color: "#1a7f37"
            }
            BusyIndicator {
                Layout.fillWidth: true
                visible: root.model !== null && root.model.loading
                running: visible
            }
            Label {
                objectName: "piiNoRecord"
                visible: root.model !== null && !root.model.loading && !root.model.hasRecord
                text: root.t("ADMIN.PII.NO_LIMIET")
                color: Theme.secondaryText
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 10
                visible: root.model !== null && !root.model.loading && root.model.hasRecord
                enabled: root.model !== null && root.model.canEdit && !root.model.busy

                RowLayout {
                    Layout.fillWidth: true
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Label {
                            text: root.t("ADMIN.PII.ACTIVEER")
                            color: Theme.text
                        }
                        Label {
                            Layout.fillWidth: true
                            text: root.t("ADMIN.PII.ACTIVEER_HINT")
                            color: Theme.secondaryText
                            wrapMode: Text.Wrap
                        }
                    }
                    Switch {
                        objectName: "piiActive"
                        checked: root.model ? root.model.active : false
                        onToggled: root.model.setActive(checked)
                    }
                }
                Label {
                    Layout.fillWidth: true
                    text: root.t("ADMIN.PII.DESCRIPTION")
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                }

                Button {
                    objectName: "piiHowItWorks"
                    visible: root.model !== null && root.model.active
                    flat: true
                    text: (root.explained ? "\u25BE " : "\u25B8 ") + root.t("ADMIN.PII.HOW_IT_WORKS")
                    onClicked: root.explained = !root.explained
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    visible: root.model !== null && root.model.active && root.explained
                    Label {
                        Layout.fillWidth: true
                        text: root.t("ADMIN.PII.HOW_IT_WORKS_INTRO")
                        color: Theme.secondaryText
                        wrapMode: Text.Wrap
                    }
                    ColumnRepeater {
                        model: root.model ? root.model.actions : []
                        delegate: ColumnLayout {
                            required property var modelData
                            spacing: 2
                            Label {
                                text: modelData.label
                                color: Theme.text
                                font.bold: true
                            }
                            Label {
                                text: modelData.explanation
                                color: Theme.secondaryText
                            }
                        }
                    }
                }

                Label {
                    visible: root.model !== null && root.model.active
                    text: root.t("ADMIN.PII.ACTIE_LABEL")
                    color: Theme.secondaryText
                    font.bold: true
                }
                ColumnRepeater {
                    spacing: 10
                    model: root.model && root.model.active ? root.model.categories : []
                    delegate: RowLayout {
                        id: category
                        required property var modelData
                        Layout.fillWidth: true
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            Label {
                                text: category.modelData.title
                                color: Theme.text
                            }
                            Label {
                                Layout.fillWidth: true
                                text: category.modelData.hint
                                color: Theme.secondaryText
                                wrapMode: Text.Wrap
                            }
                        }
                        ComboBox {
                            objectName: "piiAction_" + category.modelData.key
                            Layout.preferredWidth: 180
                            model: root.model ? root.model.actions : []
                            textRole: "label"
                            valueRole: "value"
                            currentIndex: indexOfValue(category.modelData.action)
                            onActivated: (index) => root.model.setAction(category.modelData.key, valueAt(index))
                        }
                    }
                }
            }
        }
    }
}
