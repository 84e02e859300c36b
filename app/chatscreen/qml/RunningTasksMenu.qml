import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Corvane.Ui

// The toolbar menu of the window's tracked runs (RunningTasksMenuModel);
// nothing while no run is tracked.
StyleToolButton {
    id: root
    required property var tasks
    visible: root.tasks.shown
    objectName: "runningTasksButton"
    T.ToolTip.visible: hovered
    T.ToolTip.text: root.tasks.label
    // The symbol and the badge are made while there are runs to show:
    // the window's first frame has none.
    contentItem: Loader {
        active: root.tasks.shown
        sourceComponent: runsContent
    }
    Component {
        id: runsContent
        RowLayout {
            spacing: 4
            SymbolGlyph {
                objectName: "runningTasksSymbol"
                symbol: root.tasks.symbol
                color: Theme.text
            }
            Rectangle {
                objectName: "runningTasksBadge"
                visible: root.tasks.badge > 0
                implicitWidth: Math.max(18, badgeText.implicitWidth + 8)
                implicitHeight: 18
                radius: 9
                color: Theme.accent
                T.Label {
                    id: badgeText
                    anchors.centerIn: parent
                    text: root.tasks.badge
                    color: "white"
                    font.pixelSize: Theme.bodySize - 3
                }
            }
        }
    }
    onClicked: menuSlot.open()
    MenuOnDemand {
        id: menuSlot
        objectName: "runningTasksMenu"
        anchor: root
        source: "qrc:/Corvane/ChatScreen/RunningTasksList.qml"
        properties: ({ tasks: root.tasks, button: root })
    }
}
