import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The editor's settings: language model, owner, visibility, status, the
// switches and the source-text mode.
ColumnLayout {
    id: section
    property var admin: null
    property var model: null
    readonly property var settings: model ? model.settings : ({})
    Layout.fillWidth: true
    spacing: 6

    function t(key) {
        return section.admin ? section.admin.text(key) : ""
    }

    AssistantAdminPicker {
        objectName: "assistantsSettingModel"
        title: section.t("DIALOGS.CHATBOT_FORM.LANGUAGE_MODEL_LABEL")
        options: section.settings.modelOptions || []
        value: section.settings.model || ""
        onChosen: value => section.model.setModel(value)
    }
    AssistantAdminPicker {
        objectName: "assistantsSettingOwner"
        title: section.t("ASSISTANTS.OWNERSHIP.LABEL")
        options: section.settings.ownerOptions || []
        value: section.settings.owner || ""
        onChosen: value => section.model.setOwner(value)
    }
    AssistantAdminPicker {
        objectName: "assistantsSettingVisibility"
        visible: section.settings.showsVisibility === true
        title: section.t("ASSISTANTS.VISIBILITY.LABEL")
        options: section.settings.visibilityOptions || []
        value: section.settings.visibility || ""
        onChosen: value => section.model.setVisibility(value)
    }
    AssistantAdminPicker {
        objectName: "assistantsSettingStatus"
        title: section.t("ADMIN.STATUS")
        options: section.settings.statusOptions || []
        value: section.settings.status || ""
        onChosen: value => section.model.setStatus(value)
    }
    AssistantAdminRows {
        model: section.settings.switches || []
        delegate: Switch {
            required property var modelData
            objectName: "assistantsSwitch_" + modelData.key
            width: parent ? parent.width : 0
            text: modelData.label
            checked: modelData.on
            onToggled: section.model.setSwitch(modelData.key, checked)
        }
    }
    AssistantAdminPicker {
        objectName: "assistantsSettingSourceText"
        title: section.t("DIALOGS.CHATBOT_FORM.SOURCE_TEXT_LABEL")
        options: section.settings.sourceTextOptions || []
        value: section.settings.sourceText || ""
        onChosen: value => section.model.setSourceText(value)
    }
}
