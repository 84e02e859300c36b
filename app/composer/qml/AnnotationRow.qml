import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// One passage comment waiting to go with the next message.
Rectangle {
    id: annotationRow
    required property var annotation
    required property var model
    required property var texts
    property int position: 1

    implicitHeight: layout.implicitHeight + 8
    radius: Theme.radius
    color: Theme.window
    border.color: Theme.separator

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.margins: 4
        anchors.leftMargin: 10
        spacing: 8
        Label {
            objectName: "annotationPosition"
            text: annotationRow.position
            font.pixelSize: 11
            font.bold: true
            color: Theme.secondaryText
            Layout.alignment: Qt.AlignTop
        }
        Rectangle {
            Layout.preferredWidth: 3
            Layout.fillHeight: true
            color: Theme.accent
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "annotationPassage"
                Layout.fillWidth: true
                text: "“" + annotationRow.annotation.text + "”"
                elide: Text.ElideRight
                color: Theme.secondaryText
                font.pixelSize: 12
            }
            Label {
                objectName: "annotationComment"
                Layout.fillWidth: true
                text: annotationRow.annotation.comment
                elide: Text.ElideRight
                color: Theme.text
                font.pixelSize: Theme.bodySize
            }
        }
        ToolButton {
            text: "✕"
            ToolTip.text: annotationRow.texts.text("COMMON.DELETE")
            ToolTip.visible: hovered
            Accessible.name: ToolTip.text
            onClicked: annotationRow.model.removeAnnotation(annotationRow.annotation.id)
        }
    }
}
