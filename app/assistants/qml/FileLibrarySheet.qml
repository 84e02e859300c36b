import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Assistants

// Picks files or images from the user's own file library, and uploads new
// ones into it. openFor(kind, current) shows it for a caller's list of
// stored names; Save hands back that list with the chosen names after it
// (`saved(names)`); Cancel leaves the caller's list alone. Used by the
// assistant editor, the workflow editor and the lesson builder.
Popup {
    id: sheet
    objectName: "fileLibrarySheet"
    property string kind: "files"
    property var current: []
    property var library: null
    signal saved(var names)

    function openFor(libraryKind, currentNames) {
        kind = libraryKind
        current = currentNames !== undefined && currentNames !== null ? currentNames : []
        library = AssistantEditors.fileLibrary(kind)
        searchField.text = ""
        if (library !== null) library.load()
        open()
    }

    readonly property var rows: library !== null ? library.rows : []
    readonly property bool images: kind === "images"

    anchors.centerIn: parent
    modal: true
    padding: 0
    width: Math.max(560, Math.min(720, (parent !== null ? parent.width : 720) - 48))
    height: Math.max(440, Math.min(560, (parent !== null ? parent.height : 560) - 48))
    onClosed: library = null
    background: Rectangle {
        radius: 12
        color: Theme.surface
        border.color: Theme.separator
    }

    property var openDialog: null
    function chooseFiles() {
        if (openDialog === null) {
            const component = Qt.createComponent("FileLibraryOpenDialog.qml")
            openDialog = component.createObject(sheet, { images: sheet.images })
            if (openDialog === null) {
                console.warn("the open dialog could not be made: " + component.errorString())
                return
            }
            openDialog.accepted.connect(function() {
                if (sheet.library !== null) sheet.library.upload(sheet.openDialog.selectedFiles)
            })
        }
        openDialog.images = sheet.images
        openDialog.open()
    }

    contentItem: ColumnLayout {
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            spacing: 10
            Label {
                objectName: "fileLibraryTitle"
                text: L10n.t(sheet.images ? "DIALOGS.CHATBOT_FORM.SELECT_IMAGES" : "DIALOGS.CHATBOT_FORM.SELECT_FILES")
                color: Theme.text
                font.bold: true
                font.pixelSize: Theme.bodySize + 2
            }
            TextField {
                id: searchField
                objectName: "fileLibrarySearch"
                Layout.fillWidth: true
                placeholderText: L10n.t("COMMON.SEARCH")
                onTextEdited: if (sheet.library !== null) sheet.library.search = text
            }
            RowLayout {
                Layout.fillWidth: true
                Label {
                    Layout.fillWidth: true
                    text: L10n.t("ASSISTANTS.NAME")
                    color: Theme.secondaryText
                    font.bold: true
                }
                Label {
                    Layout.preferredWidth: 160
                    text: L10n.t("ASSISTANTS.CREATED_ON")
                    color: Theme.secondaryText
                    font.bold: true
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: list
                objectName: "fileLibraryList"
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                clip: true
                model: sheet.rows
                delegate: CheckDelegate {
                    required property var modelData
                    objectName: "fileLibraryRow-" + modelData.id
                    width: ListView.view.width
                    checked: modelData.chosen
                    onClicked: sheet.library.setChosen(modelData.id, checked)
                    contentItem: RowLayout {
                        spacing: 8
                        Icon {
                            name: sheet.images ? "photo" : "doc.text"
                            size: 16
                            color: Theme.secondaryText
                        }
                        Label {
                            Layout.fillWidth: true
                            text: modelData.display
                            color: Theme.text
                            elide: Text.ElideMiddle
                        }
                        Label {
                            Layout.preferredWidth: 160
                            Layout.rightMargin: 36
                            text: modelData.date
                            color: Theme.secondaryText
                        }
                    }
                }
            }

            BusyIndicator {
                anchors.centerIn: parent
                running: sheet.library !== null && sheet.library.loading
                visible: running
            }
            ColumnLayout {
                objectName: "fileLibraryEmpty"
                anchors.centerIn: parent
                visible: sheet.library !== null && !sheet.library.loading && sheet.library.empty
                Icon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "tray"
                    size: 32
                    color: Theme.secondaryText
                }
                Label {
                    text: L10n.t("NATIVE.ASSISTANTS.NO_FILES")
                    color: Theme.secondaryText
                }
            }
            Rectangle {
                anchors.fill: parent
                anchors.margins: 4
                visible: drop.containsDrag
                color: "transparent"
                radius: 8
                border.width: 3
                border.color: Theme.accent
            }
            DropArea {
                id: drop
                anchors.fill: parent
                onDropped: (event) => {
                    if (sheet.library !== null && event.hasUrls) sheet.library.upload(event.urls)
                    event.accept()
                }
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
            spacing: 10
            Button {
                objectName: "fileLibraryUpload"
                text: L10n.t("NATIVE.ASSISTANTS.UPLOAD")
                icon.name: "arrow.up.doc"
                onClicked: sheet.chooseFiles()
            }
            BusyIndicator {
                running: sheet.library !== null && sheet.library.uploading > 0
                visible: running
                implicitWidth: 22
                implicitHeight: 22
            }
            Label {
                objectName: "fileLibraryError"
                Layout.fillWidth: true
                text: sheet.library !== null ? sheet.library.error : ""
                color: Theme.danger
                elide: Text.ElideRight
            }
            Label {
                objectName: "fileLibraryCount"
                text: L10n.t("NATIVE.ASSISTANTS.SELECTED_COUNT",
                             { count: String(sheet.library !== null ? sheet.library.chosenCount : 0) })
                color: Theme.secondaryText
            }
            Button {
                objectName: "fileLibraryCancel"
                text: L10n.t("COMMON.CANCEL")
                onClicked: sheet.close()
            }
            Button {
                objectName: "fileLibrarySave"
                text: L10n.t("COMMON.SAVE")
                enabled: sheet.library !== null && sheet.library.canSave
                onClicked: {
                    const names = sheet.library.selection(sheet.current)
                    sheet.saved(names)
                    sheet.close()
                }
            }
        }
    }
}
