import QtQuick.Controls.Basic

// The indicator of a section closed mode gates, while it is checked or not
// allowed.
BusyIndicator {
    objectName: "closedModeWaiting"
    running: true
}
