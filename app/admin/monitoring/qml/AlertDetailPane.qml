import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Monitoring

// One alert in full beside the table: severity and phase, theme and
// summary, its facts, the status actions, a note and the audit trail.
Item {
    id: pane
    objectName: "alertDetailPane"
    property var model: null
    readonly property var alert: model ? model.detail : ({})
    readonly property bool shown: model !== null && model.hasDetail
    signal openChat(string id)

    BusyIndicator {
        anchors.centerIn: parent
        visible: !pane.shown
        running: visible
    }

    ScrollView {
        anchors.fill: parent
        visible: pane.shown
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: parent.width
            spacing: 14

            Item { implicitHeight: 2 }

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                spacing: 8
                SeverityBadge {
                    severity: pane.alert.severity || ""
                    label: pane.alert.severityText || ""
                    accessibleTitle: pane.model ? pane.model.text("ADMIN.AI_ALERTS.SEVERITY") : ""
                }
                Rectangle {
                    visible: (pane.alert.phaseText || "").length > 0
                    implicitWidth: phase.implicitWidth + 14
                    implicitHeight: phase.implicitHeight + 4
                    radius: height / 2
                    color: "transparent"
                    border.color: Theme.separator
                    Label {
                        id: phase
                        anchors.centerIn: parent
                        text: pane.alert.phaseText || ""
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        color: Theme.text
                    }
                }
                Item { Layout.fillWidth: true }
                BusyIndicator {
                    objectName: "alertDetailBusy"
                    visible: pane.model !== null && (pane.model.detailLoading || pane.model.saving)
                    running: visible
                    implicitWidth: 18
                    implicitHeight: 18
                }
            }

            Label {
                objectName: "alertDetailTheme"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                text: pane.alert.theme || ""
                textFormat: Text.PlainText
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: Theme.text
                wrapMode: Text.Wrap
            }
            TextEdit {
                objectName: "alertDetailSummary"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                text: pane.alert.summary || ""
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                color: Theme.text
            }

            GridLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                columns: 2
                columnSpacing: 10
                rowSpacing: 6
                Repeater {
                    model: [
                        ["ADMIN.AI_ALERTS.FILTER_STATUS", "statusText"],
                        ["ADMIN.AI_ALERTS.USER", "user"],
                        ["ADMIN.AI_ALERTS.SCOPE", "scope"],
                        ["ADMIN.AI_ALERTS.MATCHES", "matches"],
                        ["ADMIN.AI_ALERTS.ANALYSIS", "analysis"],
                        ["ADMIN.AI_ALERTS.OWNER", "owner"],
                        ["ADMIN.AI_ALERTS.CREATED", "created"]
                    ]
                    delegate: Label {
                        required property var modelData
                        required property int index
                        visible: modelData[1] !== "created" || (pane.alert.created || "").length > 0
                        Layout.row: index
                        Layout.column: 0
                        Layout.alignment: Qt.AlignRight | Qt.AlignTop
                        text: pane.model ? pane.model.text(modelData[0]) : ""
                        color: Theme.secondaryText
                    }
                }
                Repeater {
                    model: ["statusText", "user", "scope", "matches", "analysis", "owner", "created"]
                    delegate: TextEdit {
                        required property var modelData
                        required property int index
                        objectName: "alertDetailFact_" + modelData
                        visible: modelData !== "created" || (pane.alert.created || "").length > 0
                        Layout.row: index
                        Layout.column: 1
                        Layout.fillWidth: true
                        text: pane.alert[modelData] || ""
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        color: Theme.text
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                spacing: 8
                Button {
                    objectName: "alertOpenChat"
                    visible: pane.alert.hasChat === true
                    text: pane.model ? pane.model.text("ADMIN.AI_ALERTS.OPEN_CHAT") : ""
                    icon.source: Icons.source("bubble.left.and.text.bubble.right", Theme.text)
                    onClicked: pane.openChat(pane.alert.id)
                }
                Shortcut {
                    sequence: "Ctrl+Shift+O"
                    enabled: pane.shown && pane.alert.hasChat === true
                    onActivated: pane.openChat(pane.alert.id)
                }
                RowLayout {
                    Button {
                        objectName: "alertMarkSeen"
                        text: pane.model ? pane.model.text("ADMIN.AI_ALERTS.MARK_SEEN") : ""
                        icon.source: Icons.source("eye", Theme.text)
                        enabled: pane.model !== null && !pane.model.saving && pane.alert.id !== undefined && pane.model.detailStatusEnabled("gezien")
                        onClicked: pane.model.changeStatus("gezien")
                    }
                    Button {
                        objectName: "alertAssign"
                        text: pane.model ? pane.model.text("ADMIN.AI_ALERTS.ASSIGN") : ""
                        icon.source: Icons.source("person", Theme.text)
                        enabled: pane.model !== null && !pane.model.saving && pane.alert.id !== undefined && pane.model.assignEnabled()
                        onClicked: pane.model.assignToSelf()
                    }
                }
                RowLayout {
                    Button {
                        objectName: "alertResolve"
                        text: pane.model ? pane.model.text("ADMIN.AI_ALERTS.RESOLVE") : ""
                        icon.source: Icons.source("checkmark.circle", Theme.text)
                        enabled: pane.model !== null && !pane.model.saving && pane.alert.id !== undefined && pane.model.detailStatusEnabled("afgehandeld")
                        onClicked: pane.model.changeStatus("afgehandeld")
                    }
                    Button {
                        objectName: "alertFalsePositive"
                        text: pane.model ? pane.model.text("ADMIN.AI_ALERTS.FALSE_POSITIVE") : ""
                        icon.source: Icons.source("xmark.seal", Theme.text)
                        enabled: pane.model !== null && !pane.model.saving && pane.alert.id !== undefined && pane.model.detailStatusEnabled("vals_positief")
                        onClicked: pane.model.changeStatus("vals_positief")
                    }
                }
                Button {
                    objectName: "alertReopen"
                    visible: pane.alert.reopenShown === true
                    text: pane.alert.reopenText || ""
                    icon.source: Icons.source("arrow.uturn.backward", Theme.text)
                    enabled: pane.model !== null && !pane.model.saving && pane.alert.id !== undefined && pane.model.detailStatusEnabled("in_behandeling")
                    onClicked: pane.model.changeStatus("in_behandeling")
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                spacing: 6
                Label {
                    text: pane.model ? pane.model.text("ADMIN.AI_ALERTS.NOTE") : ""
                    font.bold: true
                    color: Theme.text
                }
                TextArea {
                    objectName: "alertNote"
                    Layout.fillWidth: true
                    Layout.minimumHeight: 64
                    Layout.maximumHeight: 120
                    wrapMode: TextArea.Wrap
                    textFormat: TextEdit.PlainText
                    text: pane.model ? pane.model.note : ""
                    onTextChanged: if (pane.model && text !== pane.model.note) pane.model.note = text
                    Accessible.name: pane.model ? pane.model.text("ADMIN.AI_ALERTS.NOTE") : ""
                    background: Rectangle {
                        radius: 6
                        color: Theme.surface
                        border.color: Theme.separator
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        objectName: "alertNoteCount"
                        text: (pane.model ? pane.model.noteLength : 0) + " / 1000"
                        font.pixelSize: 11
                        color: pane.model && pane.model.noteLength > 1000 ? Theme.danger : Theme.secondaryText
                    }
                    Item { Layout.fillWidth: true }
                    Button {
                        objectName: "alertAddNote"
                        flat: true
                        text: pane.model ? pane.model.text("ADMIN.AI_ALERTS.ADD_NOTE") : ""
                        enabled: pane.model !== null && pane.model.noteSavable
                        onClicked: pane.model.saveNote()
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.bottomMargin: 16
                spacing: 8
                Label {
                    text: pane.model ? pane.model.text("ADMIN.AI_ALERTS.AUDIT") : ""
                    font.bold: true
                    color: Theme.text
                }
                ColumnRepeater {
                    spacing: 8
                    objectName: "alertAudit"
                    model: pane.alert.audit || []
                    delegate: ColumnLayout {
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            text: modelData.title
                            textFormat: Text.PlainText
                            font.weight: Font.DemiBold
                            color: Theme.text
                        }
                        Label {
                            text: modelData.meta
                            textFormat: Text.PlainText
                            font.pixelSize: 11
                            color: Theme.secondaryText
                        }
                        Label {
                            visible: modelData.note.length > 0
                            Layout.fillWidth: true
                            text: modelData.note
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: Theme.text
                        }
                    }
                }
            }
        }
    }
}
