import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// What to bring along from the picked source account. A start the backend
// took closes the sheet; a refused one leaves it open with the choices.
Dialog {
    id: sheet
    objectName: "migrationOptionsSheet"
    required property QtObject model
    property string source: ""
    property var choices: ({})
    readonly property var options: ["profiel", "chats", "bestanden", "assistenten"]
    readonly property bool anyChosen: options.some(key => sheet.choices[key] === true)
    signal choiceChanged(string key, bool value)
    modal: true
    width: 420
    height: 320
    padding: 0
    closePolicy: sheet.model.busy ? Popup.NoAutoClose : Popup.CloseOnEscape

    function confirm() {
        if (sheet.source.length === 0 || !sheet.anyChosen || sheet.model.busy) return
        sheet.model.startMigration(sheet.source, sheet.choices)
    }

    Connections {
        target: sheet.model
        function onMigrationStartFinished(started) { if (started) sheet.close() }
    }

    contentItem: ColumnLayout {
        spacing: 0
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 16
            spacing: 8
            Label {
                text: sheet.model.t("SHARED.ACCOUNT.MIGRATION_OPTIONS_TITLE")
                font.bold: true
                color: Theme.text
            }
            ColumnRepeater {
                spacing: 8
                model: sheet.options
                CheckBox {
                    required property string modelData
                    objectName: "migrationOption_" + modelData
                    text: sheet.model.migrationOptionLabel(modelData)
                    checked: sheet.choices[modelData] === true
                    onToggled: sheet.choiceChanged(modelData, checked)
                }
            }
            Label {
                visible: sheet.source.length > 0
                text: sheet.model.migrationSourceLabel(sheet.source)
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize - 2
            }
            Item { Layout.fillHeight: true }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            BusyIndicator {
                visible: sheet.model.busy
                running: visible
                implicitWidth: 24
                implicitHeight: 24
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "migrationOptionsCancel"
                text: sheet.model.t("COMMON.CANCEL")
                enabled: !sheet.model.busy
                onClicked: sheet.close()
            }
            Button {
                objectName: "migrationOptionsStart"
                text: sheet.model.t("SHARED.ACCOUNT.START_MIGRATION")
                highlighted: true
                enabled: !sheet.model.busy && sheet.anyChosen
                onClicked: sheet.confirm()
            }
        }
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: sheet.opened
        onActivated: sheet.confirm()
    }
}
