import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The AI policy levels of the administrator (the environment, the selected
// school, its groups and students) with a search field; a level opens the
// editor of its policy beside the list. The administration's header above
// holds the title and the way back.
Item {
    id: root
    objectName: "adminPolicyScreen"
    property var admin: null
    property var model: null

    function t(key) { return root.admin ? root.admin.text(key) : "" }
    // The administration's back button: an open editor closes first (and
    // asks when its policy has unsaved changes).
    function requestBack() {
        if (root.model && root.model.editorOpen) {
            if (!root.model.busy) root.model.close()
        } else {
            root.admin.back()
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 16
        visible: root.model !== null

        // The levels take a third of a narrow screen (at least 200 px) and
        // at most 320 px: the editor beside them keeps room for its rows.
        ColumnLayout {
            objectName: "adminPolicyLevels"
            Layout.preferredWidth: Math.min(320, Math.max(200, (root.width - 32) / 3))
            Layout.maximumWidth: Layout.preferredWidth
            Layout.fillHeight: true
            spacing: 8

            TextField {
                objectName: "adminPolicySearch"
                Layout.fillWidth: true
                placeholderText: root.t("COMMON.SEARCH")
                text: root.model ? root.model.search : ""
                onTextEdited: root.model.search = text
            }
            BusyIndicator {
                visible: root.model && root.model.loading
                running: visible
                Layout.alignment: Qt.AlignHCenter
            }
            Label {
                objectName: "adminPolicyLoadError"
                Layout.fillWidth: true
                visible: root.model && root.model.loadError.length > 0
                text: root.model ? root.model.loadError : ""
                color: Theme.danger
                wrapMode: Text.Wrap
            }
            Button {
                objectName: "adminPolicyRetry"
                visible: root.model && root.model.loadError.length > 0
                enabled: root.model && !root.model.loading && !root.model.busy
                text: root.t("DOCUMENT_PREVIEW.RETRY")
                onClicked: root.model.load()
            }
            Label {
                objectName: "adminPolicyEmpty"
                visible: root.model && root.model.showsEmpty
                text: root.t("ADMIN.AI_POLICY.NO_TARGET")
                color: Theme.secondaryText
            }
            ListView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: root.model ? root.model.rows : []
                delegate: ItemDelegate {
                    focusPolicy: Qt.TabFocus
                    objectName: "adminPolicyRow_" + modelData.id
                    width: ListView.view.width
                    height: Math.max(44, implicitHeight)
                    enabled: root.model && !root.model.busy && !root.model.loading
                    onClicked: root.model.open(modelData.id)
                    contentItem: ColumnLayout {
                        spacing: 2
                        Label { text: modelData.title; color: Theme.text; elide: Text.ElideRight; Layout.fillWidth: true }
                        Label { text: modelData.caption; color: Theme.secondaryText; font.pixelSize: 12 }
                    }
                }
            }
        }

        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            color: Theme.separator
        }

        AiPolicyEditor {
            // The room beside the list, whatever the fields would like.
            Layout.preferredWidth: 1
            Layout.fillWidth: true
            Layout.fillHeight: true
            admin: root.admin
            model: root.model
            visible: root.model && root.model.editorOpen
        }
        Item {
            Layout.fillWidth: true
            visible: !root.model || !root.model.editorOpen
        }
    }
}
