import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// A message bar of the administration: an error (red) or else a notice
// (green), with an optional extra line below the message, and a close
// button when `closable`. Hidden while both texts are empty.
Rectangle {
    id: root
    property string error: ""
    property string notice: ""
    property string extra: ""
    property bool closable: true
    property string closeName: ""
    signal closed()
    readonly property bool failed: error.length > 0
    visible: failed || notice.length > 0
    implicitHeight: visible ? messageRow.implicitHeight + 12 : 0
    radius: Theme.radius
    color: Theme.surface
    border.color: Theme.separator

    RowLayout {
        id: messageRow
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 6
        spacing: 8
        Icon {
            name: root.failed ? "exclamationmark.triangle.fill" : "checkmark.circle.fill"
            size: 16
            color: root.failed ? Theme.danger : "#2e9d4f"
        }
        // A positioner, not a layout: the wrapped texts' heights follow
        // the width the row gives, without the row asking again.
        Column {
            id: texts
            Layout.fillWidth: true
            spacing: 2
            TextEdit {
                objectName: root.failed ? "adminError" : "adminNotice"
                width: texts.width
                text: root.failed ? root.error : root.notice
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                color: root.failed ? Theme.danger : "#2e9d4f"
            }
            TextEdit {
                objectName: "adminMessageExtra"
                width: texts.width
                visible: root.extra.length > 0
                text: root.extra
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                color: Theme.secondaryText
            }
        }
        ToolButton {
            objectName: "adminMessageClose"
            visible: root.closable
            Accessible.name: root.closeName
            contentItem: Icon {
                name: "xmark"
                size: 14
                color: Theme.secondaryText
            }
            onClicked: root.closed()
        }
    }
}
