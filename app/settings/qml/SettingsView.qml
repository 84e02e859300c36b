import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The settings window's content: the placeholder while nobody is signed
// in, else the tabs of the interface mode over the chosen tab, with the
// settings model's notice over the bottom of the tab.
Item {
    id: view
    objectName: "settingsView"
    property QtObject app: null
    readonly property QtObject host: app ? app.settings : null
    readonly property QtObject model: host ? host.model : null
    property string fittedTab: ""
    // The window's own texts follow a language switch made in it: the tab
    // labels through say(), the tab shown by being made again.
    function say(key) { return L10n.language.length >= 0 ? L10n.t(key) : "" }
    Connections {
        target: L10n
        // Later, not inside the handler of the choice that switched it.
        function onLanguageChanged() { Qt.callLater(view.remakeTab) }
    }
    // Another tab; a tab with edits not saved asks first.
    property string pendingTab: ""
    function chooseTab(id) {
        if (!view.host || view.host.tab === id)
            return
        if (content.item && content.item.dirty === true) {
            view.pendingTab = id
            unsavedTab.open()
        } else {
            view.host.tab = id
        }
    }
    UnsavedChangesDialog {
        id: unsavedTab
        canSave: content.item !== null && content.item.canSave === true
        onSaveChosen: content.item.save()  // the tab follows once saved
        onDiscardChosen: {
            const id = view.pendingTab
            view.pendingTab = ""
            view.host.tab = id
        }
        onCancelChosen: view.pendingTab = ""
    }
    Connections {
        target: content.item
        ignoreUnknownSignals: true
        function onDirtyChanged() {
            if (content.item.dirty !== true && view.pendingTab.length > 0) {
                const id = view.pendingTab
                view.pendingTab = ""
                view.host.tab = id
            }
        }
    }
    // What the tab has typed and not saved stays through its being made
    // anew (a language switched from the main window's menu while the
    // edits wait): a tab that has such text gives it (keptEdits) and takes
    // it back (restoreEdits).
    function remakeTab() {
        const shown = content.item
        const kept = shown && typeof shown.keptEdits === "function" ? shown.keptEdits() : undefined
        content.active = false
        content.active = Qt.binding(function() { return !!view.model })
        if (kept !== undefined && content.item && typeof content.item.restoreEdits === "function")
            content.item.restoreEdits(kept)
    }

    // The window takes the size of the tab it shows, each time another tab
    // is chosen (not when the settings change).
    function fitWindow() {
        if (!view.host || !view.model || view.host.tab === view.fittedTab) return
        const shown = view.host.tabs.find(function(t) { return t.id === view.host.tab })
        const window = view.Window.window
        if (!shown || !window) return
        view.fittedTab = view.host.tab
        window.width = shown.width
        window.height = shown.height + bar.implicitHeight
    }
    Connections {
        target: view.host
        function onTabsChanged() { view.fitWindow() }
    }
    Component.onCompleted: fitWindow()
    onModelChanged: fitWindow()

    ColumnLayout {
        visible: !view.model
        anchors.centerIn: parent
        width: 480
        spacing: 12
        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: "person.crop.circle.badge.questionmark"
            size: 48
            color: Theme.secondaryText
        }
        Label {
            objectName: "settingsSignInFirst"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: view.say("NATIVE.SETTINGS.SIGN_IN_FIRST")
            color: Theme.secondaryText
            font.pixelSize: Theme.titleSize
        }
    }

    ColumnLayout {
        visible: !!view.model
        anchors.fill: parent
        spacing: 0

        TabBar {
            id: bar
            Layout.fillWidth: true
            Repeater {
                model: view.host ? view.host.tabs : []
                TabButton {
                    required property var modelData
                    objectName: "settingsTab_" + modelData.id
                    text: view.say(modelData.labelKey)
                    icon.source: Icons.source(modelData.icon, Theme.text)
                    icon.width: 18
                    icon.height: 18
                    // The symbol over its label, each tab as wide as it needs.
                    display: AbstractButton.TextUnderIcon
                    font.pixelSize: Theme.bodySize - 2
                    width: implicitWidth
                    leftPadding: 10
                    rightPadding: 10
                    // Checked by the shown tab alone: a tab whose edits
                    // are kept stays shown.
                    checkable: false
                    checked: view.host && view.host.tab === modelData.id
                    onClicked: view.chooseTab(modelData.id)
                }
            }
        }

        Loader {
            id: content
            objectName: "settingsContent"
            Layout.fillWidth: true
            Layout.fillHeight: true
            active: !!view.model
            source: {
                if (!view.host) return ""
                switch (view.host.tab) {
                case "ai": return "AITab.qml"
                case "voice": return "VoiceTab.qml"
                case "github": return "SourceHostTab.qml"
                case "account": return "AccountTab.qml"
                case "advanced": return "AdvancedTab.qml"
                case "connections": return "qrc:/Corvane/Connections/ConnectionsTab.qml"
                case "local": return "qrc:/Corvane/Connections/LocalModeTab.qml"
                default: return "GeneralTab.qml"
                }
            }
            onLoaded: {
                item.host = Qt.binding(function() { return view.host })
                item.model = Qt.binding(function() { return view.model })
                if ("app" in item) item.app = Qt.binding(function() { return view.app })
            }
        }
    }

    Rectangle {
        objectName: "settingsNotice"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        radius: Theme.radius
        visible: !!view.model && view.model.notice.length > 0
        height: 36
        color: Theme.accent
        Label {
            objectName: "settingsNoticeText"
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.right: noticeClose.left
            elide: Text.ElideRight
            text: view.model ? view.model.notice : ""
            color: "white"
        }
        ToolButton {
            id: noticeClose
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: "\u2715"
            onClicked: view.model.clearNotice()
        }
        // The banner closes five seconds after a text shows; a new
        // text starts the five seconds again.
        Timer {
            id: noticeTimer
            running: parent.visible
            interval: 5000
            onTriggered: view.model.clearNotice()
        }
        Connections {
            target: view.model
            function onNoticeChanged() { if (view.model.notice.length > 0) noticeTimer.restart() }
        }
    }
}
