import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// One video or course as a card: its picture, title and date with the pin,
// the description, the tags and the open button at the bottom. A double
// click opens it too.
Rectangle {
    id: card
    required property var entry
    required property QtObject model
    signal opened()
    signal pinToggled()
    objectName: "knowledgeEntry-" + card.entry.key
    implicitHeight: body.implicitHeight + openButton.implicitHeight + 8 + 24
    radius: 12
    color: Theme.surface
    border.color: Theme.separator
    Accessible.role: Accessible.Grouping
    Accessible.name: card.entry.title

    MouseArea {
        anchors.fill: parent
        onDoubleClicked: card.opened()
    }

    ColumnLayout {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        spacing: 8

        KnowledgePicture {
            Layout.fillWidth: true
            Layout.preferredHeight: 140
            model: card.model
            entryKey: card.entry.key
            placeholder: card.entry.linkType === "e-learning" ? "graduationcap" : "play.rectangle"
            radius: 8
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 2
                Label {
                    objectName: "knowledgeCardTitle"
                    Layout.fillWidth: true
                    text: card.entry.title
                    textFormat: Text.PlainText
                    font.bold: true
                    color: Theme.text
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    ToolTip.text: card.entry.title
                    ToolTip.visible: titleHover.hovered && truncated
                    HoverHandler { id: titleHover }
                }
                Label {
                    objectName: "knowledgeCardDate"
                    visible: text.length > 0
                    text: card.entry.date
                    color: Theme.secondaryText
                    font.pixelSize: Theme.bodySize - 2
                }
            }
            KnowledgePinButton {
                Layout.alignment: Qt.AlignTop
                model: card.model
                entry: card.entry
                onToggled: card.pinToggled()
            }
        }
        Label {
            Layout.fillWidth: true
            visible: text.length > 0
            text: card.entry.description
            textFormat: Text.PlainText
            color: Theme.secondaryText
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
        Label {
            objectName: "knowledgeCardTags"
            Layout.fillWidth: true
            visible: text.length > 0
            text: card.entry.tags.join(" \u00b7 ")
            textFormat: Text.PlainText
            color: Theme.secondaryText
            opacity: 0.8
            font.pixelSize: Theme.bodySize - 2
            wrapMode: Text.Wrap
        }
    }
    Button {
        id: openButton
        objectName: "knowledgeOpen-" + card.entry.key
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 12
        readonly property string helpText: card.entry.openHelp
        text: card.model.t("COMMON.OPEN")
        ToolTip.text: openButton.helpText
        ToolTip.visible: hovered
        contentItem: RowLayout {
            spacing: 6
            Icon { name: card.entry.icon; size: 14; color: Theme.text }
            Label { text: openButton.text; color: Theme.text }
        }
        onClicked: card.opened()
    }
}
