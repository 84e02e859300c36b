import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// Who is signed in: name, address, roles, organisation and user id, and an
// employee's main location.
AccountSection {
    id: section
    objectName: "accountProfile"
    required property QtObject model
    header: model.t("SHARED.ACCOUNT.PROFILE_TAB")
    footer: model.t("SHARED.ACCOUNT.DATA_INCORRECT_DESC") + " " + model.t("SHARED.ACCOUNT.CONTACT_ADMIN")

    component InfoRow: RowLayout {
        id: infoRow
        property string label
        property string value
        property bool monospaced: false
        spacing: 12
        Label {
            text: infoRow.label
            color: Theme.text
            font.pixelSize: Theme.bodySize
            Layout.preferredWidth: 160
            Layout.alignment: Qt.AlignVCenter
        }
        // Selectable, so the value can be copied.
        TextEdit {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            text: infoRow.value
            readOnly: true
            selectByMouse: true
            color: infoRow.monospaced ? Theme.secondaryText : Theme.text
            font.family: infoRow.monospaced ? "monospace" : Qt.application.font.family
            font.pixelSize: infoRow.monospaced ? Theme.bodySize - 1 : Theme.bodySize
            wrapMode: TextEdit.NoWrap
            clip: true
        }
    }

    InfoRow {
        objectName: "accountNameRow"
        label: section.model.t("SHARED.ACCOUNT.NAME_LABEL")
        value: section.model.profile.name
    }
    InfoRow {
        objectName: "accountEmailRow"
        label: section.model.t("SHARED.ACCOUNT.EMAIL_LABEL")
        value: section.model.profile.email.length > 0 ? section.model.profile.email : section.model.t("SHARED.ACCOUNT.ANONYMOUS")
    }
    RowLayout {
        spacing: 12
        Label { text: section.model.t("SHARED.ACCOUNT.ROLES_LABEL"); color: Theme.text; font.pixelSize: Theme.bodySize; Layout.preferredWidth: 160 }
        Flow {
            objectName: "accountRoles"
            Layout.fillWidth: true
            spacing: 6
            Repeater {
                model: section.model.roleTextKeys
                Rectangle {
                    required property string modelData
                    width: badge.implicitWidth + 16
                    height: badge.implicitHeight + 4
                    radius: height / 2
                    color: Theme.separator
                    Label {
                        id: badge
                        anchors.centerIn: parent
                        text: section.model.t(parent.modelData)
                        color: Theme.text
                        font.pixelSize: Theme.bodySize - 1
                    }
                }
            }
        }
    }
    InfoRow {
        label: section.model.profile.productName
        value: section.model.profile.tenantTitle
    }
    InfoRow {
        objectName: "accountIdRow"
        label: "ID"
        value: section.model.profile.uid
        monospaced: true
    }
    RowLayout {
        visible: section.model.showsMainLocation
        spacing: 12
        Label { text: section.model.t("SHARED.ACCOUNT.MAIN_LOCATION"); color: Theme.text; font.pixelSize: Theme.bodySize; Layout.preferredWidth: 160 }
        ComboBox {
            id: picker
            objectName: "accountMainLocation"
            Layout.fillWidth: true
            model: section.model.schools
            textRole: "title"
            valueRole: "id"
            // Follows the model's choice; a pick the user makes is saved.
            currentIndex: {
                const schools = section.model.schools
                for (let i = 0; i < schools.length; ++i)
                    if (schools[i].id === section.model.schoolID) return i
                return -1
            }
            onActivated: (index) => {
                section.model.schoolID = section.model.schools[index].id
                section.model.saveMainLocation()
            }
        }
    }
}
