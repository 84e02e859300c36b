import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui
import Corvane.Rendering

// The files sent with a prompt, as a row of chips; a click opens the file.
Row {
    id: root
    property PromptAttachmentsModel attachments
    spacing: 6

    Repeater {
        model: root.attachments.chips
        delegate: Button {
            id: chip
            objectName: "attachmentChip"
            flat: true
            enabled: modelData.enabled
            leftPadding: 8
            rightPadding: 8
            topPadding: 4
            bottomPadding: 4
            font.pixelSize: 12
            onClicked: root.attachments.open(modelData.id)
            ToolTip.visible: hovered
            ToolTip.text: modelData.tooltip
            Accessible.name: modelData.name
            Accessible.description: modelData.tooltip

            background: Rectangle {
                radius: 8
                color: Theme.separator
                opacity: 0.6
            }

            contentItem: Row {
                spacing: 6
                BusyIndicator {
                    objectName: "chipProgress"
                    visible: modelData.loading
                    running: visible
                    width: 16
                    height: 16
                    anchors.verticalCenter: parent.verticalCenter
                }
                CloudThumbnail {
                    visible: modelData.thumbnail
                    files: root.attachments.files
                    storagePath: modelData.thumbnail ? modelData.storagePath : ""
                    size: 28
                    anchors.verticalCenter: parent.verticalCenter
                }
                Icon {
                    objectName: "chipSymbol"
                    visible: !modelData.loading && !modelData.thumbnail
                    name: modelData.symbol
                    color: chip.enabled ? Theme.text : Theme.secondaryText
                    anchors.verticalCenter: parent.verticalCenter
                }
                Label {
                    text: modelData.name
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    width: Math.min(implicitWidth, 160)
                    font: chip.font
                    color: chip.enabled ? Theme.text : Theme.secondaryText
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }
}
