import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// One e-learning course: its nodes in tree order, ticked when done (a
// locked node waits for the node above it), the count of done nodes, the
// videos of the nodes and the certificate once every node is done.
KnowledgeSheet {
    id: sheet
    objectName: "courseSheet"
    property string entryKey: ""
    property string courseTitle: ""
    property QtObject course: null
    heading: sheet.course !== null && sheet.course.title.length > 0 ? sheet.course.title : sheet.courseTitle
    Component.onCompleted: sheet.course = sheet.model.courseModel(sheet.entryKey, sheet)
    signal videoRequested(string videoId, string title)

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: Theme.spacing
        Label {
            objectName: "courseProgress"
            text: sheet.course ? sheet.model.t("KENNISBANK.COURSE_PROGRESS",
                                               { "done": sheet.course.completedSkillCount, "total": sheet.course.skillCount }) : ""
            color: Theme.secondaryText
        }
        Label {
            objectName: "courseError"
            Layout.fillWidth: true
            visible: sheet.course !== null && sheet.course.error.length > 0
            text: sheet.course ? sheet.course.error : ""
            color: Theme.danger
            wrapMode: Text.Wrap
        }
        Label {
            objectName: "courseNotice"
            Layout.fillWidth: true
            visible: sheet.course !== null && sheet.course.notice.length > 0
            text: sheet.course ? sheet.course.notice : ""
            color: Theme.accent
            wrapMode: Text.Wrap
        }
        BusyIndicator {
            visible: sheet.course !== null && (sheet.course.loading || sheet.course.busy)
            running: visible
            Layout.alignment: Qt.AlignHCenter
        }
        ListView {
            objectName: "courseNodes"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 4
            model: sheet.course ? sheet.course.skills : []
            delegate: RowLayout {
                id: node
                required property var modelData
                width: ListView.view.width
                spacing: Theme.spacing
                CheckBox {
                    objectName: "courseNode-" + node.modelData.id
                    Layout.leftMargin: node.modelData.depth * 20
                    text: node.modelData.title
                    checked: node.modelData.done
                    enabled: node.modelData.state !== "locked" && !sheet.course.busy && !sheet.course.loading
                    onToggled: sheet.course.toggleSkill(node.modelData.id)
                }
                Item { Layout.fillWidth: true }
                ToolButton {
                    objectName: "courseVideo-" + node.modelData.id
                    visible: node.modelData.videoId.length > 0
                    contentItem: Icon { name: "play.circle"; color: Theme.accent }
                    onClicked: sheet.videoRequested(node.modelData.videoId, node.modelData.title)
                }
            }
        }
        Button {
            objectName: "courseCertificate"
            Layout.alignment: Qt.AlignRight
            text: sheet.model.t("KENNISBANK.REQUEST_CERTIFICATE")
            enabled: sheet.course !== null && sheet.course.canRequestCertificate
            onClicked: sheet.course.requestCertificate()
        }
    }
}
