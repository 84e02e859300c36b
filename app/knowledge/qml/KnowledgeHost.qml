import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui
import Corvane.Knowledge

// The knowledge destination of the window: the signed-in user's model
// (loaded on the first visit only) and the screen over it.
Item {
    id: host
    objectName: "knowledgeHost"
    readonly property QtObject model: Knowledge.model

    Component.onCompleted: if (host.model !== null && !host.model.loaded) host.model.load()

    BusyIndicator {
        anchors.centerIn: parent
        visible: host.model === null
        running: visible
    }

    Loader {
        anchors.fill: parent
        active: host.model !== null
        sourceComponent: KnowledgeScreen { model: host.model }
    }
}
