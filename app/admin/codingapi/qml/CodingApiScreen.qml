import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The coding API of the tenant: the message bar, the service panel with the
// endpoint and the switch, and while the service is on the employees and
// students with their keys and the key actions; the budget sheet, the new
// key (shown once), the bulk results and the confirmations float above.
Item {
    id: root
    objectName: "codingApiScreen"
    property var admin: null
    property var model: null
    readonly property bool ready: model !== null
    // The users table's columns: name, e-mail, school or group, key, budget.
    readonly property var columnWidths: [180, 200, 110, 130, 190]
    readonly property var columnMinimums: [120, 120, 70, 90, 140]

    // The loader hands the model over after the view is made.
    onModelChanged: if (model) model.load()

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

        // The message bar: the failure before the notice.
        Rectangle {
            objectName: "codingApiMessage"
            Layout.fillWidth: true
            visible: root.ready && (root.model.failure.length > 0 || root.model.notice.length > 0)
            implicitHeight: messageRow.implicitHeight + 12
            color: Theme.surface
            readonly property bool isError: root.ready && root.model.failure.length > 0
            RowLayout {
                id: messageRow
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                Icon {
                    name: parent.parent.isError ? "exclamationmark.triangle.fill" : "checkmark.circle.fill"
                    size: 14
                    color: parent.parent.isError ? Theme.danger : Theme.success
                }
                Label {
                    objectName: "codingApiMessageText"
                    Layout.fillWidth: true
                    text: root.ready ? (root.model.failure.length > 0 ? root.model.failure : root.model.notice) : ""
                    color: parent.parent.isError ? Theme.danger : Theme.success
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                }
                ToolButton {
                    objectName: "codingApiMessageClose"
                    Accessible.name: root.model ? root.model.text("COMMON.CLOSE") : ""
                    contentItem: Icon { name: "xmark"; size: 12; color: Theme.secondaryText }
                    onClicked: root.model.clearMessages()
                }
            }
        }

        // The service panel.
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 12
            Icon {
                Layout.alignment: Qt.AlignTop
                name: "terminal"
                size: 22
                color: Theme.accent
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Label {
                    objectName: "codingApiServiceTitle"
                    text: root.ready ? root.model.text("ADMIN.DIREVER.SERVICE_TITLE") : ""
                    color: Theme.text
                    font.bold: true
                }
                Label {
                    Layout.fillWidth: true
                    text: root.ready ? root.model.text("ADMIN.DIREVER.SERVICE_SUBTITLE") : ""
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                }
                RowLayout {
                    visible: root.ready && root.model.enabled
                    spacing: 6
                    Label {
                        text: root.ready ? root.model.text("ADMIN.DIREVER.ENDPOINT_HINT") + ":" : ""
                        color: Theme.secondaryText
                    }
                    TextEdit {
                        objectName: "codingApiEndpoint"
                        Layout.fillWidth: true
                        Layout.minimumWidth: 120
                        wrapMode: TextEdit.WrapAnywhere
                        text: root.ready ? root.model.endpoint : ""
                        color: Theme.text
                        font.family: "monospace"
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                    }
                    ToolButton {
                        objectName: "codingApiCopyEndpoint"
                        Accessible.name: root.ready ? root.model.text("ADMIN.DIREVER.COPY_KEY") : ""
                        ToolTip.visible: hovered
                        ToolTip.text: root.ready ? root.model.text("ADMIN.DIREVER.COPY_KEY") : ""
                        contentItem: Icon { name: "doc.on.doc"; size: 12; color: Theme.text }
                        onClicked: root.model.copyEndpoint()
                    }
                }
            }
            Switch {
                id: serviceSwitch
                objectName: "codingApiSwitch"
                visible: root.ready && root.model.boardAdmin && !root.model.loading
                enabled: root.ready && root.model.reachable && !root.model.busy
                // The label tells the stored state, as the switch does.
                text: root.ready ? root.model.text(root.model.enabled ? "ADMIN.DIREVER.ENABLE_SERVICE"
                                                                      : "ADMIN.DIREVER.SERVICE_DISABLED") : ""
                checked: root.ready && root.model.enabled
                // The switch shows the stored state: moving it only asks.
                onToggled: {
                    const wanted = checked
                    checked = Qt.binding(function() { return root.ready && root.model.enabled })
                    if (wanted) enableDialog.open(); else disableDialog.open()
                }
            }
            Button {
                objectName: "codingApiRefresh"
                text: root.ready ? root.model.text("COMMON.REFRESH") : ""
                icon.name: "view-refresh"
                onClicked: root.model.load()
            }
        }
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.separator }

        BusyIndicator {
            objectName: "codingApiLoading"
            visible: root.ready && root.model.loading
            running: visible
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 40
        }

        // The service is off: what it offers.
        ColumnLayout {
            objectName: "codingApiBenefits"
            visible: root.ready && !root.model.loading && !root.model.enabled
            Layout.fillWidth: true
            Layout.margins: 24
            spacing: 12
            ColumnRepeater {
                Layout.fillWidth: true
                spacing: 12
                model: root.ready ? root.model.benefits : []
                delegate: RowLayout {
                    required property var modelData
                    objectName: "codingApiBenefit_" + modelData.name
                    Layout.fillWidth: true
                    spacing: 12
                    Icon { Layout.alignment: Qt.AlignTop; name: modelData.icon; size: 18; color: Theme.accent }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label { text: modelData.title; color: Theme.text; font.bold: true }
                        Label { Layout.fillWidth: true; text: modelData.description; color: Theme.secondaryText; wrapMode: Text.Wrap }
                    }
                }
            }
            Label {
                objectName: "codingApiEnableHint"
                Layout.fillWidth: true
                text: root.ready ? root.model.text("ADMIN.DIREVER.ENABLE_SERVICE_HINT") : ""
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize - 2
                wrapMode: Text.Wrap
            }
        }

        // The service is on: the tabs and the users.
        ColumnLayout {
            visible: root.ready && !root.model.loading && root.model.enabled
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 12
            spacing: 8

            RowLayout {
                spacing: 6
                RowRepeater {
                    spacing: 6
                    model: root.ready ? root.model.tabs : []
                    delegate: Button {
                        required property var modelData
                        objectName: "codingApiTab_" + modelData.id
                        text: modelData.label
                        checkable: true
                        checked: root.model.tab === modelData.id
                        onClicked: root.model.tab = modelData.id
                    }
                }
                Item { Layout.fillWidth: true }
                TextField {
                    objectName: "codingApiSearch"
                    Layout.preferredWidth: 220
                    placeholderText: root.ready ? root.model.text("COMMON.SEARCH") : ""
                    text: root.ready ? root.model.query : ""
                    onTextEdited: root.model.query = text
                }
            }

            ColumnLayout {
                objectName: "codingApiUsersTab"
                visible: root.ready && root.model.tab !== "rapportage" && root.model.tab !== "beheer"
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 8
                // The key actions on the selection.
                RowLayout {
                    spacing: 6
                    readonly property var actions: root.ready ? root.model.actions : ({})
                    Button {
                        objectName: "codingApiCreate"
                        visible: parent.actions.create === true
                        text: parent.actions.createLabel || ""
                        onClicked: root.model.openCreate()
                    }
                    Button {
                        objectName: "codingApiEditBudget"
                        visible: parent.actions.editBudget === true
                        text: parent.actions.editBudgetLabel || ""
                        onClicked: root.model.openEditBudget()
                    }
                    Button {
                        objectName: "codingApiRevoke"
                        visible: parent.actions.revoke === true
                        text: parent.actions.revokeLabel || ""
                        palette.active.buttonText: Theme.danger
                        palette.inactive.buttonText: Theme.danger
                        onClicked: root.model.askRevoke()
                    }
                    Label {
                        visible: parent.actions.any !== true
                        text: root.ready ? root.model.text("ADMIN.DIREVER.SELECT_HINT") : ""
                        color: Theme.secondaryText
                    }
                }

                // The column headings: a click sorts by that column, a
                // second one the other way round.
                RowLayout {
                    objectName: "codingApiHeaders"
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    spacing: 12
                    // Five fixed headings, so a change of their texts does
                    // not make them anew under a click.
                    Repeater {
                        model: 5
                        delegate: Label {
                            required property int index
                            readonly property var heading: root.ready && root.model.headers.length > index ? root.model.headers[index] : ({})
                            objectName: "codingApiHeader_" + (heading.column || index)
                            Layout.preferredWidth: root.columnWidths[index]
                            Layout.minimumWidth: root.columnMinimums[index]
                            Layout.fillWidth: index === 4
                            topPadding: 4
                            bottomPadding: 4
                            text: (heading.label || "") + (heading.sorted ? (heading.descending ? "  \u25BE" : "  \u25B4") : "")
                            color: headingHover.hovered ? Theme.text : Theme.secondaryText
                            font.bold: true
                            elide: Text.ElideRight
                            HoverHandler { id: headingHover; cursorShape: Qt.PointingHandCursor }
                            TapHandler { onTapped: if (heading.column) root.model.sortBy(heading.column) }
                        }
                    }
                }

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    ListView {
                        id: usersList
                        objectName: "codingApiUsers"
                        anchors.fill: parent
                        clip: true
                        spacing: 2
                        model: root.ready ? root.model.rows : []
                        delegate: Rectangle {
                            id: row
                            required property var modelData
                            objectName: "codingApiUser_" + modelData.id
                            width: ListView.view.width
                            height: 40
                            radius: 6
                            color: modelData.selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.15) : Theme.surface
                            MouseArea {
                                anchors.fill: parent
                                acceptedButtons: Qt.LeftButton | Qt.RightButton
                                onClicked: (mouse) => {
                                    // The key actions on the selection, or on this row alone.
                                    if (mouse.button === Qt.RightButton) {
                                        keyMenu.ids = root.model.menuIDs(row.modelData.id)
                                        keyMenu.popup(row, mouse.x, mouse.y)
                                        return
                                    }
                                    root.model.clickRow(row.modelData.id, (mouse.modifiers & (Qt.ControlModifier | Qt.ShiftModifier)) !== 0)
                                }
                                onDoubleClicked: (mouse) => {
                                    if (mouse.button === Qt.LeftButton)
                                        root.model.openRow(row.modelData.id)
                                }
                            }
                            RowLayout {
                                anchors.fill: parent
                                anchors.leftMargin: 12
                                anchors.rightMargin: 12
                                spacing: 12
                                Label {
                                    Layout.preferredWidth: root.columnWidths[0]
                                    Layout.minimumWidth: root.columnMinimums[0]
                                    text: row.modelData.name
                                    color: Theme.text
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                }
                                Label {
                                    Layout.preferredWidth: root.columnWidths[1]
                                    Layout.minimumWidth: root.columnMinimums[1]
                                    text: row.modelData.email
                                    color: Theme.text
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                }
                                Label {
                                    Layout.preferredWidth: root.columnWidths[2]
                                    Layout.minimumWidth: root.columnMinimums[2]
                                    text: row.modelData.place
                                    color: Theme.secondaryText
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                }
                                RowLayout {
                                    Layout.preferredWidth: root.columnWidths[3]
                                    Layout.minimumWidth: root.columnMinimums[3]
                                    spacing: 4
                                    Label {
                                        objectName: "codingApiKey_" + row.modelData.id
                                        text: row.modelData.keyText
                                        color: row.modelData.keyMuted ? Theme.secondaryText : Theme.text
                                        font.family: row.modelData.keyMuted ? Qt.application.font.family : "monospace"
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        ToolTip.visible: keyHover.hovered && !row.modelData.keyMuted
                                        ToolTip.text: row.modelData.keyHelp
                                        HoverHandler { id: keyHover }
                                    }
                                    Icon {
                                        visible: row.modelData.keyIcon.length > 0
                                        name: row.modelData.keyIcon.length > 0 ? row.modelData.keyIcon : "key"
                                        size: 12
                                        color: Theme.text
                                    }
                                }
                                RowLayout {
                                    objectName: "codingApiBudgetCell_" + row.modelData.id
                                    Layout.fillWidth: true
                                    Layout.minimumWidth: root.columnMinimums[4]
                                    spacing: 6
                                    visible: row.modelData.budgetShown
                                    ProgressBar {
                                        objectName: "codingApiBudgetBar_" + row.modelData.id
                                        Layout.preferredWidth: 60
                                        from: 0
                                        to: row.modelData.total
                                        value: row.modelData.spent
                                        readonly property color tint: row.modelData.tint === "danger" ? Theme.danger
                                                                      : row.modelData.tint === "warning" ? Theme.warning : Theme.accent
                                        contentItem: Item {
                                            implicitHeight: 6
                                            Rectangle {
                                                width: parent.width * Math.min(1, Math.max(0, row.modelData.spent / row.modelData.total))
                                                height: parent.height
                                                radius: 3
                                                color: parent.parent.tint
                                            }
                                        }
                                        background: Rectangle { implicitHeight: 6; radius: 3; color: Theme.separator }
                                    }
                                    Label {
                                        objectName: "codingApiBudget_" + row.modelData.id
                                        text: row.modelData.budget
                                        color: Theme.text
                                        font.family: "monospace"
                                        textFormat: Text.PlainText
                                    }
                                    Icon {
                                        objectName: "codingApiAutoRenew_" + row.modelData.id
                                        visible: row.modelData.autoRenew
                                        name: "arrow.clockwise"
                                        size: 12
                                        color: Theme.secondaryText
                                        ToolTip.visible: renewHover.hovered
                                        ToolTip.text: row.modelData.autoRenewHelp
                                        HoverHandler { id: renewHover }
                                    }
                                    Item { Layout.fillWidth: true }
                                }
                                Item { Layout.fillWidth: true; visible: !row.modelData.budgetShown }
                            }
                        }
                    }
                    // Nobody on this tab, or nobody matching the search.
                    ColumnLayout {
                        objectName: "codingApiEmpty"
                        anchors.centerIn: parent
                        visible: usersList.count === 0
                        spacing: 8
                        Icon { Layout.alignment: Qt.AlignHCenter; name: "person.2"; size: 28; color: Theme.secondaryText }
                        Label {
                            Layout.alignment: Qt.AlignHCenter
                            text: root.ready ? root.model.text("ADMIN.DIREVER.NO_USERS") : ""
                            color: Theme.secondaryText
                            font.bold: true
                        }
                    }
                }
            }

            // The management tab: which schools and models may use the API,
            // and the provider project.
            ScrollView {
                objectName: "codingApiManagement"
                visible: root.ready && root.model.tab === "beheer"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                ColumnLayout {
                    width: parent.width
                    spacing: 8
                    Label {
                        text: root.ready ? root.model.text(root.model.schoolEdition ? "ADMIN.DIREVER.SCHOOLS_TITLE" : "ADMIN.DIREVER.LOCATIONS_TITLE") : ""
                        font.bold: true
                        color: Theme.text
                    }
                    ColumnRepeater {
                        spacing: 8
                        model: root.ready ? root.model.schoolAccess : []
                        delegate: PlainCheckBox {
                            required property var modelData
                            objectName: "codingApiSchool_" + modelData.id
                            text: modelData.name
                            checked: modelData.on
                            onToggled: root.model.setSchoolAllowed(modelData.id, checked)
                        }
                    }
                    Label {
                        visible: root.ready && root.model.schoolAccess.length === 0
                        text: root.ready ? root.model.text(root.model.schoolEdition ? "ADMIN.DIREVER.NO_SCHOOLS" : "ADMIN.DIREVER.NO_LOCATIONS") : ""
                        color: Theme.secondaryText
                    }
                    Label {
                        Layout.fillWidth: true
                        text: root.ready ? root.model.text(root.model.schoolEdition ? "ADMIN.DIREVER.SCHOOL_ACCESS_SUBTITLE_SCHOOL" : "ADMIN.DIREVER.SCHOOL_ACCESS_SUBTITLE_ORGANIZATION") : ""
                        color: Theme.secondaryText
                        wrapMode: Text.Wrap
                    }
                    Button {
                        objectName: "codingApiSaveSchools"
                        text: root.ready ? root.model.text("ADMIN.DIREVER.SAVE_SCHOOL_ACCESS") : ""
                        onClicked: root.model.saveSchoolAccess()
                    }
                    Label {
                        Layout.topMargin: 12
                        text: root.ready ? root.model.text("ADMIN.DIREVER.MODEL_ACCESS_TITLE") : ""
                        font.bold: true
                        color: Theme.text
                    }
                    ColumnRepeater {
                        spacing: 8
                        model: root.ready ? root.model.modelAccess : []
                        delegate: ColumnLayout {
                            id: modelEntry
                            required property var modelData
                            spacing: 0
                            CheckBox {
                                objectName: "codingApiModel_" + modelEntry.modelData.id
                                text: modelEntry.modelData.name
                                checked: modelEntry.modelData.on
                                onToggled: root.model.setModelAllowed(modelEntry.modelData.id, checked)
                            }
                            Label {
                                Layout.leftMargin: 32
                                visible: modelEntry.modelData.price.length > 0
                                text: modelEntry.modelData.price
                                color: Theme.secondaryText
                                font.pixelSize: Theme.bodySize - 2
                                textFormat: Text.PlainText
                            }
                        }
                    }
                    Label {
                        Layout.fillWidth: true
                        text: root.ready ? root.model.text("ADMIN.DIREVER.MODEL_ACCESS_SUBTITLE") : ""
                        color: Theme.secondaryText
                        wrapMode: Text.Wrap
                    }
                    Button {
                        objectName: "codingApiSaveModels"
                        enabled: root.ready && root.model.modelAccess.some(m => m.on)
                        text: root.ready ? root.model.text("ADMIN.DIREVER.SAVE_MODEL_ACCESS") : ""
                        onClicked: root.model.saveModelAccess()
                    }
                    Label {
                        Layout.topMargin: 12
                        text: root.ready ? root.model.text("ADMIN.DIREVER.PROJECT_SETTINGS") : ""
                        font.bold: true
                        color: Theme.text
                    }
                    GridLayout {
                        columns: 2
                        columnSpacing: 12
                        Label { text: root.ready ? root.model.text("ADMIN.DIREVER.PROVISIONING_STATUS") : ""; color: Theme.secondaryText }
                        Label {
                            objectName: "codingApiProvisioning"
                            text: root.ready ? root.model.project.status : ""
                            color: Theme.text
                            textFormat: Text.PlainText
                        }
                        Label { text: root.ready ? root.model.text("ADMIN.DIREVER.OPENAI_PROJECT") : ""; color: Theme.secondaryText }
                        Label {
                            objectName: "codingApiProject"
                            text: root.ready ? root.model.project.projectId : ""
                            color: Theme.text
                            font.family: "monospace"
                            textFormat: Text.PlainText
                        }
                    }
                }
            }

            // The reports of the last 7, 30 or 90 days.
            ColumnLayout {
                objectName: "codingApiReports"
                visible: root.ready && root.model.tab === "rapportage"
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 12
                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        text: root.ready ? root.model.text("ADMIN.DIREVER.REPORTS_TITLE") : ""
                        font.bold: true
                        color: Theme.text
                    }
                    Item { Layout.fillWidth: true }
                    Label {
                        text: root.ready ? root.model.text("ADMIN.DIREVER.REPORT_PERIOD") : ""
                        color: Theme.secondaryText
                    }
                    RowRepeater {
                        model: [7, 30, 90]
                        delegate: Button {
                            required property int modelData
                            objectName: "codingApiPeriod_" + modelData
                            text: root.ready ? root.model.text("ADMIN.DIREVER.PERIOD_" + modelData) : ""
                            checkable: true
                            checked: root.ready && root.model.reportDays === modelData
                            onClicked: root.model.reportDays = modelData
                        }
                    }
                }
                Label {
                    Layout.fillWidth: true
                    text: root.ready ? root.model.text("ADMIN.DIREVER.REPORTS_SUBTITLE") : ""
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                }
                Label {
                    objectName: "codingApiReportTotal"
                    visible: text.length > 0
                    text: root.ready ? root.model.reportTotal : ""
                    font.bold: true
                    color: Theme.text
                    textFormat: Text.PlainText
                }
                Label {
                    objectName: "codingApiNoReport"
                    visible: reportList.count === 0
                    text: root.ready ? root.model.text("ADMIN.DIREVER.NO_REPORT_DATA") : ""
                    color: Theme.secondaryText
                }
                ListView {
                    id: reportList
                    objectName: "codingApiReportRows"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    spacing: 2
                    model: root.ready ? root.model.reportRows : []
                    delegate: Rectangle {
                        id: reportRow
                        required property var modelData
                        required property int index
                        objectName: "codingApiReportRow_" + index
                        width: ListView.view.width
                        height: 44
                        radius: 6
                        color: Theme.surface
                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 12
                            anchors.rightMargin: 12
                            ColumnLayout {
                                spacing: 0
                                Label { text: reportRow.modelData.name; color: Theme.text; textFormat: Text.PlainText }
                                Label {
                                    text: reportRow.modelData.caption
                                    color: Theme.secondaryText
                                    font.pixelSize: Theme.bodySize - 2
                                    textFormat: Text.PlainText
                                }
                            }
                            Item { Layout.fillWidth: true }
                            Label {
                                objectName: "codingApiReportMetrics_" + reportRow.index
                                text: reportRow.modelData.metrics
                                color: Theme.secondaryText
                                font.family: "monospace"
                                textFormat: Text.PlainText
                            }
                        }
                    }
                }
            }
        }
        Item { Layout.fillHeight: true; visible: !(root.ready && !root.model.loading && root.model.enabled) }
    }

    // --- the confirmations of the service switch
    Dialog {
        id: enableDialog
        objectName: "codingApiEnableDialog"
        anchors.centerIn: parent
        modal: true
        width: 500
        title: root.ready ? root.model.text("ADMIN.DIREVER.ENABLE_CONFIRM_TITLE") : ""
        Label {
            width: 420
            objectName: "codingApiEnableMessage"
            text: root.ready ? root.model.enableMessage : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                objectName: "codingApiEnableConfirm"
                text: root.ready ? root.model.text("ADMIN.DIREVER.ENABLE_CONFIRM_ACCEPT") : ""
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
            Button {
                objectName: "codingApiEnableCancel"
                text: root.ready ? root.model.text("COMMON.CANCEL") : ""
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
        onAccepted: root.model.setServiceEnabled(true)
    }
    Dialog {
        id: disableDialog
        objectName: "codingApiDisableDialog"
        anchors.centerIn: parent
        modal: true
        width: 500
        title: root.ready ? root.model.text("ADMIN.DIREVER.DISABLE_CONFIRM_TITLE") : ""
        Label {
            width: 420
            text: root.ready ? root.model.text("ADMIN.DIREVER.DISABLE_CONFIRM_MESSAGE") : ""
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                objectName: "codingApiDisableConfirm"
                text: root.ready ? root.model.text("ADMIN.DIREVER.DISABLE_SERVICE") : ""
                palette.active.buttonText: Theme.danger
                palette.inactive.buttonText: Theme.danger
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
            Button {
                text: root.ready ? root.model.text("COMMON.CANCEL") : ""
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
        onAccepted: root.model.setServiceEnabled(false)
    }

    // --- the budget sheet
    Dialog {
        id: budgetSheet
        objectName: "codingApiBudgetSheet"
        anchors.centerIn: parent
        modal: true
        // Opened and closed by the model; a close by the user tells it.
        readonly property bool shown: root.ready && root.model.budgetOpen
        onShownChanged: shown ? open() : close()
        onClosed: if (shown) root.model.closeBudget()
        title: root.ready ? root.model.budgetTitle : ""
        closePolicy: Popup.CloseOnEscape
        readonly property var form: root.ready ? root.model.budget : ({})
        ColumnLayout {
            width: 440
            spacing: 8
            Label { text: root.ready ? root.model.text("ADMIN.DIREVER.BUDGET_USD") : "" }
            TextField {
                objectName: "codingApiBudgetAmount"
                Layout.fillWidth: true
                text: budgetSheet.form.budget || ""
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                onEditingFinished: root.model.setBudgetField("budget", text)
            }
            Label {
                Layout.fillWidth: true
                text: root.ready ? root.model.text("ADMIN.DIREVER.BUDGET_HINT") : ""
                color: Theme.secondaryText
                wrapMode: Text.Wrap
                font.pixelSize: Theme.bodySize - 2
            }
            CheckBox {
                objectName: "codingApiAutoRenew"
                text: root.ready ? root.model.text("ADMIN.DIREVER.AUTO_RENEW") : ""
                checked: budgetSheet.form.autoRenew === true
                onToggled: root.model.setBudgetField("autoRenew", checked)
            }
            GridLayout {
                visible: budgetSheet.form.autoRenew === true
                columns: 2
                Label { text: root.ready ? root.model.text("ADMIN.DIREVER.AUTO_RENEW_AMOUNT_USD") : "" }
                TextField {
                    objectName: "codingApiRenewAmount"
                    text: budgetSheet.form.renewAmount || ""
                    onEditingFinished: root.model.setBudgetField("renewAmount", text)
                }
                Label { text: root.ready ? root.model.text("ADMIN.DIREVER.AUTO_RENEW_LIMIT_USD") : "" }
                TextField {
                    objectName: "codingApiRenewLimit"
                    text: budgetSheet.form.renewLimit || ""
                    onEditingFinished: root.model.setBudgetField("renewLimit", text)
                }
            }
            CheckBox {
                objectName: "codingApiWindow"
                text: root.ready ? root.model.text("ADMIN.DIREVER.VALIDITY_WINDOW") : ""
                checked: budgetSheet.form.window === true
                onToggled: root.model.setBudgetField("window", checked)
            }
            GridLayout {
                visible: budgetSheet.form.window === true
                columns: 2
                Label { text: root.ready ? root.model.text("ADMIN.DIREVER.VALID_FROM") : "" }
                TextField {
                    objectName: "codingApiValidFrom"
                    text: budgetSheet.form.validFrom || ""
                    onEditingFinished: root.model.setBudgetField("validFrom", text)
                }
                Label { text: root.ready ? root.model.text("ADMIN.DIREVER.VALID_UNTIL") : "" }
                TextField {
                    objectName: "codingApiValidUntil"
                    text: budgetSheet.form.validUntil || ""
                    onEditingFinished: root.model.setBudgetField("validUntil", text)
                }
            }
            Label {
                objectName: "codingApiWindowError"
                visible: budgetSheet.form.windowError === true
                text: root.ready ? root.model.text("ADMIN.DIREVER.VALID_UNTIL_ERROR") : ""
                color: Theme.danger
            }
        }
        footer: DialogButtonBox {
            Button {
                text: root.ready ? root.model.text("COMMON.CANCEL") : ""
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "codingApiBudgetSave"
                text: root.ready ? root.model.text("COMMON.SAVE") : ""
                enabled: root.ready && root.model.budget.canSave === true
                onClicked: root.model.saveBudget()
            }
        }
    }

    // --- the new key, shown once
    Dialog {
        objectName: "codingApiNewKey"
        anchors.centerIn: parent
        modal: true
        width: 500
        // Opened and closed by the model; a close by the user tells it.
        readonly property bool shown: root.ready && root.model.newKeyShown
        onShownChanged: shown ? open() : close()
        onClosed: if (shown) root.model.closeNewKey()
        title: root.ready ? root.model.text("ADMIN.DIREVER.NEW_KEY_TITLE") : ""
        closePolicy: Popup.CloseOnEscape
        Label {
            objectName: "codingApiNewKeyMessage"
            width: 440
            text: root.ready ? root.model.newKeyMessage : ""
            textFormat: Text.PlainText
            wrapMode: Text.WrapAnywhere
        }
        footer: DialogButtonBox {
            Button {
                objectName: "codingApiCopyKey"
                text: root.ready ? root.model.text("ADMIN.DIREVER.COPY_KEY") : ""
                onClicked: root.model.copyNewKey()
            }
            Button {
                objectName: "codingApiNewKeyClose"
                text: root.ready ? root.model.text("COMMON.CLOSE") : ""
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
    }

    // --- the keys made in bulk
    Dialog {
        objectName: "codingApiBulkResults"
        anchors.centerIn: parent
        modal: true
        width: 560
        height: 440
        // Opened and closed by the model; a close by the user tells it.
        readonly property bool shown: root.ready && root.model.bulkShown
        onShownChanged: shown ? open() : close()
        onClosed: if (shown) root.model.closeBulkResults()
        closePolicy: Popup.CloseOnEscape
        padding: 20
        contentItem: ColumnLayout {
            spacing: 12
            Label {
                text: root.ready ? root.model.text("ADMIN.DIREVER.BULK_RESULT_TITLE") : ""
                color: Theme.text
                font.bold: true
                font.pixelSize: Theme.bodySize + 2
            }
            Label {
                objectName: "codingApiBulkDescription"
                Layout.fillWidth: true
                text: root.ready ? root.model.bulkDescription : ""
                color: Theme.text
                wrapMode: Text.Wrap
            }
            Label {
                Layout.fillWidth: true
                text: root.ready ? root.model.text("ADMIN.DIREVER.BULK_RESULT_DOWNLOAD_HINT") : ""
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize - 2
                wrapMode: Text.Wrap
            }
            ListView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 200
                clip: true
                spacing: 6
                model: root.ready ? root.model.bulkRows : []
                delegate: ColumnLayout {
                    id: bulkRow
                    required property var modelData
                    required property int index
                    objectName: "codingApiBulkRow_" + index
                    width: ListView.view.width
                    spacing: 0
                    Label { text: bulkRow.modelData.name; color: Theme.text; textFormat: Text.PlainText; elide: Text.ElideRight; Layout.fillWidth: true }
                    TextEdit {
                        objectName: "codingApiBulkLine_" + bulkRow.index
                        Layout.fillWidth: true
                        text: bulkRow.modelData.line
                        color: Theme.secondaryText
                        font.family: "monospace"
                        font.pixelSize: Theme.bodySize - 2
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.WrapAnywhere
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Button {
                    objectName: "codingApiBulkCopy"
                    text: root.ready ? root.model.text("ADMIN.DIREVER.COPY_KEY") : ""
                    onClicked: root.model.copyBulkResults()
                }
                Item { Layout.fillWidth: true }
                Button {
                    id: bulkClose
                    objectName: "codingApiBulkClose"
                    text: root.ready ? root.model.text("COMMON.CLOSE") : ""
                    highlighted: true
                    onClicked: root.model.closeBulkResults()
                }
            }
            Shortcut {
                sequences: ["Return", "Enter"]
                enabled: root.ready && root.model.bulkShown
                onActivated: root.model.closeBulkResults()
            }
        }
    }

    // --- the revoke question
    Dialog {
        objectName: "codingApiRevokeDialog"
        anchors.centerIn: parent
        modal: true
        width: 500
        // Opened and closed by the model; a close by the user tells it.
        readonly property bool shown: root.ready && root.model.revokePending
        onShownChanged: shown ? open() : close()
        onClosed: if (shown) root.model.cancelRevoke()
        title: root.ready ? root.model.text("ADMIN.DIREVER.BULK_REVOKE_CONFIRM_TITLE") : ""
        closePolicy: Popup.CloseOnEscape
        Label {
            width: 420
            text: root.ready ? root.model.revokeMessage : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                text: root.ready ? root.model.text("COMMON.CANCEL") : ""
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "codingApiRevokeConfirm"
                text: root.ready ? root.model.text("ADMIN.DIREVER.BULK_REVOKE_CONFIRM_ACTION") : ""
                palette.active.buttonText: Theme.danger
                palette.inactive.buttonText: Theme.danger
                onClicked: root.model.confirmRevoke()
            }
        }
    }

    // The users table's context menu: the key action menu for the rows it
    // was opened on (the selection, or the row alone when not selected).
    Menu {
        id: keyMenu
        objectName: "codingApiKeyMenu"
        property var ids: []
        readonly property var actions: root.ready ? root.model.actionsFor(ids) : ({})
        MenuItem {
            objectName: "codingApiMenuCreate"
            visible: keyMenu.actions.create === true
            height: visible ? implicitHeight : 0
            text: keyMenu.actions.createLabel || ""
            onTriggered: root.model.openCreateFor(keyMenu.ids)
        }
        MenuItem {
            objectName: "codingApiMenuEditBudget"
            visible: keyMenu.actions.editBudget === true
            height: visible ? implicitHeight : 0
            text: keyMenu.actions.editBudgetLabel || ""
            onTriggered: root.model.openEditBudgetFor(keyMenu.ids)
        }
        MenuSeparator {
            visible: keyMenu.actions.revoke === true
            height: visible ? implicitHeight : 0
        }
        MenuItem {
            objectName: "codingApiMenuRevoke"
            visible: keyMenu.actions.revoke === true
            height: visible ? implicitHeight : 0
            text: keyMenu.actions.revokeLabel || ""
            palette.text: Theme.danger
            onTriggered: root.model.askRevokeFor(keyMenu.ids)
        }
    }
}
