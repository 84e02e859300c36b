import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// One provider of a provider list: title, description, quality tier, the
// models that tier brings, the top model switch and the arrows that move
// the provider up or down.
RowLayout {
    id: row
    property var admin: null
    property var model: null
    property string section: ""
    property var entry: ({})
    property int count: 4
    spacing: 8

    function t(key) { return row.admin ? row.admin.text(key) : "" }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        Label { text: row.entry.title; font.bold: true; color: Theme.text }
        Label {
            Layout.fillWidth: true
            text: row.entry.description
            color: Theme.secondaryText
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
        RowLayout {
            Label { text: row.t("ADMIN.MODELLEN.AI_PROVIDER.TITLE"); color: Theme.secondaryText }
            ComboBox {
                objectName: "adminModelQuality_" + row.section + "_" + row.entry.provider
                enabled: row.model && row.model.canEdit
                implicitWidth: 220
                textRole: "label"
                valueRole: "value"
                model: row.model ? row.model.qualities : []
                currentIndex: {
                    var choices = row.model ? row.model.qualities : []
                    for (var i = 0; i < choices.length; ++i)
                        if (choices[i].value === row.entry.quality) return i
                    return 0
                }
                onActivated: function(index) { row.model.setQuality(row.section, row.entry.provider, currentValue) }
            }
        }
        TextEdit {
            objectName: "adminModelLine_" + row.section + "_" + row.entry.provider
            Layout.fillWidth: true
            visible: row.entry.quality !== "disabled"
            readOnly: true
            selectByMouse: true
            text: row.entry.models
            color: Theme.secondaryText
            font.pixelSize: 12
            wrapMode: TextEdit.Wrap
        }
        Switch {
            objectName: "adminModelTop_" + row.section + "_" + row.entry.provider
            visible: row.entry.topModelLabel.length > 0
            enabled: row.model && row.model.canEdit
            text: row.entry.topModelLabel
            checked: row.entry.includeTopModel
            onToggled: row.model.setIncludeTopModel(row.section, row.entry.provider, checked)
        }
    }
    RowLayout {
        Layout.alignment: Qt.AlignVCenter
        Accessible.name: row.t("ADMIN.MODELLEN.AI_PROVIDER.DRAG_HINT")
        Button {
            objectName: "adminModelUp_" + row.section + "_" + row.entry.provider
            text: "↑"
            implicitWidth: 44
            implicitHeight: 44
            enabled: row.model && row.model.canEdit && row.entry.index > 0
            onClicked: row.model.move(row.section, row.entry.provider, -1)
        }
        Button {
            objectName: "adminModelDown_" + row.section + "_" + row.entry.provider
            text: "↓"
            implicitWidth: 44
            implicitHeight: 44
            enabled: row.model && row.model.canEdit && row.entry.index < row.count - 1
            onClicked: row.model.move(row.section, row.entry.provider, 1)
        }
    }
}
