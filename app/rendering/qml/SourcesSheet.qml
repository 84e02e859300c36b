import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Rendering

// The web pages and files an answer rests on.
Rectangle {
    id: root
    property SourcesModel sources
    signal closed()

    implicitWidth: 520
    implicitHeight: 420
    color: Theme.surface

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12

        Label {
            text: root.sources.title
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: Theme.text
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 200
            clip: true

            ColumnLayout {
                width: root.width - 40
                spacing: 6

                Label {
                    visible: root.sources.webRows.length > 0
                    text: root.sources.webHeader
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: Theme.secondaryText
                }
                ColumnRepeater {
                    spacing: 6
                    model: root.sources.webRows
                    delegate: ItemDelegate {
                        focusPolicy: Qt.TabFocus
                        objectName: "webRow"
                        Layout.fillWidth: true
                        onClicked: root.sources.openUrl(modelData.url, this)
                        contentItem: Column {
                            spacing: 2
                            Label { text: modelData.host; textFormat: Text.PlainText; color: Theme.accent; font.pixelSize: 13 }
                            Label {
                                width: parent.width
                                text: modelData.url
                                textFormat: Text.PlainText
                                elide: Text.ElideMiddle
                                color: Theme.secondaryText
                                font.pixelSize: 11
                            }
                        }
                        TapHandler {
                            acceptedButtons: Qt.RightButton
                            onTapped: copyMenu.popup()
                        }
                        Menu {
                            id: copyMenu
                            MenuItem { text: root.sources.copyText; onTriggered: root.sources.copyUrl(modelData.url) }
                        }
                    }
                }

                Label {
                    visible: root.sources.fileRows.length > 0
                    Layout.topMargin: 8
                    text: root.sources.filesHeader
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: Theme.secondaryText
                }
                ColumnRepeater {
                    spacing: 6
                    model: root.sources.fileRows
                    delegate: Row {
                        objectName: "fileRow"
                        leftPadding: 12
                        spacing: 8
                        Icon {
                            name: modelData.symbol
                            color: Theme.secondaryText
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Label {
                            text: modelData.name
                            textFormat: Text.PlainText
                            color: Theme.text
                            font.pixelSize: 13
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            Button {
                objectName: "sourcesClose"
                text: root.sources.closeText
                highlighted: true
                onClicked: root.closed()
            }
        }
    }

    Keys.onReturnPressed: root.closed()
}
