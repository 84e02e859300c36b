import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The ticket form: the support address to copy, the subject, category and
// description with the model's checks, the status messages of the last
// submission, and cancel and send. The fields are the model's, so a ticket
// that was not confirmed keeps them for another try.
SupportGroup {
    id: section
    objectName: "ticketSection"
    required property QtObject model
    title: L10n.t("SHARED.SUPPORT.FORM_TITLE")

    // Typing takes over a field's text; the model's own changes (a sent
    // ticket empties the form) are put back into the fields here.
    Connections {
        target: section.model
        function onFormChanged() {
            if (subjectField.text !== section.model.subject) subjectField.text = section.model.subject
            if (detailsField.text !== section.model.details) detailsField.text = section.model.details
            const index = Math.max(0, categoryPicker.indexOfValue(section.model.category))
            if (categoryPicker.currentIndex !== index) categoryPicker.currentIndex = index
        }
    }

    Label {
        Layout.fillWidth: true
        text: L10n.t("SHARED.SUPPORT.INTRO")
        wrapMode: Text.Wrap
        color: Theme.secondaryText
    }

    RowLayout {
        spacing: 6
        Label { text: L10n.t("SHARED.SUPPORT.EMAIL_LABEL"); color: Theme.text }
        Item { Layout.fillWidth: true }
        TextEdit {
            objectName: "supportEmail"
            text: section.model.supportEmail
            readOnly: true
            selectByMouse: true
            color: Theme.text
            font.pixelSize: Theme.bodySize
        }
        ToolButton {
            objectName: "supportCopyEmail"
            Accessible.name: L10n.t("SHARED.SUPPORT.COPY_EMAIL")
            ToolTip.visible: hovered
            ToolTip.text: L10n.t("SHARED.SUPPORT.COPY_TOOLTIP")
            contentItem: Icon { name: "doc.on.doc"; size: 14; color: Theme.secondaryText }
            onClicked: section.model.copyEmail()
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 4
        Label { text: L10n.t("SHARED.SUPPORT.SUBJECT_LABEL"); color: Theme.text }
        TextField {
            id: subjectField
            objectName: "ticketSubject"
            Layout.fillWidth: true
            text: section.model.subject
            placeholderText: L10n.t("SHARED.SUPPORT.SUBJECT_PLACEHOLDER")
            onTextEdited: section.model.subject = text
        }
        Label {
            objectName: "ticketSubjectError"
            visible: section.model.subjectError.length > 0
            text: section.model.subjectError
            color: Theme.danger
            font.pixelSize: Theme.bodySize - 2
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Label { text: L10n.t("SHARED.SUPPORT.CATEGORY_LABEL"); color: Theme.text }
        Item { Layout.fillWidth: true }
        ComboBox {
            id: categoryPicker
            objectName: "ticketCategory"
            implicitWidth: 260
            textRole: "label"
            valueRole: "value"
            // A blank first choice, then the model's categories.
            model: [{ "value": "", "label": "" }].concat(section.model.categories)
            currentIndex: Math.max(0, indexOfValue(section.model.category))
            onActivated: section.model.category = currentValue
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 6
        Label { text: L10n.t("SHARED.SUPPORT.DESCRIPTION_LABEL"); color: Theme.text }
        TextArea {
            id: detailsField
            objectName: "ticketDetails"
            Layout.fillWidth: true
            Layout.minimumHeight: 120
            text: section.model.details
            wrapMode: TextEdit.Wrap
            Accessible.name: L10n.t("SHARED.SUPPORT.DESCRIPTION_LABEL")
            onTextChanged: if (text !== section.model.details) section.model.details = text
            background: Rectangle {
                radius: 6
                color: Theme.window
                border.color: Theme.separator
            }
            Label {
                objectName: "ticketDetailsPlaceholder"
                x: 5 + parent.leftPadding
                y: parent.topPadding
                visible: section.model.details.length === 0
                text: L10n.t("SHARED.SUPPORT.DESCRIPTION_PLACEHOLDER")
                color: Theme.secondaryText
                opacity: 0.7
            }
        }
        Label {
            objectName: "ticketDetailsError"
            visible: section.model.detailsError.length > 0
            text: section.model.detailsError
            color: Theme.danger
            font.pixelSize: Theme.bodySize - 2
        }
    }

    // The messages the backend streamed while the last ticket was sent.
    ColumnLayout {
        objectName: "ticketStatus"
        visible: section.model.statusMessages.length > 0
        Layout.fillWidth: true
        spacing: 3
        Label {
            text: L10n.t("SHARED.SUPPORT.STATUS_TITLE")
            color: Theme.text
            font.weight: Font.DemiBold
        }
        ColumnRepeater {
            spacing: 3
            model: section.model.statusMessages
            Label {
                required property string modelData
                required property int index
                objectName: "ticketStatusLine-" + index
                Layout.fillWidth: true
                text: modelData
                wrapMode: Text.Wrap
                color: Theme.text
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Item { Layout.fillWidth: true }
        Button {
            objectName: "ticketCancel"
            text: L10n.t("SHARED.SUPPORT.CANCEL")
            enabled: !section.model.submitting
            onClicked: section.model.cancel()
        }
        Button {
            objectName: "ticketSubmit"
            highlighted: true
            text: section.model.submitting ? L10n.t("SHARED.SUPPORT.SUBMITTING") : L10n.t("SHARED.SUPPORT.SUBMIT")
            enabled: section.model.canSubmit && !section.model.submitting
            onClicked: section.model.submit()
        }
    }
}
