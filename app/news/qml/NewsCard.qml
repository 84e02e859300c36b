import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Rendering

// One news record: picture, date and category, tags, title, subtitle, the
// Markdown body, the closing line and the link button. The picture stands
// on the left or the right as the list says; on a narrow card it stands
// above the text, as wide as the card.
Rectangle {
    id: root
    objectName: root.card.anchor
    required property var card
    required property QtObject model
    implicitHeight: row.implicitHeight + 36
    radius: 14
    color: Theme.surface
    border.color: Theme.separator

    readonly property bool stacked: root.width < 560
    GridLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 18
        columns: root.stacked ? 1 : 2
        columnSpacing: 20
        rowSpacing: 14
        // The picture first on the leading side, else last.
        layoutDirection: root.card.imageLeading ? Qt.LeftToRight : Qt.RightToLeft

        Rectangle {
            objectName: "newsPicture"
            Layout.preferredWidth: root.stacked ? -1 : 240
            Layout.fillWidth: root.stacked
            Layout.preferredHeight: 180
            Layout.alignment: Qt.AlignTop
            radius: 10
            color: Theme.window
            border.color: Theme.separator
            clip: true
            // The record's picture once its address is known; the
            // placeholder until it has loaded, or when it cannot.
            Image {
                id: picture
                objectName: "newsPictureImage"
                anchors.fill: parent
                visible: status === Image.Ready
                source: root.card.imageURL
                asynchronous: true
                fillMode: Image.PreserveAspectCrop
                sourceSize: Qt.size(480, 360)
            }
            Icon {
                anchors.centerIn: parent
                visible: picture.status !== Image.Ready
                name: "newspaper"
                size: 48
                color: Theme.secondaryText
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 8

            // Date and category.
            RowLayout {
                spacing: 10
                visible: root.card.date.length > 0 || root.card.category.length > 0
                RowLayout {
                    visible: root.card.date.length > 0
                    spacing: 4
                    Icon { name: "calendar"; size: 12; color: Theme.secondaryText }
                    Label {
                        objectName: "newsDate"
                        text: root.card.date
                        color: Theme.secondaryText
                        font.pixelSize: Theme.bodySize - 2
                    }
                }
                RowLayout {
                    visible: root.card.category.length > 0
                    spacing: 4
                    Icon { name: root.card.categorySymbol; size: 12; color: Theme.secondaryText }
                    Label {
                        objectName: "newsCategory"
                        text: root.card.category
                        textFormat: Text.PlainText
                        color: Theme.secondaryText
                        font.pixelSize: Theme.bodySize - 2
                    }
                }
            }

            // The tags as badges in the accent colour.
            Flow {
                Layout.fillWidth: true
                visible: root.card.tags.length > 0
                spacing: 6
                Repeater {
                    model: root.card.tags
                    Rectangle {
                        required property string modelData
                        implicitWidth: tagText.implicitWidth + 12
                        implicitHeight: tagText.implicitHeight + 4
                        radius: 6
                        color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.14)
                        Label {
                            id: tagText
                            anchors.centerIn: parent
                            text: parent.modelData
                            textFormat: Text.PlainText
                            color: Theme.accent
                            font.pixelSize: Theme.bodySize - 3
                        }
                    }
                }
            }

            TextEdit {
                objectName: "newsCardTitle"
                Layout.fillWidth: true
                text: root.card.title
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                color: Theme.text
                font.pixelSize: Theme.titleSize
                font.weight: Font.DemiBold
            }

            Label {
                Layout.fillWidth: true
                visible: root.card.subtitle.length > 0
                text: root.card.subtitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize + 1
                font.weight: Font.DemiBold
            }

            MarkdownView {
                Layout.fillWidth: true
                visible: root.card.body.length > 0
                source: root.card.body
            }

            Label {
                Layout.fillWidth: true
                visible: root.card.closing.length > 0
                text: root.card.closing
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.text
                font.italic: true
            }

            Button {
                objectName: "newsLink-" + root.card.sourceID
                visible: root.card.hasLink
                Layout.topMargin: 4
                highlighted: true
                leftPadding: 12
                rightPadding: 14
                contentItem: RowLayout {
                    spacing: 6
                    Icon { name: root.card.linkSymbol; size: 14; color: "white" }
                    Label { text: root.card.linkTitle; textFormat: Text.PlainText; color: "white" }
                }
                background: Rectangle {
                    radius: 6
                    color: parent.down ? Qt.darker(Theme.accent, 1.15) : Theme.accent
                }
                onClicked: root.model.openLink(root.card.sourceID, this)
            }
        }
    }
}
