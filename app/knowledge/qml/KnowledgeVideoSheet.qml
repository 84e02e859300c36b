import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Knowledge
import Corvane.Rendering

// One video of the platform's library: the video host's embed (which needs
// the internet: offline, or when it cannot load, the placeholder shows), a
// stored file in the media player, or the record's own page; below it the
// description.
KnowledgeSheet {
    id: sheet
    objectName: "videoSheet"
    property string videoId: ""
    property string videoTitle: ""
    // The course the video was opened from, "" when none.
    property string courseId: ""
    property QtObject viewer: null
    heading: sheet.videoTitle
    width: Math.min(parent ? parent.width - 40 : 760, 760)
    height: Math.min(parent ? parent.height - 40 : 560, 560)
    Component.onCompleted: sheet.viewer = sheet.model.videoViewer(sheet.videoId, sheet.videoTitle, sheet.courseId, sheet)

    headerTools: [
        Button {
            objectName: "videoExerciseButton"
            visible: sheet.viewer !== null && sheet.viewer.hasExercise
            text: sheet.model.t("KENNISBANK.VIDEO_EXERCISE")
            onClicked: {
                const component = Qt.createComponent("KnowledgeVideoExerciseSheet.qml")
                if (component.status === Component.Ready)
                    component.createObject(sheet.parent, { "model": sheet.model, "viewer": sheet.viewer })
                else
                    console.warn(component.errorString())
            }
        }
    ]

    readonly property bool showsPage: sheet.viewer !== null && sheet.viewer.pageUrl.toString().length > 0
    readonly property bool showsFile: sheet.viewer !== null && sheet.viewer.videoUrl.toString().length > 0
    readonly property bool pageFailed: pageLoader.item !== null && pageLoader.item.failed
    readonly property bool placeholder: sheet.showsPage && (sheet.viewer.offline || sheet.pageFailed)

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12
        Rectangle {
            objectName: "videoArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: 10
            color: "black"
            clip: true

            Loader {
                id: fileLoader
                objectName: "videoFilePlayer"
                anchors.fill: parent
                active: sheet.showsFile
                source: active ? "KnowledgeVideoPlayer.qml" : ""
                onLoaded: item.source = sheet.viewer.videoUrl
            }
            Loader {
                id: pageLoader
                objectName: "videoPage"
                anchors.fill: parent
                active: sheet.showsPage && !sheet.viewer.offline
                visible: !sheet.placeholder
                source: active ? Knowledge.webViewSource() : ""
                onLoaded: item.url = sheet.viewer.pageUrl
            }
            Column {
                objectName: "videoOfflinePlaceholder"
                anchors.centerIn: parent
                width: parent.width - 40
                spacing: Theme.spacing
                visible: sheet.placeholder
                Icon { name: "play.rectangle"; size: 40; color: "white"; anchors.horizontalCenter: parent.horizontalCenter }
                Label {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: sheet.model.t("KENNISBANK.VIDEO_OFFLINE")
                    color: "white"
                }
            }
            Label {
                objectName: "videoError"
                anchors.centerIn: parent
                width: parent.width - 40
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                visible: sheet.viewer !== null && sheet.viewer.error.length > 0
                text: sheet.viewer ? sheet.viewer.error : ""
                color: "white"
            }
            BusyIndicator {
                anchors.centerIn: parent
                visible: sheet.viewer !== null && sheet.viewer.loading
                running: visible
            }
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(160, descriptionText.implicitHeight)
            visible: sheet.viewer !== null && sheet.viewer.description.length > 0
            contentWidth: availableWidth
            MarkdownView {
                id: descriptionText
                objectName: "videoDescription"
                width: parent.width
                source: sheet.viewer ? sheet.viewer.description : ""
            }
        }
    }
}
