import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Assistants
import Corvane.Workflows
import Corvane.Lessons

// What the commands of a library item do, wherever its menu is shown (the
// library's rows, the detail window): the confirmations, the sheets that
// name, copy and share items and edit a workflow's information, and the
// editors of the other areas. `model` is the library's AssistantsModel; the
// model decides which commands an item offers (itemMenu, moveMenu).
Item {
    id: actions
    anchors.fill: parent
    property var model: null
    // The item a confirmation or sheet is about (a selection key).
    property string pendingKey: ""
    // A deletion waiting for its outcome (a selection key).
    property string deleting: ""
    // An item left the user's list: deleted, or removed from it.
    signal removed(string key)
    // The one sheet this place shows, by identity (a LibrarySheetRoute):
    // asking again for the sheet that is up keeps it as it is, another
    // sheet replaces it, and a sheet whose item is deleted closes.
    readonly property var sheets: model !== null ? model.sheetRoute(actions) : null
    // Whether the sheet must be opened now; false while it is up already.
    function present(request) { return sheets !== null && sheets.present(request) }
    Connections {
        target: actions.model
        function onActionFinished(ok) {
            if (actions.deleting.length === 0) return
            var key = actions.deleting
            actions.deleting = ""
            if (ok) actions.removed(key)
        }
    }

    function recordId(key) { return key.substring(key.indexOf(":") + 1) }
    function kindOf(key) { return key.substring(0, key.indexOf(":")) }

    // Carries out one entry of an item's menu.
    function perform(key, id) {
        if (model === null) return
        if (id === "start") {
            model.startKey(key)
        } else if (id === "favorite") {
            model.toggleFavorite(key)
        } else if (id === "details") {
            AssistantEditors.showDetail(key)
        } else if (id === "edit") {
            AssistantEditors.edit(key)
        } else if (id === "editLesson") {
            Lessons.openEditor(key)
        } else if (id === "editWorkflow") {
            Workflows.openEditor(recordId(key), "blank")
        } else if (id === "workflowInfo") {
            if (present({ kind: "workflowInfo", key: key })) workflowSheet.openFor(key)
        } else if (id === "share") {
            if (present({ kind: "share", key: key })) shareSheet.openFor(key)
        } else if (id === "worksheetOpen") {
            Lessons.openWorksheet(key)
        } else if (id === "worksheetDownload") {
            model.downloadWorksheet(key, false)
        } else if (id === "worksheetAnswers") {
            model.downloadWorksheet(key, true)
        } else if (id === "copy") {
            if (present({ kind: "copy", key: key })) copySheet.openFor(key)
        } else if (id === "convert") {
            model.convertToWorkflow(key)
        } else if (id === "newCollection") {
            openCollectionSheet(kindOf(key) === "lesson", key, "")
        } else if (id.startsWith("assign:")) {
            model.assign(key, id.substring(7))
        } else if (id === "hide") {
            askHide(key)
        } else if (id === "delete") {
            askDelete(key)
        }
    }

    function askDelete(key) {
        pendingKey = key
        var texts = model.deleteConfirmation(key)
        deleteDialog.title = texts.title
        deleteDialog.message = texts.message
        deleteDialog.open()
    }
    function askHide(key) {
        pendingKey = key
        var texts = model.hideConfirmation(key)
        hideDialog.title = texts.title
        hideDialog.message = texts.message
        hideDialog.confirmText = texts.confirm
        hideDialog.open()
    }
    // A new collection (`renaming` empty), or a new name for one.
    function newCollection(lessons) { openCollectionSheet(lessons, "", "") }
    function renameCollection(lessons, collectionId) { openCollectionSheet(lessons, "", collectionId) }
    function openCollectionSheet(lessons, key, collectionId) {
        if (present({ kind: "collection", lessons: lessons, key: key, collection: collectionId }))
            collectionSheet.openFor(lessons, key, collectionId)
    }
    function askDeleteCollection(lessons, collectionId) {
        var texts = model.collectionConfirmation(collectionId, lessons)
        if (texts.title === undefined) return
        collectionDeleteDialog.collectionId = collectionId
        collectionDeleteDialog.lessons = lessons
        collectionDeleteDialog.title = texts.title
        collectionDeleteDialog.message = texts.message
        collectionDeleteDialog.confirmText = texts.confirm
        collectionDeleteDialog.open()
    }

    component Sheet: Popup {
        anchors.centerIn: parent
        modal: true
        padding: 22
        background: Rectangle {
            radius: 12
            color: Theme.surface
            border.color: Theme.separator
        }
    }

    // A sheet of the route: it shows while the route names it and tells
    // the route when it closes.
    component RoutedSheet: Sheet {
        id: routed
        property string sheetId: ""
        onAboutToShow: sheetId = actions.sheets !== null ? actions.sheets.id : ""
        onClosed: if (actions.sheets !== null) actions.sheets.dismiss(sheetId)
        Connections {
            target: actions.sheets
            function onSheetChanged() {
                if (routed.visible && actions.sheets.id !== routed.sheetId) routed.close()
            }
        }
    }

    component Confirmation: Sheet {
        id: confirmation
        property string title
        property string message
        property string confirmText: L10n.t("COMMON.DELETE")
        signal confirmed()
        width: Math.min(440, actions.width - 48)
        padding: 20
        onClosed: actions.pendingKey = ""
        contentItem: ColumnLayout {
            spacing: 12
            Label {
                Layout.fillWidth: true
                text: confirmation.title
                color: Theme.text
                font.bold: true
                font.pixelSize: Theme.bodySize + 2
                wrapMode: Text.Wrap
            }
            Label {
                Layout.fillWidth: true
                text: confirmation.message
                color: Theme.text
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                Button {
                    objectName: confirmation.objectName + "Cancel"
                    text: L10n.t("COMMON.CANCEL")
                    onClicked: confirmation.close()
                }
                Button {
                    objectName: confirmation.objectName + "Confirm"
                    text: confirmation.confirmText
                    palette.active.buttonText: Theme.danger
                    palette.inactive.buttonText: Theme.danger
                    onClicked: {
                        confirmation.confirmed()
                        confirmation.close()
                    }
                }
            }
        }
    }

    Confirmation {
        id: deleteDialog
        objectName: "libraryDeleteDialog"
        onConfirmed: {
            actions.deleting = actions.pendingKey
            actions.model.deleteItem(actions.pendingKey)
        }
    }
    Confirmation {
        id: hideDialog
        objectName: "libraryHideDialog"
        onConfirmed: {
            var key = actions.pendingKey
            actions.model.hide(key)
            actions.removed(key)
        }
    }
    Confirmation {
        id: collectionDeleteDialog
        objectName: "libraryCollectionDeleteDialog"
        property string collectionId: ""
        property bool lessons: false
        onConfirmed: actions.model.removeCollection(collectionId, lessons)
    }

    // Naming a new collection (and moving an item into it), or renaming one.
    // A refused name says that it exists until the name is edited again.
    RoutedSheet {
        id: collectionSheet
        objectName: "libraryCollectionSheet"
        property bool lessons: false
        property string assigning: ""
        property string renaming: ""
        property bool invalid: false
        readonly property bool canSave: actions.model !== null && !actions.model.isBlankCollectionName(collectionField.text)
        function openFor(lessonGroup, key, collectionId) {
            lessons = lessonGroup
            assigning = key
            renaming = collectionId
            collectionField.text = collectionId.length > 0 ? actions.model.collectionName(collectionId, lessonGroup) : ""
            invalid = false
            open()
        }
        function save() {
            if (!canSave) return
            var accepted = renaming.length > 0
                    ? actions.model.renameCollection(renaming, collectionField.text, lessons)
                    : actions.model.createCollection(collectionField.text, lessons, assigning)
            if (accepted) close()
            else invalid = true
        }
        width: Math.min(400, actions.width - 48)
        onOpened: collectionField.forceActiveFocus()
        contentItem: ColumnLayout {
            spacing: 14
            Label {
                text: L10n.t(collectionSheet.renaming.length > 0 ? "ASSISTANTS.COLLECTIONS.RENAME"
                                                                 : "ASSISTANTS.COLLECTIONS.NEW")
                color: Theme.text
                font.bold: true
                font.pixelSize: Theme.bodySize + 4
            }
            TextField {
                id: collectionField
                objectName: "libraryCollectionName"
                Layout.fillWidth: true
                placeholderText: L10n.t("ASSISTANTS.COLLECTIONS.NAME")
                Accessible.name: L10n.t("ASSISTANTS.COLLECTIONS.NAME")
                onTextChanged: {
                    collectionSheet.invalid = false
                    if (actions.model === null) return
                    const cut = actions.model.typedCollectionName(text)
                    if (cut !== text) text = cut
                }
                onAccepted: collectionSheet.save()
            }
            Label {
                objectName: "libraryCollectionNameExists"
                Layout.fillWidth: true
                visible: collectionSheet.invalid
                text: L10n.t("ASSISTANTS.COLLECTIONS.NAME_EXISTS")
                color: Theme.danger
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.fillWidth: true
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "libraryCollectionCancel"
                    text: L10n.t("ASSISTANTS.CANCEL")
                    onClicked: collectionSheet.close()
                }
                Button {
                    objectName: "libraryCollectionSave"
                    text: L10n.t("ASSISTANTS.COLLECTIONS.SAVE")
                    enabled: collectionSheet.canSave
                    onClicked: collectionSheet.save()
                }
            }
        }
    }

    // A personal copy of an assistant, public or for the user alone.
    RoutedSheet {
        id: copySheet
        objectName: "libraryCopySheet"
        property string key: ""
        property string visibility: "openbaar"
        property bool waiting: false
        function openFor(itemKey) {
            key = itemKey
            visibility = "openbaar"
            waiting = false
            open()
        }
        function copy() {
            if (actions.model.busy) return
            waiting = true
            actions.model.copyItem(key, visibility)
        }
        width: Math.min(460, actions.width - 16)
        Connections {
            target: actions.model
            function onActionFinished(ok) {
                if (!copySheet.waiting) return
                copySheet.waiting = false
                if (ok) copySheet.close()
            }
        }
        contentItem: ColumnLayout {
            spacing: 14
            Label {
                text: L10n.t("ASSISTANTS.COPY_CONFIRMATION.TITLE")
                color: Theme.text
                font.bold: true
                font.pixelSize: Theme.titleSize
            }
            Label {
                objectName: "libraryCopyMessage"
                Layout.fillWidth: true
                text: copySheet.key.length > 0 && actions.model !== null
                      ? L10n.t("ASSISTANTS.COPY_CONFIRMATION.MESSAGE", { name: actions.model.itemName(copySheet.key) })
                      : ""
                color: Theme.text
                wrapMode: Text.Wrap
            }
            Label {
                text: L10n.t("ASSISTANTS.VISIBILITY.LABEL")
                color: Theme.secondaryText
            }
            RadioButton {
                objectName: "libraryCopyVisibility-openbaar"
                text: L10n.t("ASSISTANTS.VISIBILITY.PUBLIC")
                checked: copySheet.visibility === "openbaar"
                onClicked: copySheet.visibility = "openbaar"
            }
            RadioButton {
                objectName: "libraryCopyVisibility-persoonlijk"
                text: L10n.t("ASSISTANTS.VISIBILITY.PERSONAL")
                checked: copySheet.visibility === "persoonlijk"
                onClicked: copySheet.visibility = "persoonlijk"
            }
            Label {
                objectName: "libraryCopyHint"
                Layout.fillWidth: true
                text: L10n.t(copySheet.visibility === "openbaar" ? "ASSISTANTS.VISIBILITY.PUBLIC_HINT"
                                                                 : "ASSISTANTS.VISIBILITY.PERSONAL_HINT")
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize - 1
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.fillWidth: true
                BusyIndicator {
                    running: actions.model !== null && actions.model.busy
                    visible: running
                    implicitWidth: 24
                    implicitHeight: 24
                }
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "libraryCopyCancel"
                    text: L10n.t("COMMON.CANCEL")
                    onClicked: copySheet.close()
                }
                Button {
                    objectName: "libraryCopyConfirm"
                    text: L10n.t("ASSISTANTS.COPY_ASSISTANT_TOOLTIP")
                    highlighted: true
                    enabled: actions.model !== null && !actions.model.busy
                    onClicked: copySheet.copy()
                }
            }
        }
        Shortcut {
            enabled: copySheet.opened
            sequences: ["Return", "Enter"]
            onActivated: copySheet.copy()
        }
    }

    // A workflow's name and description; its steps are edited in the web app.
    RoutedSheet {
        id: workflowSheet
        objectName: "libraryWorkflowInfoSheet"
        property string key: ""
        property var info: ({})
        property string error: ""
        property bool saving: false
        function openFor(itemKey) {
            key = itemKey
            info = actions.model.workflowInfo(itemKey)
            workflowName.text = info.name !== undefined ? info.name : ""
            workflowSummary.text = info.summary !== undefined ? info.summary : ""
            error = ""
            saving = false
            open()
        }
        function save() {
            if (saving || workflowName.text.replace(/^[ \t]+|[ \t]+$/g, "").length === 0) return
            saving = true
            actions.model.saveWorkflowInfo(key, workflowName.text, workflowSummary.text)
        }
        width: Math.min(Math.max(480, Math.min(560, actions.width - 48)), actions.width - 16)
        padding: 0
        Connections {
            target: actions.model
            function onWorkflowSaved(key, error) {
                if (key !== workflowSheet.key || !workflowSheet.saving) return
                workflowSheet.saving = false
                if (error.length === 0) workflowSheet.close()
                else workflowSheet.error = error
            }
        }
        contentItem: ColumnLayout {
            spacing: 0
            ColumnLayout {
                Layout.fillWidth: true
                Layout.margins: 22
                spacing: 10
                Label {
                    text: L10n.t("SHARED.WORKFLOW.EDIT")
                    color: Theme.text
                    font.bold: true
                    font.pixelSize: Theme.bodySize + 2
                }
                Label {
                    text: L10n.t("ASSISTANTS.NAME")
                    color: Theme.secondaryText
                }
                TextField {
                    id: workflowName
                    objectName: "workflowInfoName"
                    Layout.fillWidth: true
                }
                Label {
                    text: L10n.t("ASSISTANTS.DESCRIPTION")
                    color: Theme.secondaryText
                }
                TextArea {
                    id: workflowSummary
                    objectName: "workflowInfoSummary"
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.max(2 * 22, Math.min(5 * 22, implicitHeight))
                    wrapMode: TextEdit.Wrap
                    background: Rectangle {
                        color: "transparent"
                        border.color: Theme.separator
                        radius: 6
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        Layout.fillWidth: true
                        text: L10n.t("NATIVE.ASSISTANTS.STEPS")
                        color: Theme.text
                    }
                    Label {
                        objectName: "workflowInfoSteps"
                        text: workflowSheet.info.steps !== undefined ? String(workflowSheet.info.steps) : "0"
                        color: Theme.secondaryText
                    }
                }
                Label {
                    Layout.fillWidth: true
                    text: L10n.t("NATIVE.ASSISTANTS.WORKFLOW_EDITOR_WEB")
                    color: Theme.secondaryText
                    font.pixelSize: Theme.bodySize - 1
                    wrapMode: Text.Wrap
                }
                Button {
                    objectName: "workflowInfoOpenEditor"
                    flat: true
                    icon.name: "arrow.up.forward.app"
                    text: L10n.t("NATIVE.ASSISTANTS.OPEN_WORKFLOW_EDITOR")
                    enabled: workflowSheet.info.webEditor !== undefined && workflowSheet.info.webEditor.length > 0
                    onClicked: actions.model.openWorkflowEditor(workflowSheet.key)
                }
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: Theme.separator
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 14
                Label {
                    objectName: "workflowInfoError"
                    Layout.fillWidth: true
                    visible: workflowSheet.error.length > 0
                    text: workflowSheet.error
                    color: Theme.danger
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Item {
                    Layout.fillWidth: true
                    visible: workflowSheet.error.length === 0
                }
                Button {
                    objectName: "workflowInfoCancel"
                    text: L10n.t("COMMON.CANCEL")
                    onClicked: workflowSheet.close()
                }
                Button {
                    objectName: "workflowInfoSave"
                    text: L10n.t("COMMON.SAVE")
                    highlighted: true
                    enabled: !workflowSheet.saving && workflowName.text.replace(/^[ \t]+|[ \t]+$/g, "").length > 0
                    onClicked: workflowSheet.save()
                }
            }
        }
    }

    AssistantShareSheet {
        id: shareSheet
        library: actions.model
        route: actions.sheets
    }
}
