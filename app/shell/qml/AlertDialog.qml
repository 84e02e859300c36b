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
        title: app.alertTitle
        standardButtons: Dialog.Ok
        Label {
            objectName: "alertText"
            text: app.alertText
            visible: text.length > 0
            wrapMode: Text.WordWrap
            width: 360
        }
    }
}
