import QtQuick

// The place of one inspector panel. Its view is made while the panel is the
// chosen one and dropped when another is chosen, so a panel left starts
// afresh when it comes back. A view named by `view` gets the chat's
// inspector model as its initial property `inspector` (it must declare
// one); a `component` reaches what it needs itself.
Item {
    id: slot
    required property string panel
    required property var inspector
    property url view: ""
    property Component component: null
    // What the slot shows while its panel has no view (yet).
    property string placeholder: ""
    readonly property bool shown: slot.inspector !== null && slot.inspector.panel === slot.panel
    readonly property alias item: loader.item
    anchors.fill: parent
    visible: shown

    Loader {
        id: loader
        objectName: slot.objectName + "Loader"
        anchors.fill: parent
        function follow() {
            if (!slot.shown) {
                loader.sourceComponent = undefined
                loader.source = ""
            } else if (slot.component !== null) {
                loader.sourceComponent = slot.component
            } else if (slot.view.toString().length > 0) {
                loader.setSource(slot.view, { "inspector": slot.inspector })
            } else {
                loader.sourceComponent = emptyPanel
            }
        }
        Component.onCompleted: follow()
    }
    onShownChanged: loader.follow()
    onViewChanged: loader.follow()

    Component {
        id: emptyPanel
        InspectorPlaceholder {
            objectName: "emptyPanel"
            symbol: "questionmark.folder"
            title: slot.placeholder
        }
    }
}
