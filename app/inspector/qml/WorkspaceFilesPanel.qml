import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The files tab: the chat's work folder as a tree that opens folder by
// folder, or the preview of the file the chat shows.
Item {
    id: root
    objectName: "filesPanel"
    required property var inspector
    readonly property var files: inspector.files

    InspectorPlaceholder {
        objectName: "noWorkspace"
        anchors.fill: parent
        visible: !root.files.hasRoot
        symbol: "folder.badge.questionmark"
        title: root.files.text("DESKTOP_FILE_VIEWER.NO_WORKSPACE")
    }

    Loader {
        objectName: "previewLoader"
        anchors.fill: parent
        active: root.files.hasRoot && root.files.preview !== null
        sourceComponent: FilePreviewPane {
            files: root.files
            preview: root.files.preview
        }
    }

    ColumnLayout {
        anchors.fill: parent
        visible: root.files.hasRoot && root.files.preview === null
        spacing: 6

        RowLayout {
            objectName: "filesHeader"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 8
            Label {
                objectName: "filesRoot"
                Layout.fillWidth: true
                text: root.files.root
                elide: Text.ElideLeft
                font.pixelSize: Theme.bodySize - 2
                color: Theme.secondaryText
            }
            CheckBox {
                objectName: "showHiddenBox"
                text: root.files.text("DESKTOP_FILE_VIEWER.SHOW_HIDDEN")
                checked: root.files.showHidden
                font.pixelSize: Theme.bodySize - 2
                onToggled: root.files.showHidden = checked
            }
            InspectorIconButton {
                objectName: "refreshButton"
                symbol: "arrow.clockwise"
                tooltip: root.files.text("DESKTOP_FILE_VIEWER.REFRESH")
                onClicked: root.files.refresh()
            }
        }

        ListView {
            id: tree
            objectName: "fileTree"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: root.files.tree
            delegate: ItemDelegate {
                id: row
                focusPolicy: Qt.TabFocus
                required property var modelData
                objectName: modelData.placeholder ? "emptyFolderRow" : (modelData.folder ? "folderRow" : "fileRow")
                width: ListView.view.width
                height: 28
                leftPadding: 12 + modelData.depth * 16
                enabled: !modelData.placeholder
                contentItem: RowLayout {
                    spacing: 6
                    Label {
                        visible: row.modelData.folder
                        text: row.modelData.expanded ? "\u25BE" : "\u25B8"
                        color: Theme.secondaryText
                    }
                    Icon {
                        visible: !row.modelData.placeholder
                        name: row.modelData.symbol
                        size: 16
                        color: row.modelData.folder ? Theme.accent : Theme.secondaryText
                    }
                    Label {
                        objectName: "rowName"
                        Layout.fillWidth: true
                        text: row.modelData.name
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        color: row.modelData.placeholder ? Theme.secondaryText : Theme.text
                    }
                }
                onClicked: modelData.folder ? root.files.toggle(modelData.path) : root.files.open(modelData.path)
                TapHandler {
                    acceptedButtons: Qt.RightButton
                    enabled: !row.modelData.folder && !row.modelData.placeholder
                    onTapped: fileMenu.popup()
                }
                Menu {
                    id: fileMenu
                    objectName: "fileActionsMenu"
                    MenuItem {
                        objectName: "openDefaultAppItem"
                        text: root.files.text("DESKTOP_FILE_VIEWER.OPEN_DEFAULT_APP")
                        onTriggered: root.files.openWithDefaultApp(row.modelData.path)
                    }
                    MenuItem {
                        objectName: "showInFolderItem"
                        text: root.files.text("DESKTOP_FILE_VIEWER.SHOW_IN_FINDER")
                        onTriggered: root.files.showInFolder(row.modelData.path)
                    }
                }
            }
        }
    }
}
