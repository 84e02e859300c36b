import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The new-tenant wizard: the customers, then the steps of the chosen
// customer's setup with their state, inputs and results, and the recovery
// of a step whose outcome is not known.
Item {
    id: root
    objectName: "tenantSetup"
    property var admin: null
    property var setup: null
    // The environments screen, which opens the licence terms.
    property var screen: null
    // Closes the wizard.
    signal closeRequested()

    function t(key) {
        return root.admin ? root.admin.text(key) : ""
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Label {
                text: root.t("NATIVE_SETUP.TITLE")
                color: Theme.text
                font.pixelSize: Theme.bodySize + 2
                font.bold: true
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "tenantSetupClose"
                text: root.t("COMMON.CLOSE")
                enabled: root.setup && !root.setup.busy
                onClicked: {
                    if (root.setup.hasCustomer)
                        root.setup.leaveCustomer()
                    else
                        root.closeRequested()
                }
            }
        }

        // --- the customers
        ColumnLayout {
            visible: root.setup && !root.setup.hasCustomer
            Layout.fillWidth: true
            BusyIndicator {
                visible: root.setup && root.setup.customersLoading
                running: visible
            }
            Label {
                objectName: "tenantSetupCustomersError"
                visible: text.length > 0
                text: root.setup ? root.setup.customersError : ""
                color: Theme.danger
                textFormat: Text.PlainText
            }
            Button {
                visible: root.setup && root.setup.customersError.length > 0
                text: root.t("DOCUMENT_PREVIEW.RETRY")
                onClicked: root.setup.loadCustomers()
            }
            ColumnRepeater {
                model: root.setup ? root.setup.customers : []
                delegate: Button {
                    required property var modelData
                    objectName: "tenantSetupCustomer_" + modelData.id
                    text: modelData.name
                    onClicked: root.setup.chooseCustomer(modelData.id)
                }
            }
        }

        // --- the steps of the chosen customer
        Label {
            objectName: "tenantSetupCustomer"
            visible: root.setup && root.setup.hasCustomer
            text: root.setup ? root.setup.customerName : ""
            color: Theme.secondaryText
            textFormat: Text.PlainText
        }
        BusyIndicator {
            objectName: "tenantSetupBusy"
            visible: root.setup && root.setup.hasCustomer && root.setup.busy
            running: visible
            Layout.preferredHeight: 28
            Layout.preferredWidth: 28
        }
        Label {
            objectName: "tenantSetupError"
            Layout.fillWidth: true
            visible: root.setup && root.setup.hasCustomer && text.length > 0
            text: root.setup ? root.setup.error : ""
            color: Theme.danger
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        Button {
            objectName: "tenantSetupRetry"
            visible: root.setup && root.setup.hasCustomer && root.setup.error.length > 0
            enabled: root.setup && !root.setup.busy
            text: root.t("DOCUMENT_PREVIEW.RETRY")
            onClicked: root.setup.inspect()
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            visible: root.setup && root.setup.hasCustomer && root.setup.hasState
            ColumnLayout {
                width: parent.width
                spacing: 10
                ColumnRepeater {
                    spacing: 10
                    model: root.setup ? root.setup.steps : []
                    delegate: ColumnLayout {
                        id: stepRow
                        required property var modelData
                        objectName: "tenantSetupStep_" + modelData.id
                        Layout.fillWidth: true
                        spacing: 4
                        readonly property var inputs: root.setup.inputs
                        Label {
                            text: stepRow.modelData.title
                            color: Theme.text
                            font.bold: true
                        }
                        Label {
                            objectName: "tenantSetupState_" + stepRow.modelData.id
                            text: stepRow.modelData.state === "complete" ? root.t("COMMON.SUCCESS")
                                  : stepRow.modelData.state === "uncertain" ? root.t("NATIVE_SETUP.UNCERTAIN") : ""
                            visible: text.length > 0
                            color: stepRow.modelData.state === "complete" ? Theme.secondaryText : Theme.danger
                        }
                        ColumnRepeater {
                            spacing: 4
                            model: stepRow.modelData.results
                            delegate: TextEdit {
                                required property var modelData
                                text: modelData
                                readOnly: true
                                selectByMouse: true
                                color: Theme.secondaryText
                                textFormat: TextEdit.PlainText
                            }
                        }
                        Label {
                            visible: stepRow.modelData.keyNote
                            text: root.t("NATIVE_SETUP.KEY_NOTE")
                            color: Theme.secondaryText
                            wrapMode: Text.Wrap
                        }
                        // The licence terms the new tenant accepts, readable before
                        // the step may run.
                        Button {
                            objectName: "tenantSetupTermsLink"
                            visible: stepRow.modelData.id === "create-tenant" && stepRow.modelData.showsForm
                                     && root.screen !== null
                            flat: true
                            text: root.t("BEWERK_OMGEVING.ABONNEMENT.ACCEPTATIE.LINK_TEXT")
                            palette.buttonText: Theme.accent
                            onClicked: root.screen.openLicenceTerms()
                        }
                        // The step's inputs.
                        ColumnLayout {
                            visible: stepRow.modelData.showsForm
                            enabled: stepRow.modelData.formEnabled
                            TextField {
                                objectName: "tenantSetupDisplayName"
                                visible: stepRow.modelData.id === "create-auth"
                                placeholderText: root.t("BEWERK_OMGEVING.TENANT.FORM_FIELDS.TITLE")
                                text: stepRow.inputs.displayName
                                onTextEdited: root.setup.setInput("displayName", text)
                            }
                            ColumnRepeater {
                                model: stepRow.modelData.id === "providers" ? ["google", "microsoft", "anonymous"] : []
                                delegate: CheckBox {
                                    required property var modelData
                                    objectName: "tenantSetupProvider_" + modelData
                                    text: root.t(modelData === "anonymous" ? "BEWERK_OMGEVING.TENANT.FORM_FIELDS.ANONYMOUS_LOGIN"
                                                 : "BEWERK_OMGEVING.TENANT.FORM_FIELDS." + modelData.toUpperCase())
                                    checked: stepRow.inputs[modelData]
                                    onToggled: root.setup.setInput(modelData, checked)
                                }
                            }
                            TextField {
                                objectName: "tenantSetupDatabase"
                                visible: stepRow.modelData.id === "database"
                                placeholderText: root.t("BEWERK_OMGEVING.TENANT.FORM_FIELDS.TENANT")
                                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                                text: stepRow.inputs.databaseID
                                onTextEdited: root.setup.setInput("databaseID", text)
                            }
                            Label {
                                visible: stepRow.modelData.id === "config-confirmed"
                                text: root.t("NATIVE_SETUP.CONFIG_NOTE")
                                wrapMode: Text.Wrap
                                color: Theme.text
                            }
                            CheckBox {
                                objectName: "tenantSetupConfirm"
                                visible: stepRow.modelData.id === "config-confirmed"
                                text: root.t("COMMON.CONFIRM")
                                checked: stepRow.inputs.configConfirmed
                                onToggled: root.setup.setInput("configConfirmed", checked)
                            }
                            TextField {
                                objectName: "tenantSetupTitle"
                                visible: stepRow.modelData.id === "create-tenant"
                                placeholderText: root.t("BEWERK_OMGEVING.TENANT.FORM_FIELDS.TITLE")
                                text: stepRow.inputs.title
                                onTextEdited: root.setup.setInput("title", text)
                            }
                            CheckBox {
                                objectName: "tenantSetupTerms"
                                visible: stepRow.modelData.id === "create-tenant"
                                text: root.t("BEWERK_OMGEVING.ABONNEMENT.ACCEPTATIE.LABEL")
                                checked: stepRow.inputs.termsAccepted
                                onToggled: root.setup.setInput("termsAccepted", checked)
                            }
                            TextField {
                                objectName: "tenantSetupBoardNumber"
                                visible: stepRow.modelData.id === "board-link"
                                placeholderText: root.t("BEWERK_OMGEVING.BESTUUR.FIELDS.ID_LABEL.SCHOOL")
                                text: stepRow.inputs.boardNumber
                                onTextEdited: root.setup.setInput("boardNumber", text)
                            }
                            Button {
                                objectName: "tenantSetupBoardSchools"
                                visible: stepRow.modelData.id === "board"
                                text: root.t("ADMIN.DUO_IMPORT.TITLE")
                                onClicked: root.setup.loadBoardSchools()
                            }
                            CheckBox {
                                visible: stepRow.modelData.id === "board"
                                text: root.t("API_PREPAYMENT.CUSTOM_FIELDS.BOARD_OFFICE_INCLUDED")
                                checked: stepRow.inputs.includeOffice
                                onToggled: root.setup.setInput("includeOffice", checked)
                            }
                            ColumnRepeater {
                                model: stepRow.modelData.id === "board" ? root.setup.schools : []
                                delegate: PlainCheckBox {
                                    required property var modelData
                                    objectName: "tenantSetupSchool_" + modelData.id
                                    text: modelData.name + (modelData.place.length > 0 ? " · " + modelData.place : "")
                                    checked: modelData.selected
                                    enabled: modelData.enabled
                                    onToggled: root.setup.setSchoolSelected(modelData.id, checked)
                                }
                            }
                        }
                        Button {
                            objectName: "tenantSetupRun_" + stepRow.modelData.id
                            visible: stepRow.modelData.state === "open"
                            enabled: stepRow.modelData.canRun && root.setup.validSteps[stepRow.modelData.id] === true
                            text: root.t("NATIVE_SETUP.RUN")
                            onClicked: root.setup.run(stepRow.modelData.id)
                        }
                        Button {
                            objectName: "tenantSetupRecover_" + stepRow.modelData.id
                            visible: stepRow.modelData.state === "uncertain"
                            enabled: !root.setup.busy
                            text: root.t("NATIVE_SETUP.RECOVER")
                            onClicked: root.setup.openRecovery(stepRow.modelData.id)
                        }
                    }
                }
            }
        }
    }

    // --- the recovery of an uncertain step
    Rectangle {
        id: recoveryPane
        objectName: "tenantSetupRecovery"
        anchors.fill: parent
        visible: root.setup !== null && root.setup.recoveryStep.length > 0
        color: Theme.window
        readonly property var r: root.setup ? root.setup.recovery : ({})
        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 8
            spacing: 8
            enabled: !(recoveryPane.r.loading === true)
            Label {
                text: root.t("NATIVE_SETUP.RECOVER") + " · " + (recoveryPane.r.title || "")
                color: Theme.text
                font.bold: true
            }
            Label {
                text: root.t("NATIVE_SETUP.UNCERTAIN")
                color: Theme.text
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Label {
                objectName: "tenantSetupRecoveryError"
                visible: text.length > 0
                text: recoveryPane.r.error || ""
                color: Theme.danger
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                textFormat: Text.PlainText
            }
            Label {
                visible: recoveryPane.r.recoverable === false
                text: root.t("NATIVE_SETUP.WAIT_NOTE")
                color: Theme.secondaryText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Button {
                text: root.t("DOCUMENT_PREVIEW.RETRY")
                onClicked: root.setup.inspectRecovery()
            }
            TextField {
                objectName: "tenantSetupResourceID"
                visible: recoveryPane.r.needsResource === true
                placeholderText: root.t("NATIVE_SETUP.RESOURCE_ID")
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                text: recoveryPane.r.resourceID || ""
                onTextEdited: root.setup.setRecoveryValue("resourceID", text)
            }
            CheckBox {
                objectName: "tenantSetupRecoveryConfirm"
                text: root.t("NATIVE_SETUP.CONFIRM_RECOVERY")
                checked: recoveryPane.r.confirmed === true
                onToggled: root.setup.setRecoveryValue("confirmed", checked)
            }
            Button {
                objectName: "tenantSetupRecoverNow"
                text: root.t("NATIVE_SETUP.RECOVER")
                enabled: recoveryPane.r.canRecover === true
                onClicked: root.setup.recover(false)
            }
            ColumnLayout {
                visible: recoveryPane.r.hasReceipt === false
                CheckBox {
                    objectName: "tenantSetupAbsent"
                    text: root.t("NATIVE_SETUP.RETRY_NOTE")
                    checked: recoveryPane.r.absent === true
                    onToggled: root.setup.setRecoveryValue("absent", checked)
                }
                TextBox {
                    objectName: "tenantSetupReason"
                    Layout.preferredWidth: 420
                    placeholderText: root.t("NATIVE_SETUP.REASON")
                    wrapMode: TextEdit.Wrap
                    text: recoveryPane.r.reason || ""
                    onTextChanged: if (text !== (recoveryPane.r.reason || "")) root.setup.setRecoveryValue("reason", text)
                }
                Button {
                    objectName: "tenantSetupAllowRetry"
                    text: root.t("NATIVE_SETUP.ALLOW_RETRY")
                    enabled: recoveryPane.r.canRelease === true
                    onClicked: root.setup.recover(true)
                }
            }
            Item { Layout.fillHeight: true }
            Button {
                objectName: "tenantSetupRecoveryClose"
                text: root.t("COMMON.CLOSE")
                onClicked: root.setup.closeRecovery()
            }
        }
    }
}
