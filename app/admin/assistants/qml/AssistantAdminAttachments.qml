import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Corvane.Ui

// The files and images attached to the assistant; taking one off asks first.
ColumnLayout {
    id: section
    objectName: "assistantsAttachments"
    property var admin: null
    property var model: null
    property string removing: ""
    property string removingTitle: ""
    Layout.fillWidth: true
    spacing: 4

    function t(key) {
        return section.admin ? section.admin.text(key) : ""
    }

    Label {
        text: section.t("TABS.FILES")
        color: Theme.text
        font.bold: true
    }
    Repeater {
        model: section.model ? section.model.attachments : []
        delegate: RowLayout {
            required property var modelData
            Layout.fillWidth: true
            Label {
                objectName: "assistantsAttachment_" + modelData.name
                Layout.fillWidth: true
                text: (modelData.image ? "\uD83D\uDDBC " : "\uD83D\uDCC4 ") + modelData.display
                color: Theme.text
                elide: Text.ElideMiddle
                textFormat: Text.PlainText
            }
            Button {
                objectName: "assistantsAttachmentRemove_" + modelData.name
                visible: section.model !== null && section.model.writable
                text: "\uD83D\uDDD1"
                implicitWidth: 44
                implicitHeight: 44
                Accessible.name: section.t("COMMON.DELETE")
                enabled: section.model !== null && !section.model.busy
                onClicked: {
                    section.removing = modelData.name
                    section.removingTitle = modelData.display
                    removeConfirm.open()
                }
            }
        }
    }

    Dialog {
        id: removeConfirm
        objectName: "assistantsAttachmentDialog"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: section.removingTitle
        footer: DialogButtonBox {
            Button {
                objectName: "assistantsAttachmentRemoveConfirm"
                text: section.t("COMMON.DELETE")
                palette.buttonText: Theme.danger
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
            Button {
                text: section.t("COMMON.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
        onAccepted: section.model.removeAttachment(section.removing)
        onClosed: section.removing = ""
    }
}
