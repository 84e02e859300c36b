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
    implicitHeight: hasDisplayMath ? scroller.height : text.implicitHeight

    Flickable {
        id: scroller
        visible: root.hasDisplayMath
        width: root.width
        height: text.implicitHeight
        contentWidth: text.implicitWidth
        contentHeight: text.implicitHeight
        flickableDirection: Flickable.HorizontalFlick
        clip: true
        interactive: contentWidth > width
    }

    TextEdit {
        id: text
        parent: root.hasDisplayMath ? scroller.contentItem : root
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
