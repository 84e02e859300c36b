import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Assistants

// The "assistants" screen: the organisation's published library items,
// each with a button that starts a chat with it. A failed read or start
// shows its message in red and keeps the list.
Item {
    id: root
    objectName: "assistantLibrary"
    readonly property var model: Assistants.model
    Component.onCompleted: if (model !== null) model.load()
    onModelChanged: if (model !== null) model.load()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 28
        spacing: 14

        Label {
            text: L10n.t("SHARED.NAVIGATION.ASSISTENTEN")
            color: Theme.text
            font.pixelSize: Theme.titleSize + 2
            font.bold: true
        }

        BusyIndicator {
            objectName: "assistantLibraryLoading"
            visible: root.model !== null && root.model.loading
            running: visible
        }

        TextEdit {
            objectName: "assistantLibraryError"
            Layout.fillWidth: true
            visible: text.length > 0
            text: root.model !== null ? root.model.error : ""
            color: Theme.danger
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            font.pixelSize: Theme.bodySize
        }

        ListView {
            objectName: "assistantLibraryList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 10
            model: root.model !== null ? root.model.items : []
            delegate: Rectangle {
                required property var modelData
                objectName: "assistantRow-" + modelData.id
                width: ListView.view.width
                height: row.implicitHeight + 24
                radius: 12
                color: Theme.surface
                border.color: Theme.separator

                RowLayout {
                    id: row
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 12
                    Icon {
                        name: modelData.symbol
                        size: 22
                        color: Theme.accent
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            Layout.fillWidth: true
                            text: modelData.name
                            color: Theme.text
                            font.pixelSize: Theme.bodySize + 1
                            font.bold: true
                            elide: Text.ElideRight
                        }
                        Label {
                            Layout.fillWidth: true
                            visible: text.length > 0
                            text: modelData.summary
                            color: Theme.secondaryText
                            font.pixelSize: Theme.bodySize
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                    }
                    Label {
                        objectName: "assistantShareCode-" + modelData.id
                        text: modelData.shareCode
                        color: Theme.secondaryText
                        font.family: "monospace"
                        font.pixelSize: Theme.bodySize - 1
                    }
                    Button {
                        objectName: "assistantStart-" + modelData.id
                        text: L10n.t("ASSISTANTS.START_CHAT")
                        enabled: root.model !== null && !root.model.starting
                        onClicked: root.model.start(modelData.id)
                    }
                }
            }
        }
    }

    // The intake of an automation started from the list, over the screen.
    Rectangle {
        anchors.fill: parent
        visible: intakeLoader.active
        color: Theme.dark ? "#99000000" : "#55000000"
        MouseArea { anchors.fill: parent }
    }
    Loader {
        id: intakeLoader
        objectName: "n8nIntakeLoader"
        anchors.centerIn: parent
        readonly property var intake: root.model !== null ? root.model.intake : null
        active: intake !== null
        sourceComponent: N8nIntakeSheet {
            intake: intakeLoader.intake
            width: Math.min(560, root.width - 48)
            height: Math.min(implicitHeight, root.height - 48)
            onCloseRequested: root.model.closeIntake()
        }
    }
}
