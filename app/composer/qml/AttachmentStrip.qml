import QtQuick
import QtQuick.Controls.Basic

// The composer's attached files, a chip each, and the chip that shows the
// rest once there are more than the strip holds. Made (its file read) while
// the composer holds files.
Flow {
    id: strip
    required property Item composer

    objectName: "attachmentStrip"
    spacing: 6
    Repeater {
        model: strip.composer.model.visibleAttachments
        delegate: AttachmentChip {
            required property var modelData
            attachment: modelData
            model: strip.composer.model
            texts: strip.composer.texts
        }
    }
    Button {
        objectName: "overflowChip"
        visible: strip.composer.model.overflowCount > 0
        text: strip.composer.texts.overflowLabel(strip.composer.model.overflowCount)
        flat: true
        height: 36
        ToolTip.text: strip.composer.texts.text("CHAT.INPUT.MORE_FILES")
        ToolTip.visible: hovered
        onClicked: strip.composer.model.stripExpanded = true
    }
}
