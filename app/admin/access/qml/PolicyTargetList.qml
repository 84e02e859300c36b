import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The levels a policy screen works on, in sections: the environment and
// the school, then the groups and the students, these two narrowed by a
// search over their titles. A group or student with settings of its own
// carries a mark. `source` is the screen's model, which makes the rows
// (`targetRows(query)`) and says when there is no level at all
// (`showsNoTarget`); a click tells `picked(id)`.
Rectangle {
    id: list
    property var admin: null
    property var source: null
    // The screen's levels; the rows are made again when they change.
    property var targets: []
    property string selectedID: ""
    property bool loading: false
    property string search: ""
    property string namePrefix: "policyTarget"
    signal picked(string id)

    color: Theme.surface

    function t(key) {
        return list.admin ? list.admin.text(key) : ""
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 6

        TextField {
            objectName: list.namePrefix + "Search"
            Layout.fillWidth: true
            placeholderText: list.t("COMMON.SEARCH")
            text: list.search
            onTextEdited: list.search = text
        }
        ListView {
            id: rows
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: {
                list.targets  // made again when the levels change
                return list.source ? list.source.targetRows(list.search) : []
            }
            delegate: ItemDelegate {
                id: row
                focusPolicy: Qt.TabFocus
                required property var modelData
                required property int index
                objectName: modelData.header ? list.namePrefix + "Section_" + index
                                             : list.namePrefix + "_" + modelData.id
                width: rows.width
                enabled: !modelData.header
                highlighted: !modelData.header && modelData.id === list.selectedID
                onClicked: list.picked(modelData.id)
                contentItem: RowLayout {
                    spacing: 6
                    Label {
                        Layout.fillWidth: true
                        text: row.modelData.title
                        elide: Text.ElideRight
                        color: row.modelData.header ? Theme.secondaryText : Theme.text
                        font.bold: row.modelData.header
                        font.pixelSize: row.modelData.header ? Theme.bodySize - 2 : Theme.bodySize
                        textFormat: Text.PlainText
                    }
                    Rectangle {
                        objectName: list.namePrefix + "Mark_" + (row.modelData.header ? "" : row.modelData.id)
                        visible: !row.modelData.header && row.modelData.marked
                        width: 8
                        height: 8
                        radius: 4
                        color: Theme.accent
                    }
                }
            }
            BusyIndicator {
                anchors.centerIn: parent
                visible: list.loading
                running: visible
            }
            Label {
                objectName: list.namePrefix + "NoTarget"
                anchors.centerIn: parent
                width: parent.width - 24
                horizontalAlignment: Text.AlignHCenter
                visible: list.source !== null && list.source.showsNoTarget
                text: list.t("ADMIN.FEATURES.NO_TARGET")
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
        }
    }
}
