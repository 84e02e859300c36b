import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Corvane.Ui
import Corvane.Assistants
import Corvane.Lessons

// The lesson editor: the AI edit panel (a stored lesson only) beside the
// lesson's form in five sections, and the footer with the AI edit and
// worksheet buttons, the status line, Cancel and Save. All state lives in
// `editor`; the window keeps only whether the panel and the advanced part
// are open.
Window {
    id: root
    objectName: "lessonEditorWindow"
    required property QtObject editor
    property bool aiOpen: false
    property bool advanced: false

    readonly property var form: editor.form
    readonly property bool locked: editor.saving || editor.aiBusy

    width: aiOpen ? 1020 : 700
    height: 780
    minimumWidth: aiOpen ? 960 : 640
    minimumHeight: 620
    modality: Qt.WindowModal
    color: Theme.window
    title: editor.title

    function set(field, value) { editor.setField(field, value) }

    component Section: ColumnLayout {
        id: section
        property string header: ""
        property string footer: ""
        default property alias content: body.data
        Layout.fillWidth: true
        spacing: 6
        Label {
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
            Layout.fillWidth: true
            text: section.footer
            wrapMode: Text.Wrap
            color: Theme.secondaryText
            font.pixelSize: Theme.bodySize - 2
        }
    }

    component Toggle: Switch {
        id: toggle
        property string hint: ""
        Layout.fillWidth: true
        contentItem: Column {
            leftPadding: toggle.indicator.width + 8
            Label { text: toggle.text; color: Theme.text }
            Label {
                visible: text !== ""
                text: toggle.hint
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize - 2
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            AiEditPanel {
                visible: root.aiOpen
                Layout.preferredWidth: 320
                Layout.fillHeight: true
                model: root.editor
                title: L10n.t("LESSONS.AI_EDIT.TITLE")
                hint: L10n.t("ASSISTANTS.AI_EDIT.HINT")
            }
            Rectangle { visible: root.aiOpen; Layout.fillHeight: true; width: 1; color: Theme.separator }

            ScrollView {
                id: scroller
                objectName: "lessonForm"
                clip: true
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentWidth: availableWidth
                enabled: !root.locked

                ColumnLayout {
                    width: scroller.availableWidth - 40
                    x: 20
                    spacing: 18

                    Item { implicitHeight: 4 }

                    Section {
                        header: L10n.t("LESSONS.BUILDER.FORMAT")
                        footer: L10n.t("LESSONS.BUILDER.FORMAT_INTRO")
                        Toggle {
                            objectName: "lessonDigital"
                            text: L10n.t("LESSONS.BUILDER.FORMAT_DIGITAL")
                            hint: L10n.t("LESSONS.BUILDER.FORMAT_DIGITAL_HINT")
                            checked: root.form.digital
                            onToggled: root.set("digital", checked)
                        }
                        Toggle {
                            objectName: "lessonWorksheet"
                            text: L10n.t("LESSONS.BUILDER.FORMAT_WORKSHEET")
                            hint: L10n.t("LESSONS.BUILDER.FORMAT_WORKSHEET_HINT")
                            checked: root.form.worksheet
                            onToggled: root.set("worksheet", checked)
                        }
                        Toggle {
                            objectName: "lessonWorksheetExplanation"
                            visible: root.form.worksheet
                            text: L10n.t("LESSONS.BUILDER.FORMAT_WORKSHEET_EXPLANATION")
                            hint: L10n.t("LESSONS.BUILDER.FORMAT_WORKSHEET_EXPLANATION_HINT")
                            checked: root.form.worksheetExplanation
                            onToggled: root.set("worksheetExplanation", checked)
                        }
                        LessonTextField {
                            visible: root.form.worksheet
                            fieldName: "lessonWorksheetWishes"
                            label: L10n.t("LESSONS.BUILDER.WORKSHEET_WISHES")
                            placeholder: L10n.t("LESSONS.BUILDER.WORKSHEET_WISHES_HINT")
                            multiline: true
                            maximumLines: 3
                            value: root.form.worksheetWishes
                            onEdited: (text) => root.set("worksheetWishes", text)
                        }
                        Label {
                            objectName: "lessonFormatRequired"
                            visible: !root.form.digital && !root.form.worksheet
                            text: L10n.t("LESSONS.BUILDER.FORMAT_REQUIRED")
                            color: Theme.danger
                        }
                    }

                    Section {
                        header: L10n.t("LESSONS.BUILDER.BASICS")
                        footer: L10n.t("LESSONS.BUILDER.BASICS_INTRO")
                        LessonTextField {
                            fieldName: "lessonName"
                            label: L10n.t("LESSONS.BUILDER.NAME")
                            placeholder: L10n.t("LESSONS.BUILDER.NAME_HINT")
                            value: root.form.name
                            onEdited: (text) => root.set("name", text)
                        }
                        LessonTextField {
                            fieldName: "lessonSummary"
                            label: L10n.t("LESSONS.BUILDER.DESCRIPTION")
                            placeholder: L10n.t("LESSONS.BUILDER.DESCRIPTION_HINT")
                            multiline: true
                            maximumLines: 3
                            value: root.form.summary
                            onEdited: (text) => root.set("summary", text)
                        }
                        LessonTextField {
                            fieldName: "lessonSubject"
                            label: L10n.t("LESSONS.BUILDER.SUBJECT")
                            placeholder: L10n.t("LESSONS.BUILDER.SUBJECT_HINT")
                            value: root.form.subject
                            onEdited: (text) => root.set("subject", text)
                        }
                        LessonTextField {
                            fieldName: "lessonLevel"
                            label: L10n.t("LESSONS.BUILDER.LEVEL")
                            placeholder: L10n.t("LESSONS.BUILDER.LEVEL_HINT")
                            value: root.form.level
                            onEdited: (text) => root.set("level", text)
                        }
                        RowLayout {
                            Label {
                                Layout.fillWidth: true
                                text: L10n.t("LESSONS.BUILDER.DURATION")
                                color: Theme.text
                            }
                            SpinBox {
                                objectName: "lessonMinutes"
                                from: 5
                                to: 240
                                stepSize: 5
                                editable: false
                                value: root.form.minutes
                                onValueModified: root.set("minutes", value)
                            }
                        }
                    }

                    Section {
                        header: L10n.t("LESSONS.BUILDER.GOAL_AND_STRUCTURE")
                        footer: L10n.t("LESSONS.BUILDER.GOAL_INTRO")
                        LessonTextField {
                            fieldName: "lessonGoal"
                            label: L10n.t("LESSONS.BUILDER.GOAL")
                            placeholder: L10n.t("LESSONS.BUILDER.GOAL_HINT")
                            multiline: true
                            minimumLines: 2
                            maximumLines: 4
                            value: root.form.goal
                            onEdited: (text) => root.set("goal", text)
                        }
                        LessonTextField {
                            fieldName: "lessonStructure"
                            label: L10n.t("LESSONS.BUILDER.STRUCTURE")
                            placeholder: L10n.t("LESSONS.BUILDER.STRUCTURE_HINT")
                            multiline: true
                            minimumLines: 2
                            maximumLines: 5
                            value: root.form.structure
                            onEdited: (text) => root.set("structure", text)
                        }
                    }

                    Section {
                        header: L10n.t("LESSONS.BUILDER.COMPLETION")
                        footer: L10n.t("LESSONS.BUILDER.COMPLETION_HINT")
                        RowLayout {
                            Label {
                                Layout.fillWidth: true
                                text: L10n.t("LESSONS.BUILDER.COMPLETION_TYPE")
                                color: Theme.text
                            }
                            ComboBox {
                                id: completion
                                objectName: "lessonCompletion"
                                // As wide as its longest choice: none is cut short.
                                implicitContentWidthPolicy: ComboBox.WidestText
                                readonly property var kinds: ["geen", "korte-check", "quiz", "eindopdracht"]
                                model: [L10n.t("LESSONS.BUILDER.COMPLETION_NONE"), L10n.t("LESSONS.BUILDER.COMPLETION_CHECK"),
                                        L10n.t("LESSONS.BUILDER.COMPLETION_QUIZ"), L10n.t("LESSONS.BUILDER.COMPLETION_ASSIGNMENT")]
                                currentIndex: kinds.indexOf(root.form.completion)
                                onActivated: (index) => root.set("completion", kinds[index])
                            }
                        }
                        RowLayout {
                            visible: root.form.completion === "korte-check" || root.form.completion === "quiz"
                            ToolTip.visible: questionsHover.hovered
                            ToolTip.text: L10n.t("LESSONS.BUILDER.QUESTION_COUNT_HINT")
                            HoverHandler { id: questionsHover }
                            Label {
                                Layout.fillWidth: true
                                text: L10n.t("LESSONS.BUILDER.QUESTION_COUNT")
                                color: Theme.text
                            }
                            Label {
                                objectName: "lessonQuestionsValue"
                                text: root.form.questions === 0 ? "\u2014" : String(root.form.questions)
                                color: Theme.text
                            }
                            SpinBox {
                                objectName: "lessonQuestions"
                                from: 0
                                to: 20
                                editable: false
                                value: root.form.questions
                                onValueModified: root.set("questions", value)
                            }
                        }
                        Switch {
                            objectName: "lessonSummaryAtEnd"
                            text: L10n.t(root.form.digital ? "LESSONS.BUILDER.AI_SUMMARY" : "LESSONS.BUILDER.SHEET_SUMMARY")
                            checked: root.form.summaryAtEnd
                            onToggled: root.set("summaryAtEnd", checked)
                        }
                        Switch {
                            objectName: "lessonFollowUp"
                            text: L10n.t(root.form.digital ? "LESSONS.BUILDER.AI_PRACTICE_TIPS" : "LESSONS.BUILDER.SHEET_PRACTICE_TIPS")
                            checked: root.form.followUp
                            onToggled: root.set("followUp", checked)
                        }
                        LessonTextField {
                            visible: root.form.followUp
                            fieldName: "lessonFollowUpFocus"
                            label: L10n.t("LESSONS.BUILDER.AI_FOCUS")
                            placeholder: L10n.t("LESSONS.BUILDER.AI_FOCUS_HINT")
                            multiline: true
                            maximumLines: 3
                            value: root.form.followUpFocus
                            onEdited: (text) => root.set("followUpFocus", text)
                        }
                    }

                    Section {
                        header: L10n.t("LESSONS.BUILDER.MATERIALS")
                        footer: L10n.t(root.form.digital ? "LESSONS.BUILDER.MATERIALS_INTRO"
                                                         : "LESSONS.BUILDER.MATERIALS_INTRO_WORKSHEET")
                        Repeater {
                            model: root.form.digital ? ["files", "images"] : ["files"]
                            delegate: ColumnLayout {
                                id: names
                                required property string modelData
                                readonly property bool images: modelData === "images"
                                Layout.fillWidth: true
                                spacing: 6
                                RowLayout {
                                    Layout.fillWidth: true
                                    Label {
                                        Layout.fillWidth: true
                                        text: L10n.t(names.images ? "LESSONS.BUILDER.IMAGES" : "LESSONS.BUILDER.FILES")
                                        color: Theme.text
                                    }
                                    Button {
                                        objectName: "lessonSelect-" + names.modelData
                                        visible: AssistantEditors.available
                                        text: L10n.t(names.images ? "LESSONS.BUILDER.SELECT_IMAGES" : "LESSONS.BUILDER.SELECT_FILES")
                                        onClicked: librarySheet.openFor(names.modelData, root.form[names.modelData])
                                    }
                                }
                                ColumnRepeater {
                                    spacing: 6
                                    model: root.form[names.modelData]
                                    delegate: RowLayout {
                                        id: fileRow
                                        required property string modelData
                                        Layout.fillWidth: true
                                        Icon { name: names.images ? "photo" : "doc.text"; size: 14; color: Theme.secondaryText }
                                        Label {
                                            Layout.fillWidth: true
                                            text: root.editor.displayFileName(fileRow.modelData)
                                            elide: Text.ElideMiddle
                                            color: Theme.text
                                        }
                                        ToolButton {
                                            objectName: "lessonRemoveName-" + fileRow.modelData
                                            flat: true
                                            Accessible.name: L10n.t("COMMON.DELETE")
                                            contentItem: Icon { name: "minus.circle"; size: 14; color: Theme.secondaryText }
                                            onClicked: root.editor.removeName(names.modelData, fileRow.modelData)
                                        }
                                    }
                                }
                            }
                        }
                        RowLayout {
                            visible: root.form.digital
                            Label {
                                Layout.fillWidth: true
                                text: L10n.t("DIALOGS.CHATBOT_FORM.SOURCE_TEXT_LABEL")
                                color: Theme.text
                            }
                            ComboBox {
                                objectName: "lessonSourceText"
                                // As wide as its longest choice: none is cut short.
                                implicitContentWidthPolicy: ComboBox.WidestText
                                readonly property var values: ["automatisch", "volledig_vereist"]
                                model: [L10n.t("DIALOGS.CHATBOT_FORM.SOURCE_TEXT_AUTO"), L10n.t("DIALOGS.CHATBOT_FORM.SOURCE_TEXT_FULL")]
                                currentIndex: values.indexOf(root.form.sourceText)
                                onActivated: (index) => root.set("sourceText", values[index])
                                ToolTip.visible: hovered
                                ToolTip.text: L10n.t("LESSONS.BUILDER.SOURCE_TEXT_HINT")
                            }
                        }
                        Switch {
                            objectName: "lessonImagesTool"
                            visible: root.form.digital
                            text: L10n.t("SETTINGS.TOOLS.NAMES.generate_images")
                            checked: root.form.imagesTool
                            onToggled: root.set("imagesTool", checked)
                        }
                        RowLayout {
                            Label {
                                Layout.fillWidth: true
                                text: L10n.t("LESSONS.BUILDER.LANGUAGE_MODEL")
                                color: Theme.text
                            }
                            ComboBox {
                                objectName: "lessonModel"
                                // As wide as its longest choice: none is cut short.
                                implicitContentWidthPolicy: ComboBox.WidestText
                                Layout.maximumWidth: 320
                                model: root.editor.modelOptions
                                textRole: "text"
                                valueRole: "value"
                                currentIndex: {
                                    const options = root.editor.modelOptions
                                    for (let i = 0; i < options.length; ++i)
                                        if (options[i].value === root.form.model) return i
                                    return -1
                                }
                                onActivated: (index) => root.set("model", root.editor.modelOptions[index].value)
                            }
                        }
                        ColumnLayout {
                            visible: root.form.digital
                            Layout.fillWidth: true
                            spacing: 6
                            Button {
                                objectName: "lessonAdvanced"
                                flat: true
                                text: (root.advanced ? "\u25BE " : "\u25B8 ") + L10n.t("LESSONS.BUILDER.ADVANCED")
                                onClicked: root.advanced = !root.advanced
                            }
                            ColumnLayout {
                                visible: root.advanced
                                Layout.fillWidth: true
                                spacing: 6
                                Label {
                                    text: L10n.t("LESSONS.BUILDER.AI_INSTRUCTIONS")
                                    font.bold: true
                                    color: Theme.text
                                }
                                LessonTextField {
                                    fieldName: "lessonSystemPrompt"
                                    multiline: true
                                    minimumLines: 6
                                    maximumLines: 14
                                    value: root.form.systemPrompt
                                    onEdited: (text) => root.set("systemPrompt", text)
                                }
                                Label {
                                    Layout.fillWidth: true
                                    text: L10n.t("LESSONS.BUILDER.AI_INSTRUCTIONS_HINT")
                                    wrapMode: Text.Wrap
                                    color: Theme.secondaryText
                                    font.pixelSize: Theme.bodySize - 2
                                }
                                LessonTextField {
                                    fieldName: "lessonFirstPrompt"
                                    label: L10n.t("LESSONS.BUILDER.OPENING_MESSAGE")
                                    multiline: true
                                    minimumLines: 2
                                    maximumLines: 4
                                    value: root.form.firstPrompt
                                    onEdited: (text) => root.set("firstPrompt", text)
                                }
                            }
                        }
                    }
                    Item { implicitHeight: 8 }
                }
            }
        }

        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.separator }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            spacing: 10
            Button {
                objectName: "lessonAiToggle"
                visible: !root.editor.isNew
                enabled: !root.locked
                text: L10n.t("LESSONS.AI_EDIT.TITLE")
                icon.name: "wand.and.stars"
                onClicked: root.aiOpen = !root.aiOpen
            }
            Button {
                objectName: "lessonWorksheetOpen"
                visible: !root.editor.isNew && root.editor.storedWorksheet
                enabled: !root.locked
                text: L10n.t("LESSONS.WORKSHEET.OPEN")
                icon.name: "printer"
                onClicked: Lessons.openWorksheet("lesson:" + root.editor.recordId)
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Icon {
                    visible: root.editor.error !== ""
                    name: "exclamationmark.triangle"
                    size: 14
                    color: Theme.danger
                }
                Label {
                    objectName: "lessonStatus"
                    Layout.fillWidth: true
                    text: root.editor.error !== "" ? root.editor.error
                                                   : (!root.editor.complete ? L10n.t("DIALOGS.CHATBOT_FORM.MISSING_FIELDS") : "")
                    color: root.editor.error !== "" ? Theme.danger : Theme.secondaryText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
            Button {
                objectName: "lessonCancel"
                text: L10n.t("COMMON.CANCEL")
                onClicked: root.close()
            }
            Button {
                objectName: "lessonSave"
                text: L10n.t("COMMON.SAVE")
                highlighted: true
                enabled: root.editor.complete && !root.locked
                onClicked: root.editor.save()
            }
        }
    }

    // The user's file library, made on first use: the chosen names join
    // the lesson's list.
    Loader {
        id: librarySheet
        active: false
        sourceComponent: Component {
            FileLibrarySheet {
                id: sheet
                parent: root.contentItem
                onSaved: (names) => root.editor.addNames(sheet.kind, names)
            }
        }
        function openFor(kind, current) {
            active = true
            if (item !== null) item.openFor(kind, current)
        }
    }

    Shortcut {
        sequences: [StandardKey.Cancel]
        enabled: !closeGuard.asking
        onActivated: root.close()
    }
    // Closing with unsaved edits (Escape, Cancel, the close button) asks first.
    UnsavedCloseGuard {
        id: closeGuard
        dirty: root.editor.dirty
        canSave: root.editor.complete && !root.locked
        onSaveRequested: root.editor.save()
    }

    // A link of this window asks here.
    LinkQuestionHost {
        anchors.fill: parent
    }
}
