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
    // The row menu's export of a transcript's text, as "word" or "pdf".
    signal exportTranscriptRequested(var record, string format)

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
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        // A failure, an imported file or a microphone recording.
                        Icon {
                            objectName: "localRecordingIcon"
                            Layout.alignment: Qt.AlignTop
                            name: modelData.lastError.length > 0 ? "exclamationmark.circle"
                                  : modelData.importedName.length > 0 ? "arrow.up.doc" : "waveform"
                            color: modelData.lastError.length > 0 ? Theme.danger : Theme.secondaryText
                            Accessible.ignored: true
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                objectName: "localRecordingName"
                                Layout.fillWidth: true
                                text: modelData.importedName.length > 0 ? modelData.importedName : modelData.title
                                textFormat: Text.PlainText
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
                                text: modelData.statusText
                                color: modelData.lastError.length > 0 ? Theme.danger : Theme.secondaryText
                                font.pixelSize: Theme.bodySize - 2
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                    // A run under way: its phase and a bar in place of the buttons.
                    ColumnLayout {
                        objectName: "localRecordingProgress"
                        Layout.fillWidth: true
                        visible: modelData.phase !== undefined
                        spacing: 2
                        Accessible.name: progressLabel.text
                        Label {
                            id: progressLabel
                            objectName: "localRecordingProgressText"
                            Layout.fillWidth: true
                            text: modelData.progressText !== undefined ? modelData.progressText : ""
                            color: Theme.secondaryText
                            font.pixelSize: Theme.bodySize - 3
                            elide: Text.ElideRight
                        }
                        ProgressBar {
                            objectName: "localRecordingProgressBar"
                            Layout.fillWidth: true
                            indeterminate: modelData.phase === "processing"
                            from: 0
                            to: 1
                            value: modelData.progress !== undefined && modelData.progress !== null ? modelData.progress : 0
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        visible: modelData.phase === undefined
                        spacing: Theme.spacing
                        Button {
                            objectName: "retryRecording"
                            visible: modelData.canRetry
                            enabled: !modelData.busy
                            text: modelData.actionText
                            onClicked: column.model.uploadLocalRecording(modelData.id)
                        }
                        Item { Layout.fillWidth: true }
                        ToolButton {
                            objectName: "deleteRecording"
                            enabled: !modelData.busy
                            contentItem: Icon { name: "trash"; color: Theme.secondaryText }
                            ToolTip.visible: hovered
                            ToolTip.text: column.model.text("DESKTOP_LOCAL_RECORDING.DELETE")
                            Accessible.name: column.model.text("DESKTOP_LOCAL_RECORDING.DELETE")
                            onClicked: column.deleteLocalRequested(modelData)
                        }
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.RightButton
                    onClicked: (mouse) => localMenu.popup(mouse.x, mouse.y)
                }
                Menu {
                    id: localMenu
                    objectName: "localRecordingMenu"
                    MenuItem {
                        objectName: "localRecordingMenuAction"
                        text: modelData.actionText
                        enabled: modelData.canRetry && !modelData.busy && modelData.phase === undefined
                        onTriggered: column.model.uploadLocalRecording(modelData.id)
                    }
                    MenuItem {
                        objectName: "localRecordingMenuDelete"
                        text: column.model.text("DESKTOP_LOCAL_RECORDING.DELETE") + "\u2026"
                        enabled: !modelData.busy
                        onTriggered: column.deleteLocalRequested(modelData)
                    }
                }
            }
        }

        // What the recordings on this computer are waiting for.
        Label {
            objectName: "localPendingDescription"
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacing * 1.5
            Layout.rightMargin: Theme.spacing
            visible: localList.count > 0
            text: column.model.text("DESKTOP_LOCAL_RECORDING.PENDING_DESCRIPTION")
            wrapMode: Text.Wrap
            color: Theme.secondaryText
            font.pixelSize: Theme.bodySize - 2
        }
        Label {
            Layout.leftMargin: Theme.spacing * 1.5
            Layout.topMargin: Theme.spacing
            text: column.model.text("FEATURES.TRANSCRIPTIE.HISTORY")
            font.bold: true
            color: Theme.text
        }
        // Until the history has answered: a spinner over the list.
        BusyIndicator {
            objectName: "transcriptListLoading"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: Theme.spacing * 2
            visible: !column.model.historyLoaded
            running: visible
        }
        // Nothing to list: no match for the search, or no transcripts yet.
        ColumnLayout {
            id: emptyState
            objectName: "transcriptListEmptyState"
            readonly property bool searching: column.model.search.trim().length > 0
            Layout.fillWidth: true
            Layout.margins: Theme.spacing * 1.5
            visible: column.model.historyLoaded && transcriptList.count === 0 && localList.count === 0
            spacing: 6
            Icon {
                objectName: "transcriptListEmptyIcon"
                Layout.alignment: Qt.AlignHCenter
                name: emptyState.searching ? "magnifyingglass" : "waveform"
                size: 28
                color: Theme.secondaryText
                Accessible.ignored: true
            }
            Label {
                objectName: "transcriptListEmpty"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.bold: true
                color: Theme.secondaryText
                text: emptyState.searching ? column.model.text("FEATURES.TRANSCRIPTIE.HISTORY_NO_RESULTS")
                                           : column.model.text("FEATURES.TRANSCRIPTIE.NO_HISTORY")
            }
            Label {
                objectName: "transcriptListEmptyDescription"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                visible: !emptyState.searching
                wrapMode: Text.Wrap
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize - 2
                text: column.model.text(column.model.historyDescriptionKey())
            }
        }
        ListView {
            id: transcriptList
            objectName: "transcriptList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: column.model.visibleTranscripts
            // The Delete key on the focused list asks to delete the selected
            // transcript when its delete button would (not while the model
            // works, nor while its recording is made or transcribed).
            Keys.onDeletePressed: {
                const selected = column.model.selectedTranscript
                if (selected.id !== undefined && column.model.mayDelete(selected.id)) column.deleteTranscriptRequested(selected)
            }
            delegate: ItemDelegate {
                id: row
                focusPolicy: Qt.TabFocus
                required property var modelData
                objectName: "transcript-" + modelData.id
                width: transcriptList.width
                highlighted: column.model.selection === modelData.id
                // The title and the start of the text, as one line for
                // assistive tools.
                text: modelData.displayTitle + (modelData.text.length > 0 ? " — " + modelData.text.substring(0, 80) : "")
                onClicked: column.model.selection = modelData.id
                contentItem: ColumnLayout {
                    spacing: 3
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        // The transcript being recorded now.
                        Icon {
                            objectName: "transcriptRecordingIcon"
                            visible: row.modelData.id === column.model.activeRecordingId
                            name: "mic"
                            color: Theme.danger
                            Accessible.name: column.model.text("FEATURES.TRANSCRIPTIE.RECORDING_IN_PROGRESS")
                            SequentialAnimation on opacity {
                                running: parent.visible
                                loops: Animation.Infinite
                                NumberAnimation { to: 0.35; duration: 700 }
                                NumberAnimation { to: 1; duration: 700 }
                            }
                        }
                        Label {
                            Layout.fillWidth: true
                            text: row.modelData.displayTitle
                            textFormat: Text.PlainText
                            font.bold: row.highlighted
                            color: Theme.text
                            elide: Text.ElideRight
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        Label {
                            visible: row.modelData.dateText.length > 0
                            text: row.modelData.dateText
                            color: Theme.secondaryText
                            font.pixelSize: Theme.bodySize - 2
                            elide: Text.ElideRight
                            Layout.fillWidth: false
                        }
                        RowLayout {
                            objectName: "transcriptRowDuration"
                            visible: row.modelData.duration > 0
                            spacing: 2
                            Icon { name: "clock"; size: 12; color: Theme.secondaryText }
                            Label {
                                text: row.modelData.durationText
                                color: Theme.secondaryText
                                font.pixelSize: Theme.bodySize - 2
                            }
                            HoverHandler { id: durationHover }
                            ToolTip.visible: durationHover.hovered
                            ToolTip.text: column.model.text("FEATURES.TRANSCRIPTIE.DURATION")
                        }
                        Icon {
                            objectName: "transcriptRowMinutes"
                            visible: row.modelData.hasMinutes
                            name: "list.bullet.rectangle"
                            size: 12
                            color: Theme.success
                            Accessible.name: column.model.text("FEATURES.TRANSCRIPTIE.HAS_MINUTES")
                            HoverHandler { id: minutesHover }
                            ToolTip.visible: minutesHover.hovered
                            ToolTip.text: column.model.text("FEATURES.TRANSCRIPTIE.HAS_MINUTES")
                        }
                        BusyIndicator {
                            objectName: "transcriptRowProcessing"
                            visible: row.modelData.processing
                            running: visible
                            implicitWidth: 14
                            implicitHeight: 14
                            padding: 0
                            Accessible.name: column.model.text("DESKTOP_LOCAL_RECORDING.PROCESSING")
                        }
                        Item { Layout.fillWidth: true }
                    }
                }
                onPressed: transcriptList.forceActiveFocus()
                // The row menu; a right click does not select the row. The
                // menu key (or Shift+F10) opens it on a focused row.
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.RightButton
                    onClicked: (mouse) => rowMenu.popup(mouse.x, mouse.y)
                }
                Keys.onPressed: (event) => {
                    if (MenuKeys.opensMenu(event)) {
                        rowMenu.popup(row.width / 2, row.height / 2)
                        event.accepted = true
                    }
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
                    Menu {
                        objectName: "transcriptRowExport"
                        title: column.model.text("FEATURES.TRANSCRIPTIE.EXPORT")
                        enabled: row.modelData.text.length > 0 && !column.model.isWorking
                        MenuItem {
                            objectName: "transcriptRowExportWord"
                            text: "Word"
                            onTriggered: {
                                column.model.selection = row.modelData.id
                                column.exportTranscriptRequested(row.modelData, "word")
                            }
                        }
                        MenuItem {
                            objectName: "transcriptRowExportPdf"
                            text: "PDF"
                            onTriggered: {
                                column.model.selection = row.modelData.id
                                column.exportTranscriptRequested(row.modelData, "pdf")
                            }
                        }
                    }
                    MenuSeparator {}
                    MenuItem {
                        objectName: "transcriptRowDelete"
                        text: column.model.text("FEATURES.TRANSCRIPTIE.DELETE") + "\u2026"
                        enabled: !column.model.isWorking && row.modelData.id !== column.model.activeRecordingId
                                 && column.model.transcribingIds.indexOf(row.modelData.id) < 0
                        onTriggered: column.deleteTranscriptRequested(row.modelData)
                    }
                }
            }
        }
    }
}
