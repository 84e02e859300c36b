import QtQuick
import QtQuick.Templates as T

// The window style's label on the template: the palette's text and link
// colours. The window's first frame is made of files that import no
// Controls style (importing one is most of what the window's files cost
// to load), so its labels without a colour of their own are this one.
T.Label {
    color: palette.windowText
    linkColor: palette.link
}
