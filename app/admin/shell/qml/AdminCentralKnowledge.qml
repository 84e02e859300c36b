import QtQuick
import Corvane.Knowledge

// The "documentatie" route: the tenant's central knowledge, the knowledge
// area's list and editor over a model made for this page and gone with it.
Item {
    id: root
    objectName: "adminCentralKnowledge"
    property var admin: null
    readonly property QtObject knowledge: Knowledge.centralKnowledge(root)

    Loader {
        anchors.fill: parent
        active: root.knowledge !== null
        sourceComponent: CentralKnowledgeView {
            knowledge: root.knowledge
        }
    }
    Loader {
        anchors.fill: parent
        active: root.knowledge === null
        source: "qrc:/Corvane/Admin/AdminUnavailable.qml"
        onLoaded: item.admin = root.admin
    }
}
