import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Corvane.Ui

// The students of the open chat and whether each may ask the AI: off,
// once or always. Every choice goes to the backend at once; the rows show
// what the reloaded chat holds. A chat may hold a whole year's students,
// so the rows are a list that makes only those in view, and only while the
// sheet is open.
Popup {
    id: root
    objectName: "groupChatManagementSheet"
    required property var model
    readonly property bool locked: model.managing || model.conversation.archived === true
    anchors.centerIn: T.Overlay.overlay
    modal: true
    width: 500
    height: 520
    padding: 0

    contentItem: ColumnLayout {
        spacing: 0
        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 16
            spacing: 10
            Label { text: root.model.text("GROUP_CHAT.MANAGE"); color: Theme.text; font.bold: true; font.pixelSize: Theme.bodySize + 1 }
            Label {
                objectName: "groupChatNoStudents"
                visible: root.model.students.length === 0
                text: root.model.text("GROUP_CHAT.NO_STUDENTS")
                color: Theme.secondaryText
            }
        }
        ListView {
            id: studentList
            objectName: "groupChatStudentList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 10
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            clip: true
            spacing: 10
            model: root.visible ? root.model.students : []
            ScrollBar.vertical: ScrollBar {}
            delegate: RowLayout {
                id: studentRow
                required property var modelData
                width: ListView.view.width
                Label { Layout.fillWidth: true; text: studentRow.modelData.name; textFormat: Text.PlainText; color: Theme.text; elide: Text.ElideRight }
                ComboBox {
                    objectName: "groupChatAccess-" + studentRow.modelData.id
                    Layout.preferredWidth: 160
                    Layout.rightMargin: 12
                    enabled: !root.locked
                    model: root.model.accessLevels
                    currentIndex: root.model.accessLevels.indexOf(studentRow.modelData.access)
                    displayText: root.model.text("GROUP_CHAT." + studentRow.modelData.access.toUpperCase())
                    delegate: ItemDelegate {
                        required property string modelData
                        width: ListView.view ? ListView.view.width : 160
                        text: root.model.text("GROUP_CHAT." + modelData.toUpperCase())
                    }
                    onActivated: index => root.model.setAccess(root.model.accessLevels[index], studentRow.modelData.id)
                }
            }
        }
        Label {
            Layout.fillWidth: true
            Layout.margins: 20
            Layout.topMargin: 10
            wrapMode: Text.Wrap
            text: root.model.text("GROUP_CHAT.GRANT_HINT")
            color: Theme.secondaryText
            font.pixelSize: Theme.bodySize - 2
        }
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.separator }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            BusyIndicator { visible: root.model.managing; running: visible; Layout.preferredWidth: 20; Layout.preferredHeight: 20 }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "groupChatManagementClose"
                text: root.model.text("GROUP_CHAT.CLOSE")
                highlighted: true
                onClicked: root.close()
            }
        }
    }
}
