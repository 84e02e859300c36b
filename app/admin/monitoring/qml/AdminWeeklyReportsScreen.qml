import QtQuick
import Corvane.Ui

// The administration's weekly reports: the reports screen over the model the
// administration made for its tenant (the window's own reports are the
// user's groups').
Item {
    id: root
    objectName: "adminWeeklyReports"
    property var admin: null
    property var model: null
    // The window's workspace (its offline state), handed over by the area.
    property var workspace: null

    Loader {
        anchors.fill: parent
        active: root.model !== null
        sourceComponent: WeeklyReportsScreen {
            workspace: root.workspace
            model: root.model
            inAdministration: true
        }
    }
}
