import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Inspector

// The file manager: the user's cloud files of one kind, their uploads, the
// row menu's actions and their confirmations and sheets. Every rule lives
// in the model; the pending fields only say which dialog is open.
Item {
    id: root
    objectName: "filesScreen"
    required property var files
    property var workspace: null
    // The window's stored files, for the pictures' thumbnails; may be null.
    property var storedFiles: null
    // The window's toolbar content without a chat or a folder (the running
    // tasks and the search); may be null.
    property var toolbar: null
    readonly property bool offline: workspace !== null && workspace.offlineMode

    // What awaits confirmation or input; a dialog shows while its field is set.
    property var pendingDelete: []
    property string pendingRegenerate: ""
    property string pendingAutoDelete: ""
    property string renaming: ""
    property var pendingSave: []
    property bool savingZip: false
    // The files waiting for the choice of a drive.
    property var driveUploadIds: []
    property var menuIds: []
    property var menuEntries: []

    function t(key, params) { return root.files.text(key, params === undefined ? {} : params) }

    Component.onCompleted: { if (!files.listening) files.start(); files.refreshDriveLinks() }
    // The linked drives are read again each time the screen shows.
    onVisibleChanged: if (visible) files.refreshDriveLinks()
    Component.onDestruction: if (files) files.stop()

    function openMenu(ids, item, x, y) {
        root.menuIds = ids
        root.menuEntries = root.files.menuFor(ids)
        rowMenu.popup(item, x, y)
    }
    function run(action, ids) {
        if (ids.length === 0) return
        const id = ids[0]
        if (action === "open") root.files.openPreview(id)
        else if (action === "openWithDefault") root.files.openWithDefaultApplication(id)
        else if (action === "download") { root.pendingSave = [id]; root.savingZip = false; saveDialog.selectedFile = root.files.proposedFile(id); saveDialog.open() }
        else if (action === "downloadZip") root.saveZip(ids)
        else if (action === "useInChat") root.files.useInChat(ids)
        else if (action === "driveUpload") root.uploadToDrive(ids)
        else if (action === "summary") root.files.openSummary(id)
        else if (action === "regenerate") root.pendingRegenerate = id
        else if (action === "autoDelete") root.pendingAutoDelete = id
        else if (action === "rename") root.renaming = id
        else if (action === "delete") root.pendingDelete = ids
    }
    function saveZip(ids) {
        const limit = root.files.zipLimitMessage(ids.length)
        if (limit.length > 0) { root.files.alert = limit; return }
        root.pendingSave = ids
        root.savingZip = true
        saveDialog.selectedFile = root.files.proposedZipFile()
        saveDialog.open()
    }
    // The drive sheet for these files, or the alert that no drive is linked.
    function uploadToDrive(ids) {
        if (!root.files.prepareDriveUpload(ids)) return
        driveSheet.links = root.files.driveLinks
        root.driveUploadIds = ids
    }
    function downloadSelection() {
        const ids = root.files.selection
        if (ids.length === 1) root.run("download", ids)
        else root.saveZip(ids)
    }
    // The save dialog's answer: one file saved as itself, several as a ZIP.
    function saveChosen(url) {
        const ids = root.pendingSave
        root.pendingSave = []
        if (ids.length === 0) return
        if (root.savingZip) root.files.downloadZip(ids, url)
        else root.files.download(ids[0], url)
    }

    Rectangle { anchors.fill: parent; color: Theme.window }

    // Offline: the cloud library cannot be reached.
    ColumnLayout {
        objectName: "filesOffline"
        visible: root.offline
        anchors.centerIn: parent
        spacing: 10
        Icon { name: "icloud.slash"; size: 36; color: Theme.secondaryText; Layout.alignment: Qt.AlignHCenter }
        Label { text: root.t("SHARED.NAVIGATION.BESTANDSBEHEER"); font.pixelSize: Theme.titleSize; font.bold: true; color: Theme.text; Layout.alignment: Qt.AlignHCenter }
        Label { text: root.t("OFFLINE_MODE.CLOUD_FEATURE_UNAVAILABLE"); color: Theme.secondaryText; Layout.alignment: Qt.AlignHCenter }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: !root.offline

        // The window's toolbar, made from the chat screen's file.
        Loader {
            id: windowToolbar
            objectName: "filesWindowToolbar"
            Layout.fillWidth: true
            readonly property var model: root.toolbar
            active: model !== null && model !== undefined
            visible: active
            onModelChanged: reload()
            Component.onCompleted: reload()
            function reload() {
                if (active) setSource("qrc:/Corvane/ChatScreen/WorkspaceToolbar.qml", { "toolbar": model })
                else source = ""
            }
        }

        // Toolbar: kind, search, upload, source filter, download, delete.
        // Too narrow for the buttons' texts beside a usable filter field,
        // the upload, download and delete buttons show their symbols (their
        // texts stay as tooltips).
        RowLayout {
            id: filesToolbar
            objectName: "filesToolbar"
            Layout.fillWidth: true
            Layout.margins: 10
            spacing: 8
            function textWidth(button, metrics) {
                return button.visible ? Math.max(100, button.leftPadding + button.rightPadding + button.icon.width + button.spacing
                                                      + metrics.advanceWidth) + filesToolbar.spacing : 0
            }
            readonly property real textsWidth: textWidth(uploadButton, uploadMetrics) + textWidth(downloadButton, downloadMetrics)
                                               + textWidth(driveUploadButton, driveMetrics) + textWidth(deleteButton, deleteMetrics)
            readonly property bool compact: root.width - 20 < kinds.implicitWidth + 200 + 16 + 170 + textsWidth + 4 * spacing
            readonly property int buttonDisplay: compact ? AbstractButton.IconOnly : AbstractButton.TextBesideIcon
            // A compact button as wide as its symbol, not the background's least.
            function buttonWidth(button) {
                return compact ? button.implicitContentWidth + button.leftPadding + button.rightPadding
                               : Math.max(button.implicitBackgroundWidth + button.leftInset + button.rightInset,
                                          button.implicitContentWidth + button.leftPadding + button.rightPadding)
            }
            TextMetrics { id: uploadMetrics; font: uploadButton.font; text: uploadButton.text }
            TextMetrics { id: downloadMetrics; font: downloadButton.font; text: downloadButton.text }
            TextMetrics { id: driveMetrics; font: driveUploadButton.font; text: driveUploadButton.text }
            TextMetrics { id: deleteMetrics; font: deleteButton.font; text: deleteButton.text }

            Row {
                id: kinds
                spacing: 0
                Repeater {
                    model: [{ kind: "files", key: "COMMON.FILES" }, { kind: "images", key: "COMMON.IMAGES" }]
                    Button {
                        required property var modelData
                        objectName: "kind_" + modelData.kind
                        text: root.t(modelData.key)
                        checkable: true
                        checked: root.files.kind === modelData.kind
                        onClicked: root.files.kind = modelData.kind
                    }
                }
            }
            TextField {
                objectName: "filesSearch"
                Layout.fillWidth: true
                placeholderText: root.t("COMMON.FILTER")
                text: root.files.search
                onTextEdited: root.files.search = text
            }
            Button {
                id: uploadButton
                objectName: "uploadButton"
                display: filesToolbar.buttonDisplay
                implicitWidth: filesToolbar.buttonWidth(this)
                text: root.t("COMMON.UPLOAD")
                icon.source: Icons.source("arrow.up.doc", Theme.text)
                icon.width: 16
                icon.height: 16
                ToolTip.visible: hovered
                ToolTip.text: root.t("DASHBOARD.BESTANDEN.UPLOAD_TOOLTIP") + " (Ctrl+O)"
                onClicked: importDialog.open()
            }
            // Filled while a source is filtered on.
            Icon {
                objectName: "sourceFilterSymbol"
                name: root.files.source === "all" ? "line.3.horizontal.decrease.circle" : "line.3.horizontal.decrease.circle.fill"
                size: 16
                color: root.files.source === "all" ? Theme.secondaryText : Theme.accent
            }
            ComboBox {
                objectName: "sourceFilter"
                textRole: "label"
                valueRole: "value"
                implicitWidth: 170
                model: [{ value: "all", label: root.t("NATIVE.FILES.SOURCE_ALL") },
                        { value: "generated", label: root.t("DASHBOARD.BESTANDEN.TOOLTIPS.AI_GENERATED") },
                        { value: "uploaded", label: root.t("DASHBOARD.BESTANDEN.TOOLTIPS.UPLOADED") }]
                currentIndex: ["all", "generated", "uploaded"].indexOf(root.files.source)
                onActivated: root.files.source = currentValue
            }
            Button {
                id: downloadButton
                objectName: "downloadButton"
                display: filesToolbar.buttonDisplay
                implicitWidth: filesToolbar.buttonWidth(this)
                text: root.t(root.files.selection.length >= 2 ? "BESTANDSBEHEER.DOWNLOAD_ZIP" : "BESTANDSBEHEER.DOWNLOAD_FILE")
                icon.source: Icons.source("arrow.down.circle", Theme.text)
                icon.width: 16
                icon.height: 16
                ToolTip.visible: hovered
                ToolTip.text: text
                enabled: root.files.selection.length > 0 && root.files.activity.length === 0
                onClicked: root.downloadSelection()
            }
            Button {
                id: driveUploadButton
                objectName: "driveUploadButton"
                display: filesToolbar.buttonDisplay
                implicitWidth: filesToolbar.buttonWidth(this)
                visible: root.files.canUploadToDrive
                text: root.t("BESTANDSBEHEER.DRIVE_UPLOAD")
                icon.source: Icons.source("icloud.and.arrow.up", Theme.text)
                icon.width: 16
                icon.height: 16
                ToolTip.visible: hovered
                ToolTip.text: text
                enabled: root.files.selection.length > 0 && root.files.activity.length === 0
                onClicked: root.uploadToDrive(root.files.selection)
            }
            Button {
                id: deleteButton
                objectName: "deleteButton"
                display: filesToolbar.buttonDisplay
                implicitWidth: filesToolbar.buttonWidth(this)
                text: root.t("COMMON.DELETE")
                icon.source: Icons.source("trash", Theme.text)
                icon.width: 16
                icon.height: 16
                // The Delete key on the table does the same.
                ToolTip.visible: hovered
                ToolTip.text: text + " (Delete)"
                enabled: root.files.selection.length > 0 && root.files.activity.length === 0
                onClicked: root.pendingDelete = root.files.selection
            }
        }
        Shortcut { sequence: "Ctrl+O"; enabled: !root.offline; onActivated: importDialog.open() }

        UploadList {
            objectName: "uploadList"
            files: root.files
            visible: root.files.uploads.count > 0
            Layout.fillWidth: true
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                objectName: "filesLoading"
                visible: !root.files.loaded
                anchors.centerIn: parent
                BusyIndicator { running: parent.visible; Layout.alignment: Qt.AlignHCenter }
                Label { text: root.t("DASHBOARD.BESTANDEN.MESSAGES.LOADING"); color: Theme.secondaryText }
            }
            ColumnLayout {
                objectName: "filesLoadError"
                visible: root.files.loaded && root.files.loadError.length > 0
                anchors.centerIn: parent
                Icon { name: "exclamationmark.triangle"; size: 32; color: Theme.danger; Layout.alignment: Qt.AlignHCenter }
                Label { text: root.t("COMMON.ERROR"); font.bold: true; color: Theme.text; Layout.alignment: Qt.AlignHCenter }
                Label { text: root.files.loadError; color: Theme.secondaryText; Layout.alignment: Qt.AlignHCenter }
            }
            FilesEmptyState {
                objectName: "filesEmpty"
                visible: root.files.loaded && root.files.loadError.length === 0 && root.files.itemCount === 0
                anchors.centerIn: parent
                width: Math.min(parent.width - 80, 460)
                files: root.files
                onChooseFiles: importDialog.open()
            }

            ColumnLayout {
                objectName: "fileTable"
                visible: root.files.loaded && root.files.loadError.length === 0 && root.files.itemCount > 0
                anchors.fill: parent
                spacing: 0

                RowLayout {
                    objectName: "fileTableHeader"
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    spacing: 8
                    RowRepeater {
                        Layout.fillWidth: true
                        spacing: 8
                        model: [{ key: "type", title: root.files.kind === "images" ? "DASHBOARD.BESTANDEN.TABLE_HEADERS.PREVIEW" : "DASHBOARD.BESTANDEN.TABLE_HEADERS.TYPE", width: root.files.kind === "images" ? 56 : 40 },
                                { key: "name", title: "DASHBOARD.BESTANDEN.TABLE_HEADERS.NAME", width: -1 },
                                { key: "source", title: "DASHBOARD.BESTANDEN.TABLE_HEADERS.SOURCE", width: 56 },
                                { key: "expires", title: "DASHBOARD.BESTANDEN.TABLE_HEADERS.EXPIRES", width: 110 },
                                { key: "date", title: "DASHBOARD.BESTANDEN.TABLE_HEADERS.DATE", width: 150 }]
                        Label {
                            required property var modelData
                            objectName: "header_" + modelData.key
                            Layout.preferredWidth: modelData.width > 0 ? modelData.width : 200
                            Layout.fillWidth: modelData.width < 0
                            text: root.t(modelData.title) + (root.files.sortKey === modelData.key ? (root.files.sortAscending ? " ▲" : " ▼") : "")
                            color: Theme.secondaryText
                            font.pixelSize: Theme.bodySize - 2
                            font.bold: true
                            elide: Text.ElideRight
                            topPadding: 6
                            bottomPadding: 6
                            MouseArea { anchors.fill: parent; onClicked: root.files.sortBy(parent.modelData.key) }
                        }
                    }
                }
                Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.separator }

                ListView {
                    id: table
                    objectName: "fileRows"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    model: root.files
                    delegate: FileRow {
                        width: table.width
                        files: root.files
                        storedFiles: root.storedFiles
                        onMenuRequested: function(item, x, y) {
                            const ids = selected && root.files.selection.length > 1 ? root.files.selection : [fileId]
                            root.openMenu(ids, item, x, y)
                        }
                        onOpenRequested: root.files.openPreview(fileId)
                        onDeleteRequested: if (root.files.selection.length > 0) root.pendingDelete = root.files.selection
                    }
                    Label {
                        objectName: "noResults"
                        anchors.centerIn: parent
                        visible: root.files.noResultsText.length > 0
                        text: root.files.noResultsText
                        color: Theme.secondaryText
                    }
                }
            }

            DropArea {
                id: drop
                anchors.fill: parent
                onDropped: function(event) { root.files.upload(event.urls) }
            }
            Rectangle {
                objectName: "dropOverlay"
                anchors.fill: parent
                anchors.margins: 8
                visible: drop.containsDrag
                radius: 10
                color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.06)
                border.color: Theme.accent
                border.width: 3
                Column {
                    anchors.centerIn: parent
                    spacing: 8
                    Icon { anchors.horizontalCenter: parent.horizontalCenter; name: "arrow.down.doc"; size: 32; color: Theme.accent }
                    Label { text: root.t("MEDIA.DROP_FILES_TITLE"); font.pixelSize: Theme.titleSize; color: Theme.accent }
                }
            }
        }

        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.separator }
        RowLayout {
            objectName: "filesStatusBar"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 6
            Layout.bottomMargin: 6
            spacing: 10
            BusyIndicator { visible: root.files.driveAuthorizing || root.files.activity.length > 0; running: visible; implicitWidth: 16; implicitHeight: 16 }
            Icon { visible: !root.files.driveAuthorizing && root.files.activity.length === 0 && root.files.notice.length > 0; name: "checkmark.circle"; color: "#2e9d4f"; size: 14 }
            Label {
                objectName: "filesStatusLine"
                text: root.files.statusLine
                color: Theme.secondaryText
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            // Waiting for the connector's sign-in in the browser.
            Button {
                objectName: "driveSignInCancel"
                visible: root.files.driveAuthorizing
                text: root.t("COMMON.CANCEL")
                onClicked: root.files.driveAuthorizationCancelled = true
            }
        }
    }

    Menu {
        id: rowMenu
        objectName: "fileRowMenu"
        width: 300
        Repeater {
            model: root.menuEntries
            MenuItem {
                required property var modelData
                objectName: "menu_" + modelData.action
                text: modelData.label
                enabled: modelData.enabled && !modelData.separator
                height: modelData.separator ? 9 : implicitHeight
                palette.windowText: modelData.destructive ? Theme.danger : Theme.text
                onTriggered: root.run(modelData.action, root.menuIds)
            }
        }
    }

    FileDialog {
        id: importDialog
        objectName: "filesImportDialog"
        fileMode: FileDialog.OpenFiles
        onAccepted: root.files.upload(selectedFiles)
    }
    FileDialog {
        id: saveDialog
        objectName: "filesSaveDialog"
        fileMode: FileDialog.SaveFile
        onAccepted: root.saveChosen(selectedFile)
        onRejected: root.pendingSave = []
    }

    Dialog {
        id: confirmDelete
        objectName: "confirmDelete"
        anchors.centerIn: parent
        modal: true
        width: 440
        visible: root.pendingDelete.length > 0
        title: root.t(root.pendingDelete.length === 1 ? "DASHBOARD.BESTANDEN.DIALOGS.DELETE_TITLE" : "DASHBOARD.BESTANDEN.DIALOGS.DELETE_MULTIPLE_TITLE")
        Label {
            text: root.pendingDelete.length === 1 ? root.t("DASHBOARD.BESTANDEN.DIALOGS.DELETE_MESSAGE")
                                                  : root.t("DASHBOARD.BESTANDEN.DIALOGS.DELETE_MULTIPLE_MESSAGE", { "count": String(root.pendingDelete.length) })
            color: Theme.text
        }
        footer: DialogButtonBox {
            Button { objectName: "confirmDeleteButton"; text: root.t("COMMON.DELETE"); palette.active.buttonText: Theme.danger; palette.inactive.buttonText: Theme.danger; DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
            Button { text: root.t("COMMON.CANCEL"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
        }
        onAccepted: { const ids = root.pendingDelete; root.pendingDelete = []; root.files.deleteFiles(ids) }
        onRejected: root.pendingDelete = []
    }

    Dialog {
        objectName: "confirmRegenerate"
        anchors.centerIn: parent
        modal: true
        width: 440
        visible: root.pendingRegenerate.length > 0
        title: root.t("DASHBOARD.BESTANDEN.DIALOGS.REGENERATE_TITLE")
        Label { text: root.t("DASHBOARD.BESTANDEN.DIALOGS.REGENERATE_MESSAGE"); color: Theme.text }
        footer: DialogButtonBox {
            Button { text: root.t("BESTANDSBEHEER.REGENERATE_FILE"); DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
            Button { text: root.t("COMMON.CANCEL"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
        }
        onAccepted: { const id = root.pendingRegenerate; root.pendingRegenerate = ""; root.files.regenerate(id) }
        onRejected: root.pendingRegenerate = ""
    }

    Dialog {
        id: autoDeleteDialog
        readonly property var details: root.files.itemDetails(root.pendingAutoDelete)
        objectName: "confirmAutoDelete"
        anchors.centerIn: parent
        modal: true
        width: 440
        visible: root.pendingAutoDelete.length > 0
        title: root.t(details.hasExpiry ? "DASHBOARD.BESTANDEN.DIALOGS.TOGGLE_TTL_DISABLE_TITLE" : "DASHBOARD.BESTANDEN.DIALOGS.TOGGLE_TTL_ENABLE_TITLE")
        Label {
            text: root.t(autoDeleteDialog.details.hasExpiry ? "DASHBOARD.BESTANDEN.DIALOGS.TOGGLE_TTL_DISABLE_MESSAGE" : "DASHBOARD.BESTANDEN.DIALOGS.TOGGLE_TTL_ENABLE_MESSAGE")
            color: Theme.text
        }
        footer: DialogButtonBox {
            Button { text: root.t("COMMON.CONFIRM"); DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
            Button { text: root.t("COMMON.CANCEL"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
        }
        onAccepted: { const id = root.pendingAutoDelete; root.pendingAutoDelete = ""; root.files.toggleAutoDelete(id) }
        onRejected: root.pendingAutoDelete = ""
    }

    Dialog {
        objectName: "filesAlert"
        anchors.centerIn: parent
        modal: true
        visible: root.files.alert.length > 0
        width: 460
        title: root.t("COMMON.ERROR")
        contentItem: Label { objectName: "filesAlertText"; text: root.files.alert; color: Theme.text; wrapMode: Text.Wrap }
        footer: DialogButtonBox {
            Button { text: root.t("COMMON.CLOSE"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
        }
        onRejected: root.files.alert = ""
    }

    Dialog {
        objectName: "driveConsent"
        anchors.centerIn: parent
        modal: true
        width: 480
        visible: root.files.driveConsent.id !== undefined
        title: root.files.driveConsent.title || ""
        contentItem: Label { objectName: "driveConsentText"; text: root.files.driveConsent.message || ""; color: Theme.text; wrapMode: Text.Wrap }
        footer: DialogButtonBox {
            Button { objectName: "driveConsentContinue"; text: root.files.driveConsent.continueText || ""; DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
            Button { text: root.t("MCP.CONSENT.CANCEL"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
        }
        onAccepted: root.files.continueDriveConsent()
        onRejected: root.files.declineDriveConsent()
    }

    DriveUploadSheet {
        id: driveSheet
        objectName: "driveUploadSheet"
        anchors.centerIn: parent
        files: root.files
        visible: root.driveUploadIds.length > 0
        onUpload: function(linkId) { root.files.uploadToDrive(root.driveUploadIds, linkId) }
        onClosed: root.driveUploadIds = []
    }

    RenameFileSheet {
        objectName: "renameSheet"
        anchors.centerIn: parent
        files: root.files
        fileId: root.renaming
        visible: root.renaming.length > 0
        onClosed: root.renaming = ""
    }

    // The in-app preview of one file, the inspector's preview pane over the
    // file's private local copy; its views load with the first preview.
    Popup {
        id: previewPopup
        objectName: "filePreview"
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 960)
        height: parent.height - 80
        modal: true
        focus: true
        padding: 0
        visible: root.files.preview !== null
        closePolicy: Popup.CloseOnEscape
        onClosed: root.files.closePreview()
        background: Rectangle { color: Theme.window; radius: 10; border.color: Theme.separator }
        Shortcut { sequence: "Escape"; enabled: previewPopup.visible; onActivated: root.files.closePreview() }
        Loader {
            anchors.fill: parent
            active: root.files.preview !== null
            sourceComponent: FilePreviewPane { files: root.files.preview; preview: root.files.preview.preview }
        }
    }

    FileSummarySheet {
        objectName: "summarySheet"
        anchors.centerIn: parent
        files: root.files
        summary: root.files.summary
        visible: root.files.summary !== null
        onClosed: root.files.closeSummary()
    }
}
