import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The browser tab of the inspector: a toolbar (back, forward, reload or
// stop, the address field, open in the default browser), a progress bar, the load-error line and the
// controller's one web view, which the agent's browser tools drive too.
// The panel keeps only its address text; the page belongs to the
// controller and outlives the panel.
Item {
    id: root
    objectName: "browserPanelView"
    required property var controller
    // Given by the inspector to every panel it shows; not needed here.
    property var inspector: null
    implicitWidth: 360
    implicitHeight: 300

    function followUrl() {
        if (!address.activeFocus)
            address.text = root.controller.url
    }

    Component.onCompleted: {
        root.controller.visible = root.visible
        address.text = root.controller.url
        root.controller.placeView(pageArea)
    }
    Component.onDestruction: {
        if (!root.controller)
            return
        root.controller.visible = false
        root.controller.releaseView(pageArea)
    }
    onVisibleChanged: {
        if (root.controller)
            root.controller.visible = root.visible
    }

    Connections {
        target: root.controller
        function onPageChanged() { root.followUrl() }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.window
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 8
            spacing: 6

            ToolButton {
                objectName: "browserBack"
                enabled: root.controller.canGoBack
                // The icon theme has no left chevron of its own.
                text: "\u25C2"
                ToolTip.text: L10n.t("DESKTOP_BROWSER.BACK")
                ToolTip.visible: hovered
                Accessible.name: ToolTip.text
                onClicked: root.controller.goBack()
            }
            ToolButton {
                objectName: "browserForward"
                enabled: root.controller.canGoForward
                contentItem: Icon { name: "chevron.right" }
                ToolTip.text: L10n.t("DESKTOP_BROWSER.FORWARD")
                ToolTip.visible: hovered
                Accessible.name: ToolTip.text
                onClicked: root.controller.goForward()
            }
            ToolButton {
                objectName: "browserStop"
                visible: root.controller.loading
                contentItem: Icon { name: "xmark" }
                ToolTip.text: L10n.t("DESKTOP_BROWSER.STOP")
                ToolTip.visible: hovered
                Accessible.name: ToolTip.text
                onClicked: root.controller.stop()
            }
            ToolButton {
                objectName: "browserReload"
                visible: !root.controller.loading
                enabled: root.controller.url.length > 0
                contentItem: Icon { name: "arrow.clockwise" }
                ToolTip.text: L10n.t("DESKTOP_BROWSER.RELOAD")
                ToolTip.visible: hovered
                Accessible.name: ToolTip.text
                onClicked: root.controller.reload()
            }
            TextField {
                id: address
                objectName: "browserAddress"
                Layout.fillWidth: true
                placeholderText: L10n.t("DESKTOP_BROWSER.ADDRESS")
                selectByMouse: true
                onAccepted: root.controller.openAddress(address.text)
            }
            ToolButton {
                objectName: "browserOpenExternal"
                enabled: root.controller.url.length > 0
                contentItem: Icon { name: "arrow.up.forward.app" }
                ToolTip.text: L10n.t("DESKTOP_BROWSER.OPEN_EXTERNAL")
                ToolTip.visible: hovered
                Accessible.name: ToolTip.text
                onClicked: root.controller.openExternal()
            }
        }

        ProgressBar {
            objectName: "browserProgress"
            Layout.fillWidth: true
            visible: root.controller.loading
            indeterminate: true
        }

        Label {
            objectName: "browserLoadError"
            Layout.fillWidth: true
            Layout.margins: 6
            visible: root.controller.loadError.length > 0 || root.controller.crashed.length > 0
            wrapMode: Text.Wrap
            color: Theme.danger
            text: root.controller.crashed.length > 0
                  ? L10n.t("DESKTOP_BROWSER.PAGE_STOPPED")
                  : L10n.t("DESKTOP_BROWSER.LOAD_ERROR", { "url": root.controller.url })
        }

        Item {
            id: pageArea
            objectName: "browserPageArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            Label {
                objectName: "browserEmpty"
                anchors.centerIn: parent
                width: parent.width - 2 * Theme.spacing
                z: 1
                visible: root.controller.url.length === 0
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: Theme.secondaryText
                text: L10n.t("DESKTOP_BROWSER.EMPTY")
            }
        }
    }
}
