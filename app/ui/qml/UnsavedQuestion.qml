import QtQuick
import Corvane.Ui

// The main window's question while UnsavedEdits asks (quitting or signing
// out with unsaved edits): Discard goes on, Cancel stays with the edits.
Item {
    UnsavedChangesDialog {
        id: dialog
        offersSave: false
        onDiscardChosen: UnsavedEdits.discard()
        onCancelChosen: UnsavedEdits.stay()
    }
    function follow() {
        if (UnsavedEdits.asking)
            dialog.open()
        else
            dialog.close()
    }
    Connections {
        target: UnsavedEdits
        function onAskingChanged() { follow() }
    }
    Component.onCompleted: follow()
}
