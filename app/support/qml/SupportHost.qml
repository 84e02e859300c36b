import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui
import Corvane.Support

// The support destination of the window: makes the page's own model on
// first appearance (it goes with this item), checks that support is
// allowed and shows the page; until the model is there a progress
// indicator fills the area.
Item {
    id: host
    objectName: "supportHost"
    property QtObject model: null

    Component.onCompleted: {
        host.model = ScreenModels.makeModel("support", host)
        if (host.model !== null)
            host.model.checkAccess()
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: host.model === null
        running: visible
    }

    Loader {
        anchors.fill: parent
        active: host.model !== null
        sourceComponent: SupportScreen { model: host.model }
    }
}
