import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Admin

// The employees or the students of the selected school: the toolbar with
// the search, the group filter (students), the actions of the selection and
// the refresh; the failure of the last load; the table with its sortable
// headers and row menu; the confirmations and the expiry and departments
// sheets.
Item {
    id: root
    objectName: "peopleScreen"
    property var admin: null
    property var model: null
    readonly property bool students: model !== null && model.kind === "students"
    readonly property string prefix: students ? "students" : "employees"
    // The ids the open row menu acts on.
    property var menuIds: []

    // Column kinds: 0 number, 1 first, 2 last, 3 e-mail, 4 group, 5 function,
    // 6 teacher, 7 account, 8 status, 9 access, 10 expiry.
    // Wide enough for each column's title in every language.
    readonly property var kindWidths: [80, 100, 110, 170, 80, 80, 90, 80, 70, 70, 90]
    readonly property var columnKinds: students ? [0, 1, 2, 3, 4, 7, 8, 9] : [1, 2, 3, 5, 6, 7, 8, 9, 10]

    // One of the access cell's icons: its setting's colour and tooltip.
    component PersonAccessIcon: Icon {
        required property int index
        required property Item owner
        objectName: "personAccess_" + owner.personId + "_" + index
        readonly property string value: owner.accessValues[index] ?? ""
        color: value === "toegestaan" ? "#2e9d4f"
               : (value === "niet-toegestaan" ? Theme.danger : Theme.secondaryText)
        opacity: value === "toegestaan" || value === "niet-toegestaan" ? 1 : 0.6
        size: 14
        Accessible.name: owner.accessTexts[index] ?? ""
        ToolTip.text: owner.accessTexts[index] ?? ""
    }

    // A text cell of a row (`owner`): its column's text under its header.
    component PersonTextCell: Label {
        required property Item owner
        required property int column
        readonly property int row: owner.index
        readonly property string display: owner.cells[column] ?? ""
        readonly property int kind: owner.kinds[column] ?? -1
        objectName: "personCell_" + owner.personId + "_" + column
        x: (owner.offsets[column] ?? 0) + 8
        width: (owner.widths[column] ?? 16) - 16
        height: owner.height
        verticalAlignment: Text.AlignVCenter
        text: display
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: (kind === 8 && !owner.published) || kind === 10 ? Theme.secondaryText : Theme.text
    }
    // A flag cell of a row: the teacher's or the account's flag.
    component PersonFlagCell: Icon {
        required property Item owner
        required property int column
        readonly property int row: owner.index
        readonly property string display: owner.cells[column] ?? ""
        readonly property bool on: (owner.kinds[column] ?? -1) === 6 ? owner.teacher : owner.hasAccount
        objectName: "personCell_" + owner.personId + "_" + column
        x: (owner.offsets[column] ?? 0) + 8
        anchors.verticalCenter: owner.verticalCenter
        name: on ? "checkmark.circle.fill" : "circle"
        color: on ? "#2e9d4f" : Theme.secondaryText
        opacity: on ? 1 : 0.5
        size: 16
        Accessible.name: display
    }

    function t(key) {
        return root.admin ? root.admin.text(key) : ""
    }
    // A text about the staff, in the edition's words.
    function staffT(key) {
        return root.admin ? root.admin.text(root.admin.editionTextKey(key)) : ""
    }

    // The submenus the screen's kind never offers leave the menu once.
    property bool menuPruned: false
    function takeSubmenu(menu) {
        for (let i = 0; i < personMenu.count; ++i) {
            const entry = personMenu.itemAt(i)
            if (entry && entry.subMenu === menu) {
                personMenu.takeItem(i)
                return
            }
        }
    }
    function openMenu(ids, item, x, y) {
        if (!root.model || root.model.busy || ids.length === 0)
            return
        if (!root.menuPruned) {
            root.menuPruned = true
            if (root.students) {
                root.takeSubmenu(teacherMenu)
                root.takeSubmenu(mainMenu)
            } else {
                root.takeSubmenu(moveMenu)
            }
            if (!root.model.canAssignSchool)
                root.takeSubmenu(assignMenu)
        }
        root.menuIds = ids
        personMenu.popup(item, x, y)
    }

    Connections {
        target: root.model
        // A new search or group shows its first match.
        function onQueryChanged() {
            if (table.count > 0)
                table.positionViewAtBeginning()
        }
        function onDialogsChanged() {
            if (root.model.confirmation.length > 0)
                confirmDialog.open()
            else
                confirmDialog.close()
            if (root.model.sheet === "expiry") {
                expiryField.text = root.model.proposedExpiry
                expirySheet.open()
            } else {
                expirySheet.close()
            }
            if (root.model.sheet === "departments") {
                departmentsSheet.chosen = []
                departmentsSheet.open()
            } else {
                departmentsSheet.close()
            }
        }
    }

    // Ctrl+Shift+N adds a person while the screen has the focus; the
    // window's own menu uses the keys elsewhere, so they are taken here
    // before any shortcut sees them.
    function isAddKey(event) {
        return event.key === Qt.Key_N && (event.modifiers & Qt.ControlModifier) && (event.modifiers & Qt.ShiftModifier)
    }
    Keys.onShortcutOverride: event => {
        if (root.isAddKey(event))
            event.accepted = true
    }
    Keys.onPressed: event => {
        if (!root.isAddKey(event))
            return
        event.accepted = true
        if (root.model !== null && !root.model.busy)
            root.model.addPerson()
    }
    Shortcut {
        sequence: "Ctrl+R"
        onActivated: root.model.load()
    }
    Shortcut {
        sequences: [StandardKey.Delete]
        enabled: root.model !== null && !root.model.busy
        onActivated: root.model.askDeleteSelection()
    }
    Shortcut {
        sequences: [StandardKey.SelectAll]
        enabled: root.model !== null && !root.model.busy
        onActivated: root.model.selectAll()
    }

    ColumnLayout {
        id: page
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.bottomMargin: 16
        spacing: 8

        // The toolbar. The search gives up room first (down to what a name
        // needs); where the buttons' texts still do not fit beside it (a
        // narrow window, a long language), the buttons show their symbols
        // and keep their texts as tooltips.
        RowLayout {
            id: toolbar
            objectName: "peopleToolbar"
            Layout.fillWidth: true
            spacing: 8
            readonly property int searchLeast: 160
            // The room the screen gives, not the row's own width (which its
            // buttons widen).
            readonly property bool compact: root.width - 32 < searchLeast + 5 * spacing
                                            + (groupPicker.visible ? groupPicker.Layout.preferredWidth + spacing : 0)
                                            + addButton.fullWidth + importButton.fullWidth + actionsButton.fullWidth
                                            + refreshButton.fullWidth

            TextField {
                objectName: "peopleSearch"
                Layout.fillWidth: true
                Layout.minimumWidth: toolbar.searchLeast
                Layout.maximumWidth: 260
                placeholderText: root.t("COMMON.SEARCH")
                text: root.model ? root.model.query : ""
                onTextEdited: root.model.query = text
            }
            ComboBox {
                id: groupPicker
                objectName: "peopleGroupFilter"
                visible: root.students
                Layout.preferredWidth: 180
                textRole: "name"
                valueRole: "id"
                model: root.model ? [{"id": "", "name": root.t("ADMIN.ALL_GROUPS")}].concat(root.model.groups) : []
                onActivated: root.model.groupFilter = currentValue
            }
            RowLayout {
                objectName: "peopleButtons"
                Layout.fillWidth: true
            }
            AdminToolbarButton {
                id: addButton
                objectName: "peopleAdd"
                compact: toolbar.compact
                symbol: "plus"
                text: root.students ? root.t("ADMIN.ADD_STUDENT") : root.staffT("ADMIN.ADD_EMPLOYEE")
                enabled: root.model !== null && !root.model.busy && !root.model.noSchool
                onClicked: root.model.addPerson()
            }
            AdminToolbarButton {
                id: importButton
                objectName: "peopleImportOpen"
                compact: toolbar.compact
                symbol: "arrow.up.doc"
                text: root.t("UPLOADS.TITLE_UPLOAD")
                enabled: root.model !== null && !root.model.busy && !root.model.noSchool
                onClicked: root.model.openImport()
            }
            AdminToolbarButton {
                id: actionsButton
                objectName: "peopleActions"
                compact: toolbar.compact
                symbol: "ellipsis.circle"
                text: root.t("ADMIN.ACTIONS")
                enabled: root.model !== null && root.model.selectedCount > 0 && !root.model.busy
                onClicked: root.openMenu(root.model.idsFor(-1), this, 0, height)
            }
            AdminToolbarButton {
                id: refreshButton
                objectName: "peopleRefresh"
                compact: toolbar.compact
                symbol: "arrow.clockwise"
                text: root.t("COMMON.REFRESH")
                onClicked: root.model.load()
            }
        }

        Label {
            objectName: "peopleFailure"
            Layout.fillWidth: true
            visible: root.model !== null && root.model.failure.length > 0
            text: root.model ? root.model.failure : ""
            color: Theme.danger
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: Theme.surface
            border.color: Theme.separator
            radius: Theme.radius
            clip: true

            TableHeaderRow {
                id: header
                objectName: "peopleHeader"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 1
                visible: root.model !== null && !root.model.noSchool
                titles: root.model ? root.model.headers : []
                baseWidths: root.columnKinds.map(kind => root.kindWidths[kind])
                sortColumn: root.model ? root.model.sortColumn : -1
                sortAscending: root.model ? root.model.sortAscending : true
                namePrefix: "peopleHeader_"
                shift: table.contentX - table.originX
                onSortRequested: column => root.model.sortBy(column)
            }

            // One item a row, its cells laid out under the headers: a
            // search that narrows takes away the rows that leave and keeps
            // the others as they are, a sort reads the shown rows again in
            // place.
            ListView {
                id: table
                objectName: "peopleTable"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: header.bottom
                anchors.bottom: parent.bottom
                anchors.margins: 1
                clip: true
                visible: root.model !== null && !root.model.noSchool
                enabled: root.model !== null && !root.model.busy
                model: root.model ? root.model.table : null
                boundsBehavior: Flickable.StopAtBounds
                flickableDirection: Flickable.AutoFlickDirection
                contentWidth: Math.max(width, header.totalWidth)
                reuseItems: true
                // Rows are made for the rows in sight only: a search or its
                // clearing then makes or reads again a screenful, no more.
                cacheBuffer: 0
                // Rows are chosen by clicks: no current row of the list's own.
                currentIndex: -1
                keyNavigationEnabled: false
                // The rows' colours, read once for all of them.
                readonly property color selectedColor: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.18)
                readonly property color oddColor: Theme.window
                // The columns of each kind of content.
                readonly property var textColumns: root.columnKinds.reduce((list, kind, column) => {
                    if (kind !== 6 && kind !== 7 && kind !== 9)
                        list.push(column)
                    return list
                }, [])
                readonly property var flagColumns: root.columnKinds.reduce((list, kind, column) => {
                    if (kind === 6 || kind === 7)
                        list.push(column)
                    return list
                }, [])
                readonly property var accessColumns: root.columnKinds.reduce((list, kind, column) => {
                    if (kind === 9)
                        list.push(column)
                    return list
                }, [])
                ScrollBar.vertical: ScrollBar {}

                delegate: Rectangle {
                    id: personRow
                    required property int index
                    required property string personId
                    required property var cells
                    required property bool teacher
                    required property bool hasAccount
                    required property bool published
                    required property var accessValues
                    required property var accessTexts
                    required property bool selected
                    // Where the cells stand, and their kinds.
                    readonly property var offsets: header.offsets
                    readonly property var widths: header.widths
                    readonly property var kinds: root.columnKinds
                    width: table.contentWidth
                    height: 34
                    // The even rows show the table's own surface through.
                    color: selected ? table.selectedColor : (index % 2 === 0 ? "transparent" : table.oddColor)

                    MouseArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.LeftButton | Qt.RightButton
                        onDoubleClicked: mouse => {
                            if (mouse.button !== Qt.LeftButton || root.model.busy)
                                return
                            const id = root.model.primaryFor(personRow.index)
                            if (id.length > 0)
                                root.model.editPerson(id)
                        }
                        onClicked: mouse => {
                            table.forceActiveFocus()
                            if (mouse.button === Qt.RightButton) {
                                if (!root.model.isSelected(personRow.personId))
                                    root.model.clickRow(personRow.index, false, false)
                                root.openMenu(root.model.idsFor(personRow.index), personRow, mouse.x, mouse.y)
                                return
                            }
                            root.model.clickRow(personRow.index, (mouse.modifiers & Qt.ControlModifier) !== 0,
                                                (mouse.modifiers & Qt.ShiftModifier) !== 0)
                        }
                    }

                    // The cells, made with the row: a text cell for each of the
                    // six text columns, one or two flags, the access icons.
                    PersonTextCell { owner: personRow; column: table.textColumns[0] }
                    PersonTextCell { owner: personRow; column: table.textColumns[1] }
                    PersonTextCell { owner: personRow; column: table.textColumns[2] }
                    PersonTextCell { owner: personRow; column: table.textColumns[3] }
                    PersonTextCell { owner: personRow; column: table.textColumns[4] }
                    PersonTextCell { owner: personRow; column: table.textColumns[5] }
                    PersonFlagCell { owner: personRow; column: table.flagColumns[0] }
                    PersonFlagCell {
                        owner: personRow
                        column: table.flagColumns[1] ?? -1
                        visible: column >= 0
                    }
                    Row {
                        readonly property int column: table.accessColumns[0]
                        readonly property int row: personRow.index
                        readonly property string display: ""
                        objectName: "personCell_" + personRow.personId + "_" + column
                        x: personRow.offsets[column] + 8
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        PersonAccessIcon { index: 0; owner: personRow; name: "waveform" }
                        PersonAccessIcon { index: 1; owner: personRow; name: "point.3.connected.trianglepath.dotted" }
                        PersonAccessIcon { index: 2; owner: personRow; name: "doc.richtext" }
                    }
                }
            }

            BusyIndicator {
                objectName: "peopleLoading"
                anchors.centerIn: parent
                visible: root.model !== null && root.model.loading
                running: visible
            }
            AdminTableEmpty {
                objectName: "peopleNoSchool"
                anchors.centerIn: parent
                visible: root.model !== null && root.model.noSchool
                iconName: "building.columns"
                text: root.t("ADMIN.NO_SCHOOL_SELECTED")
            }
            AdminTableEmpty {
                objectName: "peopleEmpty"
                anchors.centerIn: parent
                visible: root.model !== null && root.model.showsEmpty
                iconName: root.students ? "graduationcap" : "person.text.rectangle"
                text: root.students ? root.t("ADMIN.NO_STUDENTS_AVAILABLE") : root.staffT("ADMIN.NO_EMPLOYEES_AVAILABLE")
            }
        }
    }

    // The values of one access field, each written for the menu's people.
    component FeatureMenu: Menu {
        id: featureMenu
        property string field
        Repeater {
            model: [["standaard", "FEATURES_DIALOG.DEFAULT"], ["toegestaan", "FEATURES_DIALOG.ALLOWED"],
                    ["niet-toegestaan", "FEATURES_DIALOG.NOT_ALLOWED"]]
            MenuItem {
                required property var modelData
                objectName: "peopleMenu_" + featureMenu.field + "_" + modelData[0]
                text: root.t(modelData[1])
                onTriggered: {
                    root.model.applyAction(root.menuIds, featureMenu.field, modelData[0])
                    personMenu.close()
                }
            }
        }
    }

    Menu {
        id: personMenu
        objectName: "peopleMenu"

        MenuItem {
            objectName: "peopleMenuEdit"
            visible: root.menuIds.length === 1
            height: visible ? implicitHeight : 0
            text: root.t("COMMON.EDIT")
            onTriggered: root.model.editPerson(root.menuIds[0])
        }
        MenuItem {
            objectName: "peopleMenuHistory"
            visible: root.menuIds.length === 1
            height: visible ? implicitHeight : 0
            text: root.t("ADMIN.VIEW_WELCOME_MAIL_HISTORY")
            onTriggered: root.model.openHistory(root.menuIds[0])
        }
        MenuSeparator {
            visible: root.menuIds.length === 1
            height: visible ? implicitHeight : 0
        }
        MenuItem {
            objectName: "peopleMenuWelcome"
            text: root.t("COMMON.SEND_WELCOME_MAIL")
            onTriggered: root.model.askWelcome(root.menuIds)
        }
        Menu {
            title: root.t("ADMIN.STATUS")
            MenuItem {
                objectName: "peopleMenuPublish"
                text: root.t("ADMIN.VISIBLE")
                onTriggered: root.model.applyAction(root.menuIds, "publish", "")
            }
            MenuItem {
                objectName: "peopleMenuDraft"
                text: root.t("ADMIN.DRAFT")
                onTriggered: root.model.applyAction(root.menuIds, "draft", "")
            }
        }
        Menu {
            title: root.t("ADMIN.MANAGE_FEATURES")
            FeatureMenu {
                field: "spraakChatToegang"
                title: root.t("ADMIN.SPEECH_CHAT")
            }
            FeatureMenu {
                field: "mcpToegang"
                title: root.t("ADMIN.MCP")
            }
            FeatureMenu {
                field: "documentenMakenToegang"
                title: root.t("ADMIN.DOCUMENTS_CREATE")
            }
        }
        Menu {
            title: root.t("ADMIN.CHANGE_INTERFACE_MODE")
            MenuItem {
                objectName: "peopleMenuModeBasic"
                text: root.t("ADMIN.INTERFACE_MODE_BASIC")
                onTriggered: root.model.applyAction(root.menuIds, "interfaceMode", "basic")
            }
            MenuItem {
                objectName: "peopleMenuModeAdvanced"
                text: root.t("ADMIN.INTERFACE_MODE_ADVANCED")
                onTriggered: root.model.applyAction(root.menuIds, "interfaceMode", "advanced")
            }
        }
        Menu {
            id: moveMenu
            title: root.t("ADMIN.GROUP_MOVE.TITLE")
            Repeater {
                model: root.model && root.students ? root.model.groups : []
                MenuItem {
                    required property var modelData
                    objectName: "peopleMenuMove_" + modelData.id
                    text: modelData.name
                    onTriggered: {
                        root.model.applyAction(root.menuIds, "move", modelData.id)
                        personMenu.close()
                    }
                }
            }
        }
        Menu {
            id: teacherMenu
            title: root.t("ADMIN.CHANGE_TEACHER_STATUS")
            MenuItem {
                objectName: "peopleMenuTeacherYes"
                text: root.t("COMMON.YES")
                onTriggered: root.model.applyAction(root.menuIds, "isDocent", "true")
            }
            MenuItem {
                objectName: "peopleMenuTeacherNo"
                text: root.t("COMMON.NO")
                onTriggered: root.model.applyAction(root.menuIds, "isDocent", "false")
            }
        }
        Menu {
            id: mainMenu
            title: root.t("ADMIN.MAIN_BRANCH")
            Repeater {
                model: root.model && !root.students ? root.model.schools : []
                MenuItem {
                    required property var modelData
                    objectName: "peopleMenuMain_" + modelData.id
                    text: modelData.name
                    onTriggered: {
                        root.model.applyAction(root.menuIds, "hoofdvestiging", modelData.id)
                        personMenu.close()
                    }
                }
            }
        }
        MenuItem {
            objectName: "peopleMenuDepartments"
            visible: !root.students
            height: visible ? implicitHeight : 0
            text: root.t("ASSIGN_DEPARTMENTS.TITLE") + "\u2026"
            onTriggered: root.model.openDepartments(root.menuIds)
        }
        MenuItem {
            objectName: "peopleMenuSetExpiry"
            visible: !root.students
            height: visible ? implicitHeight : 0
            text: root.t("ADMIN.SET_EXPIRY") + "\u2026"
            onTriggered: root.model.openExpiry(root.menuIds)
        }
        MenuItem {
            objectName: "peopleMenuRemoveExpiry"
            visible: !root.students
            height: visible ? implicitHeight : 0
            text: root.t("ADMIN.REMOVE_EXPIRY")
            onTriggered: root.model.applyAction(root.menuIds, "removeExpiry", "")
        }
        Menu {
            id: assignMenu
            title: root.staffT("ADMIN.SCHOOL_ASSIGN.TITLE")
            Repeater {
                model: root.model && root.model.canAssignSchool ? root.model.otherSchools : []
                MenuItem {
                    required property var modelData
                    objectName: "peopleMenuAssign_" + modelData.id
                    text: modelData.name
                    onTriggered: {
                        root.model.askAssign(root.menuIds, modelData.id)
                        personMenu.close()
                    }
                }
            }
        }
        MenuSeparator {}
        MenuItem {
            objectName: "peopleMenuDelete"
            text: root.t("COMMON.DELETE")
            onTriggered: root.model.askDelete(root.menuIds)
        }
    }

    Dialog {
        id: confirmDialog
        objectName: "peopleConfirmDialog"
        anchors.centerIn: parent
        modal: true
        width: 440
        title: root.model ? root.model.confirmationTitle : ""
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onClosed: if (root.model && root.model.confirmation.length > 0) root.model.cancelConfirmation()
        contentItem: Label {
            objectName: "peopleConfirmMessage"
            text: root.model ? root.model.confirmationMessage : ""
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        footer: DialogButtonBox {
            Button {
                objectName: "peopleConfirmCancel"
                text: root.t("COMMON.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: root.model.cancelConfirmation()
            }
            Button {
                objectName: "peopleConfirmAccept"
                text: root.model ? root.model.confirmationButton : ""
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                onClicked: root.model.confirm()
            }
        }
    }

    // The expiry date of the selected people: four presets from today and
    // a day field that takes no day before today; Save (Return) applies,
    // Cancel (Escape) does nothing.
    Dialog {
        id: expirySheet
        objectName: "peopleExpirySheet"
        anchors.centerIn: parent
        modal: true
        width: 520
        title: root.t("ADMIN.SET_EXPIRY")
        closePolicy: Popup.CloseOnEscape
        onClosed: if (root.model && root.model.sheet === "expiry") root.model.closeSheet()
        readonly property bool acceptable: root.model !== null && root.model.expiryAcceptable(expiryField.text)
        Shortcut {
            sequences: ["Return", "Enter"]
            enabled: expirySheet.visible && expirySheet.acceptable
            onActivated: root.model.applyExpiry(expiryField.text)
        }
        contentItem: ColumnLayout {
            spacing: 14
            Label {
                objectName: "peopleExpirySubject"
                Layout.fillWidth: true
                text: root.admin && root.model ? root.admin.text("ADMIN.SET_EXPIRY_FOR", {"naam": root.model.sheetNames}) : ""
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                textFormat: Text.PlainText
                color: Theme.secondaryText
            }
            RowLayout {
                spacing: 6
                Repeater {
                    model: [{"months": 1, "key": "ADMIN.EXPIRY_IN_1_MONTH"}, {"months": 2, "key": "ADMIN.EXPIRY_IN_2_MONTHS"},
                            {"months": 3, "key": "ADMIN.EXPIRY_IN_3_MONTHS"}, {"months": 6, "key": "ADMIN.EXPIRY_IN_6_MONTHS"}]
                    Button {
                        required property var modelData
                        objectName: "peopleExpiryPreset_" + modelData.months
                        text: root.t(modelData.key)
                        onClicked: expiryField.text = root.model.expiryInMonths(modelData.months)
                    }
                }
            }
            Label {
                text: root.t("ADMIN.EXPIRY_CUSTOM_DATE")
            }
            TextField {
                id: expiryField
                objectName: "peopleExpiryDate"
                Layout.fillWidth: true
                inputMask: "9999-99-99"
                placeholderText: root.model ? root.model.firstExpiryDay : ""
            }
            Label {
                objectName: "peopleExpiryProblem"
                Layout.fillWidth: true
                visible: !expirySheet.acceptable
                text: root.t("ADMIN.EXPIRY_DATE_INVALID")
                color: Theme.danger
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
        }
        footer: DialogButtonBox {
            Button {
                objectName: "peopleExpiryCancel"
                text: root.t("COMMON.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: root.model.closeSheet()
            }
            Button {
                objectName: "peopleExpiryApply"
                text: root.t("COMMON.SAVE")
                enabled: expirySheet.acceptable
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                onClicked: root.model.applyExpiry(expiryField.text)
            }
        }
    }

    // The departments for the selected employees: none ticked at first;
    // Save (Return) adds the ticked ones in the school's order.
    Dialog {
        id: departmentsSheet
        objectName: "peopleDepartmentsSheet"
        property var chosen: []
        anchors.centerIn: parent
        modal: true
        width: 440
        title: root.t("ASSIGN_DEPARTMENTS.TITLE")
        closePolicy: Popup.CloseOnEscape
        onClosed: if (root.model && root.model.sheet === "departments") root.model.closeSheet()
        Shortcut {
            sequences: ["Return", "Enter"]
            enabled: departmentsSheet.visible && departmentsSheet.chosen.length > 0
            onActivated: root.model.applyDepartments(departmentsSheet.chosen)
        }
        contentItem: ColumnLayout {
            spacing: 12
            Label {
                objectName: "peopleDepartmentsMessage"
                Layout.fillWidth: true
                text: root.admin && root.model
                      ? root.admin.text(root.admin.editionTextKey("ASSIGN_DEPARTMENTS.MULTIPLE_EMPLOYEES_MESSAGE"), {"count": String(root.model.sheetCount)}) : ""
                color: Theme.secondaryText
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            Label {
                objectName: "peopleDepartmentsNone"
                Layout.fillWidth: true
                visible: root.model !== null && root.model.departments.length === 0
                text: root.t("ASSIGN_DEPARTMENTS.NO_DEPARTMENTS_WARNING")
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
            ColumnRepeater {
                spacing: 6
                model: root.model ? root.model.departments : []
                Switch {
                    required property string modelData
                    objectName: "peopleDepartment_" + modelData
                    text: modelData
                    checked: departmentsSheet.chosen.indexOf(modelData) >= 0
                    onToggled: {
                        const next = departmentsSheet.chosen.filter(name => name !== modelData)
                        if (checked)
                            next.push(modelData)
                        departmentsSheet.chosen = next
                    }
                }
            }
        }
        footer: DialogButtonBox {
            Button {
                objectName: "peopleDepartmentsCancel"
                text: root.t("ASSIGN_DEPARTMENTS.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: root.model.closeSheet()
            }
            Button {
                objectName: "peopleDepartmentsApply"
                text: root.t("ASSIGN_DEPARTMENTS.SAVE")
                enabled: departmentsSheet.chosen.length > 0
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                onClicked: root.model.applyDepartments(departmentsSheet.chosen)
            }
        }
    }

    // The editor of one person, over the table: the title, the model's
    // error, the form (off while the model is busy), and the bar with the
    // progress, Cancel (Escape) and Save (Return).
    Popup {
        id: editorSheet
        objectName: "peopleEditorSheet"
        anchors.centerIn: parent
        width: Math.max(460, Math.min(520, root.width - 32))
        height: Math.max(360, Math.min(implicitHeight, root.height - 16))
        modal: true
        visible: root.model !== null && root.model.editor !== null
        // Escape and Cancel ask first while a value was changed.
        closePolicy: Popup.NoAutoClose
        onClosed: if (root.model) root.model.closeEditor()
        readonly property bool canSave: root.model !== null && root.model.editor !== null
                                        && root.model.editor.valid && !root.model.busy
        function requestClose() {
            if (root.model === null || root.model.editor === null)
                return
            if (root.model.editor.dirty)
                unsavedPerson.open()
            else
                root.model.closeEditor()
        }
        Shortcut {
            sequences: [StandardKey.Cancel]
            enabled: editorSheet.visible && !unsavedPerson.visible
            onActivated: editorSheet.requestClose()
        }
        UnsavedChangesDialog {
            id: unsavedPerson
            canSave: editorSheet.canSave
            onSaveChosen: if (root.model && root.model.editor) root.model.editor.save()
            onDiscardChosen: if (root.model) root.model.closeEditor()
        }
        background: Rectangle {
            objectName: "peopleEditorFrame"
            color: Theme.window
            radius: Theme.radius
            border.color: Theme.separator
        }
        Shortcut {
            sequences: ["Return", "Enter"]
            enabled: editorSheet.visible && editorSheet.canSave
            onActivated: root.model.editor.save()
        }
        contentItem: Loader {
            active: root.model !== null && root.model.editor !== null
            sourceComponent: ColumnLayout {
                id: form
                readonly property var editor: root.model.editor
                readonly property string prefix: editor.isStudent ? "LEERLING_FORMULIER.FORM." : "MEDEWERKER_FORMULIER.FORM."
                spacing: 6
                Label {
                    objectName: "peopleEditorTitle"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 4
                    text: form.editor.title
                    font.bold: true
                    font.pixelSize: 16
                }
                RowLayout {
                    objectName: "peopleEditorErrorRow"
                    Layout.fillWidth: true
                    visible: editorError.text.length > 0
                    spacing: 6
                    Icon {
                        objectName: "peopleEditorErrorIcon"
                        Layout.alignment: Qt.AlignTop
                        name: "exclamationmark.triangle.fill"
                        color: Theme.danger
                        size: 16
                    }
                    Label {
                        id: editorError
                        objectName: "peopleEditorError"
                        Layout.fillWidth: true
                        text: root.admin ? root.admin.modelError : ""
                        color: Theme.danger
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                    }
                }
                ColumnLayout {
                    objectName: "peopleEditorForm"
                    Layout.fillWidth: true
                    spacing: 6
                    enabled: !root.model.busy
                    Label {
                        visible: form.editor.isStudent
                        text: root.t("LEERLING_FORMULIER.FORM.STUDENT_NUMBER_LABEL")
                    }
                    TextField {
                        objectName: "peopleEditorStudentNumber"
                        visible: form.editor.isStudent
                        enabled: form.editor.isNew
                        Layout.fillWidth: true
                        text: form.editor.studentNumber
                        onTextEdited: form.editor.studentNumber = text
                    }
                    Label { text: root.t(form.prefix + "FIRST_NAME_LABEL") }
                    TextField {
                        objectName: "peopleEditorFirstName"
                        Layout.fillWidth: true
                        text: form.editor.firstName
                        onTextEdited: form.editor.firstName = text
                    }
                    Label { text: root.t(form.prefix + "PREFIX_LABEL") }
                    TextField {
                        objectName: "peopleEditorPrefix"
                        Layout.fillWidth: true
                        text: form.editor.prefix
                        onTextEdited: form.editor.prefix = text
                    }
                    Label { text: root.t(form.prefix + "LAST_NAME_LABEL") }
                    TextField {
                        objectName: "peopleEditorLastName"
                        Layout.fillWidth: true
                        text: form.editor.lastName
                        onTextEdited: form.editor.lastName = text
                    }
                    Label { text: root.t(form.prefix + "EMAIL_LABEL") }
                    TextField {
                        objectName: "peopleEditorEmail"
                        Layout.fillWidth: true
                        enabled: !form.editor.hasAccount
                        text: form.editor.email
                        onTextEdited: form.editor.email = text
                    }
                    Label {
                        visible: !form.editor.isStudent
                        text: root.t("MEDEWERKER_FORMULIER.FORM.FUNCTION_LABEL")
                    }
                    TextField {
                        objectName: "peopleEditorFunction"
                        visible: !form.editor.isStudent
                        Layout.fillWidth: true
                        text: form.editor.jobFunction
                        onTextEdited: form.editor.jobFunction = text
                    }
                    CheckBox {
                        objectName: "peopleEditorTeacher"
                        visible: !form.editor.isStudent
                        text: root.t(form.editor.teacherLabelKey)
                        checked: form.editor.isTeacher
                        onToggled: form.editor.isTeacher = checked
                    }
                    Label {
                        visible: !form.editor.isStudent
                        text: root.t("MEDEWERKER_FORMULIER.FORM.MAIN_BRANCH_LABEL")
                    }
                    ComboBox {
                        objectName: "peopleEditorSchool"
                        visible: !form.editor.isStudent
                        Layout.fillWidth: true
                        textRole: "name"
                        valueRole: "id"
                        model: root.model.schools
                        Component.onCompleted: currentIndex = indexOfValue(form.editor.schoolID)
                        onActivated: form.editor.schoolID = currentValue
                    }
                    Label {
                        visible: !form.editor.isStudent
                        text: root.t("MEDEWERKER_FORMULIER.FORM.ACCOUNT_TYPE_LABEL")
                    }
                    ComboBox {
                        objectName: "peopleEditorAccountType"
                        visible: !form.editor.isStudent
                        enabled: !form.editor.hasAccount
                        Layout.fillWidth: true
                        textRole: "name"
                        valueRole: "id"
                        model: [{"id": "federated", "name": root.t("MEDEWERKER_FORMULIER.FORM.ACCOUNT_TYPE_FEDERATED")},
                                {"id": "password", "name": root.t("MEDEWERKER_FORMULIER.FORM.ACCOUNT_TYPE_PASSWORD")}]
                        Component.onCompleted: currentIndex = indexOfValue(form.editor.accountType)
                        onActivated: form.editor.accountType = currentValue
                    }
                    Label {
                        visible: form.editor.isStudent
                        text: root.t("LEERLING_FORMULIER.FORM.GROUP_LABEL")
                    }
                    ComboBox {
                        objectName: "peopleEditorGroup"
                        visible: form.editor.isStudent
                        Layout.fillWidth: true
                        textRole: "name"
                        valueRole: "id"
                        model: root.model.groups
                        Component.onCompleted: currentIndex = indexOfValue(form.editor.groupID)
                        onActivated: form.editor.groupID = currentValue
                    }
                    Label {
                        objectName: "peopleEditorMoveEffect"
                        Layout.fillWidth: true
                        visible: text.length > 0
                        text: form.editor.moveEffect
                        color: Theme.secondaryText
                        font.pixelSize: 11
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                    }
                    Button {
                        objectName: "peopleEditorWelcome"
                        visible: !form.editor.isNew
                        Layout.topMargin: 6
                        text: root.t(form.prefix + "SEND_WELCOME_MAIL")
                        enabled: form.editor.canSendWelcome
                        onClicked: form.editor.sendWelcomeMail()
                    }
                }
                Item {
                    Layout.fillHeight: true
                }
                // Signing in on this computer: the password the
                // administrator gives the person.
                ColumnLayout {
                    objectName: "peopleEditorLocalSignIn"
                    visible: form.editor.canSetPassword
                    Layout.fillWidth: true
                    Layout.topMargin: 6
                    spacing: 4
                    Label { text: root.t("ADMIN.LOCAL_SIGN_IN.TITLE"); font.bold: true }
                    Label {
                        Layout.fillWidth: true
                        text: root.t("ADMIN.LOCAL_SIGN_IN.HINT")
                        color: Theme.secondaryText
                        wrapMode: Text.Wrap
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        TextField {
                            id: passwordField
                            objectName: "peopleEditorPassword"
                            Layout.fillWidth: true
                            echoMode: TextInput.Password
                            placeholderText: root.t("ADMIN.LOCAL_SIGN_IN.PLACEHOLDER")
                        }
                        Button {
                            objectName: "peopleEditorSetPassword"
                            text: root.t("ADMIN.LOCAL_SIGN_IN.SET")
                            enabled: passwordField.text.length >= form.editor.passwordLength && !form.editor.settingPassword
                            onClicked: form.editor.setPassword(passwordField.text)
                        }
                    }
                    Connections {
                        target: form.editor
                        function onPasswordSet() { passwordField.text = "" }
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    BusyIndicator {
                        objectName: "peopleEditorBusy"
                        visible: root.model.busy
                        running: visible
                        implicitWidth: 20
                        implicitHeight: 20
                    }
                    Item { Layout.fillWidth: true }
                    Button {
                        objectName: "peopleEditorCancel"
                        text: root.t("COMMON.CANCEL")
                        onClicked: editorSheet.requestClose()
                    }
                    Button {
                        objectName: "peopleEditorSave"
                        text: root.t("COMMON.SAVE")
                        enabled: editorSheet.canSave
                        onClicked: form.editor.save()
                    }
                }
            }
        }
    }

    // The welcome mails sent to one person: the progress while they load,
    // a failed load in red, a note when there are none.
    Dialog {
        id: historySheet
        objectName: "peopleHistorySheet"
        anchors.centerIn: parent
        modal: true
        width: 520
        height: 380
        visible: root.model !== null && root.model.historyOpen
        title: root.admin && root.model ? root.admin.text("ADMIN.WELCOME_MAIL_HISTORY_TITLE", {"naam": root.model.historyName}) : ""
        closePolicy: Popup.CloseOnEscape
        onClosed: if (root.model) root.model.closeHistory()
        Shortcut {
            sequences: ["Return", "Enter"]
            enabled: historySheet.visible
            onActivated: root.model.closeHistory()
        }
        contentItem: ColumnLayout {
            spacing: 12
            BusyIndicator {
                objectName: "peopleHistoryLoading"
                visible: root.model !== null && root.model.historyLoading
                running: visible
                implicitWidth: 24
                implicitHeight: 24
            }
            Label {
                objectName: "peopleHistoryFailure"
                Layout.fillWidth: true
                visible: text.length > 0
                text: root.model ? root.model.historyFailure : ""
                color: Theme.danger
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            Label {
                objectName: "peopleHistoryEmpty"
                Layout.fillWidth: true
                visible: root.model !== null && !root.model.historyLoading && root.model.history.length === 0
                         && root.model.historyFailure.length === 0
                text: root.t("ADMIN.NO_WELCOME_MAIL_HISTORY")
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
            ListView {
                objectName: "peopleHistoryList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                                clip: true
                spacing: 8
                model: root.model ? root.model.history : []
                delegate: Column {
                    required property var modelData
                    required property int index
                    objectName: "peopleHistoryEntry_" + index
                    width: ListView.view ? ListView.view.width : 0
                    spacing: 2
                    Label {
                        text: modelData.subject
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        width: parent.width
                    }
                    Label {
                        objectName: "peopleHistoryDetail_" + index
                        text: modelData.detail
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        color: Theme.secondaryText
                    }
                }
            }
        }
        footer: DialogButtonBox {
            Button {
                objectName: "peopleHistoryClose"
                text: root.t("COMMON.CLOSE")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: root.model.closeHistory()
            }
        }
    }

    // The spreadsheet import in a sheet over the dimmed table while it is
    // open; Close works at once, also while an import runs.
    Rectangle {
        objectName: "peopleImportDim"
        anchors.fill: parent
        z: 9
        visible: root.model !== null && root.model.importer !== null
        color: Qt.rgba(0, 0, 0, 0.25)
        MouseArea { anchors.fill: parent }
    }
    Loader {
        objectName: "peopleImportLoader"
        anchors.centerIn: parent
        width: Math.max(620, Math.min(720, root.width - 16))
        height: Math.max(460, Math.min(600, root.height - 16))
        z: 10
        active: root.model !== null && root.model.importer !== null
        sourceComponent: PeopleImportView {
            admin: root.admin
            importer: root.model ? root.model.importer : null
            title: root.t("UPLOADS.TITLE_UPLOAD")
            closesWhileRunning: true
            onCloseRequested: root.model.closeImport()
        }
    }
}
