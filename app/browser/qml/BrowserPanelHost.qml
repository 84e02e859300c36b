import QtQuick
import Corvane.Browser

// The browser tab as the inspector loads it: the window's one browser
// panel, once the application has made it.
Item {
    id: host
    objectName: "browserPanelHost"
    // Given by the inspector to every panel it shows.
    property var inspector: null

    Loader {
        anchors.fill: parent
        active: Browser.controller !== null
        sourceComponent: BrowserPanelView {
            controller: Browser.controller
            inspector: host.inspector
        }
    }
}
