import QtQuick
import Corvane.Ui
import Corvane.Rendering

// One run of inline Markdown (rich text made by the model). A text with a
// display formula keeps its lines and scrolls sideways.
Item {
    id: root
    property string html
    property bool hasDisplayMath: false
    property bool wraps: true
    property int pixelSize: Theme.bodySize
    property int weight: Font.Normal
    property color color: Theme.text
    signal linkActivated(string link)

    FormulaImages {}

    implicitWidth: text.implicitWidth
    implicitHeight: text.implicitHeight

    // Only a text with a display formula scrolls sideways; the others (most
    // of an answer) make no scroller.
    Loader {
        id: scrollerLoader
        active: root.hasDisplayMath
        width: root.width
        height: text.implicitHeight
        sourceComponent: Flickable {
            objectName: "formulaScroller"
            contentWidth: text.implicitWidth
            contentHeight: text.implicitHeight
            flickableDirection: Flickable.HorizontalFlick
            clip: true
            interactive: contentWidth > width
        }
    }

    TextEdit {
        id: text
        parent: root.hasDisplayMath && scrollerLoader.item ? scrollerLoader.item.contentItem : root
        width: root.hasDisplayMath || !root.wraps ? implicitWidth : root.width
        textFormat: TextEdit.RichText
        wrapMode: root.hasDisplayMath || !root.wraps ? TextEdit.NoWrap : TextEdit.Wrap
        readOnly: true
        selectByMouse: true
        text: root.html
        color: root.color
        font.pixelSize: root.pixelSize
        font.weight: root.weight
        onLinkActivated: (link) => root.linkActivated(link)
    }
}
