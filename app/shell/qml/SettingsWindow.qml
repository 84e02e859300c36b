import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui

// The settings window: gated by the minimum-version gate like the main
// window. The settings area sets `app.settingsSource` to its view; until
// then the window says where the settings will be.
ApplicationWindow {
    id: settingsWindow
    objectName: "settingsWindow"
    required property QtObject app
    width: 720
    height: 520
    title: L10n.language.length >= 0 ? L10n.t("NATIVE.MENU.SETTINGS") : ""  // follows a language switch
    color: Theme.window
    WindowPalette {}

    Loader {
        anchors.fill: parent
        sourceComponent: settingsWindow.app.gate.required ? updateRequired : settingsContent
    }

    // The application's quit key quits from this window too (the menu
    // bar's keys are the main window's), and the close key closes it.
    Shortcut {
        sequence: settingsWindow.app.menus.keysOf("quit")
        onActivated: settingsWindow.app.menus.trigger("quit")
    }
    Shortcut {
        sequences: [StandardKey.Close]
        onActivated: settingsWindow.close()
    }

    // A link of this window asks here, over the settings.
    LinkQuestionHost {
        anchors.fill: parent
    }

    Component {
        id: updateRequired
        UpdateRequiredView {
            gate: settingsWindow.app.gate
            updater: settingsWindow.app.updater
            app: settingsWindow.app
        }
    }

    Component {
        id: settingsContent
        Loader {
            source: settingsWindow.app.settingsSource.toString().length > 0
                    ? settingsWindow.app.settingsSource : ""
            // The settings view reaches every model through the application.
            onLoaded: item.app = settingsWindow.app
            Label {
                visible: parent.status !== Loader.Ready
                anchors.centerIn: parent
                width: Math.min(parent.width - 64, 480)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: L10n.t("NATIVE.SHELL.SETTINGS_PLACEHOLDER")
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize
            }
        }
    }
}
