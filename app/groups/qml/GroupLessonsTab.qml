import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The teacher's own lessons shared with the group, each of which can be
// hidden from it again after a confirmation.
Item {
    id: tab
    objectName: "groupLessonsTab"
    required property QtObject model
    required property var workspace
    property var hiding: null

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        ListView {
            id: list
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: tab.model.lessons
            delegate: ItemDelegate {
                id: lessonRow
                focusPolicy: Qt.TabFocus
                required property var modelData
                objectName: "lessonRow-" + modelData.id
                width: list.width
                // A right click opens the row's menu and nothing else.
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.RightButton
                    onClicked: lessonMenu.popup()
                }
                Menu {
                    id: lessonMenu
                    MenuItem {
                        objectName: "lessonMenuHide-" + lessonRow.modelData.id
                        text: L10n.t("LESSONS.GROUP_PANEL.HIDE") + "\u2026"
                        onTriggered: tab.hiding = lessonRow.modelData
                    }
                }
                contentItem: RowLayout {
                    Icon { name: "graduationcap"; size: 16; color: Theme.secondaryText; Accessible.ignored: true }
                    Label { text: modelData.name; color: Theme.text; Layout.fillWidth: true }
                    ToolButton {
                        objectName: "hideLesson-" + modelData.id
                        icon.source: Icons.source("eye.slash", Theme.text)
                        ToolTip.visible: hovered
                        ToolTip.text: L10n.t("LESSONS.GROUP_PANEL.HIDE")
                        Accessible.name: L10n.t("LESSONS.GROUP_PANEL.HIDE") + ": " + modelData.name
                        onClicked: tab.hiding = modelData
                    }
                }
            }
            Label {
                anchors.centerIn: parent
                visible: tab.model.lessons.length === 0
                text: L10n.t("LESSONS.NO_LESSONS_AVAILABLE")
                color: Theme.secondaryText
            }
        }
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.separator }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            Label { objectName: "lessonCount"; text: tab.model.lessonCountText; color: Theme.secondaryText }
            Item { Layout.fillWidth: true }
            Button { text: L10n.t("LESSONS.TITLE"); onClicked: tab.workspace.navigate("assistants", "") }
            Button { text: L10n.t("LESSONS.CREATE"); highlighted: true; onClicked: tab.workspace.navigate("assistants", "") }
        }
    }

    Dialog {
        objectName: "hideLessonDialog"
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 420)
        modal: true
        visible: tab.hiding !== null
        title: L10n.t("LESSONS.GROUP_PANEL.HIDE")
        onClosed: tab.hiding = null
        contentItem: Label { objectName: "hideLessonMessage"; text: L10n.t("LESSONS.GROUP_PANEL.HIDE_CONFIRM"); wrapMode: Text.Wrap; color: Theme.text }
        footer: DialogButtonBox {
            Button { text: L10n.t("COMMON.CANCEL"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            Button {
                text: L10n.t("LESSONS.GROUP_PANEL.HIDE")
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: {
                    if (tab.hiding !== null) tab.model.hideLesson(tab.hiding.id)
                    tab.hiding = null
                }
            }
        }
    }
}
