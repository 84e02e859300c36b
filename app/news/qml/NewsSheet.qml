import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The sheet a card's link opened: the video or the web page of the record,
// under the record's title. A web page opens in the browser from here.
Dialog {
    id: sheet
    objectName: "newsSheet"
    required property QtObject model
    readonly property var shown: sheet.model.sheet
    readonly property bool isWeb: sheet.shown.kind === "web"
    modal: true
    anchors.centerIn: parent
    width: Math.min(560, parent ? parent.width - 80 : 560)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // Opens and closes with the model's sheet; closed by the user, it
    // clears it.
    Connections {
        target: sheet.model
        function onSheetChanged() {
            if (sheet.model.sheet.kind !== undefined) sheet.open()
            else sheet.close()
        }
    }
    onClosed: if (sheet.model.sheet.kind !== undefined) sheet.model.closeSheet()

    contentItem: ColumnLayout {
        spacing: 12
        Label {
            objectName: "newsSheetTitle"
            Layout.fillWidth: true
            text: sheet.shown.title !== undefined ? sheet.shown.title : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.text
            font.pixelSize: Theme.titleSize
            font.bold: true
        }
        RowLayout {
            spacing: 8
            Icon {
                name: sheet.isWeb ? "arrow.up.forward.square" : "play.circle"
                size: 18
                color: Theme.secondaryText
            }
            Label {
                objectName: "newsSheetTarget"
                Layout.fillWidth: true
                text: sheet.shown.target !== undefined ? sheet.shown.target : ""
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                color: Theme.secondaryText
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            Button {
                objectName: "newsSheetBrowser"
                visible: sheet.isWeb
                text: L10n.t("NIEUWS.OPEN_IN_BROWSER")
                onClicked: sheet.model.openSheetInBrowser(this)
            }
            Button {
                objectName: "newsSheetClose"
                text: L10n.t("COMMON.CLOSE")
                onClicked: sheet.close()
            }
        }
    }
}
