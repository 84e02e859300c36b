import QtQuick
import Corvane.Ui

// Put into an editor's window: closing the window (its close button, Escape,
// Cancel) while `dirty` asks first: Save (`saveRequested`; once the edits
// are saved the window closes, a failed save leaves it open with them),
// Discard (the window closes) or Cancel (it stays open with the edits). It holds itself in UnsavedEdits, so quitting or
// signing out asks about these edits too.
Item {
    id: guard
    // Whether the editor has edits that are not saved.
    property bool dirty: false
    // Whether Save may be pressed now.
    property bool canSave: false
    signal saveRequested()
    readonly property var window: Window.window
    readonly property bool asking: dialog.visible
    property bool leaving: false
    property bool closeWhenSaved: false
    onDirtyChanged: if (!dirty && closeWhenSaved && window) window.close()

    Connections {
        target: guard.window
        function onClosing(close) {
            if (!guard.dirty || guard.leaving)
                return
            close.accepted = false
            dialog.open()
        }
    }
    onWindowChanged: if (window) UnsavedEdits.hold(guard, window)

    UnsavedChangesDialog {
        id: dialog
        canSave: guard.canSave
        onSaveChosen: {
            guard.closeWhenSaved = true
            guard.saveRequested()
        }
        onDiscardChosen: {
            guard.leaving = true
            guard.window.close()
        }
    }
}
