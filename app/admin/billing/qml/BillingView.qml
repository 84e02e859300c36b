import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.AdminBilling

// The billing of one tenant, as a page above the tenant's editor: its CRM
// details, the portal buttons, the subscriptions and the recurring invoices
// of its customer, each opened in a detail with its lines and dates.
Rectangle {
    id: root
    objectName: "billingView"
    color: Theme.window
    // Set by the page that shows it: the administration workspace and the
    // tenant record's id; the model is made for both.
    property var admin: null
    property string tenantID: ""
    property var model: null
    readonly property bool ready: model !== null
    readonly property bool idle: ready && !model.loading && !model.opening
    signal closeRequested()

    function t(key) { return root.admin ? root.admin.text(key) : "" }
    onTenantIDChanged: {
        if (root.model === null && root.admin !== null && root.tenantID.length > 0)
            root.model = BillingPages.open(root.admin, root.tenantID, root)
        if (root.model !== null)
            root.model.load()
    }

    // The page covers the screen below it: clicks and scrolling stop here.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: function (wheel) { wheel.accepted = true }
    }

    // One row of an entry: its title, its amount and whether it is paused.
    component EntryRow: ColumnLayout {
        property var entry: ({})
        spacing: 2
        Layout.fillWidth: true
        Layout.minimumHeight: 44
        Label { text: entry.title || ""; color: Theme.text; textFormat: Text.PlainText }
        Label {
            visible: text.length > 0
            text: entry.amount || ""
            color: Theme.text
            textFormat: Text.PlainText
        }
        Label {
            visible: entry.paused === true
            text: root.t("DESKTOP_PLAN_GOAL.STATUS.paused")
            color: Theme.secondaryText
            font.pixelSize: Theme.bodySize - 2
        }
    }
    component SectionTitle: Label {
        color: Theme.secondaryText
        font.bold: true
        Layout.topMargin: 8
    }
    component ErrorLine: Label {
        Layout.fillWidth: true
        visible: text.length > 0
        color: Theme.danger
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Button {
                objectName: "billingBack"
                text: root.t("ADMIN.BACK")
                onClicked: root.closeRequested()
            }
            Label {
                objectName: "billingTitle"
                Layout.fillWidth: true
                text: root.ready ? root.model.title : ""
                color: Theme.text
                font.pixelSize: Theme.bodySize + 2
                font.bold: true
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            BusyIndicator {
                objectName: "billingBusy"
                visible: root.ready && (root.model.loading || root.model.opening)
                running: visible
                Layout.preferredHeight: 24
                Layout.preferredWidth: 24
            }
        }
        Label {
            objectName: "billingUnavailable"
            visible: !root.ready
            text: root.t("FILE.UNAVAILABLE")
            color: Theme.danger
        }
        RowLayout {
            visible: root.ready && root.model.error.length > 0 && !root.model.entryOpen
            spacing: 8
            ErrorLine {
                objectName: "billingError"
                text: root.ready ? root.model.error : ""
            }
            Button {
                objectName: "billingRetry"
                text: root.t("DOCUMENT_PREVIEW.RETRY")
                enabled: root.idle
                onClicked: root.model.load()
            }
        }

        // --- the list
        ScrollView {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true
            visible: root.ready && !root.model.entryOpen

            ColumnLayout {
                width: scroller.availableWidth
                spacing: 6

                SectionTitle { text: root.t("NATIVE_BILLING.CRM_TITLE") }
                ColumnRepeater {
                    spacing: 6
                    model: root.ready ? root.model.crmRows : []
                    delegate: RowLayout {
                        required property var modelData
                        required property int index
                        objectName: "billingCrmRow_" + index
                        Layout.fillWidth: true
                        Label { text: modelData.label; color: Theme.secondaryText; Layout.preferredWidth: 260 }
                        Label { text: modelData.value; color: Theme.text; textFormat: Text.PlainText }
                    }
                }
                ColumnRepeater {
                    spacing: 6
                    model: root.ready ? root.model.crmIssues : []
                    delegate: Label {
                        required property string modelData
                        required property int index
                        objectName: "billingCrmIssue_" + index
                        text: "\u26a0 " + modelData
                        color: "#e67700"
                    }
                }
                Label {
                    objectName: "billingCrmFetched"
                    visible: text.length > 0
                    text: root.ready ? root.model.crmFetchedOn : ""
                    color: Theme.secondaryText
                    font.pixelSize: Theme.bodySize - 2
                    textFormat: Text.PlainText
                }
                Label {
                    objectName: "billingCrmNone"
                    visible: root.ready && !root.model.hasCrm && root.model.crmLoaded
                    text: root.t("NATIVE_BILLING.CRM_NONE")
                    color: Theme.secondaryText
                }
                ErrorLine {
                    objectName: "billingCrmError"
                    text: root.ready ? root.model.crmError : ""
                }

                RowLayout {
                    spacing: 8
                    Layout.topMargin: 8
                    Button {
                        objectName: "billingPortal"
                        text: root.t("NATIVE_BILLING.PORTAL")
                        enabled: root.idle
                        onClicked: root.model.openPortal("portal")
                    }
                    Button {
                        objectName: "billingPortalInvoices"
                        text: root.t("BEWERK_PERMISSIE.DEFAULT.COLLECTIONS.FACTUREN")
                        enabled: root.idle
                        onClicked: root.model.openPortal("invoices")
                    }
                }

                SectionTitle { text: root.t("SHARED.CUSTOMERS.COLUMNS.SUBSCRIPTIONS") }
                Label {
                    objectName: "billingNoSubscriptions"
                    visible: root.ready && root.model.noSubscriptions
                    text: root.t("SHARED.BILLING.MESSAGES.NO_DATA")
                    color: Theme.secondaryText
                }
                ColumnRepeater {
                    spacing: 6
                    model: root.ready ? root.model.subscriptions : []
                    delegate: ItemDelegate {
                        focusPolicy: Qt.TabFocus
                        required property var modelData
                        required property int index
                        objectName: "billingSubscription_" + index
                        Layout.fillWidth: true
                        contentItem: EntryRow { entry: modelData }
                        onClicked: root.model.openEntry("subscriptions", index)
                    }
                }

                SectionTitle { text: root.t("NATIVE_BILLING.RECURRING") }
                ColumnRepeater {
                    spacing: 6
                    model: root.ready ? root.model.invoices : []
                    delegate: ItemDelegate {
                        focusPolicy: Qt.TabFocus
                        required property var modelData
                        required property int index
                        objectName: "billingInvoice_" + index
                        Layout.fillWidth: true
                        contentItem: EntryRow { entry: modelData }
                        onClicked: root.model.openEntry("invoices", index)
                    }
                }
            }
        }

        // --- the detail of one entry
        ScrollView {
            id: detail
            objectName: "billingEntry"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true
            visible: root.ready && root.model.entryOpen
            readonly property var entry: root.ready ? root.model.entry : ({})

            ColumnLayout {
                width: detail.availableWidth
                spacing: 6

                Button {
                    objectName: "billingEntryClose"
                    text: root.t("COMMON.CLOSE")
                    onClicked: root.model.closeEntry()
                }
                EntryRow { entry: detail.entry }
                ColumnRepeater {
                    spacing: 6
                    model: detail.entry.lines || []
                    delegate: ColumnLayout {
                        required property var modelData
                        required property int index
                        objectName: "billingEntryLine_" + index
                        spacing: 2
                        Label { text: modelData.name; color: Theme.text; textFormat: Text.PlainText }
                        Label {
                            visible: text.length > 0
                            text: modelData.amount
                            color: Theme.secondaryText
                            textFormat: Text.PlainText
                        }
                    }
                }
                RowLayout {
                    visible: (detail.entry.startDate || "").length > 0
                    Label { text: root.t("SHARED.BILLING.COLUMNS.START_DATE"); color: Theme.secondaryText }
                    Label { objectName: "billingEntryStart"; text: detail.entry.startDate || ""; color: Theme.text }
                }
                RowLayout {
                    visible: (detail.entry.nextDate || "").length > 0
                    Label { text: root.t("NATIVE_BILLING.NEXT_DATE"); color: Theme.secondaryText }
                    Label { objectName: "billingEntryNext"; text: detail.entry.nextDate || ""; color: Theme.text }
                }
                ErrorLine {
                    objectName: "billingEntryError"
                    text: root.ready ? root.model.error : ""
                }
                Button {
                    objectName: "billingEntryPortal"
                    text: root.t("NATIVE_BILLING.PORTAL")
                    enabled: root.ready && !root.model.opening
                    onClicked: root.model.openEntryPortal()
                }
            }
        }
    }
}
