import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui
import Corvane.News

// The news destination of the window: makes the screen's own model on
// first appearance (it goes with this item), reads the first page and
// shows the feed; until the model is there a progress indicator fills the
// area.
Item {
    id: host
    objectName: "newsHost"
    property QtObject model: null

    Component.onCompleted: {
        host.model = ScreenModels.makeModel("news", host)
        if (host.model !== null)
            host.model.reload()
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: host.model === null
        running: visible
    }

    Loader {
        anchors.fill: parent
        active: host.model !== null
        sourceComponent: NewsScreen { model: host.model }
    }
}
