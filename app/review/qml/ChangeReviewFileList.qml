import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The filter field over the files that pass it; a row selects its file.
ColumnLayout {
    id: root
    required property var model
    spacing: 0
    TextField {
        objectName: "reviewFilter"
        Layout.fillWidth: true
        Layout.margins: 8
        placeholderText: root.model.text("LOCAL_CHANGES.FILTER")
        text: root.model.filter
        onTextEdited: root.model.filter = text
    }
    ListView {
        objectName: "reviewFiles"
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        model: root.model.files
        delegate: ItemDelegate {
            id: row
            focusPolicy: Qt.TabFocus
            required property var modelData
            objectName: "reviewFile"
            width: ListView.view.width
            highlighted: modelData.selected
            ToolTip.visible: hovered
            ToolTip.text: modelData.path
            onClicked: root.model.selectFile(modelData.path)
            contentItem: ColumnLayout {
                spacing: 2
                RowLayout {
                    spacing: 6
                    Icon { name: row.modelData.symbol; size: 14 }
                    Text {
                        objectName: "reviewFileName"
                        Layout.fillWidth: true
                        elide: Text.ElideMiddle
                        color: Theme.text
                        font.pixelSize: 13
                        text: row.modelData.name
                        textFormat: Text.PlainText
                    }
                }
                Text {
                    objectName: "reviewFileStatus"
                    color: Theme.secondaryText
                    font.pixelSize: 11
                    text: row.modelData.status
                }
                Text {
                    visible: row.modelData.counts
                    textFormat: Text.StyledText
                    font.pixelSize: 11
                    font.family: "monospace"
                    text: "<font color=\"#248a3d\">+" + row.modelData.additions + "</font><font color=\"#d70015\"> \u2212"
                          + row.modelData.deletions + "</font>"
                }
            }
        }
    }
}
