import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The news feed: a bar with the title, the category picker and the refresh
// button, and one centred column of news cards. The list builds its cards
// as they come into view; the last one asks the model for the next page.
Item {
    id: screen
    objectName: "newsScreen"
    required property QtObject model

    Rectangle {
        anchors.fill: parent
        color: Theme.window
    }

    Shortcut {
        sequence: "Ctrl+R"
        onActivated: screen.model.reload()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The bar: title, the category picker in the middle, refresh.
        Item {
            Layout.fillWidth: true
            implicitHeight: 56

            Label {
                objectName: "newsTitle"
                anchors.left: parent.left
                anchors.leftMargin: 28
                anchors.verticalCenter: parent.verticalCenter
                text: L10n.t("NIEUWS.TITLE")
                color: Theme.text
                font.pixelSize: Theme.titleSize
                font.bold: true
            }

            Row {
                objectName: "newsCategoryPicker"
                anchors.centerIn: parent
                spacing: 0
                Accessible.name: L10n.t("NIEUWS.CATEGORY")
                Repeater {
                    model: screen.model.categories
                    Button {
                        required property var modelData
                        required property int index
                        objectName: "newsCategory-" + modelData.value
                        text: modelData.label
                        checkable: true
                        checked: screen.model.category === modelData.value
                        onClicked: screen.model.category = modelData.value
                        padding: 6
                        leftPadding: 14
                        rightPadding: 14
                        background: Rectangle {
                            radius: 6
                            color: parent.checked ? Theme.accent : Theme.surface
                            border.color: Theme.separator
                        }
                        contentItem: Label {
                            text: parent.text
                            color: parent.checked ? "white" : Theme.text
                            horizontalAlignment: Text.AlignHCenter
                        }
                    }
                }
            }

            ToolButton {
                objectName: "newsRefresh"
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                Accessible.name: L10n.t("COMMON.REFRESH")
                ToolTip.visible: hovered
                ToolTip.text: L10n.t("COMMON.REFRESH")
                contentItem: Icon { name: "arrow.clockwise"; size: 18; color: Theme.secondaryText }
                onClicked: screen.model.reload()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.separator
        }

        ListView {
            id: list
            objectName: "newsList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 22
            topMargin: 28
            bottomMargin: 28
            // Cards are made as they come into view, not ahead of it.
            cacheBuffer: 0
            model: screen.model.cards
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

            delegate: Item {
                id: slot
                required property var card
                required property int index
                width: list.width
                implicitHeight: newsCard.implicitHeight
                NewsCard {
                    id: newsCard
                    card: slot.card
                    model: screen.model
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(920, slot.width - 56)
                }
                Component.onCompleted: screen.model.cardShown(slot.index)
            }

            footer: Item {
                width: list.width
                implicitHeight: footerColumn.implicitHeight + 16
                Column {
                    id: footerColumn
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 8
                    spacing: 8
                    BusyIndicator {
                        objectName: "newsLoading"
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: screen.model.loading
                        running: visible
                    }
                    // The empty state: the failure of the first page, or
                    // that there is no news.
                    Column {
                        objectName: "newsEmpty"
                        visible: !screen.model.loading && screen.model.count === 0
                        topPadding: 80
                        spacing: 12
                        Icon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            name: "newspaper"
                            size: 40
                            color: Theme.secondaryText
                        }
                        Label {
                            objectName: "newsEmptyTitle"
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: Math.min(520, list.width - 56)
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            text: screen.model.error.length > 0 ? screen.model.error : L10n.t("NIEUWS.NO_NEWS")
                            color: Theme.secondaryText
                            font.pixelSize: Theme.bodySize + 2
                        }
                    }
                }
            }
        }
    }

    NewsSheet {
        model: screen.model
    }
}
