import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// A student's lessons in the sidebar: the header, a busy or error line,
// and one row per lesson shared with the student's groups; a row starts
// the lesson's guided chat. A failed start shows in an alert.
ColumnLayout {
    id: section
    objectName: "studentLessons"
    // The model of the signed-in student (Lessons.studentLessons).
    property QtObject model: null
    spacing: 2
    Layout.fillWidth: true

    Label {
        objectName: "studentLessonsHeader"
        Layout.topMargin: Theme.spacing
        Layout.leftMargin: Theme.spacing
        text: L10n.t("SHARED.NAVIGATION.LESSEN")
        color: Theme.secondaryText
        font.pixelSize: Theme.bodySize - 2
        font.bold: true
    }
    BusyIndicator {
        visible: section.model !== null && section.model.loading
        running: visible
        implicitWidth: 18
        implicitHeight: 18
        Layout.leftMargin: Theme.spacing
    }
    Label {
        visible: section.model !== null && !section.model.loading && section.model.failed
                 && section.model.lessons.length === 0
        Layout.leftMargin: Theme.spacing
        text: L10n.t("PENDING_MESSAGE.ERROR")
        color: Theme.secondaryText
        font.pixelSize: Theme.bodySize - 1
    }
    ColumnRepeater {
        spacing: 2
        model: section.model !== null ? section.model.lessons : []
        delegate: ItemDelegate {
            id: lessonRow
            focusPolicy: Qt.TabFocus
            required property var modelData
            objectName: "studentLesson-" + modelData.id
            Layout.fillWidth: true
            implicitHeight: 32
            enabled: !section.model.starting
            ToolTip.visible: hovered && modelData.summary !== ""
            ToolTip.delay: 600
            ToolTip.text: modelData.summary
            onClicked: section.model.open(modelData.id)
            contentItem: RowLayout {
                spacing: Theme.spacing
                Icon { name: "graduationcap"; size: 16; color: Theme.secondaryText }
                Label {
                    Layout.fillWidth: true
                    text: lessonRow.modelData.name
                    color: Theme.text
                    elide: Text.ElideRight
                }
            }
        }
    }

    Dialog {
        objectName: "studentLessonError"
        x: Theme.spacing
        modal: true
        visible: section.model !== null && section.model.error !== ""
        title: L10n.t("DOCUMENTATIE.ERROR_OCCURRED")
        Label {
            text: section.model !== null ? section.model.error : ""
            wrapMode: Text.Wrap
            width: 320
        }
        footer: DialogButtonBox {
            Button {
                text: L10n.t("COMMON.CLOSE")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
        onClosed: if (section.model !== null) section.model.clearError()
    }
}
