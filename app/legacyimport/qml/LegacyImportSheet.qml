import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Corvane.Ui

// Asks once whether to bring the earlier desktop app's data over; shows the
// transfer while it runs (it cannot be dismissed then) and why it failed.
Popup {
    id: sheet
    objectName: "legacyImportSheet"
    property QtObject coordinator
    readonly property string phase: coordinator ? coordinator.phase : "idle"
    visible: phase !== "idle"
    modal: true
    closePolicy: phase === "working" ? Popup.NoAutoClose : Popup.CloseOnEscape
    anchors.centerIn: T.Overlay.overlay
    width: 480
    padding: 24
    background: Rectangle { color: Theme.surface; radius: 12; border.color: Theme.separator }
    onClosed: if (coordinator && phase === "asking") coordinator.notNow()
        else if (coordinator && phase === "failed") coordinator.close()

    contentItem: ColumnLayout {
        spacing: 14

        RowLayout {
            spacing: 8
            Label {
                text: "\u2B07"
                color: Theme.text
                font.pixelSize: 22
            }
            Label {
                objectName: "legacyImportTitle"
                Layout.fillWidth: true
                text: L10n.t("NATIVE.IMPORT.TITLE")
                color: Theme.text
                font.pixelSize: 22
                font.bold: true
                wrapMode: Text.WordWrap
            }
        }

        // The question.
        ColumnLayout {
            visible: sheet.phase === "asking"
            Layout.fillWidth: true
            spacing: 14
            Label {
                objectName: "legacyImportBody"
                Layout.fillWidth: true
                text: L10n.t("NATIVE.IMPORT.BODY", { "app": sheet.coordinator ? sheet.coordinator.appName : "" })
                color: Theme.text
                font.pixelSize: Theme.bodySize
                wrapMode: Text.WordWrap
            }
            Label {
                Layout.fillWidth: true
                text: L10n.t("NATIVE.IMPORT.NOT_COPIED")
                color: Theme.secondaryText
                wrapMode: Text.WordWrap
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Button {
                    objectName: "legacyImportNever"
                    text: L10n.t("NATIVE.IMPORT.NEVER")
                    onClicked: sheet.coordinator.never()
                }
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "legacyImportNotNow"
                    text: L10n.t("NATIVE.IMPORT.NOT_NOW")
                    onClicked: sheet.coordinator.notNow()
                }
                Button {
                    objectName: "legacyImportTransfer"
                    text: L10n.t("NATIVE.IMPORT.TRANSFER")
                    highlighted: true
                    onClicked: sheet.coordinator.transfer()
                }
            }
        }

        // The transfer under way.
        RowLayout {
            visible: sheet.phase === "working"
            objectName: "legacyImportWorking"
            spacing: 10
            BusyIndicator { running: sheet.phase === "working"; implicitWidth: 24; implicitHeight: 24 }
            Label { text: L10n.t("NATIVE.IMPORT.WORKING"); color: Theme.text }
        }

        // Why it failed.
        ColumnLayout {
            visible: sheet.phase === "failed"
            Layout.fillWidth: true
            spacing: 14
            TextEdit {
                objectName: "legacyImportMessage"
                Layout.fillWidth: true
                readOnly: true
                selectByMouse: true
                text: sheet.coordinator ? sheet.coordinator.message : ""
                color: Theme.danger
                wrapMode: Text.WordWrap
            }
            RowLayout {
                Layout.fillWidth: true
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "legacyImportClose"
                    text: L10n.t("COMMON.CLOSE")
                    highlighted: true
                    onClicked: sheet.coordinator.close()
                }
            }
        }
    }

    // Return answers with the default action of the phase; Escape is the
    // not-now answer (closePolicy), never while the transfer runs.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: sheet.visible && (sheet.phase === "asking" || sheet.phase === "failed")
        onActivated: sheet.phase === "asking" ? sheet.coordinator.transfer() : sheet.coordinator.close()
    }
}
