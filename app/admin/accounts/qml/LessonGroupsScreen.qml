import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The login codes of the selected school: its lesson groups with their
// school year and this hour's code, a search, and a failure with a retry.
Item {
    id: root
    objectName: "lessonGroupsScreen"
    property var admin: null
    property var model: null

    function t(key) {
        return root.admin ? root.admin.text(key) : ""
    }

    Shortcut {
        sequence: "Ctrl+R"
        onActivated: root.model.load()
    }
    // The window menu's "new chat in folder" has the same keys: they are
    // this screen's while it is shown.
    ClaimedShortcut {
        keys: "Ctrl+Shift+N"
        enabled: root.model !== null && root.model.canCreate
        onActivated: root.model.openNew()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.bottomMargin: 16
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            TextField {
                objectName: "lessonGroupsSearch"
                Layout.preferredWidth: 280
                placeholderText: root.t("COMMON.SEARCH")
                text: root.model ? root.model.query : ""
                onTextEdited: root.model.query = text
            }
            Item {
                Layout.fillWidth: true
            }
            Button {
                objectName: "lessonGroupsNew"
                text: "+"
                Accessible.name: root.t("BEWERK_LESGROEP_DIALOG.TITLE_NEW")
                ToolTip.visible: hovered
                ToolTip.text: Accessible.name
                enabled: root.model !== null && root.model.canCreate
                onClicked: root.model.openNew()
            }
            Button {
                objectName: "lessonGroupsRefresh"
                text: root.t("COMMON.REFRESH")
                enabled: root.model !== null && !root.model.loading
                onClicked: root.model.load()
            }
        }
        BusyIndicator {
            objectName: "lessonGroupsLoading"
            visible: root.model !== null && root.model.loading
            running: visible
        }
        Label {
            objectName: "lessonGroupsError"
            Layout.fillWidth: true
            visible: root.model !== null && root.model.error.length > 0
            text: root.model ? root.model.error : ""
            textFormat: Text.PlainText
            color: Theme.danger
            wrapMode: Text.Wrap
        }
        Button {
            objectName: "lessonGroupsRetry"
            visible: root.model !== null && root.model.error.length > 0
            enabled: root.model !== null && !root.model.loading
            text: root.t("DOCUMENT_PREVIEW.RETRY")
            onClicked: root.model.load()
        }
        Label {
            objectName: "lessonGroupsEmpty"
            visible: root.model !== null && root.model.showsEmpty
            text: root.t("LESGROEPEN.LOADING.NO_LOGIN_CODES")
            color: Theme.secondaryText
        }
        ListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 6
            model: root.model ? root.model.rows : []
            ScrollBar.vertical: ScrollBar {}
            delegate: Rectangle {
                id: row
                required property var modelData
                objectName: "lessonGroup_" + modelData.id
                width: ListView.view ? ListView.view.width : 0
                height: column.implicitHeight + 16
                radius: Theme.radius
                color: Theme.surface
                border.color: Theme.separator
                MouseArea {
                    anchors.fill: parent
                    enabled: root.model !== null && !root.model.loading && row.modelData.canEdit
                    onClicked: root.model.openGroup(row.modelData.id)
                }
                Column {
                    id: column
                    anchors.fill: parent
                    anchors.margins: 8
                    spacing: 5
                    Label {
                        text: row.modelData.name
                        textFormat: Text.PlainText
                        color: Theme.text
                    }
                    Label {
                        text: row.modelData.schoolYear
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        color: Theme.secondaryText
                    }
                    TextEdit {
                        z: 1
                        objectName: "lessonGroupCode_" + row.modelData.id
                        visible: row.modelData.code.length > 0
                        text: row.modelData.code
                        readOnly: true
                        selectByMouse: true
                        font.family: "monospace"
                        font.pixelSize: Theme.bodySize
                        color: Theme.text
                    }
                }
            }
        }
    }

    // The editor of one lesson group.
    Popup {
        objectName: "lessonGroupEditorSheet"
        anchors.centerIn: parent
        width: Math.min(root.width - 40, 800)
        height: root.height - 40
        modal: true
        visible: root.model !== null && root.model.editor !== null
        // Closed only through its own buttons, which ask first.
        closePolicy: Popup.NoAutoClose
        onClosed: if (root.model) root.model.closeEditor()
        padding: 0
        background: Rectangle {
            color: Theme.window
            radius: Theme.radius
            border.color: Theme.separator
        }
        contentItem: Loader {
            active: root.model !== null && root.model.editor !== null
            sourceComponent: LessonGroupEditor {
                admin: root.admin
                editor: root.model.editor
                onCloseRequested: root.model.closeEditor()
            }
        }
    }
}
