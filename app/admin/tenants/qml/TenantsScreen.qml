import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The environments: the tenants with their key, state and counts, a search,
// the active switch of platform administrators, and the editor of one of a
// tenant's records (the tenant itself with its login domains, its
// subscription, its retention periods).
Item {
    id: root
    objectName: "adminTenants"
    property var admin: null
    property var model: null
    readonly property var tenants: model ? model.list : null
    // A page of the tenant in the editor shown above it (its agreement),
    // by its view's address; empty when none is.
    property string tenantPage: ""

    // The administration's one back button: from a tenant's sections to
    // the list, else out of the screen.
    UnsavedChangesDialog {
        id: unsavedTenant
        canSave: root.model !== null && root.model.canSave
        onSaveChosen: root.model.save()
        onDiscardChosen: root.model.closeEditor()
    }
    function requestBack() {
        if (root.model !== null && root.model.sectionsTenantID.length > 0 && !root.model.editing
                && root.model.setup === null)
            root.model.closeSections()
        else
            root.admin.back()
    }

    function t(key) {
        return root.admin ? root.admin.text(key) : ""
    }
    // The position of the option holding `value`, -1 when none does.
    function indexIn(options, value) {
        for (let i = 0; options && i < options.length; ++i)
            if (options[i].value === value)
                return i
        return -1
    }

    // --- the list
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10
        visible: root.tenants !== null && !root.model.editing && root.model.setup === null
                 && root.model.sectionsTenantID.length === 0

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Label {
                objectName: "adminTenantsTitle"
                text: root.tenants ? root.tenants.title : ""
                color: Theme.text
                font.pixelSize: Theme.bodySize + 2
                font.bold: true
            }
            Item { Layout.fillWidth: true }
            TextField {
                objectName: "tenantsSearch"
                Layout.preferredWidth: 240
                placeholderText: root.t("COMMON.SEARCH")
                text: root.tenants ? root.tenants.search : ""
                onTextEdited: root.tenants.search = text
            }
            Button {
                objectName: "tenantsSetup"
                visible: root.model && root.model.canSetUp
                text: root.t("NATIVE_SETUP.TITLE")
                onClicked: root.model.openSetup()
            }
            Button {
                objectName: "tenantsNew"
                visible: root.model && root.model.canCreate
                text: root.t("ADMIN.TENANTS.NEW")
                onClicked: root.model.openCreate()
            }
        }
        BusyIndicator {
            objectName: "adminTenantsLoading"
            visible: root.tenants && root.tenants.loading
            running: visible
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            objectName: "adminTenantsError"
            Layout.fillWidth: true
            visible: root.tenants && root.tenants.error.length > 0
            text: root.tenants ? root.tenants.error : ""
            color: Theme.danger
            wrapMode: Text.Wrap
        }
        Button {
            visible: root.tenants && root.tenants.error.length > 0
            text: root.t("DOCUMENT_PREVIEW.RETRY")
            onClicked: root.tenants.load()
        }
        Label {
            objectName: "adminTenantsEmpty"
            visible: root.tenants && root.tenants.showsEmpty
            text: root.t("ADMIN.TENANTS.EMPTY")
            color: Theme.secondaryText
        }
        ListView {
            objectName: "adminTenantList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.maximumWidth: 760
            clip: true
            spacing: 2
            model: root.tenants ? root.tenants.rows : []
            delegate: Rectangle {
                id: row
                required property var modelData
                objectName: "adminTenant_" + modelData.id
                width: ListView.view.width
                height: Math.max(72, rowText.implicitHeight + 16)
                radius: 6
                color: rowLink.containsMouse ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.08) : Theme.surface
                // The row leads to the tenant's sections.
                MouseArea {
                    id: rowLink
                    objectName: "adminTenantOpen_" + row.modelData.id
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    Accessible.role: Accessible.Link
                    Accessible.name: row.modelData.title
                    onClicked: root.model.openSections(row.modelData.id)
                }
                Column {
                    id: rowText
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.right: toggle.visible ? toggle.left : edit.left
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Label {
                        width: parent.width
                        text: row.modelData.title
                        color: Theme.text
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                    }
                    // The key, a dot and the status, orange when inactive.
                    Row {
                        width: parent.width
                        spacing: 4
                        Label {
                            width: Math.min(implicitWidth, parent.width - 80)
                            text: row.modelData.detail
                            color: Theme.secondaryText
                            font.pixelSize: Theme.bodySize - 2
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                        }
                        Label {
                            text: "·"
                            color: Theme.secondaryText
                            font.pixelSize: Theme.bodySize - 2
                        }
                        Label {
                            objectName: "adminTenantState_" + row.modelData.id
                            text: row.modelData.state
                            color: row.modelData.active ? Theme.secondaryText : "#d9822b"
                            font.pixelSize: Theme.bodySize - 2
                        }
                    }
                    Row {
                        width: parent.width
                        spacing: 6
                        BusyIndicator {
                            visible: row.modelData.countsLoading
                            running: visible
                            width: 16
                            height: 16
                        }
                        Label {
                            objectName: "adminTenantCounts_" + row.modelData.id
                            width: Math.min(implicitWidth, parent.width - (countRetry.visible ? countRetry.width + 6 : 0))
                            anchors.verticalCenter: parent.verticalCenter
                            visible: text.length > 0
                            text: row.modelData.counts.length > 0 ? row.modelData.counts : row.modelData.countError
                            color: row.modelData.counts.length > 0 ? Theme.secondaryText : Theme.danger
                            font.pixelSize: Theme.bodySize - 2
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                        }
                        Button {
                            id: countRetry
                            objectName: "adminTenantCountsRetry_" + row.modelData.id
                            visible: row.modelData.countError.length > 0
                            flat: true
                            topPadding: 2
                            bottomPadding: 2
                            font.pixelSize: Theme.bodySize - 2
                            text: root.t("DOCUMENT_PREVIEW.RETRY")
                            onClicked: root.tenants.retryCounts(row.modelData.id)
                        }
                    }
                }
                Button {
                    id: toggle
                    objectName: "adminTenantToggle_" + row.modelData.id
                    anchors.right: edit.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.tenants && root.tenants.canSwitchActive
                    enabled: root.tenants && !root.tenants.busy
                    text: row.modelData.action
                    // Asks first: the status changes only after the confirmation.
                    onClicked: root.askStatus(row.modelData)
                }
                Button {
                    id: edit
                    objectName: "adminTenantEdit_" + row.modelData.id
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.t("ADMIN.TENANTS.EDIT")
                    onClicked: root.model.openEditor(row.modelData.id, "")
                }
            }
        }
    }

    // --- the sections of one tenant: its status, billing and settings
    ColumnLayout {
        objectName: "tenantSections"
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10
        visible: root.model !== null && root.model.sectionsTenantID.length > 0 && !root.model.editing
                  && root.model.setup === null

        RowLayout {
            Layout.fillWidth: true
            Layout.maximumWidth: 760
            spacing: 8
            Label {
                objectName: "tenantSectionsTitle"
                Layout.fillWidth: true
                text: root.model && root.model.sections.title !== undefined ? root.model.sections.title : ""
                color: Theme.text
                font.pixelSize: Theme.bodySize + 2
                font.bold: true
                textFormat: Text.PlainText
                elide: Text.ElideRight
            }
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.maximumWidth: 760
            clip: true
            ColumnLayout {
                id: sectionsColumn
                width: parent.width
                spacing: 6
                readonly property var tenant: root.model ? root.model.sections : ({})

                // The status, for platform administrators: the switch asks first.
                Label {
                    visible: sectionsColumn.tenant.canSwitchActive === true
                    text: root.t("ADMIN.STATUS")
                    color: Theme.secondaryText
                    font.weight: Font.DemiBold
                    Accessible.role: Accessible.Heading
                }
                Switch {
                    objectName: "tenantSectionsActive"
                    visible: sectionsColumn.tenant.canSwitchActive === true
                    text: root.t("GROUPS.ACTIVE")
                    checked: sectionsColumn.tenant.active === true
                    enabled: root.tenants !== null && !root.tenants.busy && !root.tenants.loading
                    onToggled: {
                        // The stored status shows until the change is confirmed.
                        checked = Qt.binding(function () { return sectionsColumn.tenant.active === true })
                        root.askStatus(sectionsColumn.tenant)
                    }
                }
                Label {
                    objectName: "tenantSectionsError"
                    Layout.fillWidth: true
                    visible: sectionsColumn.tenant.canSwitchActive === true && text.length > 0
                    text: root.tenants ? root.tenants.error : ""
                    color: Theme.danger
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                }

                Label {
                    Layout.topMargin: 8
                    text: root.t("SHARED.NAVIGATION.FACTURATIE")
                    color: Theme.secondaryText
                    font.weight: Font.DemiBold
                    Accessible.role: Accessible.Heading
                }
                Button {
                    objectName: "tenantSectionsAgreement"
                    flat: true
                    text: root.t("NATIVE_AGREEMENT.TITLE")
                    onClicked: root.tenantPage = "qrc:/Corvane/AdminAgreements/AgreementScreen.qml"
                }
                Button {
                    objectName: "tenantSectionsBilling"
                    flat: true
                    text: root.t("SHARED.CUSTOMERS.COLUMNS.SUBSCRIPTIONS")
                    onClicked: root.tenantPage = "qrc:/Corvane/AdminBilling/BillingView.qml"
                }

                Label {
                    Layout.topMargin: 8
                    text: root.t("SHARED.WORKFLOW.SETTINGS")
                    color: Theme.secondaryText
                    font.weight: Font.DemiBold
                    Accessible.role: Accessible.Heading
                }
                ColumnRepeater {
                    spacing: 2
                    model: sectionsColumn.tenant.forms || []
                    delegate: Button {
                        required property var modelData
                        objectName: "tenantSectionsForm_" + modelData.id
                        flat: true
                        implicitHeight: Math.max(44, implicitContentHeight + topPadding + bottomPadding)
                        text: modelData.title
                        onClicked: root.model.openEditor(sectionsColumn.tenant.id, modelData.id)
                    }
                }
            }
        }
    }

    // --- the editor
    ColumnLayout {
        objectName: "tenantEditor"
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10
        visible: root.model !== null && root.model.editing

        Label {
            objectName: "tenantEditorTitle"
            text: root.model ? root.model.editorTitle : ""
            color: Theme.text
            font.pixelSize: Theme.bodySize + 2
            font.bold: true
            textFormat: Text.PlainText
        }
        Row {
            spacing: 6
            Repeater {
                model: root.model ? root.model.editorForms : []
                delegate: Button {
                    required property var modelData
                    objectName: "tenantForm_" + modelData.id
                    text: modelData.title
                    checkable: true
                    checked: root.model.editorFormID === modelData.id
                    enabled: !root.model.saving
                    onClicked: root.model.openEditor(root.model.editorTenantID, modelData.id)
                }
            }
            // The tenant's data-processing agreement, as a page above the editor.
            Button {
                objectName: "tenantAgreement"
                visible: root.model !== null && !root.model.creating
                text: root.t("NATIVE_AGREEMENT.TITLE")
                enabled: !root.model.saving
                onClicked: root.tenantPage = "qrc:/Corvane/AdminAgreements/AgreementScreen.qml"
            }
            // The tenant's subscriptions, recurring invoices and customer
            // details, as a page above the editor.
            Button {
                objectName: "tenantBilling"
                visible: root.model !== null && !root.model.creating
                text: root.t("SHARED.CUSTOMERS.COLUMNS.SUBSCRIPTIONS")
                enabled: !root.model.saving
                onClicked: root.tenantPage = "qrc:/Corvane/AdminBilling/BillingView.qml"
            }
        }
        BusyIndicator {
            visible: root.model && root.model.editorLoading
            running: visible
        }
        Label {
            objectName: "tenantEditorError"
            Layout.fillWidth: true
            visible: text.length > 0
            text: root.model ? root.model.editorError : ""
            color: Theme.danger
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        // The subscription accepts the licence terms of the edition's website.
        Button {
            objectName: "tenantTermsLink"
            visible: root.model !== null && root.model.editorFormID === "abonnementen" && !root.model.editorLoading
            flat: true
            text: root.t("BEWERK_OMGEVING.ABONNEMENT.ACCEPTATIE.LINK_TEXT")
            palette.buttonText: Theme.accent
            onClicked: root.model.openLicenceTerms()
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.maximumWidth: 760
            clip: true
            visible: root.model && !root.model.editorLoading
            ColumnLayout {
                width: parent.width
                spacing: 8
                ColumnRepeater {
                    spacing: 8
                    model: root.model ? root.model.fields : []
                    delegate: ColumnLayout {
                        id: fieldRow
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            text: fieldRow.modelData.label + (fieldRow.modelData.required ? " *" : "")
                            color: Theme.secondaryText
                        }
                        TextField {
                            objectName: "tenantField_" + fieldRow.modelData.key
                            Layout.fillWidth: true
                            visible: fieldRow.modelData.kind !== "choice" && fieldRow.modelData.kind !== "boolean"
                                     && fieldRow.modelData.kind !== "provider"
                            enabled: !fieldRow.modelData.locked && !root.model.saving
                            text: fieldRow.modelData.value
                            // A stored secret shows only as its mask.
                            echoMode: fieldRow.modelData.secret ? TextInput.Password : TextInput.Normal
                            placeholderText: fieldRow.modelData.secret ? fieldRow.modelData.hint : ""
                            inputMethodHints: fieldRow.modelData.secret ? Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                                                                        : Qt.ImhNone
                            onTextEdited: root.model.setValue(fieldRow.modelData.key, text)
                        }
                        ComboBox {
                            objectName: "tenantChoice_" + fieldRow.modelData.key
                            visible: fieldRow.modelData.kind === "choice"
                            enabled: !fieldRow.modelData.locked && !root.model.saving
                            model: fieldRow.modelData.options
                            textRole: "label"
                            valueRole: "value"
                            currentIndex: root.indexIn(fieldRow.modelData.options, fieldRow.modelData.value)
                            onActivated: root.model.setValue(fieldRow.modelData.key, currentValue)
                        }
                        CheckBox {
                            objectName: "tenantCheck_" + fieldRow.modelData.key
                            visible: fieldRow.modelData.kind === "boolean" || fieldRow.modelData.kind === "provider"
                            enabled: !fieldRow.modelData.locked && !root.model.saving
                            checked: fieldRow.modelData.checked
                            onToggled: root.model.setValue(fieldRow.modelData.key, checked)
                        }
                    }
                }

                // The rotation of the tenant's OpenAI key (API-key record).
                Button {
                    objectName: "tenantRotateKey"
                    visible: root.model !== null && root.model.showsRotation
                    enabled: root.model !== null && root.model.canRotate
                    palette.active.buttonText: Theme.danger
                    palette.inactive.buttonText: Theme.danger
                    text: root.t("BEWERK_OMGEVING.API_SLEUTELS.OPENAI.ROTATE_KEY")
                    onClicked: root.model.askRotation()
                }

                // The login domains of the tenant record.
                Label {
                    visible: root.model && root.model.showsDomains
                    text: root.t("BEWERK_OMGEVING.TENANT.DOMAINS.TITLE")
                    color: Theme.text
                    font.bold: true
                }
                Label {
                    objectName: "tenantSchoolError"
                    Layout.fillWidth: true
                    visible: root.model !== null && root.model.showsDomains && root.model.schoolError.length > 0
                    text: root.model ? root.model.schoolError : ""
                    color: Theme.danger
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                }
                RowLayout {
                    visible: root.model !== null && root.model.showsDomains && root.model.domains.length > 0
                    spacing: 6
                    Label {
                        Layout.preferredWidth: 200
                        text: root.t("BEWERK_OMGEVING.TENANT.DOMAINS.DOMAIN")
                        color: Theme.secondaryText
                    }
                    Label {
                        Layout.preferredWidth: 140
                        text: root.t("BEWERK_OMGEVING.TENANT.DOMAINS.TYPE")
                        color: Theme.secondaryText
                    }
                    Label {
                        Layout.preferredWidth: 180
                        text: root.t("ADMIN.SCHOOL")
                        color: Theme.secondaryText
                    }
                }
                ColumnRepeater {
                    spacing: 8
                    model: root.model ? root.model.domains : []
                    delegate: RowLayout {
                        id: domainRow
                        required property var modelData
                        required property int index
                        objectName: "tenantDomain_" + index
                        spacing: 6
                        TextField {
                            objectName: "tenantDomainName_" + domainRow.index
                            Layout.preferredWidth: 200
                            placeholderText: root.t("BEWERK_OMGEVING.TENANT.DOMAINS.DOMAIN")
                            text: domainRow.modelData.domain
                            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                            onTextEdited: root.model.setDomainValue(domainRow.index, "domein", text)
                        }
                        ComboBox {
                            objectName: "tenantDomainType_" + domainRow.index
                            Layout.preferredWidth: 140
                            model: root.model.accountTypes
                            textRole: "label"
                            valueRole: "value"
                            currentIndex: root.indexIn(root.model.accountTypes, domainRow.modelData.accountType)
                            onActivated: root.model.setDomainValue(domainRow.index, "accountType", currentValue)
                        }
                        ComboBox {
                            objectName: "tenantDomainSchool_" + domainRow.index
                            Layout.preferredWidth: 180
                            enabled: root.model.schoolError.length === 0
                            model: root.model.schoolOptions
                            textRole: "label"
                            valueRole: "value"
                            currentIndex: root.indexIn(root.model.schoolOptions, domainRow.modelData.schoolId)
                            onActivated: root.model.setDomainValue(domainRow.index, "schoolId", currentValue)
                        }
                        Button {
                            objectName: "tenantDomainRemove_" + domainRow.index
                            text: root.t("COMMON.DELETE")
                            onClicked: root.model.removeDomain(domainRow.index)
                        }
                    }
                }
                Button {
                    objectName: "tenantDomainAdd"
                    visible: root.model && root.model.showsDomains
                    text: root.t("BEWERK_OMGEVING.TENANT.DOMAINS.ADD_DOMAIN")
                    onClicked: root.model.addDomain()
                }

                // The retention periods of the retention record.
                ColumnRepeater {
                    spacing: 8
                    model: root.model ? root.model.retention : []
                    delegate: RowLayout {
                        id: retentionRow
                        required property var modelData
                        required property int index
                        spacing: 8
                        Label {
                            Layout.preferredWidth: 200
                            text: retentionRow.modelData.label
                            color: Theme.text
                        }
                        ComboBox {
                            objectName: "tenantRetention_" + retentionRow.index
                            // Wide enough for the longest period ("until the summer").
                            Layout.preferredWidth: 280
                            enabled: !root.model.saving
                            model: root.model.retentionPeriods
                            textRole: "label"
                            valueRole: "value"
                            currentIndex: root.indexIn(root.model.retentionPeriods, retentionRow.modelData.period)
                            onActivated: root.model.setRetentionPeriod(retentionRow.index, currentValue)
                        }
                    }
                }
            }
        }
        RowLayout {
            spacing: 8
            Button {
                objectName: "tenantEditorCancel"
                text: root.t("COMMON.CANCEL")
                enabled: root.model && !root.model.saving
                // Changed values are not dropped unasked.
                onClicked: {
                    if (root.model.dirty)
                        unsavedTenant.open()
                    else
                        root.model.closeEditor()
                }
            }
            Button {
                objectName: "tenantEditorSave"
                text: root.t("COMMON.SAVE")
                enabled: root.model && root.model.canSave
                onClicked: root.model.save()
            }
            BusyIndicator {
                visible: root.model && root.model.saving
                running: visible
                Layout.preferredHeight: 24
                Layout.preferredWidth: 24
            }
            Label {
                objectName: "tenantEditorSaved"
                visible: root.model !== null && root.model.savedNotice
                text: root.t("COMMON.SUCCESS")
                color: Theme.success
            }
        }
    }

    // --- the question before a tenant is activated or deactivated
    property var statusTenant: null
    property bool statusWanted: false
    function askStatus(tenant) {
        root.statusWanted = !tenant.active
        root.statusTenant = tenant
    }
    Rectangle {
        anchors.fill: parent
        z: 1
        visible: root.statusTenant !== null
        color: Theme.dark ? "#99000000" : "#55000000"
        MouseArea { anchors.fill: parent }
        Rectangle {
            objectName: "tenantStatusQuestion"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 420)
            height: statusColumn.implicitHeight + 32
            radius: 10
            color: Theme.surface
            ColumnLayout {
                id: statusColumn
                anchors.fill: parent
                anchors.margins: 16
                spacing: 12
                Label {
                    objectName: "tenantStatusTitle"
                    Layout.fillWidth: true
                    text: root.statusTenant !== null ? root.statusTenant.title : ""
                    color: Theme.text
                    font.bold: true
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                }
                Label {
                    objectName: "tenantStatusMessage"
                    Layout.fillWidth: true
                    text: root.t(root.statusWanted ? "GROUPS.ACTIVE" : "GROUPS.INACTIVE")
                    color: Theme.text
                    wrapMode: Text.Wrap
                }
                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    spacing: 8
                    Button {
                        objectName: "tenantStatusCancel"
                        text: root.t("COMMON.CANCEL")
                        onClicked: root.statusTenant = null
                    }
                    Button {
                        objectName: "tenantStatusConfirm"
                        text: root.t("COMMON.CONFIRM")
                        enabled: root.tenants !== null && !root.tenants.busy
                        onClicked: {
                            const id = root.statusTenant.id
                            root.statusTenant = null
                            root.tenants.setActive(id, root.statusWanted)
                        }
                    }
                }
            }
        }
    }

    // --- the question before a key rotation, naming tenant and project
    Rectangle {
        anchors.fill: parent
        z: 1
        visible: root.model !== null && root.model.rotationAsked
        color: Theme.dark ? "#99000000" : "#55000000"
        MouseArea { anchors.fill: parent }
        Rectangle {
            objectName: "tenantRotation"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 420)
            height: rotationColumn.implicitHeight + 32
            radius: 10
            color: Theme.surface
            ColumnLayout {
                id: rotationColumn
                anchors.fill: parent
                anchors.margins: 16
                spacing: 12
                Label {
                    Layout.fillWidth: true
                    text: root.t("BEWERK_OMGEVING.API_SLEUTELS.OPENAI.ROTATE_KEY")
                    color: Theme.text
                    font.bold: true
                    wrapMode: Text.Wrap
                }
                Label {
                    objectName: "tenantRotationMessage"
                    Layout.fillWidth: true
                    text: root.model ? root.model.rotationMessage : ""
                    color: Theme.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                }
                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    spacing: 8
                    Button {
                        objectName: "tenantRotationCancel"
                        text: root.t("COMMON.CANCEL")
                        onClicked: root.model.cancelRotation()
                    }
                    Button {
                        objectName: "tenantRotationConfirm"
                        palette.active.buttonText: Theme.danger
                        palette.inactive.buttonText: Theme.danger
                        text: root.t("COMMON.YES")
                        onClicked: root.model.rotateKey()
                    }
                }
            }
        }
    }

    // --- the new-tenant wizard
    TenantSetupPane {
        anchors.fill: parent
        anchors.margins: 16
        visible: root.model !== null && root.model.setup !== null
        admin: root.admin
        screen: root.model
        setup: root.model ? root.model.setup : null
        onCloseRequested: root.model.closeSetup()
    }

    // --- the page of the edited tenant; its view hands over the
    // workspace and the tenant and asks to close.
    Loader {
        id: tenantPageLoader
        objectName: "tenantPage"
        anchors.fill: parent
        z: 2
        active: root.tenantPage.length > 0 && root.model !== null
                && (root.model.editing || root.model.sectionsTenantID.length > 0)
        source: active ? root.tenantPage : ""
        onLoaded: {
            item.closeRequested.connect(function () { root.tenantPage = "" })
            item.admin = root.admin
            item.tenantID = root.model.editing ? root.model.editorTenantID : root.model.sectionsTenantID
        }
    }
}
