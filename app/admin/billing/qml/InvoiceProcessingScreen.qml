import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The invoice processing of the tenant: the administrations and the work
// queue in two tabs, the editor of a new administration and the work
// detail of one received invoice with its review.
Item {
    id: root
    objectName: "invoiceProcessingScreen"
    property var admin: null
    property var model: null
    readonly property bool ready: model !== null

    function t(key) { return root.model ? root.model.text(key) : "" }

    Shortcut {
        sequence: "Ctrl+R"
        enabled: root.ready && !root.model.busy
        onActivated: root.model.load()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: root.ready
        enabled: root.ready && !root.model.busy

        Rectangle {
            objectName: "invoiceProcessingFailure"
            Layout.fillWidth: true
            visible: root.ready && root.model.error.length > 0
            implicitHeight: failureRow.implicitHeight + 12
            color: Theme.surface
            RowLayout {
                id: failureRow
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                Icon { name: "exclamationmark.triangle.fill"; size: 14; color: Theme.danger }
                Label {
                    Layout.fillWidth: true
                    text: root.ready ? root.model.error : ""
                    color: Theme.danger
                    wrapMode: Text.Wrap
                }
            }
        }

        // Switched off for the tenant: only the placeholder.
        ColumnLayout {
            objectName: "invoiceProcessingDisabled"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.ready && root.model.hasEnvironment && !root.model.enabled
            Item { Layout.fillHeight: true }
            Icon { Layout.alignment: Qt.AlignHCenter; name: "doc.text.viewfinder"; size: 40; color: Theme.secondaryText }
            Label { Layout.alignment: Qt.AlignHCenter; text: root.t("INVOICE.TITLE"); font.bold: true; color: Theme.text }
            Label { Layout.alignment: Qt.AlignHCenter; text: root.t("INVOICE.DISABLED"); color: Theme.secondaryText }
            Item { Layout.fillHeight: true }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 8
            visible: root.ready && !(root.model.hasEnvironment && !root.model.enabled)

            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 10
                TabBar {
                    id: tabs
                    objectName: "invoiceProcessingTabs"
                    currentIndex: root.ready && root.model.tab === "work" ? 1 : 0
                    TabButton {
                        objectName: "invoiceProcessingTabAdministrations"
                        text: root.t("INVOICE.ADMINISTRATIONS")
                        width: implicitWidth
                        onClicked: root.model.tab = "administrations"
                    }
                    TabButton {
                        objectName: "invoiceProcessingTabWork"
                        text: root.t("INVOICE.WORK_TITLE")
                        width: implicitWidth
                        onClicked: root.model.tab = "work"
                    }
                }
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "invoiceProcessingNew"
                    visible: root.ready && root.model.tab === "administrations"
                    enabled: root.ready && root.model.canCreate
                    text: root.t("INVOICE.NEW")
                    onClicked: root.model.openEditor()
                }
                Button {
                    objectName: "invoiceProcessingRefresh"
                    text: root.t("INVOICE.WORK_REFRESH")
                    onClicked: root.model.load()
                }
            }

            // The administrations.
            ListView {
                objectName: "invoiceAdministrations"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                visible: root.ready && root.model.tab === "administrations"
                clip: true
                model: root.ready ? root.model.administrations : []
                header: RowLayout {
                    width: ListView.view.width
                    Label { Layout.preferredWidth: 200; text: root.t("INVOICE.name"); font.bold: true; color: Theme.text }
                    Label { Layout.preferredWidth: 180; text: root.t("INVOICE.mailboxId"); font.bold: true; color: Theme.text }
                    Label { Layout.fillWidth: true; text: root.t("INVOICE.destination"); font.bold: true; color: Theme.text }
                    Label { Layout.preferredWidth: 90; text: root.t("INVOICE.ACTIVE"); font.bold: true; color: Theme.text }
                }
                delegate: RowLayout {
                    required property var modelData
                    objectName: "invoiceAdministration_" + modelData.index
                    width: ListView.view.width
                    height: 28
                    Label { Layout.preferredWidth: 200; text: modelData.name; color: Theme.text; elide: Text.ElideRight }
                    Label { Layout.preferredWidth: 180; text: modelData.mailbox; color: Theme.secondaryText; elide: Text.ElideRight }
                    Label { Layout.fillWidth: true; text: modelData.destination; color: Theme.secondaryText; elide: Text.ElideRight }
                    Label { Layout.preferredWidth: 90; text: modelData.active; color: Theme.text }
                }
            }

            // The work queue.
            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 8
                visible: root.ready && root.model.tab === "work"
                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    Label { text: root.t("INVOICE.WORK_STATUS"); color: Theme.text }
                    ComboBox {
                        objectName: "invoiceWorkState"
                        Layout.maximumWidth: 320
                        Layout.preferredWidth: 240
                        model: root.ready ? root.model.states : []
                        textRole: "label"
                        valueRole: "value"
                        currentIndex: root.ready ? Math.max(0, indexOfValue(root.model.state)) : 0
                        onActivated: root.model.state = currentValue
                    }
                    Item { Layout.fillWidth: true }
                    Label { text: root.t("INVOICE.WORK_HELP"); color: Theme.secondaryText; font.pixelSize: 11 }
                }
                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    ListView {
                        id: workList
                        objectName: "invoiceWorkList"
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        clip: true
                        model: root.ready ? root.model.work : []
                        header: RowLayout {
                            width: ListView.view.width
                            Label { Layout.fillWidth: true; text: root.t("INVOICE.WORK_SUBJECT"); font.bold: true; color: Theme.text }
                            Label { Layout.preferredWidth: 140; text: root.t("INVOICE.ADMINISTRATIONS"); font.bold: true; color: Theme.text; elide: Text.ElideRight }
                            Label { Layout.preferredWidth: 120; text: root.t("INVOICE.WORK_STATUS"); font.bold: true; color: Theme.text }
                            Label { Layout.preferredWidth: 120; text: root.t("INVOICE.WORK_DELIVERY"); font.bold: true; color: Theme.text }
                        }
                        delegate: Rectangle {
                            id: workRow
                            required property var modelData
                            required property int index
                            objectName: "invoiceWork_" + index
                            width: ListView.view.width
                            implicitHeight: workCells.implicitHeight + 8
                            color: modelData.selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.15) : "transparent"
                            MouseArea {
                                anchors.fill: parent
                                onClicked: (mouse) => root.model.clickWork(workRow.modelData.id, (mouse.modifiers & (Qt.ControlModifier | Qt.MetaModifier)) !== 0)
                                onDoubleClicked: root.model.openDetail(workRow.modelData.id)
                            }
                            RowLayout {
                                id: workCells
                                x: 0
                                y: 4
                                width: parent.width
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 0
                                    Label { text: workRow.modelData.subject; color: Theme.text; elide: Text.ElideRight; Layout.fillWidth: true }
                                    Label { text: workRow.modelData.sender; color: Theme.secondaryText; font.pixelSize: 11 }
                                }
                                Label { Layout.preferredWidth: 140; text: workRow.modelData.administration; color: Theme.text }
                                Label { Layout.preferredWidth: 120; text: workRow.modelData.state; color: Theme.text }
                                Label { Layout.preferredWidth: 120; text: workRow.modelData.delivery; color: Theme.text }
                            }
                        }
                    }
                    Label {
                        objectName: "invoiceWorkEmpty"
                        anchors.centerIn: parent
                        visible: root.ready && root.model.work.length === 0
                        text: root.t("INVOICE.WORK_EMPTY")
                        color: Theme.secondaryText
                    }
                }
            }
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: root.ready && root.model.busy && !root.model.hasEnvironment
        running: visible
    }

    // --- the editor of a new administration
    Dialog {
        id: editor
        objectName: "invoiceEditor"
        anchors.centerIn: parent
        modal: true
        width: 480
        readonly property bool shown: root.ready && root.model.editorOpen
        onShownChanged: shown ? open() : close()
        onClosed: if (shown) root.model.closeEditor()
        closePolicy: Popup.CloseOnEscape
        title: root.ready ? root.model.editorTitle : ""
        ColumnLayout {
            width: parent.width
            spacing: 6
            Label {
                objectName: "invoiceEditorFailure"
                Layout.fillWidth: true
                visible: text.length > 0
                text: root.ready ? root.model.editorFailure : ""
                color: Theme.danger
                wrapMode: Text.Wrap
            }
            Label { text: root.t("INVOICE.id"); color: Theme.text }
            TextField {
                objectName: "invoiceEditorID"
                Layout.fillWidth: true
                text: root.ready ? root.model.editorID : ""
                onTextEdited: root.model.editorID = text
            }
            Label { text: root.t("INVOICE.name"); color: Theme.text }
            TextField {
                objectName: "invoiceEditorName"
                Layout.fillWidth: true
                text: root.ready ? root.model.editorName : ""
                onTextEdited: root.model.editorName = text
            }
            Label { text: root.t("INVOICE.mailboxId"); color: Theme.text }
            TextField {
                objectName: "invoiceEditorMailbox"
                Layout.fillWidth: true
                text: root.ready ? root.model.editorMailbox : ""
                onTextEdited: root.model.editorMailbox = text
            }
            Label { text: root.t("INVOICE.destination"); color: Theme.text }
            TextField {
                objectName: "invoiceEditorDestination"
                Layout.fillWidth: true
                text: root.ready ? root.model.editorDestination : ""
                onTextEdited: root.model.editorDestination = text
            }
            Switch {
                objectName: "invoiceEditorActive"
                text: root.t("INVOICE.ACTIVE")
                checked: root.ready && root.model.editorActive
                onToggled: root.model.editorActive = checked
            }
        }
        footer: DialogButtonBox {
            Button {
                objectName: "invoiceEditorSave"
                text: root.t("INVOICE.SAVE")
                enabled: root.ready && root.model.editorCanSave
                onClicked: root.model.saveEditor()
            }
            Button {
                objectName: "invoiceEditorCancel"
                text: root.t("COMMON.CANCEL")
                onClicked: root.model.closeEditor()
            }
        }
    }

    // --- the work detail of one received invoice
    Dialog {
        id: detail
        objectName: "invoiceWorkDetail"
        anchors.centerIn: parent
        modal: true
        width: Math.min(root.width - 20, 720)
        height: Math.min(root.height - 20, 560)
        readonly property bool shown: root.ready && root.model.detailOpen
        onShownChanged: shown ? open() : close()
        onClosed: if (shown) root.model.closeDetail()
        closePolicy: Popup.CloseOnEscape
        ColumnLayout {
            anchors.fill: parent
            spacing: 10
            Label {
                objectName: "invoiceWorkDetailTitle"
                Layout.fillWidth: true
                text: root.ready ? root.model.detailTitle : ""
                font.bold: true
                font.pixelSize: Theme.bodySize + 2
                color: Theme.text
                elide: Text.ElideRight
            }
            Label {
                objectName: "invoiceWorkDetailFailure"
                Layout.fillWidth: true
                visible: text.length > 0
                text: root.ready ? root.model.detailFailure : ""
                color: Theme.danger
                wrapMode: Text.Wrap
            }
            ScrollView {
                id: detailScroll
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentWidth: availableWidth
                ColumnLayout {
                    width: detailScroll.availableWidth
                    spacing: 8
                    Label {
                        objectName: "invoiceWorkReason"
                        Layout.fillWidth: true
                        visible: text.length > 0
                        text: root.ready ? root.model.detailReason : ""
                        color: Theme.text
                        wrapMode: Text.Wrap
                    }
                    ColumnRepeater {
                        spacing: 8
                        model: root.ready ? root.model.warnings : []
                        delegate: RowLayout {
                            required property string modelData
                            Icon { name: "exclamationmark.triangle"; size: 12; color: "#d97706" }
                            Label { text: modelData; color: "#d97706"; wrapMode: Text.Wrap; Layout.fillWidth: true }
                        }
                    }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 6
                        Repeater {
                            model: root.ready ? root.model.artifacts : []
                            delegate: Button {
                                required property string modelData
                                required property int index
                                objectName: "invoiceArtifact_" + index
                                text: modelData
                                onClicked: root.model.fetchArtifact(index)
                            }
                        }
                    }
                    Label { text: root.t("INVOICE.WORK_HISTORY"); font.bold: true; color: Theme.text }
                    ColumnRepeater {
                        spacing: 8
                        model: root.ready ? root.model.history : []
                        delegate: Label {
                            required property string modelData
                            required property int index
                            objectName: "invoiceHistory_" + index
                            text: modelData
                            color: Theme.secondaryText
                            font.pixelSize: 11
                        }
                    }
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                visible: root.ready && root.model.reviewShown
                TextBox {
                    objectName: "invoiceWorkReasonField"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 60
                    placeholderText: root.t("INVOICE.WORK_REASON")
                    text: root.ready ? root.model.reason : ""
                    onTextChanged: if (root.ready && text !== root.model.reason) root.model.reason = text
                }
                RowLayout {
                    enabled: root.ready && !root.model.reviewBusy && root.model.reasonGiven
                    Button {
                        objectName: "invoiceWorkApprove"
                        visible: root.ready && root.model.deliveryOpen
                        enabled: root.ready && root.model.approveAllowed
                        text: root.t("INVOICE.WORK_APPROVE")
                        onClicked: root.model.review("approve")
                    }
                    Button {
                        objectName: "invoiceWorkDryRun"
                        text: root.t("INVOICE.DRY_RUN")
                        onClicked: root.model.review("dryRun")
                    }
                    Button {
                        objectName: "invoiceWorkRetry"
                        visible: root.ready && root.model.deliveryOpen
                        text: root.t("INVOICE.WORK_RETRY")
                        onClicked: root.model.review("retry")
                    }
                    Button {
                        objectName: "invoiceWorkReject"
                        visible: root.ready && root.model.deliveryOpen
                        text: root.t("INVOICE.WORK_REJECT")
                        palette.active.buttonText: Theme.danger
                        palette.inactive.buttonText: Theme.danger
                        onClicked: root.model.review("reject")
                    }
                }
            }
            RowLayout {
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "invoiceWorkDetailClose"
                    text: root.t("COMMON.CLOSE")
                    onClicked: root.model.closeDetail()
                }
            }
        }
    }

    // The save panel, made when a document is first fetched.
    Loader {
        id: artifactDialog
        active: false
        source: "InvoiceArtifactDialog.qml"
        readonly property string pending: root.ready ? root.model.pendingArtifact : ""
        onPendingChanged: {
            if (pending.length === 0) {
                if (item) item.close()
                return
            }
            active = true
            item.selectedFile = pending
            item.open()
        }
        Connections {
            target: artifactDialog.item
            function onChosen(file) { root.model.saveArtifact(file) }
            // Closing the panel after a save drops nothing.
            function onDropped() {
                if (artifactDialog.pending.length > 0)
                    root.model.discardArtifact()
            }
        }
    }
}
