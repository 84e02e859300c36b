import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui

// A button of an administration list screen's toolbar: its symbol and its
// text, or, `compact` (a toolbar too narrow for every text), its symbol
// only, the text staying its tooltip and accessible name. `fullWidth` is
// its width with the text, shown or not: what a toolbar adds up to choose.
Button {
    id: button
    property string symbol
    property bool compact: false
    readonly property real fullWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                                               leftPadding + rightPadding + icon.width + spacing + textWidth.advanceWidth)
    display: compact ? AbstractButton.IconOnly : AbstractButton.TextBesideIcon
    // Compact, as wide as its symbol, not the background's least.
    implicitWidth: compact ? implicitContentWidth + leftPadding + rightPadding
                           : Math.max(implicitBackgroundWidth + leftInset + rightInset,
                                      implicitContentWidth + leftPadding + rightPadding)
    icon.source: Icons.source(symbol, Theme.text)
    icon.width: 16
    icon.height: 16
    Accessible.name: text
    ToolTip.visible: hovered
    ToolTip.text: text

    TextMetrics {
        id: textWidth
        font: button.font
        text: button.text
    }
}
