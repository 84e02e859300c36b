import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The model defaults of the environment: the providers for everybody and,
// in the school edition, for students apart, and the provider of the
// background tasks. Saving asks first.
Item {
    id: root
    objectName: "adminModelsScreen"
    property var admin: null
    property var model: null

    function t(key) { return root.admin ? root.admin.text(key) : "" }
    // The administration's back button: unsaved defaults are asked about
    // first; nothing happens while a save runs.
    function requestBack() { if (root.model) root.model.close() }

    Connections {
        target: root.model
        function onLeave() { root.admin.back() }
    }

    ScrollView {
        anchors.fill: parent
        anchors.margins: 16
        clip: true
        visible: root.model !== null

        ColumnLayout {
            width: Math.min(760, root.width - 32)
            spacing: 12
            enabled: root.model && !root.model.loading && !root.model.busy

            RowLayout {
                Layout.fillWidth: true
                Label {
                    Layout.fillWidth: true
                    text: root.t("ADMIN.MODELLEN.TITLE")
                    font.pixelSize: Theme.titleSize
                    font.bold: true
                }
                Button {
                    objectName: "adminModelsClose"
                    visible: root.model && root.model.dirty
                    text: root.t("COMMON.CLOSE")
                    onClicked: root.model.close()
                }
                Button {
                    objectName: "adminModelsSave"
                    text: root.t("ADMIN.MODELLEN.AI_PROVIDER.SAVE")
                    enabled: root.model && root.model.canSave
                    onClicked: root.model.askSave()
                }
            }
            ColumnLayout {
                objectName: "adminModelsConfirm"
                visible: root.model && root.model.saveAsked
                Layout.fillWidth: true
                Label { text: root.t("ADMIN.MODELLEN.AI_PROVIDER.QUALITY_CHANGE_CONFIRM_TITLE"); font.bold: true }
                Label {
                    Layout.fillWidth: true
                    text: root.t("ADMIN.MODELLEN.AI_PROVIDER.QUALITY_CHANGE_CONFIRM.FOOTER")
                    wrapMode: Text.Wrap
                }
                RowLayout {
                    Button { objectName: "adminModelsConfirmSave"; text: root.t("COMMON.SAVE"); onClicked: root.model.save() }
                    Button { objectName: "adminModelsCancelSave"; text: root.t("COMMON.CANCEL"); onClicked: root.model.cancelSave() }
                }
            }
            RowLayout {
                visible: root.model && root.model.leaveAsked
                Label { text: root.t("GROUP_PAGE.AI_POLICY.UNSAVED"); Layout.fillWidth: true; wrapMode: Text.Wrap }
                Button { objectName: "adminModelsDiscard"; text: root.t("COMMON.CLOSE"); onClicked: root.model.confirmLeave() }
                Button { objectName: "adminModelsStay"; text: root.t("COMMON.CANCEL"); onClicked: root.model.stay() }
            }
            BusyIndicator {
                visible: root.model && root.model.loading
                running: visible
                Layout.alignment: Qt.AlignHCenter
            }
            Label {
                objectName: "adminModelsLoadError"
                Layout.fillWidth: true
                visible: root.model && root.model.loadError.length > 0
                text: root.model ? root.model.loadError : ""
                color: Theme.danger
                wrapMode: Text.Wrap
            }
            Button {
                visible: root.model && !root.model.loaded && !root.model.loading
                text: root.t("DOCUMENT_PREVIEW.RETRY")
                onClicked: root.model.load()
            }

            ColumnLayout {
                Layout.fillWidth: true
                visible: root.model && root.model.loaded
                spacing: 12

                Label {
                    objectName: "adminModelsReadOnly"
                    visible: root.model && !root.model.canEdit && !root.model.busy
                    text: root.t("ADMIN.AI_POLICY.READ_ONLY")
                    color: Theme.secondaryText
                }
                Label {
                    Layout.fillWidth: true
                    text: root.t("ADMIN.MODELLEN.AI_PROVIDER.DESCRIPTION")
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                }
                Label { text: root.t("ADMIN.MODELLEN.AI_PROVIDER.GENERAL"); font.bold: true; font.pixelSize: 16 }
                ColumnRepeater {
                    spacing: 12
                    model: root.model ? root.model.generalRows : []
                    delegate: ModelProviderRow {
                        required property var modelData
                        Layout.fillWidth: true
                        admin: root.admin
                        model: root.model
                        section: ""
                        entry: modelData
                    }
                }

                Switch {
                    objectName: "adminModelsStudentsSeparate"
                    visible: root.model && root.model.offersStudents
                    enabled: root.model && root.model.canEdit
                    text: root.t("ADMIN.MODELLEN.AI_PROVIDER.STUDENTS_SEPARATE")
                    checked: root.model && root.model.studentsSeparate
                    onToggled: root.model.studentsSeparate = checked
                }
                Label {
                    Layout.fillWidth: true
                    visible: root.model && root.model.offersStudents
                    text: root.t("ADMIN.MODELLEN.AI_PROVIDER.STUDENTS_DESCRIPTION")
                    color: Theme.secondaryText
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
                Label {
                    visible: root.model && root.model.studentRows.length > 0
                    text: root.t("ADMIN.MODELLEN.AI_PROVIDER.STUDENTS")
                    font.bold: true
                    font.pixelSize: 16
                }
                ColumnRepeater {
                    spacing: 12
                    model: root.model ? root.model.studentRows : []
                    delegate: ModelProviderRow {
                        required property var modelData
                        Layout.fillWidth: true
                        admin: root.admin
                        model: root.model
                        section: "students"
                        entry: modelData
                    }
                }

                Label { text: root.t("ADMIN.MODELLEN.AI_PROVIDER.BACKGROUND_TITLE"); font.bold: true; font.pixelSize: 16 }
                ComboBox {
                    objectName: "adminModelsBackground"
                    enabled: root.model && root.model.canEdit
                    implicitWidth: 220
                    textRole: "label"
                    valueRole: "value"
                    model: root.model ? root.model.backgroundProviders : []
                    currentIndex: {
                        var choices = root.model ? root.model.backgroundProviders : []
                        for (var i = 0; i < choices.length; ++i)
                            if (choices[i].value === root.model.backgroundProvider) return i
                        return 0
                    }
                    onActivated: root.model.backgroundProvider = currentValue
                }
                Label {
                    Layout.fillWidth: true
                    text: root.t("ADMIN.MODELLEN.AI_PROVIDER.BACKGROUND_DESCRIPTION")
                    color: Theme.secondaryText
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
                ColumnRepeater {
                    spacing: 12
                    model: root.model ? root.model.taskRows : []
                    delegate: RowLayout {
                        required property var modelData
                        Label { text: modelData.label; Layout.preferredWidth: 200 }
                        TextEdit {
                            objectName: "adminModelsTask_" + modelData.key
                            readOnly: true
                            selectByMouse: true
                            text: modelData.model
                            color: Theme.secondaryText
                        }
                    }
                }
            }
        }
    }
}
