import QtQuick
import QtQuick.Templates as T
import Corvane.Ui

// A symbol name of the chat screen's models drawn as a glyph, until the
// shared icon map arrives; the name stays readable as `symbol`.
T.Label {
    property string symbol
    readonly property var glyphs: ({
        "ellipsis.circle": "\u22EF",
        "checkmark.circle": "\u2713",
        "list.bullet.clipboard": "\u2630",
        "bell.badge": "\u2691",
        "shippingbox": "\u25A3",
        "folder": "\u25A4",
        "plus.forwardslash.minus": "\u00B1",
        "terminal": ">_",
        "checklist": "\u2611",
        "globe": "\u25CE",
        "text.magnifyingglass": "\u2315",
        "minus.circle": "\u2296"
    })
    text: glyphs[symbol] !== undefined ? glyphs[symbol] : ""
    color: Theme.secondaryText
    font.pixelSize: Theme.bodySize
}
