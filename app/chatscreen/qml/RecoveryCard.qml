import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// Continue an interrupted local agent run (RecoveryCardModel): the uncertain
// tool calls to drop or accept, or the resume button.
Item {
    id: root
    required property var card
    visible: root.card.layout !== "none"
    implicitWidth: root.card.layout === "uncertainCalls" ? uncertain.implicitWidth : resume.implicitWidth
    implicitHeight: !visible ? 0 : root.card.layout === "uncertainCalls" ? uncertain.implicitHeight : resume.implicitHeight

    Rectangle {
        id: uncertain
        objectName: "uncertainCalls"
        visible: root.card.layout === "uncertainCalls"
        width: root.width
        implicitWidth: calls.implicitWidth + 24
        implicitHeight: calls.implicitHeight + 24
        radius: 10
        color: Qt.rgba(1, 0.55, 0, 0.08)
        ColumnLayout {
            id: calls
            anchors.fill: parent
            anchors.margins: 12
            spacing: Theme.spacing
            Label {
                text: root.card.text("DESKTOP_RUN_RECOVERY.UNCERTAIN_TITLE")
                font.bold: true
                font.pixelSize: Theme.bodySize + 1
                color: Theme.text
            }
            Label {
                text: root.card.text("DESKTOP_RUN_RECOVERY.UNCERTAIN_DESCRIPTION")
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                color: Theme.secondaryText
            }
            Label {
                text: root.card.text("DESKTOP_RUN_RECOVERY.ACTIONS_LABEL")
                font.bold: true
                color: Theme.text
            }
            ColumnRepeater {
                spacing: Theme.spacing
                model: root.card.uncertainCalls
                delegate: RowLayout {
                    required property var modelData
                    Label {
                        text: modelData.name
                        textFormat: Text.PlainText
                        font.family: "monospace"
                        color: Theme.text
                    }
                    Label {
                        text: modelData.summary
                        textFormat: Text.PlainText
                        font.family: "monospace"
                        font.pixelSize: Theme.bodySize - 2
                        color: Theme.secondaryText
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                }
            }
            RowLayout {
                Button {
                    text: root.card.text("DESKTOP_RUN_RECOVERY.CANCEL")
                    onClicked: root.card.dropUncertain()
                }
                Button {
                    objectName: "resumeAnyway"
                    text: root.card.text("DESKTOP_RUN_RECOVERY.RESUME_ANYWAY")
                    highlighted: true
                    onClicked: root.card.resumeAnyway()
                }
            }
        }
    }

    Button {
        id: resume
        objectName: "resumeTask"
        visible: root.card.layout === "resumeButton"
        text: "\u25B6  " + root.card.text("LOCAL.RESUME_TASK")
        onClicked: root.card.resumeTask()
    }
}
