import QtQuick
import Corvane.Knowledge

// The "documentatie" route: the tenant's central knowledge, the knowledge
// area's list and editor over a model made for this page and gone with it.
Item {
    id: root
    objectName: "adminCentralKnowledge"
    property var admin: null
    // Of the tenant the administration works on (a switch of tenant makes
    // a new page), made once the administration is handed over.
    property QtObject knowledge: null
    onAdminChanged: if (root.admin !== null && root.knowledge === null)
                        root.knowledge = Knowledge.centralKnowledgeOf(root, root.admin.tenantKey)

    Loader {
        anchors.fill: parent
        active: root.knowledge !== null
        sourceComponent: CentralKnowledgeView {
            knowledge: root.knowledge
            schools: root.admin !== null ? root.admin.schoolChoices.filter(s => s.id.length > 0) : []
        }
    }
    Loader {
        anchors.fill: parent
        active: root.knowledge === null
        source: "qrc:/Corvane/Admin/AdminUnavailable.qml"
        onLoaded: item.admin = root.admin
    }
}
