pragma Singleton
import QtQuick

// Colours and sizes every view reads. The palette follows the application's
// appearance setting (light or dark), which the shell keeps in `dark`.
QtObject {
    property bool dark: false

    readonly property color window: dark ? "#1e1f22" : "#f7f7f8"
    readonly property color surface: dark ? "#2b2d31" : "#ffffff"
    readonly property color text: dark ? "#e8e8ea" : "#1d1d1f"
    readonly property color secondaryText: dark ? "#a0a0a8" : "#6e6e73"
    readonly property color accent: dark ? "#5e9cff" : "#2463eb"
    readonly property color separator: dark ? "#3a3c42" : "#e2e2e6"
    // A push button's face: set apart from white cards and from the grey
    // window alike.
    readonly property color control: dark ? "#3d4046" : "#e8e9ed"
    readonly property color disabledControl: dark ? "#33353a" : "#f0f1f3"
    readonly property color disabledText: dark ? "#6c6c74" : "#a8a8ae"
    // The edge of a field or a check box: visible on white and on grey.
    readonly property color controlBorder: dark ? "#55585f" : "#c4c6cc"
    readonly property color danger: dark ? "#ff6b6b" : "#d92d20"
    readonly property color success: dark ? "#5fd38d" : "#1e8e3e"
    // Nearly used up: between the accent and the danger.
    readonly property color warning: dark ? "#f0a54a" : "#d97706"
    // Between the success and the warning colour (a meter's middle).
    readonly property color caution: dark ? "#f5d547" : "#eab308"

    readonly property int spacing: 8
    readonly property int radius: 8
    readonly property int bodySize: 14
    readonly property int titleSize: 20

    // `a` mixed with `amount` (0 to 1) of `b`, as the window style mixes a
    // pressed control's colour.
    function blend(a, b, amount) {
        if (amount <= 0) return a
        if (amount >= 1) return b
        return Qt.rgba(a.r + (b.r - a.r) * amount, a.g + (b.g - a.g) * amount,
                       a.b + (b.b - a.b) * amount, a.a + (b.a - a.a) * amount)
    }
}
