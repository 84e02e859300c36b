import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// What the model configuration says about one model: title, description,
// provider and identifier, the three scores and the source link.
Popup {
    id: sheet
    objectName: "modelInfoSheet"
    property var info: ({})
    modal: true
    width: 480
    padding: 20
    anchors.centerIn: parent
    background: Rectangle { color: Theme.surface; radius: Theme.radius; border.color: Theme.separator }

    ColumnLayout {
        width: sheet.availableWidth
        spacing: 14
        Label { text: sheet.info.title || ""; font.bold: true; font.pixelSize: Theme.titleSize; color: Theme.text }
        Label {
            visible: (sheet.info.description || "").length > 0
            Layout.fillWidth: true
            text: sheet.info.description || ""
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            color: Theme.text
        }
        GridLayout {
            columns: 2
            columnSpacing: 12
            Label { text: L10n.t("NATIVE.SETTINGS.MODEL_PROVIDER"); color: Theme.secondaryText }
            Label { text: sheet.info.provider || ""; color: Theme.text }
            Label { text: L10n.t("NATIVE.SETTINGS.MODEL_IDENTIFIER"); color: Theme.secondaryText }
            Label { objectName: "modelInfoIdentifier"; text: sheet.info.identifier || ""; color: Theme.text; font.family: "monospace" }
            Repeater {
                model: ["snelheid", "intelligentie", "kosten"]
                Label {
                    required property string modelData
                    visible: !!sheet.info.scores && sheet.info.scores[modelData] !== undefined
                    text: L10n.t("NATIVE.SETTINGS.SCORE_" + modelData.toUpperCase(),
                                 { score: sheet.info.scores ? String(sheet.info.scores[modelData]) : "" })
                    color: Theme.text
                    Layout.columnSpan: 2
                }
            }
        }
        RowLayout {
            Button {
                visible: (sheet.info.link || "").length > 0
                text: L10n.t("NATIVE.SETTINGS.MODEL_SOURCE")
                flat: true
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "modelInfoClose"
                text: L10n.t("COMMON.CLOSE")
                onClicked: sheet.close()
            }
        }
    }
}
