import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The own logbook: the backend calls of the last hours, filtered by the
// search text, and the detail of one entry.
Item {
    id: root
    objectName: "logbookScreen"
    property var admin: null
    property var model: null

    function t(key) {
        return root.admin ? root.admin.text(key) : ""
    }
    readonly property bool ready: root.model !== null

    RowLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 16

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 8

            Label {
                text: root.t("LOGBOOK.TITLE")
                color: Theme.text
                font.bold: true
                font.pixelSize: Theme.bodySize + 2
            }
            RowLayout {
                spacing: 8
                SpinBox {
                    objectName: "logbookHours"
                    from: 1
                    to: 168
                    value: root.ready ? root.model.hours : 2
                    onValueModified: root.model.hours = value
                }
                Label {
                    text: root.ready ? root.model.hoursLabel : ""
                    color: Theme.text
                }
                TextField {
                    objectName: "logbookSearch"
                    Layout.preferredWidth: 220
                    placeholderText: root.t("COMMON.SEARCH")
                    text: root.ready ? root.model.search : ""
                    onTextEdited: root.model.search = text
                }
                Button {
                    objectName: "logbookLoad"
                    text: root.t("AI_USAGE.LOAD")
                    enabled: root.ready && !root.model.loading
                    onClicked: root.model.load()
                }
            }
            BusyIndicator {
                visible: root.ready && root.model.loading
                running: visible
            }
            Label {
                objectName: "logbookError"
                Layout.fillWidth: true
                visible: text.length > 0
                text: root.ready ? root.model.error : ""
                color: Theme.danger
                wrapMode: Text.Wrap
            }
            Label {
                objectName: "logbookEmpty"
                visible: root.ready && root.model.empty
                text: root.t("SYSTEM_LOGBOOK.EMPTY")
                color: Theme.secondaryText
            }
            ListView {
                objectName: "logbookList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                spacing: 6
                model: root.ready ? root.model.rows : []
                delegate: Rectangle {
                    id: entry
                    required property var modelData
                    objectName: "logbookRow_" + modelData.id
                    width: ListView.view.width
                    implicitHeight: entryColumn.implicitHeight + 16
                    radius: Theme.radius
                    color: Theme.surface
                    border.color: Theme.separator
                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.model.showDetail(entry.modelData.id)
                    }
                    ColumnLayout {
                        id: entryColumn
                        x: 10
                        y: 8
                        width: parent.width - 20
                        spacing: 2
                        Label { text: entry.modelData.name; color: Theme.text; font.bold: true }
                        Label {
                            Layout.fillWidth: true
                            text: entry.modelData.message
                            color: Theme.text
                            wrapMode: Text.Wrap
                            maximumLineCount: 3
                            elide: Text.ElideRight
                        }
                        Label {
                            visible: text.length > 0
                            text: entry.modelData.date
                            color: Theme.secondaryText
                            font.pixelSize: 11
                        }
                    }
                }
            }
        }

        // The chosen entry.
        Rectangle {
            objectName: "logbookDetail"
            Layout.preferredWidth: 340
            Layout.fillHeight: true
            visible: root.ready && root.model.hasDetail
            radius: Theme.radius
            color: Theme.surface
            border.color: Theme.separator
            ColumnLayout {
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 6
                readonly property var detail: root.ready ? root.model.detail : ({})
                Label {
                    Layout.fillWidth: true
                    text: parent.detail.name || ""
                    color: Theme.text
                    font.bold: true
                    wrapMode: Text.Wrap
                }
                TextEdit {
                    objectName: "logbookDetailMessage"
                    Layout.fillWidth: true
                    text: parent.detail.message || ""
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    color: Theme.text
                }
                TextEdit {
                    objectName: "logbookDetailError"
                    Layout.fillWidth: true
                    text: parent.detail.error || ""
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    color: Theme.danger
                }
                TextEdit {
                    Layout.fillWidth: true
                    text: parent.detail.email || ""
                    readOnly: true
                    selectByMouse: true
                    color: Theme.text
                }
                Label { text: parent.detail.tenant || ""; color: Theme.secondaryText }
                Label { text: parent.detail.date || ""; color: Theme.secondaryText }
                Button {
                    objectName: "logbookDetailClose"
                    text: root.t("COMMON.CLOSE")
                    onClicked: root.model.closeDetail()
                }
            }
        }
    }
}
