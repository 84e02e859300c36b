import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The levels a policy screen works on (the tenant, the selected school,
// its groups and students) with a search over their titles; a level with
// settings of its own carries a mark. `targets` holds {"id", "title",
// "scope", "marked"}; a click tells `picked(id)`.
Rectangle {
    id: list
    property var admin: null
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
    function scopeCaption(scope) {
        return scope === "tenant" ? t("ADMIN.POLICY_COMMON.ENVIRONMENT")
             : scope === "school" ? t("ADMIN.POLICY_COMMON.SCHOOL")
             : scope === "groep" ? t("ADMIN.POLICY_COMMON.GROUP") : t("ADMIN.POLICY_COMMON.STUDENT")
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
        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            visible: list.loading
            running: visible
        }
        ListView {
            id: rows
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: list.targets
            delegate: ItemDelegate {
                id: row
                required property var modelData
                required property int index
                objectName: list.namePrefix + "_" + modelData.id
                width: rows.width
                visible: list.search.length === 0
                         || modelData.title.toLowerCase().indexOf(list.search.toLowerCase()) >= 0
                height: visible ? implicitHeight : 0
                highlighted: modelData.id === list.selectedID
                onClicked: list.picked(modelData.id)
                contentItem: RowLayout {
                    spacing: 6
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Label {
                            Layout.fillWidth: true
                            text: row.modelData.title
                            elide: Text.ElideRight
                            color: Theme.text
                            textFormat: Text.PlainText
                        }
                        Label {
                            text: list.scopeCaption(row.modelData.scope)
                            color: Theme.secondaryText
                            font.pixelSize: Theme.bodySize - 2
                        }
                    }
                    Rectangle {
                        objectName: list.namePrefix + "Mark_" + row.modelData.id
                        visible: row.modelData.marked
                        width: 8
                        height: 8
                        radius: 4
                        color: Theme.accent
                    }
                }
            }
        }
    }
}
