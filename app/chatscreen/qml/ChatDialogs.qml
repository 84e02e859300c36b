import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Corvane.Ui

// The chat page's alerts (ChatDialogsModel): the step-limit approval of a
// paused agent run and the confirmation of a restore. Each is open exactly
// while the model says so; closing one by Escape answers as its cancel
// button does.
Item {
    id: root
    required property var dialogs

    component Alert: Dialog {
        parent: T.Overlay.overlay
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? (parent.height - height) / 3 : 0
        width: 420
        modal: true
        property alias message: body.text
        Label {
            id: body
            width: parent.width
            wrapMode: Text.Wrap
            color: Theme.text
            font.pixelSize: Theme.bodySize
        }
    }

    Alert {
        id: stepLimit
        objectName: "stepLimitAlert"
        title: root.dialogs.text("AGENT_PROGRESS.RECURSION_APPROVAL_TITLE")
        message: root.dialogs.stepLimitMessage
        // Only an answer ends this alert: it stays until the coordinator
        // drops the request.
        closePolicy: Popup.NoAutoClose
        footer: DialogButtonBox {
            Button {
                objectName: "stepLimitContinue"
                text: root.dialogs.text("AGENT_PROGRESS.CONTINUE")
                highlighted: true
                onClicked: root.dialogs.continueSteps()
            }
            Button {
                objectName: "stepLimitStop"
                text: root.dialogs.text("AGENT_PROGRESS.STOP")
                onClicked: root.dialogs.stopSteps()
            }
        }
    }

    Alert {
        id: restore
        objectName: "restoreAlert"
        title: root.dialogs.text("MESSAGE.RESTORE_CONFIRM_TITLE")
        message: root.dialogs.restoreMessage
        closePolicy: Popup.CloseOnEscape
        onClosed: root.dialogs.cancelRestore()
        footer: DialogButtonBox {
            Button {
                objectName: "restoreConfirm"
                text: root.dialogs.text("MESSAGE.RESTORE_BUTTON")
                palette.active.buttonText: Theme.danger
                palette.inactive.buttonText: Theme.danger
                onClicked: root.dialogs.confirmRestore()
            }
            Button {
                objectName: "restoreCancel"
                text: root.dialogs.text("COMMON.CANCEL")
                onClicked: root.dialogs.cancelRestore()
            }
        }
    }

    function follow() {
        if (root.dialogs.stepLimitShown) stepLimit.open(); else stepLimit.close()
        if (root.dialogs.restoreShown) restore.open(); else restore.close()
    }
    Connections {
        target: root.dialogs
        function onStepLimitChanged() { root.follow() }
        function onRestoreChanged() { root.follow() }
    }
    // The popups find their window only once the view is placed in one.
    Component.onCompleted: Qt.callLater(root.follow)
}
