import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Groups

// The groups destination of the window: makes the dashboard's model on
// first appearance (it goes with this item) and shows the dashboard, or
// why there is none: offline, or not a teacher of this tenant.
Item {
    id: host
    objectName: "groupsHost"
    required property var workspace
    property QtObject model: null
    readonly property bool offline: host.workspace !== null && host.workspace.offlineMode

    Component.onCompleted: host.model = ScreenModels.makeModel("groups", host)

    BusyIndicator {
        objectName: "groupsStarting"
        anchors.centerIn: parent
        visible: host.model === null
        running: visible
    }

    ColumnLayout {
        objectName: host.offline ? "groupsOffline" : "groupsUnavailable"
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 460)
        visible: host.model !== null && (host.offline || !host.model.available)
        spacing: Theme.spacing

        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: host.offline ? "icloud.slash" : "person.3"
            size: 32
            color: Theme.secondaryText
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: L10n.t("SHARED.NAVIGATION.GROEPEN")
            color: Theme.text
            font.pixelSize: Theme.titleSize
            font.bold: true
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: L10n.t(host.offline ? "OFFLINE_MODE.CLOUD_FEATURE_UNAVAILABLE" : "GROUPS_DASHBOARD.NO_GROUPS")
            color: Theme.secondaryText
            font.pixelSize: Theme.bodySize
        }
    }

    Loader {
        anchors.fill: parent
        active: host.model !== null && !host.offline && host.model.available
        sourceComponent: GroupsDashboard {
            model: host.model
            workspace: host.workspace
        }
    }
}
