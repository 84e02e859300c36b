import QtQuick
import Corvane.Ui

// The sign-in background: the edition's tint at the top fading into the
// window background. In the dark appearance the tint is barely there.
Rectangle {
    id: backdrop
    property color tint: "#E3F2FD"
    property bool dark: Theme.dark

    gradient: Gradient {
        GradientStop {
            position: 0.0
            color: backdrop.dark ? Qt.rgba(backdrop.tint.r, backdrop.tint.g, backdrop.tint.b, 0.08) : backdrop.tint
        }
        GradientStop { position: 1.0; color: Theme.window }
    }
}
