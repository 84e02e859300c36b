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
    }
    // Of the tenant the administration works on, made once the
    // administration is handed over.
    onAdminChanged: if (root.admin !== null && alerts.source == "")
                        alerts.setSource("qrc:/Corvane/Monitoring/AiAlertsScreen.qml",
                                         {"workspace": null, "tenantKey": root.admin.tenantKey})
}
