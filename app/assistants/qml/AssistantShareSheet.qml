import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// With whom one library item is shared: groups, colleagues or classmates,
// all staff of the board at once, and a message for the recipients.
// `library` is the AssistantsModel; each opening makes a fresh sheet state
// (a ShareSheetModel) that loads the recipients.
Popup {
    id: sheet
    objectName: "libraryShareSheet"
    property var library: null
    property var share: null
    // The one-sheet route of the place that shows it (LibrarySheetRoute):
    // the sheet shows while the route names it.
    property var route: null
    property string sheetId: ""
    onAboutToShow: sheetId = route !== null ? route.id : ""
    onClosed: if (route !== null) route.dismiss(sheetId)
    Connections {
        target: sheet.route
        function onSheetChanged() {
            if (sheet.visible && sheet.route.id !== sheet.sheetId) sheet.close()
        }
    }

    function openFor(key) {
        share = library !== null ? library.shareSheet(key) : null
        if (share === null) return
        open()
        share.load()
    }

    anchors.centerIn: parent
    modal: true
    padding: 0
    // 520 by 560 where the window has the room, else as much as it has.
    width: parent ? Math.min(Math.max(520, Math.min(600, parent.width - 48)), parent.width - 16) : 520
    height: parent ? Math.min(Math.max(560, Math.min(680, parent.height - 48)), parent.height - 16) : 560
    background: Rectangle {
        radius: 12
        color: Theme.surface
        border.color: Theme.separator
    }
    Connections {
        target: sheet.share
        function onDone() { sheet.close() }
    }

    component TargetRow: ColumnLayout {
        id: row
        required property var modelData
        signal picked(string path)
        Layout.fillWidth: true
        spacing: 0
        CheckBox {
            objectName: "libraryShareTarget-" + row.modelData.path
            Layout.fillWidth: true
            text: row.modelData.name
            checked: row.modelData.chosen
            onClicked: row.picked(row.modelData.path)
        }
        Label {
            Layout.fillWidth: true
            leftPadding: 34
            visible: row.modelData.detail.length > 0
            text: row.modelData.detail
            color: Theme.secondaryText
            font.pixelSize: Theme.bodySize - 2
            elide: Text.ElideRight
        }
    }

    component Heading: Label {
        color: Theme.secondaryText
        font.bold: true
        topPadding: 6
    }

    contentItem: ColumnLayout {
        spacing: 0
        Label {
            Layout.margins: 18
            Layout.bottomMargin: 6
            text: sheet.share !== null ? sheet.share.title : ""
            color: Theme.text
            font.bold: true
            font.pixelSize: Theme.bodySize + 2
        }
        ScrollView {
            id: scroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true
            ColumnLayout {
                x: 18
                width: scroll.availableWidth - 36
                spacing: 6

                Heading {
                    visible: sheet.share !== null && sheet.share.showsGroups
                    text: L10n.t("DIALOGS.GROUPS")
                }
                ColumnRepeater {
                    spacing: 6
                    model: sheet.share !== null && sheet.share.showsGroups ? sheet.share.groups : []
                    delegate: TargetRow { onPicked: (path) => sheet.share.toggle(path) }
                }
                Label {
                    objectName: "libraryShareNoRecipients"
                    visible: sheet.share !== null && sheet.share.showsGroups && !sheet.share.loading
                             && sheet.share.groups.length === 0
                    text: L10n.t("NATIVE.ASSISTANTS.NO_RECIPIENTS")
                    color: Theme.secondaryText
                }

                Heading {
                    visible: sheet.share !== null && sheet.share.showsPeople
                    text: sheet.share !== null ? sheet.share.peopleTitle : ""
                }
                TextField {
                    objectName: "libraryShareSearch"
                    Layout.fillWidth: true
                    visible: sheet.share !== null && sheet.share.showsPeople
                    placeholderText: L10n.t("COMMON.SEARCH")
                    Accessible.name: L10n.t("COMMON.SEARCH")
                    text: sheet.share !== null ? sheet.share.search : ""
                    onTextEdited: sheet.share.search = text
                }
                ColumnRepeater {
                    spacing: 6
                    model: sheet.share !== null && sheet.share.showsPeople ? sheet.share.people : []
                    delegate: TargetRow { onPicked: (path) => sheet.share.toggle(path) }
                }

                Switch {
                    objectName: "libraryShareBoardWide"
                    Layout.topMargin: 8
                    visible: sheet.share !== null && sheet.share.showsBoardWide
                    text: sheet.share !== null ? sheet.share.boardWideText : ""
                    checked: sheet.share !== null && sheet.share.boardWide
                    onToggled: sheet.share.boardWide = checked
                }

                Heading {
                    visible: sheet.share !== null && sheet.share.showsMessage
                    text: L10n.t("DIALOGS.SHARE_MESSAGE_LABEL")
                }
                TextArea {
                    objectName: "libraryShareMessage"
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.max(2 * 22, Math.min(4 * 22, implicitHeight))
                    visible: sheet.share !== null && sheet.share.showsMessage
                    placeholderText: L10n.t("DIALOGS.SHARE_MESSAGE_PLACEHOLDER")
                    Accessible.name: L10n.t("DIALOGS.SHARE_MESSAGE_LABEL")
                    wrapMode: TextEdit.Wrap
                    text: sheet.share !== null ? sheet.share.message : ""
                    onTextChanged: if (sheet.share !== null && text !== sheet.share.message) sheet.share.message = text
                    background: Rectangle {
                        color: "transparent"
                        border.color: Theme.separator
                        radius: 6
                    }
                }
                Item { implicitHeight: 8 }
            }
            BusyIndicator {
                anchors.centerIn: parent
                running: sheet.share !== null && sheet.share.loading
                visible: running
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.separator
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            Label {
                objectName: "libraryShareError"
                Layout.fillWidth: true
                visible: text.length > 0
                text: sheet.share !== null ? sheet.share.error : ""
                color: Theme.danger
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Item {
                Layout.fillWidth: true
                visible: sheet.share === null || sheet.share.error.length === 0
            }
            Button {
                objectName: "libraryShareCancel"
                text: L10n.t("COMMON.CANCEL")
                onClicked: sheet.close()
            }
            Button {
                objectName: "libraryShareSave"
                text: L10n.t("COMMON.SAVE")
                highlighted: true
                enabled: sheet.share !== null && !sheet.share.saving && !sheet.share.loading
                onClicked: sheet.share.save()
            }
        }
    }
}
