import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Corvane.Ui

// The window's toolbar content (WorkspaceToolbarModel): with a chat its
// place, model choice and inspector tabs; always the running-tasks menu and
// the search button. The tool bar's template with the window style's look
// written out (its background), without the style's own layer.
// Labels that set their own colour are the template's (the style's Label
// adds only its palette's colours, a layer more for each).
T.ToolBar {
    id: root
    required property var toolbar
    // The chat's model picker, while there is a chat.
    readonly property var picker: toolbar.hasChat ? toolbar.modelPicker : null
    onPickerChanged: followPicker()
    function followPicker() {
        if (picker !== null && picker !== undefined)
            pickerSlot.setSource("qrc:/Corvane/Composer/ModelPicker.qml", { "picker": picker })
        else
            pickerSlot.source = ""
    }

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    background: Rectangle {
        implicitHeight: 40
        color: Theme.surface
    }

    RowLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        // Off the window's edge and the sidebar's.
        anchors.leftMargin: Theme.spacing
        anchors.rightMargin: Theme.spacing
        spacing: Theme.spacing
        // The place and the inspector tabs are made while there is a chat
        // (the start view's toolbar has neither).
        Loader {
            objectName: "placeLabel"
            active: root.toolbar.hasPlace
            visible: active
            sourceComponent: RowLayout {
                spacing: 4
                HoverHandler { id: placeHover }
                T.ToolTip.visible: placeHover.hovered
                T.ToolTip.text: root.toolbar.placeTooltip
                SymbolGlyph { objectName: "placeSymbol"; symbol: root.toolbar.placeSymbol }
                T.Label {
                    objectName: "placeTitle"
                    text: root.toolbar.placeTitle
                    color: Theme.secondaryText
                    font.pixelSize: Theme.bodySize
                }
            }
        }
        Item { Layout.fillWidth: true }
        // The chat's model choice, made for the picker it is given (so a
        // toolbar going away never leaves it reading a missing picker).
        Loader {
            id: pickerSlot
            objectName: "modelPickerSlot"
            visible: status === Loader.Ready
            Component.onCompleted: root.followPicker()
        }
        Loader {
            objectName: "inspectorTabs"
            active: root.toolbar.hasChat
            visible: active
            sourceComponent: Row {
                Repeater {
                    model: root.toolbar.tabs
                    delegate: StyleToolButton {
                        required property var modelData
                        objectName: "inspectorTab_" + modelData.panel
                        checkable: true
                        checked: modelData.on
                        T.ToolTip.visible: hovered
                        T.ToolTip.text: modelData.title
                        Accessible.name: modelData.title
                        contentItem: Icon {
                            objectName: "inspectorTabIcon_" + modelData.panel
                            name: modelData.symbol
                            size: 16
                            color: modelData.on ? Theme.accent : Theme.text
                        }
                        onToggled: root.toolbar.setTab(modelData.panel, checked)
                    }
                }
            }
        }
        // The runs' menu is made while it shows: the start view's first
        // frame has none.
        Loader {
            active: root.toolbar.runningTasks.shown
            visible: active
            sourceComponent: RunningTasksMenu {
                objectName: "runningTasks"
                tasks: root.toolbar.runningTasks
            }
        }
        // The magnifier is the icon map's picture: as a text glyph it is
        // missing from the usual interface fonts, and looking through the
        // fallback fonts for it held up the window's first frame.
        StyleToolButton {
            id: searchButton
            objectName: "searchButton"
            text: root.toolbar.searchText
            T.ToolTip.visible: hovered
            T.ToolTip.text: root.toolbar.searchTooltip
            onClicked: root.toolbar.search()
            contentItem: Row {
                spacing: 4
                Icon {
                    objectName: "searchIcon"
                    anchors.verticalCenter: parent.verticalCenter
                    name: "magnifyingglass"
                    size: Math.round(searchLabel.implicitHeight * 0.85)
                    color: searchLabel.color
                }
                T.Label {
                    id: searchLabel
                    anchors.verticalCenter: parent.verticalCenter
                    text: searchButton.text
                    font: searchButton.font
                    color: searchButton.visualFocus ? searchButton.palette.highlight : searchButton.palette.buttonText
                }
            }
        }
    }
}
