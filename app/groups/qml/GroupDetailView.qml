import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The page of one group: its name and counts, the hourly access code of a
// login-code group, the edit button of an editable lesson group, the tab
// picker, the model's notice and error, and the selected tab below.
Item {
    id: page
    objectName: "groupDetailPage"
    required property QtObject model
    required property var workspace
    // The group's own first tab until another is picked; each group gets a
    // page of its own, so nothing of another group's page carries over.
    property string tab: page.model.tabs.length > 0 ? page.model.tabs[0].key : "students"
    signal edit()

    Component.onCompleted: page.model.load()
    Component.onDestruction: if (page.model) page.model.stopListening()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 14
            Layout.bottomMargin: 14
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                ColumnLayout {
                    spacing: 2
                    Label {
                        objectName: "groupTitle"
                        text: page.model.name
                        color: Theme.text
                        font.pixelSize: Theme.titleSize
                        font.weight: Font.DemiBold
                    }
                    Label {
                        objectName: "groupSubtitle"
                        text: page.model.subtitle
                        color: Theme.secondaryText
                    }
                }
                Item { Layout.fillWidth: true }
                Button {
                    id: codeButton
                    objectName: "accessCodeButton"
                    visible: page.model.hasLoginCode
                    property string code: page.model.accessCode()
                    text: code
                    font.family: "monospace"
                    ToolTip.visible: hovered
                    ToolTip.text: L10n.t("LESGROEPEN.ACTIONS.COPY_ACCESS_CODE")
                    Accessible.name: L10n.t("LESGROEPEN.TABLE.ACCESS_CODE") + " " + code + ", " + L10n.t("LESGROEPEN.ACTIONS.COPY_ACCESS_CODE")
                    icon.source: Icons.source("key", Theme.text)
                    onClicked: page.model.copyAccessCode()
                    // The code changes on the hour: read it again at the start
                    // of every minute, and whenever the button shows again.
                    function untilNextMinute() { return 60000 - Date.now() % 60000 }
                    onVisibleChanged: if (visible) {
                        codeButton.code = page.model.accessCode()
                        codeTimer.interval = codeButton.untilNextMinute()
                    }
                    Timer {
                        id: codeTimer
                        interval: codeButton.untilNextMinute()
                        running: codeButton.visible
                        onTriggered: {
                            codeButton.code = page.model.accessCode()
                            interval = codeButton.untilNextMinute()
                            restart()
                        }
                    }
                }
                Button {
                    objectName: "editLessonGroupButton"
                    visible: page.model.canEdit
                    text: L10n.t("GROUPS_DASHBOARD.EDIT_LESSON_GROUP") + "\u2026"
                    onClicked: page.edit()
                }
            }

            TabBar {
                id: tabs
                objectName: "groupTabs"
                visible: page.model.tabs.length >= 2
                Layout.maximumWidth: 760
                Repeater {
                    model: page.model.tabs
                    delegate: TabButton {
                        required property var modelData
                        objectName: "groupTab-" + modelData.key
                        text: modelData.title
                        width: implicitWidth
                        checked: page.tab === modelData.key
                        onClicked: page.tab = modelData.key
                    }
                }
            }

            RowLayout {
                objectName: "groupNotice"
                visible: page.model.notice.length > 0
                Icon { name: "checkmark.circle"; size: 14; color: "#1a7f37" }
                Label { objectName: "groupNoticeText"; text: page.model.notice; color: "#1a7f37"; wrapMode: Text.Wrap; Layout.fillWidth: true }
            }
            RowLayout {
                objectName: "groupError"
                visible: page.model.error.length > 0
                Icon { name: "exclamationmark.triangle"; size: 14; color: Theme.danger }
                Label { objectName: "groupErrorText"; text: page.model.error; color: Theme.danger; wrapMode: Text.Wrap; Layout.fillWidth: true }
            }
        }
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.separator }

        Loader {
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: page.tab === "access" ? accessTab
                           : page.tab === "policy" ? policyTab
                           : page.tab === "lessons" ? lessonsTab
                           : page.tab === "reports" ? reportsTab
                           : page.tab === "chats" ? chatsTab : studentsTab
        }
    }

    Component { id: studentsTab; GroupStudentsTab { model: page.model } }
    Component { id: accessTab; GroupAccessTab { model: page.model } }
    Component { id: policyTab; GroupPolicyTab { model: page.model } }
    Component { id: lessonsTab; GroupLessonsTab { model: page.model; workspace: page.workspace } }
    Component { id: reportsTab; GroupReportsTab { model: page.model; workspace: page.workspace } }
    Component { id: chatsTab; GroupChatsTab { model: page.model; workspace: page.workspace } }
}
