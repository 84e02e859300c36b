import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Corvane.Ui

// What the tool settings of the connections tab mean, in six titled
// paragraphs. Read-only; Return or the close button dismisses it.
Popup {
    id: sheet
    objectName: "toolsInfoSheet"
    readonly property var items: ["ENVIRONMENT", "PERSONAL", "WORKING", "AUTO", "ENABLED", "DISABLED"]
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: 520
    height: 460
    padding: 20
    closePolicy: Popup.CloseOnEscape
    onOpened: closeButton.forceActiveFocus()

    contentItem: ColumnLayout {
        spacing: 12
        Label {
            text: L10n.t("SETTINGS.TOOLS_DIALOG.TITLE")
            font.pixelSize: Theme.bodySize + 6
            font.bold: true
            color: Theme.text
        }
        ScrollView {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn
            clip: true
            ColumnLayout {
                width: scroller.availableWidth - 12
                spacing: 10
                ColumnRepeater {
                    spacing: 10
                    model: sheet.items
                    ColumnLayout {
                        required property string modelData
                        objectName: "toolsInfo_" + modelData
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            text: L10n.t("SETTINGS.TOOLS_DIALOG." + modelData + "_TITLE")
                            font.bold: true
                            color: Theme.text
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                        }
                        Label {
                            text: L10n.t("SETTINGS.TOOLS_DIALOG." + modelData + "_TEXT")
                            color: Theme.text
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            Button {
                id: closeButton
                objectName: "toolsInfoClose"
                text: L10n.t("COMMON.CLOSE")
                highlighted: true
                onClicked: sheet.close()
                Keys.onReturnPressed: sheet.close()
                Keys.onEnterPressed: sheet.close()
            }
        }
    }
}
