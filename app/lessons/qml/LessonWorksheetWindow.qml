import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import QtQuick.Window
import Corvane.Ui

// The worksheet of a lesson: while it loads a progress line, after a failed
// load the error, else the AI edit panel beside the editor (notes, title
// and introduction, explanation blocks, assignments, summary, practice
// tips); the action bar below in every state. All state lives in
// `worksheet`.
Window {
    id: root
    objectName: "lessonWorksheetWindow"
    required property QtObject worksheet
    property bool aiOpen: false

    readonly property var content: worksheet.content
    readonly property bool editable: worksheet.loaded && !worksheet.isWorking

    width: aiOpen ? 1040 : 720
    height: 800
    minimumWidth: aiOpen ? 980 : 660
    minimumHeight: 640
    modality: Qt.WindowModal
    color: Theme.window
    title: L10n.t("LESSONS.WORKSHEET.PAGE_TITLE")

    component Section: ColumnLayout {
        id: section
        property string header: ""
        property string footer: ""
        default property alias content: body.data
        Layout.fillWidth: true
        spacing: 6
        Label {
            visible: section.header !== ""
            text: section.header
            font.bold: true
            font.pixelSize: Theme.bodySize + 1
            color: Theme.text
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: body.implicitHeight + 24
            radius: Theme.radius
            color: Theme.surface
            ColumnLayout {
                id: body
                anchors.fill: parent
                anchors.margins: 12
                spacing: 10
            }
        }
        Label {
            visible: section.footer !== ""
            Layout.fillWidth: true
            text: section.footer
            wrapMode: Text.Wrap
            color: Theme.secondaryText
            font.pixelSize: Theme.bodySize - 2
        }
    }

    // Where a made PDF goes: one save dialog.
    FileDialog {
        id: pdfDialog
        objectName: "worksheetPdfDialog"
        fileMode: FileDialog.SaveFile
        nameFilters: ["PDF (*.pdf)"]
        defaultSuffix: "pdf"
        onAccepted: root.worksheet.savePdf(selectedFile)
        onRejected: root.worksheet.discardPdf()
    }
    Connections {
        target: root.worksheet
        function onPdfReady(fileName, proposed) {
            pdfDialog.selectedFile = proposed
            pdfDialog.open()
        }
    }

    Dialog {
        id: remakeDialog
        objectName: "worksheetRemakeDialog"
        anchors.centerIn: parent
        modal: true
        title: L10n.t("LESSONS.WORKSHEET.REMAKE_TITLE")
        Label {
            text: L10n.t("LESSONS.WORKSHEET.REMAKE_CONFIRM")
            wrapMode: Text.Wrap
            width: 360
        }
        footer: DialogButtonBox {
            Button {
                objectName: "worksheetRemakeConfirm"
                text: L10n.t("LESSONS.WORKSHEET.REMAKE")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
            Button {
                text: L10n.t("COMMON.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
        onAccepted: root.worksheet.load(true)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            visible: root.worksheet.loading
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 12
            Item { Layout.fillHeight: true }
            BusyIndicator { Layout.alignment: Qt.AlignHCenter; running: parent.visible }
            Label {
                objectName: "worksheetProgress"
                Layout.alignment: Qt.AlignHCenter
                text: L10n.t(root.worksheet.making ? "LESSONS.WORKSHEET.MAKING" : "LESSONS.WORKSHEET.LOADING")
                color: Theme.secondaryText
            }
            Item { Layout.fillHeight: true }
        }

        ColumnLayout {
            visible: !root.worksheet.loading && root.worksheet.loadError !== ""
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 12
            Item { Layout.fillHeight: true }
            Icon { Layout.alignment: Qt.AlignHCenter; name: "doc.text.magnifyingglass"; size: 36; color: Theme.secondaryText }
            Label {
                objectName: "worksheetLoadError"
                Layout.alignment: Qt.AlignHCenter
                text: root.worksheet.loadError
                font.bold: true
                color: Theme.text
            }
            Item { Layout.fillHeight: true }
        }

        RowLayout {
            visible: !root.worksheet.loading && root.worksheet.loadError === ""
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            AiEditPanel {
                visible: root.aiOpen
                Layout.preferredWidth: 320
                Layout.fillHeight: true
                model: root.worksheet
                title: L10n.t("LESSONS.WORKSHEET.AI_EDIT")
                hint: L10n.t("LESSONS.WORKSHEET.AI_HINT")
            }
            Rectangle { visible: root.aiOpen; Layout.fillHeight: true; width: 1; color: Theme.separator }

            ScrollView {
                id: scroller
                objectName: "worksheetForm"
                clip: true
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentWidth: availableWidth
                enabled: root.editable

                ColumnLayout {
                    width: scroller.availableWidth - 40
                    x: 20
                    spacing: 18
                    Item { implicitHeight: 4 }

                    Section {
                        visible: root.worksheet.outdated || root.worksheet.usesWordTemplate
                        RowLayout {
                            visible: root.worksheet.outdated
                            Icon { name: "info.circle"; size: 14; color: Theme.secondaryText }
                            Label {
                                objectName: "worksheetOutdated"
                                Layout.fillWidth: true
                                text: L10n.t("LESSONS.WORKSHEET.OUTDATED")
                                wrapMode: Text.Wrap
                                color: Theme.secondaryText
                            }
                        }
                        RowLayout {
                            visible: root.worksheet.usesWordTemplate
                            Icon { name: "doc.richtext"; size: 14; color: Theme.secondaryText }
                            Label {
                                Layout.fillWidth: true
                                text: L10n.t("LESSONS.WORKSHEET.WORD_TEMPLATE_NOTE")
                                wrapMode: Text.Wrap
                                color: Theme.secondaryText
                            }
                        }
                    }

                    Section {
                        header: L10n.t("LESSONS.WORKSHEET.EDITOR")
                        LessonTextField {
                            fieldName: "worksheetTitle"
                            label: L10n.t("LESSONS.WORKSHEET.TITLE")
                            value: root.content.titel
                            onEdited: (text) => root.worksheet.setField("titel", text)
                        }
                        LessonTextField {
                            fieldName: "worksheetIntro"
                            label: L10n.t("LESSONS.WORKSHEET.INTRO")
                            multiline: true
                            minimumLines: 2
                            maximumLines: 8
                            value: root.content.inleiding
                            onEdited: (text) => root.worksheet.setField("inleiding", text)
                        }
                    }

                    Section {
                        header: L10n.t("LESSONS.WORKSHEET.SECTION_EXPLANATION")
                        // Rows by position: an edit updates a row in place, so
                        // the field being typed in keeps its focus.
                        Repeater {
                            model: root.worksheet.blocks.length
                            delegate: ColumnLayout {
                                id: block
                                required property int index
                                readonly property var modelData: root.worksheet.blocks[index] || ({})
                                Layout.fillWidth: true
                                RowLayout {
                                    Layout.fillWidth: true
                                    LessonTextField {
                                        fieldName: "worksheetBlockTitle-" + block.index
                                        label: L10n.t("LESSONS.WORKSHEET.BLOCK_TITLE")
                                        value: block.modelData.kop || ""
                                        onEdited: (text) => root.worksheet.setBlockField(block.modelData.id, "kop", text)
                                    }
                                    ToolButton {
                                        objectName: "worksheetRemoveBlock-" + block.index
                                        Layout.alignment: Qt.AlignBottom
                                        Accessible.name: L10n.t("LESSONS.WORKSHEET.REMOVE")
                                        ToolTip.visible: hovered
                                        ToolTip.text: Accessible.name
                                        contentItem: Icon { name: "trash"; size: 14; color: Theme.secondaryText }
                                        onClicked: root.worksheet.removeBlock(block.modelData.id)
                                    }
                                }
                                LessonTextField {
                                    fieldName: "worksheetBlockText-" + block.index
                                    label: L10n.t("LESSONS.WORKSHEET.BLOCK_TEXT")
                                    multiline: true
                                    minimumLines: 3
                                    maximumLines: 12
                                    value: block.modelData.tekst || ""
                                    onEdited: (text) => root.worksheet.setBlockField(block.modelData.id, "tekst", text)
                                }
                            }
                        }
                        Button {
                            objectName: "worksheetAddBlock"
                            visible: root.worksheet.canAddBlock
                            text: L10n.t("LESSONS.WORKSHEET.ADD_BLOCK")
                            onClicked: root.worksheet.addBlock()
                        }
                    }

                    Section {
                        header: L10n.t("LESSONS.WORKSHEET.SECTION_ASSIGNMENTS")
                        Repeater {
                            model: root.worksheet.assignments.length
                            delegate: WorksheetAssignmentRow {
                                worksheet: root.worksheet
                                assignment: root.worksheet.assignments[index] || ({})
                            }
                        }
                        RowLayout {
                            Button {
                                objectName: "worksheetAddAssignment"
                                enabled: root.worksheet.canAddAssignment
                                text: L10n.t("LESSONS.WORKSHEET.ADD_ASSIGNMENT")
                                onClicked: root.worksheet.addAssignment("oefenen")
                            }
                            Button {
                                objectName: "worksheetAddClosing"
                                enabled: root.worksheet.canAddAssignment
                                text: L10n.t("LESSONS.WORKSHEET.ADD_CLOSING")
                                onClicked: root.worksheet.addAssignment("afsluiting")
                            }
                        }
                    }

                    Section {
                        header: L10n.t("LESSONS.WORKSHEET.SECTION_SUMMARY")
                        footer: L10n.t("LESSONS.WORKSHEET.EMPTY_HIDDEN")
                        LessonTextField {
                            fieldName: "worksheetSummary"
                            multiline: true
                            minimumLines: 2
                            maximumLines: 8
                            value: root.content.samenvatting
                            onEdited: (text) => root.worksheet.setField("samenvatting", text)
                        }
                    }

                    Section {
                        header: L10n.t("LESSONS.WORKSHEET.SECTION_PRACTICE_TIPS")
                        footer: L10n.t("LESSONS.WORKSHEET.PRACTICE_TIPS_HINT")
                        LessonTextField {
                            fieldName: "worksheetTips"
                            multiline: true
                            minimumLines: 2
                            maximumLines: 8
                            value: root.content.tipsTekst
                            onEdited: (text) => root.worksheet.setField("tipsTekst", text)
                        }
                    }
                    Item { implicitHeight: 8 }
                }
            }
        }

        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.separator }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 10
            Button {
                objectName: "worksheetAiToggle"
                enabled: root.editable
                text: L10n.t("LESSONS.WORKSHEET.AI_EDIT")
                icon.name: "wand.and.stars"
                onClicked: root.aiOpen = !root.aiOpen
            }
            Button {
                id: download
                objectName: "worksheetDownload"
                enabled: root.editable && root.worksheet.complete
                text: L10n.t("LESSONS.WORKSHEET.DOWNLOAD")
                icon.name: "printer"
                onClicked: downloadMenu.open()
                Menu {
                    id: downloadMenu
                    y: download.height
                    MenuItem {
                        objectName: "worksheetDownloadSheet"
                        text: L10n.t("LESSONS.WORKSHEET.DOWNLOAD")
                        onTriggered: root.worksheet.downloadPdf(false)
                    }
                    MenuItem {
                        objectName: "worksheetDownloadAnswers"
                        text: L10n.t("LESSONS.WORKSHEET.DOWNLOAD_ANSWERS")
                        onTriggered: root.worksheet.downloadPdf(true)
                    }
                }
            }
            Button {
                objectName: "worksheetRemake"
                enabled: root.editable
                text: L10n.t("LESSONS.WORKSHEET.REMAKE")
                onClicked: {
                    if (root.worksheet.remakeNeedsConfirmation()) remakeDialog.open()
                    else root.worksheet.load(true)
                }
            }
            BusyIndicator {
                visible: root.worksheet.busy
                running: visible
                implicitWidth: 20
                implicitHeight: 20
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Icon {
                    visible: root.worksheet.error !== ""
                    name: "exclamationmark.triangle"
                    size: 14
                    color: Theme.danger
                }
                Label {
                    objectName: "worksheetStatus"
                    Layout.fillWidth: true
                    text: root.worksheet.error !== "" ? root.worksheet.error : root.worksheet.notice
                    color: root.worksheet.error !== "" ? Theme.danger : Theme.secondaryText
                    elide: root.worksheet.error !== "" ? Text.ElideRight : Text.ElideMiddle
                    maximumLineCount: root.worksheet.error !== "" ? 2 : 1
                    wrapMode: root.worksheet.error !== "" ? Text.Wrap : Text.NoWrap
                    ToolTip.visible: statusHover.hovered && root.worksheet.error === "" && text !== ""
                    ToolTip.text: text
                    HoverHandler { id: statusHover }
                }
            }
            Button {
                objectName: "worksheetClose"
                text: L10n.t("COMMON.CLOSE")
                onClicked: root.close()
            }
            Button {
                objectName: "worksheetSave"
                highlighted: true
                enabled: root.editable && root.worksheet.hasUnsavedChanges && root.worksheet.complete
                text: L10n.t("COMMON.SAVE")
                onClicked: root.worksheet.save()
            }
        }
    }

    Shortcut {
        sequences: [StandardKey.Cancel]
        enabled: !closeGuard.asking
        onActivated: root.close()
    }
    // Closing with unsaved edits (Escape, Close, the close button) asks first.
    UnsavedCloseGuard {
        id: closeGuard
        dirty: root.editable && root.worksheet.hasUnsavedChanges
        canSave: root.editable && root.worksheet.hasUnsavedChanges && root.worksheet.complete
        onSaveRequested: root.worksheet.save()
    }

    // A link of this window asks here.
    LinkQuestionHost {
        anchors.fill: parent
    }
}
