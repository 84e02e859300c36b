import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// What the model configuration says about one model: title, description,
// provider and identifier, the three scores as bars, the aspect ratios and
// aliases, and the source link. The host reads the values (`modelInfo`).
Popup {
    id: sheet
    objectName: "modelInfoSheet"
    property var info: ({})
    property QtObject host: null
    readonly property var scoreLabels: ["ADMIN.MODELLEN.AI_PROVIDER.MODEL_INFO.SPEED",
                                        "ADMIN.MODELLEN.AI_PROVIDER.MODEL_INFO.INTELLIGENCE",
                                        "ADMIN.MODELLEN.AI_PROVIDER.MODEL_INFO.COST"]
    modal: true
    width: 480
    padding: 20
    anchors.centerIn: parent
    background: Rectangle { color: Theme.surface; radius: Theme.radius; border.color: Theme.separator }

    ColumnLayout {
        width: sheet.availableWidth
        spacing: 14
        Label {
            objectName: "modelInfoTitle"
            Layout.fillWidth: true
            text: sheet.info.title || ""
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font.bold: true
            font.pixelSize: Theme.titleSize
            color: Theme.text
        }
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
            rowSpacing: 8
            Label { text: sheet.info.provider || ""; textFormat: Text.PlainText; color: Theme.secondaryText }
            TextEdit {
                objectName: "modelInfoIdentifier"
                readOnly: true
                selectByMouse: true
                text: sheet.info.identifier || ""
                color: Theme.text
                selectionColor: Theme.accent
                font.family: "monospace"
                font.pixelSize: Theme.bodySize - 1
            }
            ColumnRepeater {
                Layout.columnSpan: 2
                spacing: 8
                model: sheet.info.hasScores ? sheet.info.scores : []
                delegate: RowLayout {
                    required property var modelData
                    required property int index
                    spacing: 12
                    Label {
                        text: L10n.t(sheet.scoreLabels[index])
                        color: Theme.secondaryText
                        Layout.preferredWidth: 120
                    }
                    ProgressBar {
                        objectName: "modelInfoScore_" + index
                        from: 0
                        to: 100
                        value: modelData
                        Layout.preferredWidth: 160
                        Accessible.name: L10n.t(sheet.scoreLabels[index])
                        Accessible.description: L10n.t("ADMIN.MODELLEN.AI_PROVIDER.MODEL_INFO.SCORE_PERCENT",
                                                       { value: String(Math.trunc(modelData)) })
                    }
                }
            }
            Label {
                visible: (sheet.info.aspectRatios || "").length > 0
                text: L10n.t("ADMIN.MODELLEN.AI_PROVIDER.MODEL_INFO.ASPECT_RATIOS")
                color: Theme.secondaryText
            }
            Label {
                objectName: "modelInfoAspectRatios"
                visible: (sheet.info.aspectRatios || "").length > 0
                text: sheet.info.aspectRatios || ""
                textFormat: Text.PlainText
                color: Theme.text
            }
            Label {
                visible: (sheet.info.aliases || "").length > 0
                text: L10n.t("ADMIN.MODELLEN.AI_PROVIDER.MODEL_INFO.ALIASES")
                color: Theme.secondaryText
            }
            Label {
                objectName: "modelInfoAliases"
                visible: (sheet.info.aliases || "").length > 0
                text: sheet.info.aliases || ""
                textFormat: Text.PlainText
                color: Theme.text
            }
        }
        RowLayout {
            Button {
                objectName: "modelInfoSource"
                visible: (sheet.info.link || "").length > 0
                text: L10n.t("ADMIN.MODELLEN.AI_PROVIDER.MODEL_INFO.SOURCE")
                flat: true
                onClicked: WebLinks.ask(sheet.info.link, this)
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "modelInfoClose"
                text: L10n.t("COMMON.CLOSE")
                highlighted: true
                focus: true
                Keys.onReturnPressed: sheet.close()
                onClicked: sheet.close()
            }
        }
    }
}
