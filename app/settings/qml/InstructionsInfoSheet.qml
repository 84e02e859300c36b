import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// What the answer preferences and the additional instructions do: the
// introduction, responsible use with its examples, making it personal and
// that it is optional. The texts scroll between the title and the close
// button.
Popup {
    id: sheet
    objectName: "instructionsInfoSheet"
    readonly property string prefix: "SETTINGS.SYSTEM_PROMPT_DIALOG."
    // Each entry: the key after the prefix and whether it is a heading;
    // "EXAMPLE_n" lines carry a bullet.
    readonly property var entries: [
        ["INTRO", false], ["ETHICS_TITLE", true], ["ETHICS_TEXT", false], ["ETHICS_EXAMPLES_TITLE", false],
        ["ETHICS_EXAMPLE_1", false], ["ETHICS_EXAMPLE_2", false], ["PERSONAL_TITLE", true],
        ["PERSONAL_TEXT_1", false], ["PERSONAL_TEXT_2", false], ["OPTIONAL_TITLE", true], ["OPTIONAL_TEXT", false]
    ]
    modal: true
    width: 480
    height: 460
    padding: 20
    anchors.centerIn: parent
    background: Rectangle { color: Theme.surface; radius: Theme.radius; border.color: Theme.separator }

    ColumnLayout {
        anchors.fill: parent
        spacing: 14
        Label {
            objectName: "instructionsInfoTitle"
            Layout.fillWidth: true
            text: L10n.t(sheet.prefix + "TITLE")
            wrapMode: Text.WordWrap
            font.bold: true
            font.pixelSize: Theme.titleSize
            color: Theme.text
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn
            ColumnLayout {
                width: parent.width
                spacing: 10
                ColumnRepeater {
                    spacing: 10
                    model: sheet.entries
                    Label {
                        required property var modelData
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        text: (modelData[0].indexOf("ETHICS_EXAMPLE_") === 0 ? "\u2022 " : "") + L10n.t(sheet.prefix + modelData[0])
                        font.bold: modelData[1]
                        color: Theme.text
                    }
                }
            }
        }
        RowLayout {
            Item { Layout.fillWidth: true }
            Button {
                objectName: "instructionsInfoClose"
                text: L10n.t("COMMON.CLOSE")
                highlighted: true
                focus: true
                Keys.onReturnPressed: sheet.close()
                onClicked: sheet.close()
            }
        }
    }
}
