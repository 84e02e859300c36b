import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// One attached file: its name, its upload progress, and for a failed
// upload the retry and remove buttons.
Rectangle {
    id: chip
    required property var attachment
    required property var model
    required property var texts

    implicitWidth: row.implicitWidth + 16
    implicitHeight: 36
    radius: Theme.radius
    color: Theme.surface
    border.color: chip.attachment.failed ? Theme.danger : Theme.separator
    // Counts the chip's drawings that may find the local file moved or back
    // (a hover, a change of the attachment): retry is offered only while the
    // file is there, asked again each time.
    property int drawings: 0
    HoverHandler { onHoveredChanged: chip.drawings++ }
    Connections {
        target: chip.attachment
        function onChanged() { chip.drawings++ }
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 4
        spacing: 4

        Rectangle {
            Layout.preferredWidth: 34
            Layout.preferredHeight: 22
            radius: 4
            color: chip.attachment.isImage ? "#7c3aed" : Theme.accent
            Label {
                anchors.centerIn: parent
                text: chip.attachment.kindLabel
                color: "white"
                font.pixelSize: 9
                font.bold: true
            }
        }
        ColumnLayout {
            spacing: 0
            Label {
                objectName: "chipName"
                text: chip.attachment.name
                elide: Text.ElideMiddle
                Layout.maximumWidth: 140
                color: Theme.text
                font.pixelSize: 12
                MouseArea {
                    objectName: "chipNameButton"
                    anchors.fill: parent
                    enabled: !chip.attachment.pending && !chip.attachment.failed
                    cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: chip.model.openAttachment(chip.attachment.attachmentId)
                }
            }
            Label {
                objectName: "chipFailed"
                visible: chip.attachment.failed
                text: chip.texts.text(chip.attachment.unreadable ? "CHAT.INPUT.IMAGE_UNREADABLE" : "CHAT.INPUT.UPLOAD_FAILED")
                color: Theme.danger
                font.pixelSize: 10
                // Why it failed, in the user's words.
                HoverHandler { id: failedHover }
                ToolTip.text: chip.attachment.error
                ToolTip.visible: failedHover.hovered && chip.attachment.error.length > 0
            }
            ProgressBar {
                visible: chip.attachment.pending
                value: chip.attachment.progress
                Layout.preferredWidth: 100
                Layout.preferredHeight: 3
            }
        }
        ToolButton {
            id: retryChipButton
            objectName: visible ? "retryButton" : ""
            // Inside the chip's rounded frame: the style's button is
            // taller than the chip and its square face stuck out of it.
            Layout.preferredWidth: 26
            Layout.preferredHeight: 26
            Layout.alignment: Qt.AlignVCenter
            padding: 2
            background: Rectangle {
                radius: Theme.radius - 3
                color: retryChipButton.down ? Theme.separator : retryChipButton.hovered ? Theme.control : "transparent"
            }
            // A retry cannot make an unreadable image readable.
            visible: chip.attachment.failed && !chip.attachment.unreadable && chip.drawings >= 0
                     && chip.attachment.localFileExists()
            text: "↻"
            ToolTip.text: chip.texts.text("CHAT.INPUT.RETRY_UPLOAD")
            ToolTip.visible: hovered
            Accessible.name: chip.texts.text("CHAT.INPUT.RETRY_UPLOAD")
            onClicked: chip.model.retry(chip.attachment.attachmentId)
        }
        ToolButton {
            id: removeChipButton
            objectName: "removeButton"
            // Inside the chip's rounded frame: the style's button is
            // taller than the chip and its square face stuck out of it.
            Layout.preferredWidth: 26
            Layout.preferredHeight: 26
            Layout.alignment: Qt.AlignVCenter
            padding: 2
            background: Rectangle {
                radius: Theme.radius - 3
                color: removeChipButton.down ? Theme.separator : removeChipButton.hovered ? Theme.control : "transparent"
            }
            text: "✕"
            ToolTip.text: chip.texts.text(chip.attachment.failed ? "CHAT.INPUT.REMOVE_FAILED_UPLOAD" : "COMMON.DELETE")
            ToolTip.visible: hovered
            Accessible.name: ToolTip.text
            onClicked: chip.model.removeAttachment(chip.attachment.attachmentId)
        }
    }
}
