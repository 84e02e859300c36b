import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui
import Corvane.History

// The history destination of the window: makes the screen's own model on
// first appearance (it goes with this item) and loads it; until then a
// progress indicator fills the area. Leaving the screen stops the model's
// live chat listener.
Item {
    id: host
    objectName: "historyHost"
    property QtObject model: null

    Component.onCompleted: {
        host.model = ScreenModels.makeModel("history", host)
        if (host.model !== null)
            host.model.load()
    }
    Component.onDestruction: if (host.model !== null) host.model.stop()

    BusyIndicator {
        anchors.centerIn: parent
        visible: host.model === null
        running: visible
    }

    Loader {
        anchors.fill: parent
        active: host.model !== null
        sourceComponent: HistoryScreen { model: host.model }
    }
}
