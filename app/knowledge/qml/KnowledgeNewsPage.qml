import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui
import Corvane.News

// The news items as the news screen's cards, filtered by category; an
// opened item is scrolled to the top once its card is there.
Flickable {
    id: page
    required property QtObject model
    property string category: ""
    // The record id of the item to scroll to; cleared once done.
    property string scrollTarget: ""
    signal categoryChosen(string value)
    signal scrolled()
    readonly property var rows: page.model.revision >= 0 ? page.model.newsCards(page.category) : []
    contentHeight: column.implicitHeight + 40
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

    // The card scrolled to: kept at the top while the cards above it still
    // take their final heights, until the user scrolls.
    property Item anchorCard: null
    function keepAnchor() {
        if (page.anchorCard === null) return
        column.forceLayout()
        const top = column.y + page.anchorCard.y
        page.contentY = Math.max(0, Math.min(top, page.contentHeight - page.height))
    }
    function scrollToTarget() {
        if (page.scrollTarget.length === 0) return
        const anchor = "nieuws-" + page.scrollTarget
        page.anchorCard = null
        for (let i = 0; i < cards.count; ++i) {
            const slot = cards.itemAt(i)
            if (slot !== null && slot.anchor === anchor) {
                page.anchorCard = slot
                break
            }
        }
        page.keepAnchor()
        page.scrolled()
    }
    onContentHeightChanged: page.keepAnchor()
    onHeightChanged: page.keepAnchor()
    onMovementStarted: page.anchorCard = null
    onScrollTargetChanged: Qt.callLater(page.scrollToTarget)
    Component.onCompleted: Qt.callLater(page.scrollToTarget)

    Column {
        id: column
        y: 20
        width: Math.min(920, page.width - 40)
        x: (page.width - width) / 2
        spacing: 18
        KnowledgeSegments {
            objectName: "newsCategory"
            maximumWidth: column.width
            label: page.model.t("KENNISBANK.CATEGORY")
            options: [{ "value": "", "label": page.model.t("KENNISBANK.ALL") },
                      { "value": "Nieuws", "label": page.model.t("NIEUWS.FILTER_NEWS") },
                      { "value": "Update", "label": page.model.t("NIEUWS.FILTER_UPDATES") }]
            value: page.category
            onChosen: value => page.categoryChosen(value)
        }
        Repeater {
            id: cards
            model: page.rows
            Item {
                id: slot
                required property var modelData
                readonly property bool hasCard: slot.modelData.card.anchor !== undefined
                readonly property string anchor: slot.hasCard ? slot.modelData.card.anchor : ""
                width: column.width
                height: loader.item !== null ? loader.item.implicitHeight : 0
                visible: slot.hasCard
                Loader {
                    id: loader
                    width: parent.width
                    active: slot.hasCard
                    sourceComponent: NewsCard {
                        width: slot.width
                        model: page.model
                        card: {
                            const picture = page.model.pictureRevision >= 0 ? page.model.picture(slot.modelData.key) : ""
                            return Object.assign({}, slot.modelData.card, { "imageURL": picture })
                        }
                    }
                }
            }
        }
        KnowledgeEmptyState {
            objectName: "newsEmpty"
            visible: page.rows.length === 0
            topPadding: 60
            anchors.horizontalCenter: parent.horizontalCenter
            symbol: "newspaper"
            text: page.model.t("NIEUWS.NO_NEWS")
        }
    }
}
