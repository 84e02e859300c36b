import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Sidebar

// The user's own backend calls of a chosen period, newest first, live:
// the list on the left, the chosen record's details on the right. Each
// showing starts over at two hours with nothing selected; the live query
// ends when the sheet goes.
Rectangle {
    id: root
    objectName: "logbookSheet"
    required property var workspace
    readonly property alias logbook: logbook

    // A text of the sidebar's tables; bindings follow a change of texts.
    function say(key, params) {
        return logbook.textsRevision >= 0 ? logbook.text(key, params === undefined ? {} : params) : ""
    }
    width: 760
    height: 520
    radius: Theme.radius * 1.5
    color: Theme.surface
    border.color: Theme.separator

    LogbookModel {
        id: logbook
        objectName: "logbookModel"
        workspace: root.workspace
    }
    Component.onCompleted: logbook.start()
    Component.onDestruction: logbook.stop()

    function dismiss() { root.workspace.showsLogbook = false }
    Keys.onEscapePressed: dismiss()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            Label {
                objectName: "logbookTitle"
                text: logbook.title
                color: Theme.text
                font.pixelSize: Theme.titleSize
                font.bold: true
            }
            Item { Layout.fillWidth: true }
            Label {
                text: root.say("NATIVE.LOGBOOK.PERIOD")
                color: Theme.secondaryText
            }
            ComboBox {
                id: period
                objectName: "logbookPeriod"
                model: logbook.hourChoices
                displayText: root.say("NATIVE.LOGBOOK.HOURS", { "hours": logbook.hours })
                currentIndex: logbook.hourChoices.indexOf(logbook.hours)
                delegate: ItemDelegate {
                    required property var modelData
                    required property int index
                    width: period.width
                    text: root.say("NATIVE.LOGBOOK.HOURS", { "hours": modelData })
                    highlighted: period.highlightedIndex === index
                }
                onActivated: (index) => logbook.hours = logbook.hourChoices[index]
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            Item {
                Layout.preferredWidth: 320
                Layout.fillHeight: true
                ListView {
                    id: entries
                    objectName: "logbookList"
                    anchors.fill: parent
                    clip: true
                    model: logbook.items
                    delegate: ItemDelegate {
                        id: entry
                        focusPolicy: Qt.TabFocus
                        required property var modelData
                        objectName: "logbookEntry-" + modelData.id
                        width: entries.width
                        highlighted: logbook.selection === modelData.id
                        onClicked: logbook.selection = modelData.id
                        contentItem: RowLayout {
                            spacing: Theme.spacing
                            Icon {
                                Layout.alignment: Qt.AlignTop
                                name: entry.modelData.symbol
                                size: 16
                                color: entry.modelData.failed ? Theme.danger : Theme.secondaryText
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                Label {
                                    Layout.fillWidth: true
                                    text: entry.modelData.message
                                    color: Theme.text
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                }
                                Label {
                                    visible: entry.modelData.time.length > 0
                                    text: entry.modelData.time
                                    color: Theme.secondaryText
                                    font.pixelSize: Theme.bodySize - 3
                                }
                            }
                        }
                    }
                }
                Label {
                    objectName: "logbookEmpty"
                    anchors.centerIn: parent
                    visible: entries.count === 0
                    text: root.say("NATIVE.LOGBOOK.EMPTY")
                    color: Theme.secondaryText
                }
            }

            Rectangle {
                Layout.preferredWidth: 1
                Layout.fillHeight: true
                color: Theme.separator
            }

            // The chosen record, when it is in the current result.
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                GridLayout {
                    objectName: "logbookDetail"
                    visible: logbook.selected.id !== undefined
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 16
                    columns: 2
                    columnSpacing: 12
                    rowSpacing: 8
                    Label {
                        text: root.say("NATIVE.LOGBOOK.MESSAGE")
                        color: Theme.secondaryText
                        Layout.alignment: Qt.AlignTop
                    }
                    TextEdit {
                        objectName: "logbookMessage"
                        Layout.fillWidth: true
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        text: logbook.selected.message !== undefined ? logbook.selected.message : ""
                        color: Theme.text
                        font.pixelSize: Theme.bodySize
                    }
                    Label {
                        text: root.say("NATIVE.LOGBOOK.FUNCTION")
                        color: Theme.secondaryText
                    }
                    TextEdit {
                        objectName: "logbookFunction"
                        Layout.fillWidth: true
                        readOnly: true
                        selectByMouse: true
                        text: logbook.selected.function !== undefined ? logbook.selected.function : ""
                        color: Theme.text
                        font.family: "monospace"
                        font.pixelSize: Theme.bodySize
                    }
                    Label {
                        visible: logbook.selected.created !== undefined && logbook.selected.created.length > 0
                        text: root.say("NATIVE.LOGBOOK.CREATED")
                        color: Theme.secondaryText
                    }
                    Label {
                        visible: logbook.selected.created !== undefined && logbook.selected.created.length > 0
                        text: logbook.selected.created !== undefined ? logbook.selected.created : ""
                        color: Theme.text
                    }
                    Label {
                        visible: logbook.selected.failed === true
                        text: root.say("NATIVE.LOGBOOK.ERROR")
                        color: Theme.secondaryText
                        Layout.alignment: Qt.AlignTop
                    }
                    TextEdit {
                        objectName: "logbookError"
                        visible: logbook.selected.failed === true
                        Layout.fillWidth: true
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        text: logbook.selected.error !== undefined ? logbook.selected.error : ""
                        color: Theme.danger
                        font.pixelSize: Theme.bodySize
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.separator
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            Item { Layout.fillWidth: true }
            Button {
                objectName: "logbookClose"
                text: root.say("COMMON.CLOSE")
                onClicked: root.dismiss()
            }
        }
    }
}
