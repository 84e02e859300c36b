import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui
import Corvane.Projects

// The projects destination of the window: makes the screen's own model on
// first appearance (it goes with this item); until then a progress
// indicator fills the area.
Item {
    id: host
    objectName: "projectsHost"
    property QtObject model: null

    Component.onCompleted: host.model = ScreenModels.makeModel("projects", host)

    BusyIndicator {
        anchors.centerIn: parent
        visible: host.model === null
        running: visible
    }

    Loader {
        anchors.fill: parent
        active: host.model !== null
        sourceComponent: ProjectsScreen { model: host.model }
    }
}
