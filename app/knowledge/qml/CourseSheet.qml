import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// One e-learning course: its nodes in tree order, ticked when done (a
// locked node waits for the node above it), the count of done nodes, the
// videos of the nodes (looked up in the course again) and the certificate
// button once every node is done.
KnowledgeSheet {
    id: sheet
    objectName: "courseSheet"
    property string entryKey: ""
    property string courseTitle: ""
    property QtObject course: null
    heading: sheet.course !== null && sheet.course.title.length > 0 ? sheet.course.title : sheet.courseTitle
    Component.onCompleted: sheet.course = sheet.model.courseModel(sheet.entryKey, sheet)
    signal videoRequested(string videoId, string title, string courseId)
    Connections {
        target: sheet.course
        function onVideoReady(videoId, title) { sheet.videoRequested(videoId, title, sheet.course.courseId) }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: Theme.spacing
        Label {
            objectName: "courseDescription"
            Layout.fillWidth: true
            visible: text.length > 0
            text: sheet.course ? sheet.course.description : ""
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.fillWidth: true
            visible: sheet.course !== null && sheet.course.error.length > 0
            spacing: 6
            Icon { name: "exclamationmark.triangle"; color: Theme.warning }
            Label {
                objectName: "courseError"
                Layout.fillWidth: true
                text: sheet.course ? sheet.course.error : ""
                color: Theme.warning
                wrapMode: Text.Wrap
            }
        }
        KnowledgeEmptyState {
            objectName: "courseEmpty"
            Layout.alignment: Qt.AlignHCenter
            visible: sheet.course !== null && !sheet.course.loading && sheet.course.skillCount === 0
            symbol: "graduationcap"
            text: sheet.model.t("DOCUMENTATIE_DETAIL.NO_COURSE")
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: sheet.model.t("DOCUMENTATIE_DETAIL.NO_COURSE_DESC")
                color: Theme.secondaryText
            }
        }
        Label {
            objectName: "courseProgress"
            text: sheet.course ? sheet.course.completedSkillCount + " / " + sheet.course.skillCount : ""
            font.bold: true
            color: Theme.secondaryText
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
                    ToolTip.text: sheet.model.t("ADMIN.DOCUMENTATIE_CARD.VIEW_VIDEO")
                    ToolTip.visible: hovered
                    Accessible.name: sheet.model.t("ADMIN.DOCUMENTATIE_CARD.VIEW_VIDEO") + " " + node.modelData.title
                    contentItem: Icon { name: "play.circle"; color: Theme.accent }
                    onClicked: sheet.course.playSkill(node.modelData.id)
                }
            }
        }
        Button {
            objectName: "courseCertificate"
            Layout.alignment: Qt.AlignRight
            text: sheet.model.t("DOCUMENTATIE_DETAIL.REQUEST_CERTIFICATE_LABEL")
            visible: sheet.course !== null && sheet.course.canRequestCertificate
            onClicked: sheet.course.requestCertificate()
        }
    }
}
