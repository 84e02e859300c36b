import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Corvane.Ui

// The first-run sheet: a welcome, and in a folded section the choice of a
// work folder. It closes only through its close button.
// Labels that set their own colour are the template's (the style's Label
// adds only its palette's colours, a layer more for each).
Popup {
    id: sheet
    property QtObject model
    // The window's menus: the sheet keeps the window's keys from them while
    // it shows, all but quitting (below).
    property QtObject menus: null
    property bool showsFolder: false
    visible: model !== null && model.visible
    modal: true
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: T.Overlay.overlay
    width: 520
    padding: 24
    background: Rectangle { color: Theme.surface; radius: 12; border.color: Theme.separator }

    // A modal sheet takes the window's shortcuts; quitting still works,
    // on the keys the menu shows for it.
    Shortcut {
        objectName: "onboardingQuit"
        sequence: sheet.menus !== null ? sheet.menus.keysOf("quit") : ""
        enabled: sheet.opened && sheet.menus !== null
        onActivated: sheet.menus.trigger("quit")
    }

    // The folder chooser, made on its first use.
    property QtObject folderDialog: null

    function openFolderDialog() {
        if (folderDialog === null) {
            const component = Qt.createComponent("OnboardingFolderDialog.qml")
            const dialog = component.createObject(sheet)
            if (dialog === null) {
                console.warn("OnboardingSheet: the folder chooser could not be made: " + component.errorString())
                return
            }
            dialog.chosen.connect((path) => sheet.model.pickWorkFolder(path))
            folderDialog = dialog
        }
        folderDialog.currentFolder = sheet.model.dialogFolder
        folderDialog.open()
    }

    contentItem: ColumnLayout {
        spacing: 16

        T.Label {
            objectName: "onboardingTitle"
            Layout.fillWidth: true
            text: L10n.t("DESKTOP_PREMIUM.START")
            color: Theme.text
            font.pixelSize: 22
            font.bold: true
            wrapMode: Text.WordWrap
        }
        T.Label {
            Layout.fillWidth: true
            text: L10n.t("DESKTOP_PREMIUM.WELCOME")
            color: Theme.text
            font.pixelSize: Theme.bodySize
            wrapMode: Text.WordWrap
        }
        Button {
            objectName: "folderDisclosure"
            flat: true
            text: (sheet.showsFolder ? "\u25BE " : "\u25B8 ") + L10n.t("LOCAL.FILE_TOOLS.TITLE")
            onClicked: sheet.showsFolder = !sheet.showsFolder
        }
        // The folded section is made while it is unfolded.
        Loader {
            active: sheet.showsFolder
            visible: active
            Layout.fillWidth: true
            Layout.topMargin: 6
            sourceComponent: ColumnLayout {
                spacing: 8
                Button {
                    objectName: "addFolder"
                    text: L10n.t("LOCAL.FILE_TOOLS.ADD_DIRECTORY")
                    onClicked: sheet.openFolderDialog()
                }
                TextEdit {
                    visible: sheet.model !== null && sheet.model.defaultFolder.length > 0
                    Layout.fillWidth: true
                    readOnly: true
                    selectByMouse: true
                    text: sheet.model ? sheet.model.defaultFolder : ""
                    color: Theme.secondaryText
                    font.pixelSize: Theme.bodySize - 1
                }
                T.Label {
                    visible: text.length > 0
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: sheet.model ? sheet.model.error : ""
                    color: Theme.danger
                    font.pixelSize: Theme.bodySize - 1
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            Button {
                objectName: "onboardingClose"
                highlighted: true
                text: L10n.t("COMMON.CLOSE")
                onClicked: sheet.model.finish()
                Keys.onReturnPressed: sheet.model.finish()
            }
        }
    }
}
