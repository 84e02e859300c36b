import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui

// The AI alerts of the tenant inside the administration: the window's
// alerts screen (list, filters, bulk status change, detail and alerted
// conversation), made with the monitoring area's own model.
Item {
    id: root
    objectName: "insightsScreen"
    property var admin: null
    property var model: null

    Loader {
        id: alerts
        anchors.fill: parent
        Component.onCompleted: alerts.setSource("qrc:/Corvane/Monitoring/AiAlertsScreen.qml", {"workspace": null})
    }
}
