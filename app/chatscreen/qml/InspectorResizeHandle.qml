import QtQuick
import Corvane.Ui

// The line between the message column and the inspector. It takes exactly
// 1 point of the row, so highlighting never moves the columns; the 12 point
// grip over it receives the pointer. Dragging left widens the inspector.
Item {
    id: root
    required property var page
    readonly property bool highlighted: grip.containsMouse || drag.active
    implicitWidth: 1
    z: 1
    Accessible.ignored: true

    Rectangle {
        objectName: "handleLine"
        anchors.horizontalCenter: parent.horizontalCenter
        height: parent.height
        width: root.highlighted ? 3 : 1
        color: root.highlighted ? Theme.accent : Theme.separator
        Behavior on width { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutCubic } }
    }
    MouseArea {
        id: grip
        objectName: "handleGrip"
        anchors.horizontalCenter: parent.horizontalCenter
        width: 12
        height: parent.height
        hoverEnabled: true
        cursorShape: Qt.SplitHCursor
        onDoubleClicked: root.page.resetInspectorWidth()
        DragHandler {
            id: drag
            target: null
            dragThreshold: 1
            xAxis.enabled: true
            yAxis.enabled: false
            grabPermissions: PointerHandler.CanTakeOverFromAnything
            onActiveChanged: active ? root.page.beginInspectorDrag() : root.page.endInspectorDrag()
            onTranslationChanged: if (active) root.page.dragInspector(translation.x)
        }
    }
}
