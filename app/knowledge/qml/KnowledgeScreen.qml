import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The knowledge base: the sections and their views on the left (with
// search), the chosen view's entries or notes on the right, and the sheets
// that show an entry, a note, a course, a web page, a video or a picture.
Item {
    id: screen
    objectName: "knowledgeScreen"
    required property QtObject model
    property string view: "nieuw"
    // The first view has been chosen (once the model is loaded).
    property bool started: false
    property string query: ""
    property string noteTag: ""
    property string noteSort: "updated"
    // The category filters of the videos and the news, kept while moving
    // between views, and the news item to scroll to once the news shows.
    property string videoCategory: ""
    property string newsCategory: ""
    property string scrollTarget: ""
    readonly property bool pageView: !screen.searching
                                     && ["videos", "cursussen", "nieuw", "nieuws"].indexOf(screen.view) >= 0
    readonly property int revision: screen.model.revision
    readonly property bool searching: screen.query.trim().length > 0

    Component.onCompleted: screen.chooseFirstView()
    // The remembered view when it is listed, else the new videos, else the
    // news when there is any, else the overview; once per screen.
    function chooseFirstView() {
        if (!screen.model.loaded || screen.started) return
        screen.started = true
        const available = []
        screen.model.sections.forEach(section => section.views.forEach(v => available.push(v.id)))
        const saved = screen.model.savedView
        if (saved.length > 0 && available.indexOf(saved) >= 0) screen.view = saved
        else if (available.indexOf("nieuw") >= 0) screen.view = "nieuw"
        else screen.view = screen.model.entries("nieuws").length > 0 ? "nieuws" : "overzicht"
        screen.model.rememberView(screen.view)
    }
    // The window menu's "new chat in folder" has the same keys: they are
    // the notes view's while it is shown, and the menu's again after.
    Loader {
        active: screen.visible && screen.view === "notities" && !screen.searching
        sourceComponent: ClaimedShortcut {
            keys: "Ctrl+Shift+N"
            enabled: screen.deletingNote === null
            onActivated: screen.newNote()
        }
    }
    Shortcut {
        sequence: "Ctrl+R"
        enabled: screen.visible && !screen.model.loading
        onActivated: screen.model.load()
    }
    Connections {
        target: screen.model
        // A news card's link: its video or web page in a sheet.
        function onSheetRequested(action) {
            if (action.sheet === "video")
                screen.present("KnowledgeVideoSheet.qml", { "videoId": action.videoId, "videoTitle": action.title })
            else if (action.sheet === "web")
                screen.present("KnowledgeWebSheet.qml", { "address": action.url, "heading": action.title })
        }
        function onLoadFinished() { screen.chooseFirstView() }
    }

    onViewChanged: if (screen.started) screen.model.rememberView(screen.view)
    function choose(view) {
        screen.view = view
        screen.query = ""
    }
    function present(file, properties) {
        const component = Qt.createComponent(file)
        if (component.status !== Component.Ready) {
            console.warn(component.errorString())
            return null
        }
        const props = properties
        props.model = screen.model
        return component.createObject(screen, props)
    }
    function openEntry(key) {
        const action = screen.model.open(key)
        switch (action.sheet) {
        case "markdown": return present("KnowledgeMarkdownSheet.qml", { "entryKey": key })
        case "video": return present("KnowledgeVideoSheet.qml", { "videoId": action.videoId, "videoTitle": action.title })
        case "web": return present("KnowledgeWebSheet.qml", { "address": action.url, "heading": action.title })
        case "course": {
            const sheet = present("CourseSheet.qml", { "entryKey": key, "courseTitle": action.title })
            if (sheet !== null)
                sheet.videoRequested.connect((videoId, title, courseId) => present("KnowledgeVideoSheet.qml",
                                                                                   { "videoId": videoId, "videoTitle": title, "courseId": courseId }))
            return sheet
        }
        case "news":
            // The item is never filtered out, and the news scrolls to it.
            screen.newsCategory = ""
            screen.choose("nieuws")
            screen.scrollTarget = action.target
            return null
        }
        return null
    }
    function openNote(note) { return present("KnowledgeMarkdownSheet.qml", { "noteId": note.id }) }
    function editNote(note) { return present("KnowledgeNoteEditor.qml", { "note": note }) }
    function newNote() { return present("KnowledgeNoteEditor.qml", {}) }
    function showImage(key) { return present("KnowledgeImageSheet.qml", { "entryKey": key }) }
    // A personal note goes only after the question is answered.
    property var deletingNote: null
    function askDeleteNote(note) { screen.deletingNote = note }

    Rectangle {
        anchors.fill: parent
        z: 2
        visible: screen.deletingNote !== null
        color: Theme.dark ? "#99000000" : "#55000000"
        MouseArea { anchors.fill: parent }
        Rectangle {
            objectName: "noteDeleteQuestion"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 420)
            height: noteDeleteColumn.implicitHeight + 32
            radius: 10
            color: Theme.surface
            ColumnLayout {
                id: noteDeleteColumn
                anchors.fill: parent
                anchors.margins: 16
                spacing: 12
                Label {
                    objectName: "noteDeleteTitle"
                    Layout.fillWidth: true
                    text: screen.model.t("DOCUMENTATIE.PERSONAL.DELETE_TITLE")
                    color: Theme.text
                    font.bold: true
                    wrapMode: Text.Wrap
                }
                Label {
                    objectName: "noteDeleteMessage"
                    Layout.fillWidth: true
                    text: screen.deletingNote !== null
                          ? screen.model.t("DOCUMENTATIE.PERSONAL.DELETE_MESSAGE", { "title": screen.deletingNote.title }) : ""
                    color: Theme.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                }
                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    spacing: 8
                    Button {
                        objectName: "noteDeleteConfirm"
                        palette.active.buttonText: Theme.danger
                        palette.inactive.buttonText: Theme.danger
                        text: screen.model.t("COMMON.DELETE")
                        onClicked: {
                            const id = screen.deletingNote.id
                            screen.deletingNote = null
                            screen.model.deleteNote(id)
                        }
                    }
                    Button {
                        objectName: "noteDeleteCancel"
                        text: screen.model.t("COMMON.CANCEL")
                        onClicked: screen.deletingNote = null
                    }
                }
            }
        }
    }

    // A failed operation of the model, until closed.
    Rectangle {
        anchors.fill: parent
        z: 3
        visible: screen.model.error.length > 0
        color: Theme.dark ? "#99000000" : "#55000000"
        MouseArea { anchors.fill: parent }
        Rectangle {
            objectName: "knowledgeErrorAlert"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 420)
            height: errorColumn.implicitHeight + 32
            radius: 10
            color: Theme.surface
            ColumnLayout {
                id: errorColumn
                anchors.fill: parent
                anchors.margins: 16
                spacing: 12
                Label {
                    Layout.fillWidth: true
                    text: screen.model.t("DOCUMENTATIE.ERROR_OCCURRED")
                    color: Theme.text
                    font.bold: true
                    wrapMode: Text.Wrap
                }
                Label {
                    objectName: "knowledgeError"
                    Layout.fillWidth: true
                    text: screen.model.error
                    color: Theme.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                }
                Button {
                    objectName: "knowledgeErrorClose"
                    Layout.alignment: Qt.AlignRight
                    text: screen.model.t("COMMON.CLOSE")
                    onClicked: screen.model.error = ""
                }
            }
        }
    }

    // The notice clears itself after a few seconds.
    Timer {
        interval: 4000
        running: screen.model.notice.length > 0
        onTriggered: screen.model.notice = ""
    }

    Rectangle { anchors.fill: parent; color: Theme.window }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        // The navigation: search, refresh and the sections' views.
        ColumnLayout {
            Layout.preferredWidth: 250
            Layout.fillWidth: false
            Layout.fillHeight: true
            Layout.margins: 12
            spacing: Theme.spacing
            RowLayout {
                Layout.fillWidth: true
                TextField {
                    objectName: "knowledgeSearch"
                    Layout.fillWidth: true
                    placeholderText: screen.model.t("KENNISBANK.SEARCH")
                    text: screen.query
                    onTextEdited: screen.query = text
                }
                ToolButton {
                    objectName: "knowledgeRefresh"
                    enabled: !screen.model.loading
                    Accessible.name: screen.model.t("COMMON.REFRESH")
                    ToolTip.text: screen.model.t("COMMON.REFRESH")
                    ToolTip.visible: hovered
                    contentItem: Icon { name: "arrow.clockwise"; color: Theme.secondaryText }
                    onClicked: screen.model.load()
                }
            }
            ListView {
                objectName: "knowledgeNavigation"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                spacing: 2
                model: screen.navigationRows()
                delegate: Loader {
                    id: navRow
                    required property var modelData
                    width: ListView.view.width
                    sourceComponent: navRow.modelData.type === "section" ? sectionHeading : viewEntry
                    Component {
                        id: sectionHeading
                        Label {
                            objectName: "knowledgeSection-" + navRow.modelData.id
                            topPadding: Theme.spacing
                            text: navRow.modelData.title
                            textFormat: Text.PlainText
                            color: Theme.secondaryText
                            font.bold: true
                            font.pixelSize: Theme.bodySize - 2
                        }
                    }
                    Component {
                        id: viewEntry
                        ItemDelegate {
                            id: viewRow
                            focusPolicy: Qt.TabFocus
                            objectName: "knowledgeView-" + navRow.modelData.id
                            highlighted: screen.view === navRow.modelData.id && !screen.searching
                            onClicked: screen.choose(navRow.modelData.id)
                            contentItem: RowLayout {
                                spacing: Theme.spacing
                                Icon { name: navRow.modelData.icon; color: Theme.accent }
                                Label {
                                    Layout.fillWidth: true
                                    text: navRow.modelData.title
                                    textFormat: Text.PlainText
                                    color: Theme.text
                                    elide: Text.ElideRight
                                }
                                Label {
                                    objectName: "knowledgeViewCount-" + navRow.modelData.id
                                    text: navRow.modelData.count
                                    color: Theme.secondaryText
                                    font.pixelSize: Theme.bodySize - 2
                                }
                            }
                        }
                    }
                }
            }
        }

        Rectangle { Layout.fillHeight: true; implicitWidth: 1; color: Theme.separator }

        // The chosen view, or the search results.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 16
            spacing: Theme.spacing

            RowLayout {
                Layout.fillWidth: true
                Label {
                    objectName: "knowledgeViewTitle"
                    Layout.fillWidth: true
                    Layout.minimumWidth: Math.min(implicitWidth, 120)
                    elide: Text.ElideRight
                    text: screen.searching ? screen.model.t("COMMON.SEARCH") : screen.titleOf(screen.view)
                    font.bold: true
                    font.pixelSize: Theme.titleSize
                    color: Theme.text
                }
                BusyIndicator {
                    visible: screen.model.loading && screen.model.loaded
                    running: visible
                    implicitWidth: 24
                    implicitHeight: 24
                }
                Button {
                    objectName: "newNoteButton"
                    visible: screen.view === "notities" && !screen.searching
                    text: screen.model.t("DOCUMENTATIE.PERSONAL.ADD")
                    ToolTip.text: screen.model.t("DOCUMENTATIE.PERSONAL.ADD")
                    ToolTip.visible: hovered
                    onClicked: screen.newNote()
                }
            }
            Label {
                objectName: "knowledgeNotice"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                visible: screen.model.notice.length > 0
                text: screen.model.notice
                color: Theme.accent
            }
            // The notes' tag and sort choices and how many are listed; on a
            // narrow area they wrap onto more lines.
            Flow {
                id: noteChoices
                objectName: "noteChoices"
                visible: screen.view === "notities" && !screen.searching
                Layout.fillWidth: true
                // The height of its lines, taken once the column has given
                // it its width (a change while the column lays out is lost).
                property real linesHeight: implicitHeight
                onImplicitHeightChanged: Qt.callLater(() => noteChoices.linesHeight = noteChoices.implicitHeight)
                Layout.preferredHeight: linesHeight
                spacing: 12
                Row {
                    spacing: 12
                    Label { anchors.verticalCenter: parent.verticalCenter; text: screen.model.t("DOCUMENTATIE.PERSONAL.FILTER_TAGS"); color: Theme.secondaryText }
                    ComboBox {
                        id: tagFilter
                        objectName: "noteTagFilter"
                        readonly property var options: {
                            const touch = screen.revision
                            return [{ "value": "", "label": screen.model.t("DOCUMENTATIE.PERSONAL.ALL_ITEMS") }]
                                .concat(screen.model.noteTags().map(t => ({ "value": t.tag, "label": t.tag + " (" + t.count + ")" })))
                                .concat([{ "value": screen.model.untaggedFilter(), "label": screen.model.t("DOCUMENTATIE.PERSONAL.UNTAGGED") }])
                        }
                        model: tagFilter.options.map(o => o.label)
                        currentIndex: Math.max(0, tagFilter.options.findIndex(o => o.value === screen.noteTag))
                        implicitContentWidthPolicy: ComboBox.WidestText
                        onActivated: index => screen.noteTag = tagFilter.options[index].value
                    }
                }
                Row {
                    spacing: 12
                    Label { anchors.verticalCenter: parent.verticalCenter; text: screen.model.t("DOCUMENTATIE.PERSONAL.SORT"); color: Theme.secondaryText }
                    ComboBox {
                        objectName: "noteSort"
                        readonly property var sorts: ["updated", "created", "title"]
                        model: sorts.map(s => screen.model.t("DOCUMENTATIE.PERSONAL.SORT_" + s.toUpperCase()))
                        currentIndex: sorts.indexOf(screen.noteSort)
                        implicitContentWidthPolicy: ComboBox.WidestText
                        onActivated: index => screen.noteSort = sorts[index]
                    }
                }
                Label {
                    objectName: "noteCount"
                    height: tagFilter.height
                    verticalAlignment: Text.AlignVCenter
                    readonly property int listed: screen.revision >= 0 ? screen.model.notes("", screen.noteTag, screen.noteSort).length : 0
                    text: listed === 1 ? screen.model.t("DOCUMENTATIE.PERSONAL.RESULT_COUNT_ONE")
                                       : screen.model.t("DOCUMENTATIE.PERSONAL.RESULT_COUNT", { "count": String(listed) })
                    color: Theme.secondaryText
                }
            }
            // A tag no note carries any more after the number of notes
            // changed goes back to all notes.
            Connections {
                target: screen.model
                property int noteCount: -1
                function onContentChanged() {
                    const count = screen.model.notes("", "", "updated").length
                    if (count === this.noteCount) return
                    const first = this.noteCount < 0
                    this.noteCount = count
                    if (first || screen.noteTag.length === 0 || screen.noteTag === screen.model.untaggedFilter()) return
                    const wanted = screen.noteTag.toLowerCase()
                    if (!screen.model.noteTags().some(t => t.tag.toLowerCase() === wanted)) screen.noteTag = ""
                }
            }

            // Before the first load: only that it is loading.
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                visible: !screen.model.loaded
                BusyIndicator {
                    objectName: "knowledgeFirstLoad"
                    anchors.centerIn: parent
                    running: parent.visible
                }
            }
            Loader {
                objectName: "knowledgePage"
                Layout.fillWidth: true
                Layout.fillHeight: true
                visible: screen.pageView && screen.model.loaded
                active: screen.pageView
                sourceComponent: screen.view === "nieuw" ? newPage : screen.view === "nieuws" ? newsPage : gridPage
                Component {
                    id: gridPage
                    KnowledgeGridPage {
                        model: screen.model
                        view: screen.view
                        category: screen.videoCategory
                        entries: screen.revision >= 0 ? screen.gridEntries() : []
                        onCategoryChosen: value => screen.videoCategory = value
                        onOpened: key => screen.openEntry(key)
                        onPinToggled: key => screen.model.toggleFavourite(key)
                    }
                }
                Component {
                    id: newPage
                    KnowledgeNewPage {
                        model: screen.model
                        onOpened: key => screen.openEntry(key)
                        onPinToggled: key => screen.model.toggleFavourite(key)
                    }
                }
                Component {
                    id: newsPage
                    KnowledgeNewsPage {
                        model: screen.model
                        category: screen.newsCategory
                        scrollTarget: screen.scrollTarget
                        onCategoryChosen: value => screen.newsCategory = value
                        onScrolled: screen.scrollTarget = ""
                    }
                }
            }

            ListView {
                id: list
                objectName: "knowledgeList"
                visible: !screen.pageView && screen.model.loaded
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                spacing: 6
                model: screen.rows()
                delegate: Loader {
                    id: rowLoader
                    required property var modelData
                    width: ListView.view.width
                    sourceComponent: rowLoader.modelData.type === "note" ? noteRow
                                   : rowLoader.modelData.type === "heading" ? headingRow
                                   : rowLoader.modelData.type === "title" ? titleRow
                                   : rowLoader.modelData.type === "warning" ? warningRow
                                   : rowLoader.modelData.type === "notesError" ? notesErrorRow
                                   : rowLoader.modelData.type === "empty" ? emptyRow
                                   : rowLoader.modelData.type === "line" ? lineRow
                                   : rowLoader.modelData.type === "allNotes" ? allNotesRow : entryRow
                    Component {
                        id: entryRow
                        KnowledgeEntryRow {
                            entry: rowLoader.modelData.entry
                            model: screen.model
                            subtitle: rowLoader.modelData.subtitle || ""
                            onOpened: screen.openEntry(rowLoader.modelData.entry.key)
                            onPinToggled: screen.model.toggleFavourite(rowLoader.modelData.entry.key)
                            onImageRequested: screen.showImage(rowLoader.modelData.entry.key)
                        }
                    }
                    Component {
                        id: noteRow
                        KnowledgeNoteRow {
                            note: rowLoader.modelData.note
                            model: screen.model
                            onOpened: screen.openNote(rowLoader.modelData.note)
                            onEditRequested: screen.editNote(rowLoader.modelData.note)
                            onDeleteRequested: screen.askDeleteNote(rowLoader.modelData.note)
                            onTagChosen: tag => screen.noteTag = tag
                        }
                    }
                    Component {
                        id: lineRow
                        Label {
                            width: rowLoader.width
                            text: rowLoader.modelData.text
                            color: Theme.secondaryText
                            wrapMode: Text.Wrap
                        }
                    }
                    Component {
                        id: allNotesRow
                        Item {
                            width: rowLoader.width
                            implicitHeight: allNotes.implicitHeight
                            Button {
                                id: allNotes
                                objectName: "knowledgeAllNotes"
                                text: screen.model.t("KENNISBANK.ALL_NOTES")
                                onClicked: screen.choose("notities")
                            }
                        }
                    }
                    Component {
                        id: notesErrorRow
                        RowLayout {
                            objectName: "notesErrorRow"
                            width: rowLoader.width
                            spacing: 6
                            Icon { name: "exclamationmark.triangle"; color: Theme.warning }
                            Label {
                                objectName: "notesErrorText"
                                Layout.fillWidth: true
                                text: rowLoader.modelData.text
                                color: Theme.warning
                                wrapMode: Text.Wrap
                            }
                            Button {
                                objectName: "notesRetry"
                                text: screen.model.t("DOCUMENTATIE.PERSONAL.RETRY")
                                onClicked: screen.model.retryNotes()
                            }
                        }
                    }
                    Component {
                        id: emptyRow
                        KnowledgeEmptyState {
                            objectName: "knowledgeEmptyRow"
                            width: rowLoader.width
                            topPadding: 24
                            symbol: "tray"
                            text: rowLoader.modelData.text
                        }
                    }
                    Component {
                        id: warningRow
                        RowLayout {
                            objectName: "knowledgeSourceError"
                            width: rowLoader.width
                            spacing: 6
                            Icon { name: "exclamationmark.triangle"; color: Theme.warning }
                            Label {
                                Layout.fillWidth: true
                                text: rowLoader.modelData.text
                                color: Theme.warning
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                    Component {
                        id: titleRow
                        Label {
                            objectName: "knowledgeSearchTitle"
                            width: rowLoader.width
                            text: rowLoader.modelData.text
                            font.pixelSize: Theme.titleSize - 2
                            font.weight: Font.DemiBold
                            color: Theme.text
                            wrapMode: Text.Wrap
                        }
                    }
                    Component {
                        id: headingRow
                        Label {
                            width: rowLoader.width
                            text: rowLoader.modelData.text
                            font.bold: true
                            color: Theme.secondaryText
                            topPadding: Theme.spacing
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
            Label {
                objectName: "knowledgeEmpty"
                visible: !screen.pageView && screen.model.loaded && list.count === 0 && !screen.model.loading
                Layout.alignment: Qt.AlignHCenter
                text: screen.emptyText()
                color: Theme.secondaryText
            }
        }
    }

    // The sections and their views as one list of rows.
    function navigationRows() {
        const out = []
        screen.model.sections.forEach(section => {
            out.push({ "type": "section", "id": section.id, "title": section.title })
            section.views.forEach(v => out.push({ "type": "view", "id": v.id, "title": v.title, "icon": v.icon, "count": v.count }))
        })
        return out
    }
    function titleOf(view) {
        const sections = screen.model.sections
        for (let s = 0; s < sections.length; ++s)
            for (let v = 0; v < sections[s].views.length; ++v)
                if (sections[s].views[v].id === view) return sections[s].views[v].title
        return ""
    }
    // The load failure of the source behind a school or board view.
    function sourceError(view) {
        const kinds = { "documenten": "documents", "assistenten": "assistants", "sjablonen": "templates", "links": "links" }
        const part = view.replace(/^(bestuur|school)-/, "")
        if (part === view || kinds[part] === undefined) return ""
        const errors = screen.model.sourceErrors
        return errors[kinds[part]] !== undefined ? errors[kinds[part]] : ""
    }
    function emptyText() {
        if (screen.searching) return screen.model.t("KENNISBANK.NO_RESULTS", { "term": screen.query })
        if (screen.view === "notities") {
            const failed = screen.model.notesError()
            return failed.length > 0 ? failed : screen.model.t("DOCUMENTATIE.PERSONAL.EMPTY")
        }
        return screen.model.t("KENNISBANK.EMPTY_VIEW")
    }
    // The videos (of the chosen category) or the courses.
    function gridEntries() {
        const all = screen.model.entries(screen.view)
        if (screen.view !== "videos" || screen.videoCategory.length === 0) return all
        return all.filter(e => e.category === screen.videoCategory)
    }
    // The rows of the list: {type: "entry" | "note" | "heading", ...}.
    function rows() {
        const touch = screen.revision
        const out = []
        if (screen.searching) {
            // The notes first, then each section's results under its title,
            // every result naming its view.
            const notes = screen.model.searchNotes(screen.query)
            const found = screen.model.search(screen.query)
            if (notes.length === 0 && found.length === 0) return out
            out.push({ "type": "title", "text": screen.model.t("KENNISBANK.SEARCH_RESULTS", { "term": screen.query }) })
            if (notes.length > 0) out.push({ "type": "heading", "text": screen.model.t("KENNISBANK.VIEWS.NOTITIES") })
            notes.forEach(n => out.push({ "type": "note", "note": n }))
            screen.model.sections.forEach(section => {
                const mine = found.filter(e => e.section === section.id)
                if (mine.length === 0) return
                out.push({ "type": "heading", "text": section.title })
                mine.forEach(e => out.push({ "type": "entry", "entry": e, "subtitle": e.viewTitle }))
            })
            return out
        }
        if (screen.view === "notities") {
            out.push({ "type": "line", "text": screen.model.notesIntro() })
            const failed = screen.model.notesError()
            if (failed.length > 0) out.push({ "type": "notesError", "text": failed })
            const listed = screen.model.notes("", screen.noteTag, screen.noteSort)
            listed.forEach(n => out.push({ "type": "note", "note": n }))
            if (listed.length === 0 && failed.length === 0)
                out.push({ "type": "empty", "text": screen.model.t(screen.model.notes("", "", "updated").length === 0
                                                                   ? "DOCUMENTATIE.PERSONAL.EMPTY" : "DOCUMENTATIE.PERSONAL.NO_MATCHES") })
            return out
        }
        if (screen.view === "overzicht") {
            const pinned = screen.model.entries("overzicht")
            out.push({ "type": "heading", "text": screen.model.t("KENNISBANK.PINNED") })
            if (pinned.length === 0)
                out.push({ "type": "line", "text": screen.model.t("KENNISBANK.PINNED_EMPTY") })
            pinned.forEach(e => out.push({ "type": "entry", "entry": e, "subtitle": e.sectionTitle }))
            const recent = screen.model.recentNotes()
            out.push({ "type": "heading", "text": screen.model.t("KENNISBANK.RECENT_NOTES") })
            recent.forEach(n => out.push({ "type": "note", "note": n }))
            if (recent.length === 0)
                out.push({ "type": "line", "text": screen.model.t("DOCUMENTATIE.PERSONAL.EMPTY") })
            out.push({ "type": "allNotes" })
            return out
        }
        if (screen.view === "school-afdelingen") {
            screen.model.departmentGroups().forEach(group => {
                out.push({ "type": "heading", "text": group.name })
                group.entries.forEach(e => out.push({ "type": "entry", "entry": e, "subtitle": e.viewTitle }))
                if (group.entries.length === 0)
                    out.push({ "type": "line", "text": screen.model.t("KENNISBANK.DEPARTMENT_EMPTY") })
            })
            return out
        }
        const failed = screen.sourceError(screen.view)
        if (failed.length > 0) out.push({ "type": "warning", "text": failed })
        const listed = screen.model.entries(screen.view)
        listed.forEach(e => out.push({ "type": "entry", "entry": e }))
        if (listed.length === 0) out.push({ "type": "empty", "text": screen.model.t("KENNISBANK.EMPTY_VIEW") })
        return out
    }
}
