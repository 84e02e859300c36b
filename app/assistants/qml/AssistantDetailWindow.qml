import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Corvane.Ui
import Corvane.Assistants

// The details of one library item in a window of their own: the details
// view over the window's own confirmations and sheets. `model` is an
// AssistantDetailModel.
Window {
    id: root
    objectName: "assistantDetailWindow"
    required property QtObject model

    width: 440
    height: 720
    minimumWidth: 380
    minimumHeight: 480
    color: Theme.window
    title: model.title

    Shortcut {
        sequences: [StandardKey.Cancel]
        onActivated: root.close()
    }

    AssistantDetailView {
        anchors.fill: parent
        model: root.model
        actions: detailActions
    }

    // The confirmations and sheets of the manage menu, over this window.
    LibraryItemActions {
        id: detailActions
        model: Assistants.model
        // An item deleted or taken off the user's list has no details left.
        onRemoved: (key) => { if (key === root.model.key) root.close() }
    }

    // A link of this window asks here.
    LinkQuestionHost {
        anchors.fill: parent
    }
}
