import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The access part of the policy editor: the hours per weekday (saved with
// the policy), the temporary access and the planned windows (each sent at
// once; the editor closes when the backend accepts).
ColumnLayout {
    id: root
    objectName: "adminPolicyAccess"
    property var admin: null
    property var access: null
    property bool busy: false
    // The form is narrow: the controls of a row stand one above the other.
    property bool narrow: false

    function t(key) { return root.admin ? root.admin.text(key) : "" }
    spacing: 6

    Label { Layout.topMargin: 12; text: root.t("ADMIN.TOEGANGSTIJDEN.TITLE"); font.bold: true; font.pixelSize: 16 }
    ColumnRepeater {
        spacing: 6
        model: root.access ? root.access.days : []
        delegate: GridLayout {
            id: day
            required property var modelData
            columns: root.narrow ? 2 : 5
            columnSpacing: 8
            CheckBox {
                objectName: "adminPolicyDay_" + day.modelData.key
                Layout.columnSpan: root.narrow ? 2 : 1
                Layout.preferredWidth: 130
                text: day.modelData.label
                checked: day.modelData.on
                enabled: !root.busy
                onToggled: root.access.setDay(day.modelData.key, checked)
            }
            Label { visible: day.modelData.on; text: day.modelData.fromLabel; Layout.preferredWidth: 80 }
            SpinBox {
                objectName: "adminPolicyDayFrom_" + day.modelData.key
                visible: day.modelData.on
                enabled: !root.busy
                implicitWidth: 120
                from: 0; to: 24; stepSize: 1
                value: day.modelData.from
                onValueModified: root.access.setFrom(day.modelData.key, value)
            }
            Label { visible: day.modelData.on; text: day.modelData.toLabel; Layout.preferredWidth: 80 }
            SpinBox {
                objectName: "adminPolicyDayTo_" + day.modelData.key
                visible: day.modelData.on
                enabled: !root.busy
                implicitWidth: 120
                from: 0; to: 24; stepSize: 1
                value: day.modelData.to
                onValueModified: root.access.setTo(day.modelData.key, value)
            }
        }
    }

    Label { Layout.topMargin: 12; text: root.t("ADMIN.TOEGANGSTIJDEN.TEMPORARY_ACCESS"); font.bold: true; font.pixelSize: 16 }
    Label {
        Layout.fillWidth: true
        text: root.t("ADMIN.TOEGANGSTIJDEN.TEMPORARY_ACCESS_HINT")
        font.pixelSize: 12
        color: Theme.secondaryText
        wrapMode: Text.Wrap
    }
    RowLayout {
        objectName: "adminPolicyAccessRunning"
        visible: root.access && root.access.running
        Label {
            objectName: "adminPolicyAccessEndsAt"
            visible: root.access && root.access.endsAt.length > 0
            text: root.access ? root.t("ADMIN.TOEGANGSTIJDEN.RUNS_UNTIL") + " " + root.access.endsAt : ""
        }
        Button {
            objectName: "adminPolicyAccessStop"
            text: root.t("ADMIN.TOEGANGSTIJDEN.STOP_ACCESS")
            enabled: root.access && root.access.canStop
            onClicked: root.access.stop()
        }
    }
    GridLayout {
        columns: root.narrow ? 1 : 4
        Label { text: root.t("ADMIN.AI_POLICY.SESSION_DURATION") }
        ComboBox {
            objectName: "adminPolicyAccessMinutes"
            implicitWidth: 120
            enabled: !root.busy
            textRole: "label"
            valueRole: "value"
            model: root.access ? root.access.durations : []
            currentIndex: {
                if (!root.access) return -1
                for (var i = 0; i < root.access.durations.length; ++i)
                    if (root.access.durations[i].value === root.access.minutes) return i
                return -1
            }
            onActivated: root.access.minutes = currentValue
        }
        Button {
            objectName: "adminPolicyAccessStart"
            text: root.access ? root.access.startCaption : ""
            enabled: root.access && root.access.canStart
            onClicked: root.access.start()
        }
        Button {
            objectName: "adminPolicyAccessExtend"
            text: root.access ? root.access.extendCaption : ""
            enabled: root.access && root.access.canExtend
            onClicked: root.access.extend()
        }
    }

    Label { Layout.topMargin: 12; text: root.t("ADMIN.TOEGANGSTIJDEN.PLANNED_ACCESS"); font.bold: true; font.pixelSize: 16 }
    ColumnRepeater {
        spacing: 6
        model: root.access ? root.access.windows : []
        delegate: RowLayout {
            id: window
            required property var modelData
            Label { text: window.modelData.text; visible: window.modelData.text.length > 0 }
            Button {
                objectName: "adminPolicyWindowRemove_" + window.modelData.index
                text: root.t("ADMIN.TOEGANGSTIJDEN.REMOVE_WINDOW")
                enabled: root.access && root.access.canRemove
                onClicked: root.access.removeWindow(window.modelData.index)
            }
        }
    }
    // A date field is never narrower than a whole date and time; in a
    // narrow form the button stands on a row of its own.
    TextMetrics {
        id: dateWidth
        font: startField.font
        text: "00-00-0000 00:00"
    }
    GridLayout {
        Layout.fillWidth: root.narrow
        columns: root.narrow ? 2 : 5
        Label { text: root.t("ADMIN.TOEGANGSTIJDEN.START_AT") }
        TextField {
            id: startField
            objectName: "adminPolicyWindowStart"
            Layout.fillWidth: root.narrow
            Layout.minimumWidth: implicitWidth
            implicitWidth: Math.max(160, Math.ceil(dateWidth.advanceWidth) + leftPadding + rightPadding + 4)
            enabled: !root.busy
            placeholderText: root.t("ADMIN.TOEGANGSTIJDEN.DATE_HINT")
            text: root.access ? root.access.startText : ""
            onTextEdited: root.access.startText = text
        }
        Label { text: root.t("ADMIN.TOEGANGSTIJDEN.END_AT") }
        TextField {
            objectName: "adminPolicyWindowEnd"
            Layout.fillWidth: root.narrow
            Layout.minimumWidth: implicitWidth
            implicitWidth: startField.implicitWidth
            enabled: !root.busy
            placeholderText: root.t("ADMIN.TOEGANGSTIJDEN.DATE_HINT")
            text: root.access ? root.access.endText : ""
            onTextEdited: root.access.endText = text
        }
        Button {
            objectName: "adminPolicyWindowAdd"
            Layout.columnSpan: root.narrow ? 2 : 1
            text: root.t("ADMIN.TOEGANGSTIJDEN.ADD_WINDOW")
            enabled: root.access && root.access.canAdd
            onClicked: root.access.addWindow()
        }
    }
}
