import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The page of one open chat: the message list and, below it, the composer
// area (progress line, goal row, follow-up panel, composer).
Rectangle {
    id: root
    required property var page
    // How a message is drawn; message rendering supplies its view. The
    // default shows the text alone.
    property Component messageDelegate: defaultMessage
    property Component composer: null
    // The message list, for views that take what is far out of its sight
    // out of the scene.
    readonly property alias messageViewport: list
    // The inspector beside the messages, placed while it is open; the page
    // keeps its width.
    property Component inspector: null
    // What shows in place of the message list while the page's
    // tracked-changes switch is on (the tracked-changes editor).
    property Component trackedChangesEditor: null
    // What the list shows while the loaded chat has no messages (the
    // opening card of a library item's chat); none by default.
    property Component emptyChat: null
    property bool inspectorOpen: false
    color: Theme.window
    onWidthChanged: if (root.page) root.page.availableWidth = width

    Component {
        id: defaultMessage
        Rectangle {
            property var message
            width: ListView.view ? ListView.view.width : 600
            implicitHeight: body.implicitHeight + 20
            color: message.role === "user" ? Theme.surface : "transparent"
            radius: Theme.radius
            Label {
                id: body
                anchors.fill: parent
                anchors.margins: 10
                text: message.text
                textFormat: Text.MarkdownText
                wrapMode: Text.Wrap
                color: Theme.text
                font.pixelSize: Theme.bodySize
            }
        }
    }

    // Ctrl+Up and Ctrl+Down jump to the start and the end of the list.
    Shortcut {
        sequence: "Ctrl+Up"
        context: Qt.WindowShortcut
        onActivated: list.toStart()
    }
    Shortcut {
        sequence: "Ctrl+Down"
        context: Qt.WindowShortcut
        onActivated: root.page.requestScrollToEnd()
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: inspectorPane.active ? inspectorHandle.left : parent.right
        anchors.margins: Theme.spacing * 2
        spacing: Theme.spacing

        // The chat's title, and what it works on below it.
        ColumnLayout {
            objectName: "pageHeader"
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "pageTitle"
                Layout.fillWidth: true
                text: root.page.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Theme.bodySize + 2
                font.weight: Font.DemiBold
                color: Theme.text
            }
            Label {
                objectName: "pageSubtitle"
                Layout.fillWidth: true
                visible: text.length > 0
                text: root.page.subtitle
                elide: Text.ElideMiddle
                font.pixelSize: Theme.bodySize - 2
                color: Theme.secondaryText
            }
        }

        Loader {
            objectName: "trackedChangesLoader"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: active
            active: root.page.trackedChanges && root.trackedChangesEditor !== null
            sourceComponent: root.trackedChangesEditor
        }

        ListView {
            id: list
            objectName: "messageList"
            visible: !root.page.trackedChanges || root.trackedChangesEditor === null
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: Theme.spacing
            // Room below the last row for the jump button, which would
            // otherwise cover the end of the last prompt or answer (a
            // footer: scrolling to the end takes it in).
            footer: Item {
                objectName: "jumpButtonRoom"
                width: list.width
                height: jump.visible ? jump.height + jump.anchors.margins : 0
            }
            // Row by row: older exchanges of a long chat join at the top
            // without the rows in view being made again.
            model: root.page.messageList
            // Scrolled to the top of what is there: the rest is wanted now.
            onAtYBeginningChanged: if (atYBeginning && root.page.hasOlder) root.page.showOlder()
            // A delegate scrolled out is kept and given the next message
            // scrolled in: its views update by binding instead of being made
            // again, which keeps frames short through a long chat.
            reuseItems: true
            // Heights are bindings, not a Column: a positioner lays out at
            // the next polish, so a new delegate would measure 0 and the
            // list would go on making delegates to fill its view.
            delegate: Item {
                id: row
                required property var modelData
                required property int index
                width: list.width
                implicitHeight: body.height + (card.visible ? Theme.spacing + card.height : 0)
                Loader {
                    id: body
                    width: parent.width
                    sourceComponent: root.messageDelegate
                    // A binding, so a reused delegate shows its new message.
                    onLoaded: item.message = Qt.binding(function() { return row.modelData })
                }
                RecoveryCard {
                    id: card
                    objectName: "recoveryCard"
                    y: body.height + Theme.spacing
                    width: Math.min(parent.width, 640)
                    visible: row.index === list.count - 1 && root.page.recovery !== null && card.layout !== "none"
                    card: root.page.recovery !== null ? root.page.recovery : emptyCard
                }
            }
            // Shown at its end, the list stays there while its heights
            // settle (rows laid out, formulas typeset) and older rows join
            // above, until something else moves it (the user scrolls).
            property bool followEnd: false
            property real placedY: 0
            function placeAtEnd() {
                positionViewAtEnd()
                placedY = contentY
            }
            function keepAtEnd() {
                if (!followEnd) return
                if (Math.abs(contentY - placedY) > 0.5) followEnd = false
                else placeAtEnd()
            }
            onContentHeightChanged: if (followEnd) Qt.callLater(keepAtEnd)
            // Over the lower right corner with two messages or more, while
            // the list does not fit its view: at the end it goes to the
            // start, anywhere else to the end. Messages that all show leave
            // nothing to jump to.
            RoundButton {
                id: jump
                objectName: "jumpButton"
                readonly property bool atBottom: list.atYEnd
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 16
                z: 2
                visible: list.count >= 2 && !(list.atYBeginning && list.atYEnd)
                contentItem: Icon {
                    name: jump.atBottom ? "arrow.up" : "arrow.down"
                    color: Theme.text
                }
                ToolTip.visible: hovered
                ToolTip.text: root.page.text(jump.atBottom ? "NATIVE.CHAT.SCROLL_TO_START" : "NATIVE.CHAT.SCROLL_TO_END")
                Accessible.name: ToolTip.text
                onClicked: jump.atBottom ? list.toStart() : root.page.requestScrollToEnd()
            }
            function toStart() {
                followEnd = false
                positionViewAtBeginning()
            }
            // A loaded chat without messages yet: its opening card, at the
            // top of the list until the first message comes.
            Loader {
                objectName: "emptyChatLoader"
                y: 0
                width: list.width
                active: root.emptyChat !== null && !root.page.loading && list.count === 0
                visible: active
                sourceComponent: root.emptyChat
            }
            // While the chat's messages are read.
            BusyIndicator {
                objectName: "messagesLoading"
                anchors.centerIn: parent
                visible: root.page.loading
                running: visible
            }
            Connections {
                target: root.page
                function onScrollRequestChanged() {
                    if (root.page.scrollTarget >= 0) {
                        list.followEnd = false
                        list.positionViewAtIndex(root.page.scrollTarget, ListView.Beginning)
                        return
                    }
                    list.followEnd = true
                    list.placeAtEnd()
                }
            }
        }

        RunProgressLine {
            objectName: "progressLine"
            // The window's notice sits above it, as above the composer.
            readonly property var noticeWindow: Window.window
            Component.onCompleted: NoticeClearance.add(this)
            Component.onDestruction: NoticeClearance.remove(this)
            visible: root.page.progress !== null
            progress: root.page.progress !== null ? root.page.progress : emptyProgress
            Layout.fillWidth: true
        }
        GoalRow {
            objectName: "goalRow"
            readonly property var noticeWindow: Window.window
            Component.onCompleted: NoticeClearance.add(this)
            Component.onDestruction: NoticeClearance.remove(this)
            goal: root.page.goal
            Layout.fillWidth: true
        }
        FollowUpPanel {
            objectName: "followUpPanel"
            readonly property var noticeWindow: Window.window
            Component.onCompleted: NoticeClearance.add(this)
            Component.onDestruction: NoticeClearance.remove(this)
            panel: root.page.followUps
            Layout.fillWidth: true
        }
        Loader {
            sourceComponent: root.composer
            active: root.composer !== null
            Layout.fillWidth: true
        }
    }

    InspectorResizeHandle {
        id: inspectorHandle
        objectName: "inspectorHandle"
        page: root.page
        visible: inspectorPane.active
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: inspectorPane.left
    }
    Loader {
        id: inspectorPane
        objectName: "inspectorPane"
        active: root.inspectorOpen && root.inspector !== null
        visible: active
        // However narrow the window, the inspector keeps 360 points.
        width: active ? Math.max(root.page.inspectorWidth, 360) : 0
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        sourceComponent: root.inspector
    }

    // The page's alerts, made with the page's dialogs model once it has one.
    Loader {
        id: dialogsLoader
        function follow() {
            if (root.page.dialogs !== null) setSource("ChatDialogs.qml", {"dialogs": root.page.dialogs})
            else source = ""
        }
        Connections {
            target: root.page
            function onDialogsChanged() { dialogsLoader.follow() }
        }
        Component.onCompleted: follow()
    }

    // Stand-ins while the page has no run or no card, so bindings stay valid.
    QtObject {
        id: emptyProgress
        property string statusText: ""
        property string elapsedText: ""
        property bool longWait: false
        property string longWaitText: ""
        property string stopText: ""
        function stop() {}
    }
    QtObject {
        id: emptyCard
        property string layout: "none"
        property var uncertainCalls: []
        function text(key) { return "" }
        function dropUncertain() {}
        function resumeAnyway() {}
        function resumeTask() {}
    }
}
