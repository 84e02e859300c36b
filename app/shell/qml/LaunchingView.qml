import QtQuick
import QtQuick.Controls.Basic

// While the stored session is being restored at launch.
Item {
    BusyIndicator { objectName: "launchingIndicator"; anchors.centerIn: parent; running: true; width: 64; height: 64 }
}
