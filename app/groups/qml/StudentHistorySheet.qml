import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Rendering

// The chat history of one student, read-only: their newest chats on the
// left, the prompts and answers of the selected chat on the right, and the
// student's name with Close below.
Item {
    id: sheet
    objectName: "studentHistorySheet"
    required property QtObject history
    signal closed()

    Rectangle { anchors.fill: parent; color: Theme.dark ? "#99000000" : "#55000000" }
    MouseArea { anchors.fill: parent }

    Rectangle {
        anchors.centerIn: parent
        width: Math.min(860, sheet.width - 40)
        height: Math.min(600, sheet.height - 40)
        radius: Theme.radius
        color: Theme.window

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 0

                ListView {
                    id: chatList
                    objectName: "historyChats"
                    Layout.preferredWidth: 240
                    Layout.fillHeight: true
                    clip: true
                    model: sheet.history.chats
                    delegate: ItemDelegate {
                        focusPolicy: Qt.TabFocus
                        required property var modelData
                        objectName: "historyChat-" + modelData.id
                        width: chatList.width
                        highlighted: sheet.history.selected === modelData.id
                        onClicked: sheet.history.select(modelData.id)
                        contentItem: ColumnLayout {
                            spacing: 2
                            Label {
                                Layout.fillWidth: true
                                text: modelData.title.length > 0 ? modelData.title : L10n.t("CHAT.NEW_CHAT")
                                textFormat: Text.PlainText
                                color: Theme.text
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                            }
                            Label {
                                visible: modelData.created.length > 0
                                text: modelData.created
                                color: Theme.secondaryText
                                font.pixelSize: Theme.bodySize - 2
                            }
                        }
                    }

                    BusyIndicator {
                        objectName: "historyLoading"
                        anchors.centerIn: parent
                        visible: sheet.history.loading
                        running: visible
                    }
                    Label {
                        objectName: "historyError"
                        anchors.centerIn: parent
                        width: parent.width - 2 * Theme.spacing
                        visible: !sheet.history.loading && sheet.history.error.length > 0
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: sheet.history.error
                        color: Theme.danger
                    }
                    Label {
                        objectName: "historyEmpty"
                        anchors.centerIn: parent
                        width: parent.width - 2 * Theme.spacing
                        visible: sheet.history.empty
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: L10n.t("HISTORY.NO_CHATS.TITLE")
                        color: Theme.secondaryText
                    }
                }
                Rectangle { Layout.preferredWidth: 1; Layout.fillHeight: true; color: Theme.separator }

                ScrollView {
                    id: pane
                    objectName: "historyMessages"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    contentWidth: availableWidth
                    ScrollBar.vertical.policy: ScrollBar.AlwaysOn
                    ColumnLayout {
                        width: pane.availableWidth - 32
                        x: 16
                        spacing: 16
                        Item { Layout.preferredHeight: 0 }
                        ColumnRepeater {
                            spacing: 16
                            model: sheet.history.messages
                            delegate: ColumnLayout {
                                required property var modelData
                                objectName: "historyMessage-" + modelData.id
                                Layout.fillWidth: true
                                spacing: 16
                                // The prompt's widest line, unwrapped.
                                Text { id: measure; visible: false; text: modelData.prompt; textFormat: Text.PlainText }
                                Rectangle {
                                    visible: modelData.prompt.length > 0
                                    Layout.alignment: Qt.AlignRight
                                    Layout.preferredWidth: Math.min(measure.implicitWidth + 24, pane.availableWidth - 32)
                                    Layout.preferredHeight: prompt.contentHeight + 20
                                    radius: 10
                                    color: Theme.dark ? "#2a2a2e" : "#ececf0"
                                    TextEdit {
                                        id: prompt
                                        objectName: "historyPrompt"
                                        x: 10
                                        y: 10
                                        width: parent.width - 20
                                        text: modelData.prompt
                                        textFormat: TextEdit.PlainText
                                        readOnly: true
                                        selectByMouse: true
                                        wrapMode: Text.Wrap
                                        color: Theme.text
                                    }
                                }
                                MarkdownView {
                                    objectName: "historyAnswer"
                                    Layout.fillWidth: true
                                    source: modelData.response
                                }
                            }
                        }
                        Item { Layout.preferredHeight: 0 }
                    }
                }
            }

            Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.separator }
            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 12
                Label {
                    objectName: "historyName"
                    text: sheet.history.name
                    color: Theme.text
                    font.bold: true
                }
                Item { Layout.fillWidth: true }
                Button {
                    id: closeButton
                    objectName: "historyClose"
                    text: L10n.t("COMMON.CLOSE")
                    highlighted: true
                    onClicked: sheet.closed()
                }
            }
        }
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: sheet.closed()
    }
}
