import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The logbook: the own backend calls of the last hours, filtered by the
// search text, or for central platform staff the system logbook with its
// filters and pages; and the detail of one entry.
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

            RowLayout {
                spacing: 12
                Label {
                    objectName: "logbookTitle"
                    text: root.ready ? root.model.title : ""
                    color: Theme.text
                    font.bold: true
                    font.pixelSize: Theme.bodySize + 2
                }
                // Central platform staff may read every call of the platform.
                Switch {
                    objectName: "logbookSystem"
                    visible: root.ready && root.model.canUseSystem
                    text: root.t("SYSTEM_LOGBOOK.TITLE")
                    checked: root.ready && root.model.system
                    onToggled: root.model.system = checked
                }
            }
            RowLayout {
                spacing: 8
                SpinBox {
                    objectName: "logbookHours"
                    visible: root.ready && !root.model.system
                    from: 1
                    to: 168
                    value: root.ready ? root.model.hours : 2
                    onValueModified: root.model.hours = value
                }
                Label {
                    visible: root.ready && !root.model.system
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
                    enabled: root.ready && !root.model.loading && root.model.datesValid
                    onClicked: root.model.load()
                }
            }
            // The system logbook's filters.
            ColumnLayout {
                objectName: "logbookSystemFilters"
                visible: root.ready && root.model.system
                spacing: 6
                Label {
                    text: root.t("SYSTEM_LOGBOOK.DESCRIPTION")
                    color: Theme.secondaryText
                }
                RowLayout {
                    spacing: 8
                    Label { text: root.t("SYSTEM_LOGBOOK.TYPE"); color: Theme.text }
                    ComboBox {
                        objectName: "logbookType"
                        Layout.preferredWidth: 160
                        model: root.ready ? root.model.types : []
                        textRole: "label"
                        valueRole: "value"
                        currentIndex: root.ready ? root.model.types.findIndex(option => option.value === root.model.type) : -1
                        onActivated: index => root.model.type = root.model.types[index].value
                    }
                    CheckBox {
                        objectName: "logbookUseFrom"
                        text: root.t("SYSTEM_LOGBOOK.FROM")
                        checked: root.ready && root.model.useFrom
                        onToggled: root.model.useFrom = checked
                    }
                    TextField {
                        objectName: "logbookFromDay"
                        visible: root.ready && root.model.useFrom
                        Layout.preferredWidth: 120
                        placeholderText: "yyyy-mm-dd"
                        text: root.ready ? root.model.fromDay : ""
                        onEditingFinished: root.model.fromDay = text
                    }
                    CheckBox {
                        objectName: "logbookUseUntil"
                        text: root.t("SYSTEM_LOGBOOK.UNTIL")
                        checked: root.ready && root.model.useUntil
                        onToggled: root.model.useUntil = checked
                    }
                    TextField {
                        objectName: "logbookUntilDay"
                        visible: root.ready && root.model.useUntil
                        Layout.preferredWidth: 120
                        placeholderText: "yyyy-mm-dd"
                        text: root.ready ? root.model.untilDay : ""
                        onEditingFinished: root.model.untilDay = text
                    }
                    Button {
                        objectName: "logbookReset"
                        text: root.t("SYSTEM_LOGBOOK.RESET")
                        onClicked: root.model.resetFilters()
                    }
                }
                Label {
                    objectName: "logbookInvalidDates"
                    visible: root.ready && !root.model.datesValid
                    text: root.t("SYSTEM_LOGBOOK.INVALID_DATES")
                    color: Theme.danger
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
                footer: Button {
                    objectName: "logbookMore"
                    visible: root.ready && root.model.system && root.model.hasMore
                    height: visible ? implicitHeight : 0
                    text: root.t("SYSTEM_LOGBOOK.MORE")
                    enabled: root.ready && !root.model.loading
                    onClicked: root.model.loadMore()
                }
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
