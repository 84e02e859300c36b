import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The list column: the recordings kept on this computer (process, retry,
// delete) and the saved transcripts, both filtered by the search text.
Item {
    id: column
    objectName: "transcriptListColumn"
    required property var model
    signal deleteTranscriptRequested(var record)
    signal renameTranscriptRequested(var record)
    signal deleteLocalRequested(var recording)

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TextField {
            objectName: "transcriptSearch"
            Layout.fillWidth: true
            Layout.margins: Theme.spacing
            placeholderText: column.model.text("FEATURES.TRANSCRIPTIE.HISTORY_SEARCH_PLACEHOLDER")
            text: column.model.search
            onTextEdited: column.model.search = text
        }

        Label {
            Layout.leftMargin: Theme.spacing * 1.5
            visible: localList.count > 0
            text: column.model.text("DESKTOP_LOCAL_RECORDING.PENDING_TITLE")
            font.bold: true
            color: Theme.text
        }
        ListView {
            id: localList
            objectName: "localRecordingList"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight, 220)
            clip: true
            model: column.model.localRecordings
            delegate: Rectangle {
                required property var modelData
                objectName: "localRecording-" + modelData.id
                width: localList.width
                height: localRow.implicitHeight + Theme.spacing * 1.5
                color: "transparent"
                ColumnLayout {
                    id: localRow
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.leftMargin: Theme.spacing * 1.5
                    anchors.rightMargin: Theme.spacing
                    spacing: 2
                    Label {
                        Layout.fillWidth: true
                        text: modelData.title
                        color: Theme.text
                        elide: Text.ElideRight
                    }
                    Label {
                        Layout.fillWidth: true
                        text: modelData.details
                        color: Theme.secondaryText
                        font.pixelSize: Theme.bodySize - 2
                        elide: Text.ElideRight
                    }
                    // An upload that lacked damaged audio says what it lacked.
                    Label {
                        objectName: "localRecordingLoss"
                        Layout.fillWidth: true
                        visible: modelData.lossText.length > 0
                        text: modelData.lossText
                        color: Theme.danger
                        font.pixelSize: Theme.bodySize - 2
                        wrapMode: Text.Wrap
                    }
                    Label {
                        objectName: "localRecordingStatus"
                        Layout.fillWidth: true
                        text: modelData.progressText !== undefined ? modelData.progressText : modelData.statusText
                        color: modelData.lastError.length > 0 ? Theme.danger : Theme.secondaryText
                        font.pixelSize: Theme.bodySize - 2
                        elide: Text.ElideRight
                    }
                    RowLayout {
                        visible: !modelData.busy && !modelData.processing
                        spacing: Theme.spacing
                        Button {
                            objectName: "retryRecording"
                            visible: modelData.canRetry
                            text: modelData.actionText
                            onClicked: column.model.uploadLocalRecording(modelData.id)
                        }
                        Button {
                            objectName: "deleteRecording"
                            text: column.model.text("DESKTOP_LOCAL_RECORDING.DELETE")
                            onClicked: column.deleteLocalRequested(modelData)
                        }
                    }
                }
            }
        }

        Label {
            Layout.leftMargin: Theme.spacing * 1.5
            Layout.topMargin: Theme.spacing
            text: column.model.text("FEATURES.TRANSCRIPTIE.HISTORY")
            font.bold: true
            color: Theme.text
        }
        Label {
            objectName: "transcriptListEmpty"
            Layout.fillWidth: true
            Layout.margins: Theme.spacing * 1.5
            visible: column.model.historyLoaded && transcriptList.count === 0
            wrapMode: Text.Wrap
            color: Theme.secondaryText
            text: column.model.search.trim().length > 0 ? column.model.text("FEATURES.TRANSCRIPTIE.HISTORY_NO_RESULTS")
                                                        : column.model.text("FEATURES.TRANSCRIPTIE.NO_HISTORY")
        }
        ListView {
            id: transcriptList
            objectName: "transcriptList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: column.model.visibleTranscripts
            delegate: ItemDelegate {
                id: row
                required property var modelData
                objectName: "transcript-" + modelData.id
                width: transcriptList.width
                highlighted: column.model.selection === modelData.id
                // The title and the start of the text, as one line for
                // assistive tools.
                text: modelData.displayTitle + (modelData.text.length > 0 ? " — " + modelData.text.substring(0, 80) : "")
                onClicked: column.model.selection = modelData.id
                contentItem: ColumnLayout {
                    spacing: 2
                    Label {
                        Layout.fillWidth: true
                        text: row.modelData.displayTitle
                        font.bold: row.highlighted
                        color: Theme.text
                        elide: Text.ElideRight
                    }
                    Label {
                        Layout.fillWidth: true
                        text: row.modelData.dateText + (row.modelData.duration > 0 ? " · " + row.modelData.durationText : "")
                              + (row.modelData.hasMinutes ? " · " + column.model.text("FEATURES.TRANSCRIPTIE.HAS_MINUTES") : "")
                        color: Theme.secondaryText
                        font.pixelSize: Theme.bodySize - 2
                        elide: Text.ElideRight
                    }
                }
                // The row menu; a right click does not select the row.
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.RightButton
                    onClicked: (mouse) => rowMenu.popup(mouse.x, mouse.y)
                }
                Menu {
                    id: rowMenu
                    objectName: "transcriptRowMenu"
                    MenuItem {
                        objectName: "transcriptRowLoad"
                        text: column.model.text("FEATURES.TRANSCRIPTIE.LOAD")
                        onTriggered: column.model.selection = row.modelData.id
                    }
                    MenuItem {
                        objectName: "transcriptRowRename"
                        text: column.model.text("FEATURES.TRANSCRIPTIE.HISTORY_EDIT_TITLE") + "\u2026"
                        onTriggered: column.renameTranscriptRequested(row.modelData)
                    }
                    MenuItem {
                        objectName: "transcriptRowCopy"
                        text: column.model.text("FEATURES.TRANSCRIPTIE.COPY")
                        enabled: row.modelData.text.length > 0
                        onTriggered: column.model.copyToClipboard(row.modelData.text)
                    }
                    MenuItem {
                        objectName: "transcriptRowCopyMinutes"
                        visible: row.modelData.minutes.length > 0
                        height: visible ? implicitHeight : 0
                        text: column.model.text("FEATURES.TRANSCRIPTIE.COPY") + " \u2013 " + column.model.text("FEATURES.TRANSCRIPTIE.MEETING_MINUTES")
                        onTriggered: column.model.copyToClipboard(row.modelData.minutes)
                    }
                    MenuSeparator {}
                    MenuItem {
                        objectName: "transcriptRowDelete"
                        text: column.model.text("FEATURES.TRANSCRIPTIE.DELETE") + "\u2026"
                        enabled: !column.model.isWorking && row.modelData.id !== column.model.activeRecordingId
                        onTriggered: column.deleteTranscriptRequested(row.modelData)
                    }
                }
            }
        }
    }
}
