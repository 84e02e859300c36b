import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The invoicing of the platform's own staff: the subscriptions with the
// month's AI costs and draft invoices, the push of the costs into the
// selected draft invoices, the active switch, and a customer's billing
// entries. The confirmations, the progress of a run and the entries sheet
// float above the list.
Item {
    id: root
    objectName: "invoiceAdminScreen"
    property var admin: null
    property var model: null
    readonly property bool ready: model !== null

    function t(key) { return root.admin ? root.admin.text(key) : "" }

    ScrollView {
        id: scroll
        objectName: "invoiceScroll"
        anchors.fill: parent
        contentWidth: availableWidth
        visible: root.ready
        enabled: root.ready && !root.model.locked

        ColumnLayout {
            width: scroll.availableWidth - 32
            x: 16
            spacing: 8

            Item { implicitHeight: 8 }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                Label {
                    text: root.t("SHARED.NAVIGATION.FACTURATIE")
                    color: Theme.text
                    font.bold: true
                    font.pixelSize: Theme.titleSize
                }
                Item { Layout.fillWidth: true }
                TextField {
                    objectName: "invoiceSearch"
                    Layout.preferredWidth: 220
                    text: root.ready ? root.model.search : ""
                    onTextEdited: root.model.search = text
                }
            }
            Label {
                objectName: "invoiceError"
                Layout.fillWidth: true
                visible: text.length > 0
                text: root.ready ? root.model.error : ""
                color: Theme.danger
                wrapMode: Text.Wrap
            }
            Label {
                objectName: "invoiceNotice"
                Layout.fillWidth: true
                visible: text.length > 0
                text: root.ready ? root.model.notice : ""
                color: Theme.text
                wrapMode: Text.Wrap
            }
            RowLayout {
                spacing: 16
                Switch {
                    objectName: "invoiceActiveOnly"
                    text: root.t("SHARED.BILLING.STATUS.ACTIVE")
                    checked: root.ready && root.model.activeOnly
                    onToggled: root.model.activeOnly = checked
                }
                Label { text: root.t("AI_USAGE.MONTH"); color: Theme.text }
                ComboBox {
                    objectName: "invoiceMonth"
                    Layout.preferredWidth: 200
                    model: [root.t("COMMON.PREVIOUS_MONTH"), root.t("COMMON.CURRENT_MONTH")]
                    currentIndex: root.ready && !root.model.previousMonth ? 1 : 0
                    onActivated: root.model.previousMonth = currentIndex === 0
                }
            }
            BusyIndicator {
                objectName: "invoiceWorking"
                visible: root.ready && root.model.working
                running: visible
            }
            RowLayout {
                spacing: 8
                Button {
                    objectName: "invoiceRetry"
                    visible: root.ready && root.model.error.length > 0
                    enabled: root.ready && !root.model.working
                    text: root.t("DOCUMENT_PREVIEW.RETRY")
                    onClicked: root.model.loadRows()
                }
                Button {
                    objectName: "invoiceLoad"
                    text: root.t("AI_USAGE.LOAD")
                    enabled: root.ready && root.model.canFetch
                    onClicked: root.model.loadBillingData()
                }
                Button {
                    objectName: "invoiceBulkUpdate"
                    visible: root.ready && root.model.rowCount > 0
                    enabled: root.ready && root.model.bulkBlocked.length === 0
                    text: root.ready ? root.model.bulkLabel : ""
                    onClicked: root.model.askInvoiceUpdate()
                }
                Label {
                    objectName: "invoiceBulkBlocked"
                    Layout.fillWidth: true
                    visible: root.ready && root.model.rowCount > 0 && text.length > 0
                    text: root.ready ? root.model.bulkBlocked : ""
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                }
            }
            Label {
                objectName: "invoiceRate"
                visible: text.length > 0
                text: root.ready ? root.model.rateLine : ""
                color: Theme.secondaryText
            }

            ColumnRepeater {
                spacing: 8
                model: root.ready ? root.model.rows : []
                delegate: Rectangle {
                    id: row
                    required property var modelData
                    objectName: "invoiceRow_" + modelData.id
                    Layout.fillWidth: true
                    implicitHeight: rowColumn.implicitHeight + 20
                    radius: Theme.radius
                    color: Theme.surface
                    border.color: Theme.separator

                    ColumnLayout {
                        id: rowColumn
                        x: 12
                        y: 10
                        width: parent.width - 24
                        spacing: 4
                        RowLayout {
                            Layout.fillWidth: true
                            ColumnLayout {
                                spacing: 2
                                Label { text: row.modelData.name; color: Theme.text; font.bold: true }
                                Label { text: row.modelData.tenant; color: Theme.secondaryText; font.pixelSize: 11 }
                            }
                            Item { Layout.fillWidth: true }
                            ToolButton {
                                objectName: "invoiceSelect_" + row.modelData.id
                                visible: row.modelData.updatable
                                Accessible.name: root.t("COMMON.SELECT")
                                Accessible.selected: row.modelData.selected
                                contentItem: Icon {
                                    name: row.modelData.selected ? "checkmark.circle.fill" : "circle"
                                    size: 20
                                    color: row.modelData.selected ? Theme.accent : Theme.secondaryText
                                }
                                onClicked: root.model.toggleSelection(row.modelData.id)
                            }
                        }
                        RowLayout {
                            Label { text: root.model ? root.model.text("SHARED.BILLING.COLUMNS.ACTIVE") : ""; color: Theme.secondaryText }
                            Label { objectName: "invoiceActive_" + row.modelData.id; text: row.modelData.activeValue; color: Theme.text }
                        }
                        ColumnRepeater {
                            spacing: 4
                            model: row.modelData.costs
                            delegate: Label {
                                required property var modelData
                                text: modelData.text
                                color: modelData.failed ? "#d97706" : Theme.text
                            }
                        }
                        ColumnLayout {
                            visible: row.modelData.hasInvoice
                            spacing: 2
                            Label { objectName: "invoiceHeadline_" + row.modelData.id; text: row.modelData.invoiceHeadline || ""; color: Theme.text }
                            Label { text: row.modelData.invoiceState || ""; color: Theme.secondaryText }
                            Button {
                                objectName: "invoiceOpen_" + row.modelData.id
                                visible: row.modelData.invoiceLinked === true
                                flat: true
                                text: root.t("API_PREPAYMENT.OPEN_INVOICE")
                                onClicked: root.model.openInvoice(row.modelData.id, this)
                            }
                            Label {
                                visible: text.length > 0
                                text: row.modelData.invoiceAmount || ""
                                color: Theme.text
                            }
                        }
                        RowLayout {
                            spacing: 8
                            Button {
                                objectName: "invoiceEntries_" + row.modelData.id
                                enabled: row.modelData.hasCustomer
                                text: root.t("API_PREPAYMENT.UNKNOWN_SUBSCRIPTION")
                                onClicked: root.model.openEntries(row.modelData.id)
                            }
                            Button {
                                objectName: "invoiceStatus_" + row.modelData.id
                                text: row.modelData.statusAction
                                onClicked: root.model.askStatusChange(row.modelData.id)
                            }
                            Button {
                                objectName: "invoiceUpdate_" + row.modelData.id
                                visible: row.modelData.updatable
                                text: root.t("SHARED.BILLING.ACTIONS.UPDATE_INVOICE")
                                onClicked: root.model.askRowUpdate(row.modelData.id)
                            }
                        }
                    }
                }
            }
            Item { implicitHeight: 16 }
        }
    }

    // --- the invoice update confirmation
    Dialog {
        id: invoiceDialog
        // A set width: the wrapped message does not size the dialog.
        width: Math.min(root.width - 40, 460)
        objectName: "invoiceConfirmDialog"
        anchors.centerIn: parent
        modal: true
        readonly property bool shown: root.ready && root.model.confirmInvoices
        onShownChanged: shown ? open() : close()
        onClosed: if (shown) root.model.cancelInvoiceUpdate()
        title: root.model ? root.model.text("SHARED.BILLING.BULK_UPDATE_TITLE") : ""
        Label {
            width: invoiceDialog.availableWidth
            text: root.ready ? root.model.bulkLabel : ""
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                objectName: "invoiceConfirmUpdate"
                text: root.t("SHARED.BILLING.ACTIONS.UPDATE_INVOICE")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
            Button {
                objectName: "invoiceConfirmCancel"
                text: root.t("COMMON.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
        onAccepted: root.model.confirmInvoiceUpdate()
        onRejected: root.model.cancelInvoiceUpdate()
    }

    // --- the status confirmation
    Dialog {
        id: statusDialog
        // A set width: the wrapped message does not size the dialog.
        width: Math.min(root.width - 40, 460)
        objectName: "invoiceStatusDialog"
        anchors.centerIn: parent
        modal: true
        readonly property bool shown: root.ready && root.model.confirmStatus
        onShownChanged: shown ? open() : close()
        onClosed: if (shown) root.model.cancelStatusChange()
        title: root.model ? root.model.text("SHARED.BILLING.COLUMNS.ACTIVE") : ""
        Label {
            width: statusDialog.availableWidth
            text: root.ready ? root.model.statusMessage : ""
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                objectName: "invoiceStatusSave"
                text: root.t("COMMON.SAVE")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
            Button {
                text: root.t("COMMON.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
        onAccepted: root.model.confirmStatusChange()
        onRejected: root.model.cancelStatusChange()
    }

    // --- the progress of a run; it cannot be dismissed
    Popup {
        objectName: "invoiceProgress"
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.NoAutoClose
        readonly property bool shown: root.ready && root.model.processing
        onShownChanged: shown ? open() : close()
        ColumnLayout {
            spacing: 20
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: root.t("SHARED.BILLING.BULK_UPDATE_TITLE")
                font.bold: true
            }
            BusyIndicator { Layout.alignment: Qt.AlignHCenter; running: true }
            Label {
                objectName: "invoiceProgressMessage"
                Layout.alignment: Qt.AlignHCenter
                text: root.ready ? root.model.bulkLabel : ""
            }
        }
    }

    // --- the billing entries of a row's customer
    Dialog {
        id: entriesSheet
        objectName: "invoiceEntriesSheet"
        anchors.centerIn: parent
        modal: true
        width: Math.min(root.width - 40, 560)
        height: Math.min(root.height - 40, 600)
        readonly property bool shown: root.ready && root.model.sheetOpen
        onShownChanged: shown ? open() : close()
        onClosed: if (shown) root.model.closeEntries()
        closePolicy: Popup.CloseOnEscape
        title: root.t("API_PREPAYMENT.UNKNOWN_SUBSCRIPTION")
        header: RowLayout {
            Label {
                Layout.fillWidth: true
                Layout.margins: 12
                text: entriesSheet.title
                font.bold: true
                font.pixelSize: Theme.bodySize + 2
            }
            Button {
                objectName: "invoiceEntriesClose"
                Layout.margins: 8
                text: root.t("COMMON.CLOSE")
                onClicked: root.model.closeEntries()
            }
        }
        ScrollView {
            id: entriesScroll
            anchors.fill: parent
            contentWidth: availableWidth
            ColumnLayout {
                width: entriesScroll.availableWidth
                spacing: 6
                Label {
                    objectName: "invoiceEntriesHeader"
                    text: root.ready ? root.model.sheetTitle : ""
                    font.bold: true
                    color: Theme.text
                }
                BusyIndicator {
                    objectName: "invoiceEntriesLoading"
                    visible: root.ready && root.model.sheetLoading
                    running: visible
                }
                Label {
                    objectName: "invoiceEntriesError"
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: root.ready ? root.model.sheetError : ""
                    color: Theme.danger
                    wrapMode: Text.Wrap
                }
                Button {
                    objectName: "invoiceEntriesRetry"
                    visible: root.ready && root.model.sheetError.length > 0
                    enabled: root.ready && !root.model.sheetLoading
                    text: root.t("DOCUMENT_PREVIEW.RETRY")
                    onClicked: root.model.retryEntries()
                }
                ColumnRepeater {
                    spacing: 6
                    model: root.ready ? root.model.sheetEntries : []
                    delegate: ColumnLayout {
                        id: entry
                        required property var modelData
                        objectName: "invoiceEntry_" + modelData.key
                        Layout.fillWidth: true
                        spacing: 2
                        Label { text: entry.modelData.title; font.bold: true; color: Theme.text }
                        ColumnRepeater {
                            spacing: 2
                            model: entry.modelData.lines
                            delegate: ColumnLayout {
                                required property var modelData
                                spacing: 0
                                Label { text: modelData[0]; color: Theme.text }
                                Label { text: modelData[1]; color: Theme.secondaryText }
                                Label { text: modelData[2]; color: Theme.secondaryText }
                            }
                        }
                        Label { text: entry.modelData.start; color: Theme.text }
                        Label { text: entry.modelData.end; color: Theme.text }
                        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.separator }
                    }
                }
            }
        }
    }
}
