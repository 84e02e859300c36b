import QtQuick
import QtQuick.Controls.Basic

// The application's alert (an update check's outcome): a title, a text
// where there is one, and OK.
Item {
    required property QtObject app
    property alias dialog: dialog

    Dialog {
        id: dialog
        objectName: "alert"
        anchors.centerIn: parent
        modal: true
        // A fixed width the text wraps in: sized by its text, a long line
        // (an address in an error) would stretch it across the window.
        width: Math.min(420, parent.width - 48)
        title: app.alertTitle
        standardButtons: Dialog.Ok
        // The dialog gives its content item its width; the text's height
        // follows from its lines.
        contentItem: Label {
            objectName: "alertText"
            text: app.alertText
            textFormat: Text.PlainText
            visible: text.length > 0
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        }
    }
}
