import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui

// The AI alerts of the tenant inside the administration: the window's
// alerts screen (list, filters, bulk status change, detail and alerted
// conversation), made with the monitoring area's own model.
// The screen starts once the administration view has handed it the
// window's workspace, whose notice its successes go to.
Item {
    id: root
    objectName: "insightsScreen"
    property var admin: null
    property var model: null
    property var workspace: null

    onWorkspaceChanged: alerts.start()
    onAdminChanged: alerts.start()

    Loader {
        id: alerts
        anchors.fill: parent
        // Of the tenant the administration works on, made once both the
        // administration and the window's workspace are handed over.
        function start() {
            if (root.workspace !== null && root.admin !== null && alerts.status === Loader.Null)
                alerts.setSource("qrc:/Corvane/Monitoring/AiAlertsScreen.qml",
                                 {"workspace": root.workspace, "administration": root.admin})
        }
        Component.onCompleted: alerts.start()
    }
}
