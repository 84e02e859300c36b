import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui
import Corvane.Rendering

// A fenced code block: its language, a copy button, the code as written,
// scrolling sideways.
Rectangle {
    id: root
    property alias language: model.language
    property alias code: model.code

    implicitHeight: column.implicitHeight
    radius: 8
    color: Qt.rgba(Theme.surface.r, Theme.surface.g, Theme.surface.b, 0.6)
    border.color: Theme.separator
    border.width: 1

    CodeBlockModel { id: model }

    Column {
        id: column
        width: parent.width

        Item {
            width: parent.width
            height: Math.max(languageLabel.implicitHeight, copyButton.implicitHeight) + 12
            Label {
                id: languageLabel
                objectName: "codeLanguage"
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: model.languageLabel
                color: Theme.secondaryText
                font.pixelSize: 12
            }
            ToolButton {
                id: copyButton
                objectName: "copyCodeButton"
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                flat: true
                implicitWidth: 28
                implicitHeight: 24
                contentItem: Item {
                    Icon {
                        objectName: "copyCodeIcon"
                        anchors.centerIn: parent
                        name: model.iconName
                        color: model.copied ? Theme.accent : Theme.secondaryText
                    }
                }
                Accessible.name: model.copyTitle
                ToolTip.visible: hovered
                ToolTip.text: model.copyHelp
                onClicked: model.copyCode()
            }
        }

        Rectangle { width: parent.width; height: 1; color: Theme.separator }

        Flickable {
            id: scroller
            width: parent.width
            height: codeText.implicitHeight + 20
            contentWidth: codeText.implicitWidth + 20
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            clip: true
            ScrollBar.horizontal: ScrollBar { policy: scroller.contentWidth > scroller.width ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff }

            TextEdit {
                id: codeText
                objectName: "codeText"
                x: 10
                y: 10
                text: model.code
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                color: Theme.text
                font.family: "monospace"
                font.pixelSize: 13
            }
        }
    }
}
