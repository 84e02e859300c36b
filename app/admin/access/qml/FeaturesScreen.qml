import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// Which AI features employees and students may use: the levels on the
// left; for the selected one a row per feature with its choice and what
// now results, and at the environment the desktop's command switches.
Item {
    id: root
    objectName: "featuresScreen"
    property var admin: null
    property var model: null

    function t(key) {
        return root.admin ? root.admin.text(key) : ""
    }
    // A text about the staff, in the edition's words.
    function staffT(key) {
        return root.admin ? root.admin.text(root.admin.editionTextKey(key)) : ""
    }

    Shortcut {
        sequences: [StandardKey.Save]
        enabled: root.model !== null && root.model.canSave
        onActivated: root.model.save()
    }

    component FeatureRow: ColumnLayout {
        id: featureRow
        required property var modelData
        property string role: ""
        objectName: "feature_" + role + "_" + modelData.key
        Layout.fillWidth: true
        spacing: 6
        RowLayout {
            Layout.fillWidth: true
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Label {
                    text: featureRow.modelData.title
                    color: Theme.text
                    font.bold: true
                }
                Label {
                    Layout.fillWidth: true
                    text: featureRow.modelData.description
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                }
            }
            RowLayout {
                spacing: 0
                RowRepeater {
                    spacing: 0
                    model: featureRow.modelData.options
                    delegate: Button {
                        required property var modelData
                        objectName: "feature_" + featureRow.role + "_" + featureRow.modelData.key + "_" + modelData.value
                        text: modelData.label
                        enabled: modelData.enabled
                        checkable: true
                        checked: featureRow.modelData.choice === modelData.value
                        onClicked: root.model.setChoice(featureRow.role, featureRow.modelData.key, modelData.value)
                    }
                }
            }
        }
        RowLayout {
            spacing: 4
            Label {
                objectName: "featureStatus_" + featureRow.role + "_" + featureRow.modelData.key
                text: featureRow.modelData.status
                color: featureRow.modelData.allowed ? "#1a7f37" : Theme.danger
                font.pixelSize: Theme.bodySize - 2
            }
            Label {
                visible: featureRow.modelData.blockedAbove
                text: featureRow.modelData.note
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize - 2
            }
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        PolicyTargetList {
            objectName: "featuresTargets"
            Layout.preferredWidth: 240
            Layout.fillHeight: true
            namePrefix: "featuresTarget"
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
                objectName: "featuresPlaceholder"
                anchors.centerIn: parent
                visible: root.model !== null && !root.model.hasSelection && !root.model.loading
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: root.t("ADMIN.FEATURES.TITLE")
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
                    width: scroller.availableWidth - 32
                    x: 16
                    spacing: 12
                    enabled: root.model !== null && !root.model.busy && root.model.canEdit

                    RowLayout {
                        Layout.fillWidth: true
                        Layout.topMargin: 12
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            Label {
                                Layout.fillWidth: true
                                text: root.t("ADMIN.FEATURES.TITLE")
                                color: Theme.text
                                font.bold: true
                            }
                            Label {
                                objectName: "featuresSubtitle"
                                Layout.fillWidth: true
                                text: root.model ? root.model.subtitle : ""
                                color: Theme.secondaryText
                                elide: Text.ElideRight
                                textFormat: Text.PlainText
                            }
                        }
                        Button {
                            objectName: "featuresSave"
                            text: root.t("COMMON.SAVE")
                            ToolTip.visible: hovered
                            ToolTip.text: root.t("COMMON.SAVE")
                            enabled: root.model !== null && root.model.canSave
                            onClicked: root.model.save()
                        }
                    }
                    Label {
                        objectName: "featuresError"
                        Layout.fillWidth: true
                        visible: root.model !== null && root.model.error.length > 0
                        text: root.model ? root.model.error : ""
                        color: Theme.danger
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                    }
                    Label {
                        objectName: "featuresNotice"
                        Layout.fillWidth: true
                        visible: root.model !== null && root.model.notice.length > 0
                        text: root.model ? root.model.notice : ""
                        color: "#1a7f37"
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                    }

                    // Employees, at the environment only.
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        visible: root.model !== null && root.model.selectedIsTenant
                        Label {
                            text: root.staffT("ADMIN.FEATURES.EMPLOYEES")
                            color: Theme.secondaryText
                            font.bold: true
                        }
                        ColumnRepeater {
                            spacing: 10
                            model: root.model ? root.model.employeeRows : []
                            delegate: FeatureRow {
                                role: "medewerker"
                            }
                        }
                        Label {
                            Layout.fillWidth: true
                            text: root.staffT("ADMIN.FEATURES.EMPLOYEE_TENANT_DESCRIPTION")
                            color: Theme.secondaryText
                            wrapMode: Text.Wrap
                        }
                    }

                    ColumnLayout {
                        objectName: "featuresStudents"
                        visible: root.model !== null && root.model.showsStudents
                        Layout.fillWidth: true
                        spacing: 10
                        Label {
                            text: root.t("ADMIN.FEATURES.STUDENTS")
                            color: Theme.secondaryText
                            font.bold: true
                        }
                        ColumnRepeater {
                            spacing: 10
                            model: root.model ? root.model.studentRows : []
                            delegate: FeatureRow {
                                role: "leerling"
                            }
                        }
                        Label {
                            Layout.fillWidth: true
                            text: root.model && root.model.selectedIsTenant ? root.t("ADMIN.FEATURES.STUDENT_TENANT_DESCRIPTION")
                                                                            : root.t("ADMIN.FEATURES.STUDENT_LEVEL_DESCRIPTION")
                            color: Theme.secondaryText
                            wrapMode: Text.Wrap
                        }
                    }

                    // The desktop's switches, in the environment's limits record.
                    ColumnLayout {
                        objectName: "featuresDesktop"
                        Layout.fillWidth: true
                        Layout.bottomMargin: 16
                        spacing: 8
                        visible: root.model !== null && root.model.showsDesktop
                        Label {
                            text: root.t("DESKTOP_COMMAND_SAFETY.ADMIN.TITLE")
                            color: Theme.secondaryText
                            font.bold: true
                        }
                        ColumnRepeater {
                            spacing: 8
                            model: root.model ? root.model.desktopRows : []
                            delegate: RowLayout {
                                required property var modelData
                                Layout.fillWidth: true
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 0
                                    Label {
                                        text: modelData.title
                                        color: Theme.text
                                    }
                                    Label {
                                        Layout.fillWidth: true
                                        text: modelData.description
                                        color: Theme.secondaryText
                                        wrapMode: Text.Wrap
                                    }
                                }
                                Switch {
                                    objectName: "desktopFlag_" + modelData.key
                                    checked: modelData.value
                                    enabled: modelData.enabled
                                    onToggled: root.model.setDesktopFlag(modelData.key, checked)
                                }
                            }
                        }
                        Label {
                            Layout.fillWidth: true
                            text: root.t("DESKTOP_COMMAND_SAFETY.ADMIN.DESCRIPTION")
                            color: Theme.secondaryText
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
        }
    }
}
