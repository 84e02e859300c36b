import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The newest video large, with its title, description and pin, and the
// other new videos as cards below it.
Flickable {
    id: page
    required property QtObject model
    signal opened(string key)
    signal pinToggled(string key)
    readonly property var latest: page.model.revision >= 0 ? page.model.latestVideo() : ({})
    readonly property bool hasLatest: page.latest.key !== undefined
    readonly property var more: page.model.revision >= 0 ? page.model.entries("nieuw") : []
    contentHeight: column.implicitHeight + 40
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    Column {
        id: column
        x: 20
        y: 20
        width: page.width - 40
        spacing: 18
        Label {
            visible: page.hasLatest
            text: page.model.t("KENNISBANK.LATEST_VIDEO")
            font.pixelSize: Theme.titleSize - 2
            font.weight: Font.DemiBold
            color: Theme.text
        }
        // The picture with its text beside it; in a narrow window the
        // picture takes the width it has and the text goes below it.
        Flow {
            visible: page.hasLatest
            width: column.width
            spacing: 18
            readonly property bool besides: column.width >= 420 + 18 + 200
            AbstractButton {
                id: thumbnail
                objectName: "latestVideoThumbnail"
                width: Math.min(420, column.width)
                height: Math.round(thumbnail.width * 236 / 420)
                Accessible.name: page.model.t("ADMIN.DOCUMENTATIE_CARD.VIEW_VIDEO") + " " + (page.latest.title || "")
                onClicked: page.opened(page.latest.key)
                contentItem: Item {
                    KnowledgePicture {
                        anchors.fill: parent
                        model: page.model
                        entryKey: page.hasLatest ? page.latest.key : ""
                        placeholder: "play.rectangle"
                        radius: 12
                    }
                    // The play symbol, white on a soft shadow.
                    Rectangle {
                        anchors.centerIn: parent
                        width: 66
                        height: 66
                        radius: 33
                        color: Qt.rgba(0, 0, 0, 0.33)
                    }
                    Icon {
                        objectName: "latestVideoPlay"
                        anchors.centerIn: parent
                        name: "play.circle.fill"
                        size: 54
                        color: "white"
                    }
                }
                background: null
            }
            ColumnLayout {
                width: parent.besides ? column.width - thumbnail.width - 18 : column.width
                spacing: 8
                Label {
                    objectName: "latestVideoTitle"
                    Layout.fillWidth: true
                    text: page.latest.title || ""
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.titleSize
                    font.weight: Font.DemiBold
                    color: Theme.text
                    wrapMode: Text.Wrap
                }
                Label {
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: page.latest.description || ""
                    textFormat: Text.PlainText
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                }
                KnowledgePinButton {
                    visible: page.hasLatest
                    model: page.model
                    entry: page.hasLatest ? page.latest : ({ "key": "", "pinned": false, "title": "" })
                    onToggled: page.pinToggled(page.latest.key)
                }
            }
        }
        Label {
            visible: page.more.length > 0
            text: page.model.t("KENNISBANK.MORE_NEW_VIDEOS")
            font.pixelSize: Theme.titleSize - 2
            font.weight: Font.DemiBold
            color: Theme.text
        }
        KnowledgeCardGrid {
            visible: page.more.length > 0
            width: column.width
            model: page.model
            entries: page.more
            onOpened: key => page.opened(key)
            onPinToggled: key => page.pinToggled(key)
        }
        KnowledgeEmptyState {
            objectName: "newVideosEmpty"
            visible: !page.hasLatest && page.more.length === 0
            topPadding: 60
            anchors.horizontalCenter: parent.horizontalCenter
            symbol: "sparkles.tv"
            text: page.model.t("KENNISBANK.EMPTY_VIEW")
        }
    }
}
