import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Controls.impl
import QtQuick.Templates as T
import QtQuick.Layouts
import Corvane.Ui

// The first-run sheet: a welcome, and in a folded section the choice of a
// work folder. It closes only through its close button.
// Labels that set their own colour are the template's (the style's Label
// adds only its palette's colours, a layer more for each).
// The popup and its two buttons are the templates with the window style's
// look written out (its sizes, paddings, dimming and colours): the style's
// own controls are one more layer each in the window's first frame.
T.Popup {
    id: sheet
    property QtObject model
    property bool showsFolder: false
    visible: model !== null && model.visible
    modal: true
    closePolicy: T.Popup.NoAutoClose
    anchors.centerIn: T.Overlay.overlay
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    width: 520
    padding: 24
    background: Rectangle { color: Theme.surface; radius: 12; border.color: Theme.separator }
    T.Overlay.modal: Rectangle {
        color: Color.transparent(sheet.palette.shadow, 0.5)
    }
    T.Overlay.modeless: Rectangle {
        color: Color.transparent(sheet.palette.shadow, 0.12)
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
        T.Button {
            id: disclosure
            objectName: "folderDisclosure"
            implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                                    implicitContentWidth + leftPadding + rightPadding)
            implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                                     implicitContentHeight + topPadding + bottomPadding)
            padding: 6
            horizontalPadding: padding + 2
            spacing: 6
            contentItem: IconLabel {
                spacing: disclosure.spacing
                mirrored: disclosure.mirrored
                text: disclosure.text
                font: disclosure.font
                color: disclosure.checked || disclosure.highlighted ? disclosure.palette.brightText :
                       disclosure.flat && !disclosure.down ? (disclosure.visualFocus ? disclosure.palette.highlight : disclosure.palette.windowText)
                                                           : disclosure.palette.buttonText
            }
            background: Rectangle {
                implicitWidth: 100
                implicitHeight: 40
                visible: !disclosure.flat || disclosure.down || disclosure.checked || disclosure.highlighted
                color: Color.blend(disclosure.checked || disclosure.highlighted ? disclosure.palette.dark : disclosure.palette.button,
                                   disclosure.palette.mid, disclosure.down ? 0.5 : 0.0)
                border.color: disclosure.palette.highlight
                border.width: disclosure.visualFocus ? 2 : 0
            }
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
            T.Button {
                id: closeButton
                objectName: "onboardingClose"
                implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                                        implicitContentWidth + leftPadding + rightPadding)
                implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                                         implicitContentHeight + topPadding + bottomPadding)
                padding: 6
                horizontalPadding: padding + 2
                spacing: 6
                contentItem: IconLabel {
                    spacing: closeButton.spacing
                    mirrored: closeButton.mirrored
                    text: closeButton.text
                    font: closeButton.font
                    color: closeButton.checked || closeButton.highlighted ? closeButton.palette.brightText :
                           closeButton.flat && !closeButton.down ? (closeButton.visualFocus ? closeButton.palette.highlight : closeButton.palette.windowText)
                                                                 : closeButton.palette.buttonText
                }
                background: Rectangle {
                    implicitWidth: 100
                    implicitHeight: 40
                    visible: !closeButton.flat || closeButton.down || closeButton.checked || closeButton.highlighted
                    color: Color.blend(closeButton.checked || closeButton.highlighted ? closeButton.palette.dark : closeButton.palette.button,
                                       closeButton.palette.mid, closeButton.down ? 0.5 : 0.0)
                    border.color: closeButton.palette.highlight
                    border.width: closeButton.visualFocus ? 2 : 0
                }
                highlighted: true
                text: L10n.t("COMMON.CLOSE")
                onClicked: sheet.model.finish()
                Keys.onReturnPressed: sheet.model.finish()
            }
        }
    }
}
