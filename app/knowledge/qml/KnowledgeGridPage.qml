import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui

// The videos or the courses as a grid of cards, the videos with their
// category filter above it.
Flickable {
    id: page
    required property QtObject model
    property string view: "videos"
    property var entries: []
    property string category: ""
    signal categoryChosen(string value)
    signal opened(string key)
    signal pinToggled(string key)
    readonly property var categories: page.view === "videos" && page.model.revision >= 0 ? page.model.videoCategories() : []
    contentHeight: column.implicitHeight + 40
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    Column {
        id: column
        x: 20
        y: 20
        width: page.width - 40
        spacing: 16
        KnowledgeSegments {
            objectName: "videoCategory"
            maximumWidth: column.width
            visible: page.categories.length > 0
            label: page.model.t("KENNISBANK.CATEGORY")
            options: [{ "value": "", "label": page.model.t("KENNISBANK.ALL") }].concat(page.categories)
            value: page.category
            onChosen: value => page.categoryChosen(value)
        }
        KnowledgeCardGrid {
            objectName: "knowledgeGrid"
            width: column.width
            model: page.model
            entries: page.entries
            onOpened: key => page.opened(key)
            onPinToggled: key => page.pinToggled(key)
        }
        KnowledgeEmptyState {
            objectName: "knowledgeGridEmpty"
            visible: page.entries.length === 0
            topPadding: 60
            anchors.horizontalCenter: parent.horizontalCenter
            symbol: "play.rectangle"
            text: page.model.t("KENNISBANK.EMPTY_VIEW")
        }
    }
}
