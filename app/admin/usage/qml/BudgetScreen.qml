import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Corvane.Ui

// The school budget page: the month, school and tab pickers over the
// report of that choice; the budget cards with their editor and history,
// the costs per month as a chart, the people, the budget alerts, the cost
// setting and the chat usage.
Item {
    id: root
    objectName: "budgetScreen"
    property var admin: null
    property var model: null

    function t(key) {
        return root.admin ? root.admin.text(key) : ""
    }
    function indexOf(list, value) {
        for (let i = 0; i < list.length; ++i)
            if (list[i].value === value)
                return i
        return -1
    }
    readonly property bool ready: root.model !== null
    // No read of the page and no administration operation runs.
    readonly property bool idle: ready && !root.model.loading && !root.model.busy
    readonly property string page: ready ? root.model.page : ""

    component Lines: ColumnLayout {
        property var lines: []
        spacing: 2
        ColumnRepeater {
            spacing: 2
            model: parent.lines
            delegate: Label {
                required property var modelData
                required property int index
                Layout.fillWidth: true
                text: modelData
                color: Theme.text
                font.bold: index === 0
                wrapMode: Text.Wrap
            }
        }
    }
    component Pair: RowLayout {
        property string label: ""
        property string value: ""
        Layout.fillWidth: true
        Label {
            Layout.fillWidth: true
            text: parent.label
            color: Theme.secondaryText
        }
        Label {
            text: parent.value
            color: Theme.text
            font.family: "monospace"
        }
    }
    component Card: Rectangle {
        default property alias content: inner.data
        Layout.fillWidth: true
        implicitHeight: inner.implicitHeight + 24
        radius: Theme.radius
        color: Theme.surface
        border.color: Theme.separator
        ColumnLayout {
            id: inner
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 6
        }
    }
    component Heading: Label {
        Layout.fillWidth: true
        Layout.topMargin: 8
        color: Theme.text
        font.bold: true
        font.pixelSize: Theme.bodySize + 2
    }

    ScrollView {
        id: scroller
        objectName: "budgetScroll"
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: scroller.availableWidth - 32
            x: 16
            spacing: 10

            Label {
                Layout.fillWidth: true
                text: root.t("SCHOOL_BUDGET.COST_NOTICE")
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
            RowLayout {
                spacing: 12
                Label { text: root.t("SCHOOL_BUDGET.MONTH"); color: Theme.text }
                ComboBox {
                    objectName: "budgetMonth"
                    Layout.preferredWidth: 200
                    enabled: root.idle
                    model: root.ready ? root.model.months : []
                    textRole: "label"
                    valueRole: "value"
                    currentIndex: root.ready ? root.indexOf(root.model.months, root.model.month) : -1
                    onActivated: index => root.model.month = root.model.months[index].value
                }
                Label { objectName: "budgetSchoolLabel"; text: root.ready ? root.model.schoolLabel : ""; color: Theme.text }
                ComboBox {
                    objectName: "budgetSchool"
                    Layout.preferredWidth: 200
                    enabled: root.idle
                    model: root.ready ? root.model.schools : []
                    textRole: "label"
                    valueRole: "value"
                    currentIndex: root.ready ? root.indexOf(root.model.schools, root.model.school) : -1
                    onActivated: index => root.model.school = root.model.schools[index].value
                }
                Label { text: root.t("SCHOOL_BUDGET.TAB"); color: Theme.text }
                ComboBox {
                    objectName: "budgetTab"
                    Layout.preferredWidth: 200
                    enabled: root.idle
                    model: root.ready ? root.model.pages : []
                    textRole: "label"
                    valueRole: "value"
                    currentIndex: root.ready ? root.indexOf(root.model.pages, root.model.page) : -1
                    onActivated: index => root.model.page = root.model.pages[index].value
                }
                Button {
                    objectName: "budgetRefresh"
                    text: root.t("COMMON.REFRESH")
                    enabled: root.idle
                    onClicked: root.model.load()
                }
            }
            BusyIndicator {
                objectName: "budgetLoading"
                visible: root.ready && !root.idle
                running: visible
            }
            Label {
                objectName: "budgetError"
                Layout.fillWidth: true
                visible: text.length > 0
                text: root.ready ? root.model.error : ""
                color: Theme.danger
                wrapMode: Text.Wrap
            }
            Label {
                objectName: "budgetUnavailable"
                Layout.fillWidth: true
                visible: root.ready && root.model.usageUnavailable
                text: root.t("SCHOOL_BUDGET.UNAVAILABLE")
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }

            // --- overview
            ColumnLayout {
                objectName: "budgetOverview"
                Layout.fillWidth: true
                visible: root.page === "overview"
                spacing: 10

                Label {
                    Layout.fillWidth: true
                    visible: root.ready && root.model.showComputedNote
                    text: root.t("SCHOOL_BUDGET.COMPUTED_NOTE")
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                }
                ColumnRepeater {
                    spacing: 10
                    model: root.ready ? root.model.cards : []
                    delegate: Card {
                        id: card
                        required property var modelData
                        objectName: "budgetCard_" + modelData.key
                        Lines { Layout.fillWidth: true; lines: card.modelData.lines }
                        Pair { label: root.t("SCHOOL_BUDGET.BUDGET"); value: card.modelData.budget }
                        Pair { label: root.t("SCHOOL_BUDGET.REMAINING"); value: card.modelData.remaining }
                        Label {
                            visible: text.length > 0
                            text: card.modelData.basis
                            color: Theme.secondaryText
                        }
                        Label {
                            objectName: "budgetStatus_" + card.modelData.key
                            visible: text.length > 0
                            text: card.modelData.status
                            color: card.modelData.exceeded ? Theme.danger : "#d97706"
                            font.bold: true
                        }
                        RowLayout {
                            visible: card.modelData.hasButtons
                            Button {
                                objectName: "budgetEdit_" + card.modelData.key
                                visible: card.modelData.canEdit
                                flat: true
                                text: root.t("SCHOOL_BUDGET.EDIT")
                                enabled: root.idle
                                onClicked: root.model.editBudget(card.modelData.key)
                            }
                            Button {
                                objectName: "budgetHistory_" + card.modelData.key
                                flat: true
                                text: root.t("SCHOOL_BUDGET.HISTORY")
                                enabled: root.idle
                                onClicked: root.model.loadHistory(card.modelData.key)
                            }
                        }
                    }
                }
                Heading { text: root.t("SCHOOL_BUDGET.TREND") }
                BarChart {
                    objectName: "budgetTrendChart"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 180
                    visible: root.ready && root.model.trend.length > 0
                    namePrefix: "budgetTrendBar"
                    maximum: root.ready ? root.model.trendMaximum : 0
                    bars: {
                        const out = []
                        const list = root.ready ? root.model.trend : []
                        for (let i = 0; i < list.length; ++i)
                            out.push({label: list[i].shortTitle, value: list[i].value, valueText: list[i].valueText})
                        return out
                    }
                }
                ColumnRepeater {
                    spacing: 10
                    model: root.ready ? root.model.trend : []
                    delegate: Lines {
                        required property var modelData
                        objectName: "budgetTrendRow_" + modelData.key
                        Layout.fillWidth: true
                        lines: modelData.lines
                    }
                }
                Heading { text: root.t("SCHOOL_BUDGET.PER_MODEL") }
                ColumnRepeater {
                    spacing: 10
                    model: root.ready ? root.model.modelRows : []
                    delegate: Lines {
                        required property var modelData
                        Layout.fillWidth: true
                        lines: modelData.lines
                    }
                }
                ColumnRepeater {
                    spacing: 10
                    model: root.ready ? root.model.perUseRows : []
                    delegate: Pair {
                        required property var modelData
                        label: modelData.label
                        value: modelData.value
                    }
                }
                ColumnRepeater {
                    spacing: 10
                    model: root.ready ? root.model.invoiceCheck : []
                    delegate: Pair {
                        required property var modelData
                        label: modelData.label
                        value: modelData.value
                    }
                }
                Label {
                    visible: text.length > 0
                    text: root.ready ? root.model.measuredAtLine : ""
                    color: Theme.secondaryText
                }
                Label {
                    visible: text.length > 0
                    text: root.ready ? root.model.rateLine : ""
                    color: Theme.secondaryText
                }
            }

            // --- people
            ColumnLayout {
                objectName: "budgetPeople"
                Layout.fillWidth: true
                visible: root.page === "people"
                spacing: 10
                Label {
                    Layout.fillWidth: true
                    text: root.t("SCHOOL_BUDGET.INITIALS_NOTE")
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                }
                Heading {
                    visible: root.ready && root.model.hasRoleDefaults
                    text: root.t("SCHOOL_BUDGET.ROLE_DEFAULTS")
                }
                ColumnRepeater {
                    spacing: 10
                    model: root.ready ? root.model.roleRows.filter(function(r) { return r.section === "organisation" }) : []
                    delegate: roleRowDelegate
                }
                Label {
                    objectName: "budgetPupilsHint"
                    Layout.fillWidth: true
                    visible: root.ready && root.model.hasRoleDefaults && root.model.pupilsHint
                    text: root.t("SCHOOL_BUDGET.PUPILS_HINT")
                    color: Theme.secondaryText
                    font.pixelSize: 11
                    wrapMode: Text.Wrap
                }
                Heading {
                    visible: root.ready && root.model.schoolRolesHeader.length > 0
                    text: root.ready ? root.model.schoolRolesHeader : ""
                }
                ColumnRepeater {
                    spacing: 10
                    model: root.ready ? root.model.roleRows.filter(function(r) { return r.section === "school" }) : []
                    delegate: roleRowDelegate
                }
                Component {
                    id: roleRowDelegate
                    ColumnLayout {
                        id: roleRow
                        required property var modelData
                        objectName: "budgetRole_" + modelData.key
                        Layout.fillWidth: true
                        spacing: 2
                        Label { text: roleRow.modelData.text; color: Theme.text }
                        RowLayout {
                            visible: roleRow.modelData.canEdit
                            Button {
                                objectName: "budgetEdit_" + roleRow.modelData.key
                                flat: true
                                text: root.t("SCHOOL_BUDGET.EDIT")
                                enabled: root.idle
                                onClicked: root.model.editBudget(roleRow.modelData.key)
                            }
                            Button {
                                objectName: "budgetHistory_" + roleRow.modelData.key
                                flat: true
                                text: root.t("SCHOOL_BUDGET.HISTORY")
                                enabled: root.idle
                                onClicked: root.model.loadHistory(roleRow.modelData.key)
                            }
                        }
                    }
                }
                RowLayout {
                    spacing: 8
                    Label { text: root.t("SCHOOL_BUDGET.EMAIL"); color: Theme.text }
                    TextField {
                        objectName: "budgetPersonEmail"
                        Layout.preferredWidth: 260
                        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                        text: root.ready ? root.model.email : ""
                        onTextEdited: root.model.email = text
                    }
                    Button {
                        objectName: "budgetFindPerson"
                        text: root.t("SCHOOL_BUDGET.FIND")
                        enabled: root.idle && root.model.email.indexOf("@") >= 0
                        onClicked: root.model.findPerson()
                    }
                }
                Label {
                    visible: root.ready && root.model.peopleTruncated
                    text: root.t("SCHOOL_BUDGET.PEOPLE_TRUNCATED")
                    color: Theme.secondaryText
                }
                Label {
                    objectName: "budgetNoPeople"
                    visible: root.idle && root.model.people.length === 0 && root.model.error.length === 0
                    text: root.t("SCHOOL_BUDGET.NO_PEOPLE")
                    color: Theme.secondaryText
                }
                ColumnRepeater {
                    spacing: 10
                    model: root.ready ? root.model.people : []
                    delegate: Card {
                        id: person
                        required property var modelData
                        objectName: "budgetPerson_" + modelData.key
                        Lines { Layout.fillWidth: true; lines: person.modelData.lines }
                        RowLayout {
                            visible: person.modelData.hasButtons
                            Button {
                                objectName: "budgetEdit_" + person.modelData.key
                                flat: true
                                text: root.t("SCHOOL_BUDGET.EDIT")
                                enabled: root.idle
                                onClicked: root.model.editBudget(person.modelData.key)
                            }
                            Button {
                                objectName: "budgetHistory_" + person.modelData.key
                                flat: true
                                text: root.t("SCHOOL_BUDGET.HISTORY")
                                enabled: root.idle
                                onClicked: root.model.loadHistory(person.modelData.key)
                            }
                        }
                    }
                }
            }

            ColumnLayout {
                objectName: "budgetDeviations"
                Layout.fillWidth: true
                visible: root.page === "people"
                spacing: 6
                Heading { text: root.t("SCHOOL_BUDGET.DEVIATIONS") }
                ColumnRepeater {
                    spacing: 6
                    model: root.ready ? root.model.deviations : []
                    delegate: ColumnLayout {
                        id: deviation
                        required property var modelData
                        objectName: "budgetDeviation_" + modelData.key
                        Layout.fillWidth: true
                        spacing: 1
                        Label { text: deviation.modelData.title; color: Theme.text; font.bold: true }
                        Label { text: deviation.modelData.budget; color: Theme.text }
                        Label { text: deviation.modelData.reason; color: Theme.secondaryText; wrapMode: Text.Wrap; Layout.fillWidth: true }
                        Label { text: deviation.modelData.changedBy; color: Theme.secondaryText }
                        Label {
                            objectName: "budgetDeviationChangedAt_" + deviation.modelData.key
                            text: deviation.modelData.changedAt
                            color: Theme.secondaryText
                        }
                        Button {
                            objectName: "budgetHistory_" + deviation.modelData.key
                            flat: true
                            text: root.t("SCHOOL_BUDGET.HISTORY")
                            enabled: root.idle
                            onClicked: root.model.loadHistory(deviation.modelData.key)
                        }
                    }
                }
            }

            // --- alerts
            ColumnLayout {
                objectName: "budgetAlerts"
                Layout.fillWidth: true
                visible: root.page === "alerts"
                spacing: 10
                Button {
                    objectName: "budgetAcknowledge"
                    text: root.t("SCHOOL_BUDGET.ALERTS_ACKNOWLEDGE")
                    enabled: root.idle && root.model.unseenAlerts > 0
                    onClicked: root.model.acknowledgeAlerts()
                }
                Label {
                    visible: root.idle && root.model.alerts.length === 0
                             && root.model.error.length === 0
                    text: root.t("SCHOOL_BUDGET.ALERTS_NONE")
                    color: Theme.secondaryText
                }
                ColumnRepeater {
                    spacing: 10
                    model: root.ready ? root.model.alerts : []
                    delegate: Card {
                        id: alert
                        required property var modelData
                        objectName: "budgetAlert_" + modelData.key
                        Label { text: alert.modelData.title; color: Theme.text; font.bold: true }
                        Label {
                            text: alert.modelData.status
                            color: alert.modelData.exceeded ? Theme.danger : "#d97706"
                        }
                        Label { text: alert.modelData.figures; color: Theme.text }
                        Label {
                            text: alert.modelData.date
                            color: Theme.secondaryText
                            font.pixelSize: 11
                        }
                        Label {
                            visible: alert.modelData.seen
                            text: root.t("SCHOOL_BUDGET.ALERT_SEEN")
                            color: Theme.secondaryText
                        }
                    }
                }
            }

            Label {
                objectName: "budgetRecipientsUnavailable"
                visible: root.page === "alerts" && root.ready && !root.model.recipientsShown && root.model.recipientsFailed
                text: root.t("SCHOOL_BUDGET.RECIPIENTS_UNAVAILABLE")
                color: Theme.secondaryText
            }
            Card {
                objectName: "budgetRecipients"
                visible: root.page === "alerts" && root.ready && root.model.recipientsShown
                Heading { text: root.t("SCHOOL_BUDGET.RECIPIENTS") }
                Label {
                    visible: root.ready && root.model.chosen.length === 0
                    text: root.t("SCHOOL_BUDGET.RECIPIENTS_NONE")
                    color: Theme.secondaryText
                }
                Repeater {
                    model: root.ready ? root.model.chosen : []
                    delegate: RowLayout {
                        required property var modelData
                        required property int index
                        objectName: "budgetRecipient_" + index
                        Layout.fillWidth: true
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            Label { text: modelData.name; color: Theme.text }
                            Label { text: modelData.email; color: Theme.secondaryText; font.pixelSize: 11 }
                        }
                        Button {
                            objectName: "budgetRecipientRemove_" + index
                            flat: true
                            text: "\u2715"
                            Accessible.name: root.t("SCHOOL_BUDGET.RECIPIENTS_REMOVE")
                            enabled: root.idle
                            onClicked: root.model.removeRecipient(index)
                        }
                    }
                }
                Label { text: root.t("SCHOOL_BUDGET.RECIPIENTS_SEARCH"); color: Theme.secondaryText }
                TextField {
                    objectName: "budgetRecipientSearch"
                    Layout.fillWidth: true
                    inputMethodHints: Qt.ImhNoPredictiveText
                    text: root.ready ? root.model.recipientSearch : ""
                    onTextEdited: root.model.recipientSearch = text
                }
                Label {
                    visible: root.ready && root.model.recipientSearch.trim().length > 0 && root.model.candidates.length === 0
                    text: root.t("SCHOOL_BUDGET.RECIPIENTS_NO_MATCH")
                    color: Theme.secondaryText
                }
                Repeater {
                    model: root.ready ? root.model.candidates : []
                    delegate: Button {
                        required property var modelData
                        required property int index
                        objectName: "budgetCandidate_" + index
                        Layout.fillWidth: true
                        flat: true
                        text: modelData.name + (modelData.email.length > 0 ? " \u00b7 " + modelData.email : "")
                        enabled: root.idle
                        onClicked: root.model.addRecipient(index)
                    }
                }
                Label {
                    visible: root.ready && root.model.recipientsSaved && !root.model.recipientsEdited
                    text: root.t("SCHOOL_BUDGET.RECIPIENTS_SAVED")
                    color: "#2e9d4f"
                }
                Button {
                    objectName: "budgetRecipientsSave"
                    text: root.t("COMMON.SAVE")
                    enabled: root.idle && root.model.recipientsEdited
                    onClicked: root.model.saveRecipients()
                }
                Label {
                    Layout.fillWidth: true
                    text: root.ready ? root.model.recipientsHint : ""
                    color: Theme.secondaryText
                    font.pixelSize: 11
                    wrapMode: Text.Wrap
                }
            }

            // --- settings
            Card {
                objectName: "budgetSettings"
                visible: root.page === "settings"
                Switch {
                    objectName: "budgetShowPeople"
                    text: root.t("SCHOOL_BUDGET.SHOW_PEOPLE")
                    checked: root.ready && root.model.showPeople
                    enabled: root.idle && root.model.canEditSettings
                    // The switch shows the stored value; a change is a save.
                    onToggled: {
                        const wanted = checked
                        checked = Qt.binding(() => root.ready && root.model.showPeople)
                        root.model.saveCostSettings(wanted)
                    }
                }
                Label {
                    Layout.fillWidth: true
                    text: root.t("SCHOOL_BUDGET.SHOW_PEOPLE_HINT")
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                }
                Label {
                    visible: root.ready && root.model.settingsBoardOnly
                    text: root.t("SCHOOL_BUDGET.SETTINGS_BOARD_ONLY")
                    color: Theme.secondaryText
                }
                Label {
                    visible: text.length > 0
                    text: root.ready ? root.model.settingsUpdatedBy : ""
                    color: Theme.secondaryText
                }
                Label {
                    visible: text.length > 0
                    text: root.ready ? root.model.settingsUpdated : ""
                    color: Theme.secondaryText
                }
            }

            // --- chat usage
            Card {
                objectName: "budgetChat"
                visible: root.page === "chat"
                Repeater {
                    model: root.ready ? root.model.chatFigures : []
                    delegate: Pair {
                        required property var modelData
                        label: modelData.label
                        value: modelData.value
                    }
                }
                Repeater {
                    model: root.ready ? root.model.chatModels : []
                    delegate: Pair {
                        required property var modelData
                        objectName: "budgetChatModel_" + modelData.key
                        label: modelData.title
                        value: modelData.value
                    }
                }
            }
            Item { Layout.preferredHeight: 16 }
        }
    }

    // The budget editor of one card.
    Popup {
        id: editor
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        width: 420
        modal: true
        closePolicy: Popup.NoAutoClose
        visible: root.ready && root.model.editing
        background: Rectangle {
            radius: Theme.radius
            color: Theme.surface
            border.color: Theme.separator
        }
        contentItem: ColumnLayout {
            objectName: "budgetEditor"
            spacing: 8
            Label {
                text: root.ready ? root.model.editorTitle : ""
                color: Theme.text
                font.bold: true
                font.pixelSize: Theme.bodySize + 2
            }
            Label { text: root.t("SCHOOL_BUDGET.BUDGET"); color: Theme.secondaryText }
            TextField {
                objectName: "budgetEditorAmount"
                Layout.fillWidth: true
                enabled: root.ready && !root.model.editorSaving
                text: root.ready ? root.model.editorAmount : ""
                onTextEdited: root.model.editorAmount = text
            }
            Label {
                Layout.fillWidth: true
                text: root.t("SCHOOL_BUDGET.EMPTY_FOLLOWS")
                color: Theme.secondaryText
                font.pixelSize: 11
                wrapMode: Text.Wrap
            }
            Label { text: root.t("SCHOOL_BUDGET.APPLIES_FROM"); color: Theme.secondaryText }
            TextField {
                objectName: "budgetEditorFrom"
                Layout.fillWidth: true
                enabled: root.ready && !root.model.editorSaving
                text: root.ready ? root.model.editorFrom : ""
                onTextEdited: root.model.editorFrom = text
            }
            Label {
                objectName: "budgetEditorAppliesNote"
                Layout.fillWidth: true
                text: root.t("SCHOOL_BUDGET.APPLIES_NOTE")
                color: Theme.secondaryText
                font.pixelSize: 11
                wrapMode: Text.Wrap
            }
            Label { text: root.t("SCHOOL_BUDGET.REASON"); color: Theme.secondaryText }
            TextBox {
                objectName: "budgetEditorReason"
                Layout.fillWidth: true
                enabled: root.ready && !root.model.editorSaving
                Layout.preferredHeight: 70
                wrapMode: TextEdit.Wrap
                text: root.ready ? root.model.editorReason : ""
                onTextChanged: if (root.ready && text !== root.model.editorReason) root.model.editorReason = text
            }
            Label {
                objectName: "budgetEditorError"
                Layout.fillWidth: true
                visible: text.length > 0
                text: root.ready ? root.model.editorError : ""
                color: Theme.danger
                wrapMode: Text.Wrap
            }
            BusyIndicator {
                visible: root.ready && root.model.editorSaving
                running: visible
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                Button {
                    objectName: "budgetEditorCancel"
                    text: root.t("COMMON.CLOSE")
                    enabled: root.ready && !root.model.editorSaving
                    // Changed input is dropped only after the question.
                    onClicked: if (root.model.editorDirty) leaveQuestion.open(); else root.model.cancelEdit()
                }
                Button {
                    objectName: "budgetEditorSave"
                    text: root.t("COMMON.SAVE")
                    enabled: root.ready && root.model.editorCanSave
                    onClicked: root.model.saveBudget()
                }
            }
        }
    }

    // Before changed input of the budget editor is dropped.
    Popup {
        id: leaveQuestion
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        width: 380
        modal: true
        closePolicy: Popup.NoAutoClose
        background: Rectangle {
            radius: Theme.radius
            color: Theme.surface
            border.color: Theme.separator
        }
        contentItem: ColumnLayout {
            objectName: "budgetLeaveQuestion"
            spacing: 12
            Label {
                objectName: "budgetLeaveTitle"
                Layout.fillWidth: true
                text: root.t("SHARED.WORKFLOW.UNSAVED_EDITOR_CHANGES_TITLE")
                color: Theme.text
                font.bold: true
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                Button {
                    objectName: "budgetLeaveDiscard"
                    palette.active.buttonText: Theme.danger
                    palette.inactive.buttonText: Theme.danger
                    text: root.t("COMMON.CLOSE")
                    onClicked: {
                        leaveQuestion.close()
                        root.model.cancelEdit()
                    }
                }
                Button {
                    objectName: "budgetLeaveKeep"
                    text: root.t("COMMON.CANCEL")
                    onClicked: leaveQuestion.close()
                }
            }
        }
    }

    // The changes of one budget.
    Popup {
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        width: 460
        height: Math.min(480, implicitHeight)
        modal: true
        visible: root.ready && root.model.historyOpen
        onClosed: if (root.ready && root.model.historyOpen) root.model.closeHistory()
        background: Rectangle {
            radius: Theme.radius
            color: Theme.surface
            border.color: Theme.separator
        }
        contentItem: ColumnLayout {
            objectName: "budgetHistorySheet"
            spacing: 6
            Label {
                text: root.t("SCHOOL_BUDGET.HISTORY")
                color: Theme.text
                font.bold: true
                font.pixelSize: Theme.bodySize + 2
            }
            Label {
                visible: root.ready && root.model.history.length === 0
                text: root.t("SCHOOL_BUDGET.NO_HISTORY")
                color: Theme.secondaryText
            }
            ColumnRepeater {
                spacing: 6
                model: root.ready ? root.model.history : []
                delegate: ColumnLayout {
                    required property var modelData
                    objectName: "budgetHistoryEntry_" + modelData.key
                    Layout.fillWidth: true
                    spacing: 1
                    Label { text: modelData.changedAt; color: Theme.secondaryText; font.pixelSize: 11 }
                    Label { text: modelData.actor; color: Theme.text }
                    Label { text: modelData.reason; color: Theme.text; wrapMode: Text.Wrap; Layout.fillWidth: true }
                    Label { text: modelData.change; color: Theme.text; font.bold: true }
                }
            }
            Button {
                objectName: "budgetHistoryClose"
                Layout.alignment: Qt.AlignRight
                text: root.t("COMMON.CLOSE")
                onClicked: root.model.closeHistory()
            }
        }
    }
}
