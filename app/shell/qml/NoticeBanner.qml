import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The transient notice: the text verbatim and a close button, 18 points
// above the bottom edge.
Item {
    id: banner
    objectName: "noticeBanner"
    property QtObject notice
    // A long text wraps inside the column it stands over (the loader's),
    // 24 points from each edge.
    readonly property real widest: (parent && parent.columnWidth !== undefined ? parent.columnWidth
                                    : (Window.window ? Window.window.width : 648)) - 48
    visible: notice !== null && notice.shown
    implicitWidth: capsule.width
    implicitHeight: capsule.height + 18
    width: implicitWidth
    height: implicitHeight

    Rectangle {
        id: capsule
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        width: row.implicitWidth + 28
        height: row.implicitHeight + 18
        radius: Math.min(height / 2, 22)
        color: Theme.surface
        border.color: Theme.separator

        RowLayout {
            id: row
            anchors.centerIn: parent
            spacing: 10
            Label {
                objectName: "noticeText"
                Layout.maximumWidth: Math.max(120, banner.widest - 28 - row.spacing - closeButton.implicitWidth)
                text: banner.notice ? banner.notice.text : ""
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: Theme.bodySize
                wrapMode: Text.Wrap
            }
            ToolButton {
                id: closeButton
                text: "\u2715"
                Accessible.name: L10n.t("DESKTOP_COMMAND_PALETTE.CLOSE")
                onClicked: banner.notice.close()
            }
        }
    }
}
