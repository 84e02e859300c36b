import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui
import Corvane.Account

// The account destination of the window: makes the screen's own model on
// first appearance (it goes with this item) and shows the form over it;
// until then a progress indicator fills the area.
Item {
    id: host
    objectName: "accountHost"
    property QtObject model: null

    Component.onCompleted: host.model = ScreenModels.makeModel("account", host)

    BusyIndicator {
        anchors.centerIn: parent
        visible: host.model === null
        running: visible
    }

    Loader {
        anchors.fill: parent
        active: host.model !== null
        sourceComponent: AccountScreen { model: host.model }
    }
}
