import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Corvane.Ui

// The signed-in user's menu at the start of the sidebar's footer: who is
// signed in and where, the school switch, the account screen, the
// settings, the teachers' group selection, theme and language, the version
// and signing out.
// Labels that set their own colour are the template's (the style's Label
// adds only its palette's colours, a layer more for each).
T.ToolButton {
    id: root
    objectName: "profileMenuButton"
    required property var sidebar

    // A text of the sidebar's tables; bindings follow a change of texts.
    function say(key, params) {
        return root.sidebar.textsRevision >= 0 ? root.sidebar.text(key, params === undefined ? {} : params) : ""
    }
    // The tool button's template with the window style's look written out:
    // the style's own button is one more layer for each of the footer's
    // buttons in the window's first frame.
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    padding: 6
    spacing: 6
    background: Rectangle {
        implicitWidth: 40
        implicitHeight: 40
        opacity: root.down ? 1.0 : 0.5
        color: root.down || root.checked || root.highlighted ? Theme.separator : Theme.surface
    }
    flat: true
    implicitHeight: 30
    Accessible.name: root.say("SHARED.NAVIGATION.PROFILE")
    T.ToolTip.visible: hovered && sidebar.email.length > 0
    T.ToolTip.delay: 600
    T.ToolTip.text: sidebar.email
    contentItem: RowLayout {
        spacing: 6
        Icon {
            name: root.sidebar.icon("person.crop.circle.fill")
            size: 18
            color: Theme.secondaryText
        }
        T.Label {
            Layout.fillWidth: true
            text: root.sidebar.profileLabel
            color: Theme.text
            elide: Text.ElideRight
            font.pixelSize: Theme.bodySize - 1
        }
    }
    onClicked: {
        const menu = profileMenu.createObject(root)
        menu.popup(root, 0, -menu.implicitHeight)
    }

    Component {
        id: profileMenu
        Menu {
            id: menu
            objectName: "profileMenu"
            onClosed: destroy()
            MenuItem {
                objectName: "profileEmail"
                enabled: false
                text: root.sidebar.email
            }
            MenuItem {
                objectName: "profileTenant"
                enabled: false
                text: root.sidebar.tenantTitle
            }
            Menu {
                id: schools
                objectName: "profileSchools"
                title: root.say("COMMON.SELECT_SCHOOL")
                Instantiator {
                    onObjectAdded: (index, object) => schools.insertItem(index, object)
                    onObjectRemoved: (index, object) => schools.removeItem(object)
                    model: root.sidebar.schools
                    delegate: MenuItem {
                        required property var modelData
                        text: modelData.name
                        checkable: true
                        checked: modelData.id === root.sidebar.activeSchool
                        onTriggered: root.sidebar.selectSchool(modelData.id)
                    }
                }
            }
            MenuSeparator {}
            MenuItem {
                objectName: "profileAccount"
                text: root.say("SHARED.NAVIGATION.ACCOUNT")
                onTriggered: root.sidebar.openAccount()
            }
            MenuItem {
                objectName: "profilePreferences"
                text: root.say("SHARED.NAVIGATION.PREFERENCES")
                onTriggered: root.sidebar.openPreferences()
            }
            MenuItem {
                id: groups
                objectName: "profileGroups"
                text: root.say("SHARED.NAVIGATION.SELECTEER_GROEPEN")
                onTriggered: root.sidebar.selectGroups()
            }
            Menu {
                id: themeMenu
                objectName: "profileTheme"
                title: root.say("SHARED.SIDENAV.THEME")
                Instantiator {
                    onObjectAdded: (index, object) => themeMenu.insertItem(index, object)
                    onObjectRemoved: (index, object) => themeMenu.removeItem(object)
                    model: root.sidebar.themes
                    delegate: MenuItem {
                        required property var modelData
                        objectName: "theme-" + modelData.value
                        text: modelData.text
                        checkable: true
                        checked: modelData.value === root.sidebar.appearance
                        onTriggered: root.sidebar.appearance = modelData.value
                    }
                }
            }
            Menu {
                id: languageMenu
                objectName: "profileLanguage"
                title: root.say("COMMON.SWITCH_LANGUAGE")
                Instantiator {
                    onObjectAdded: (index, object) => languageMenu.insertItem(index, object)
                    onObjectRemoved: (index, object) => languageMenu.removeItem(object)
                    model: root.sidebar.languages
                    delegate: MenuItem {
                        required property var modelData
                        objectName: "language-" + modelData.code
                        text: modelData.name
                        checkable: true
                        checked: modelData.code === root.sidebar.language
                        onTriggered: root.sidebar.language = modelData.code
                    }
                }
            }
            MenuSeparator {}
            MenuItem {
                objectName: "profileVersion"
                enabled: false
                text: root.sidebar.versionText
            }
            MenuItem {
                objectName: "profileSignOut"
                text: root.say("SHARED.NAVIGATION.LOGOUT")
                onTriggered: root.sidebar.signOut()
            }
            // The school picker only for several schools, the group
            // selection only for the school edition's teachers.
            Component.onCompleted: {
                if (root.sidebar.schools.length < 2) removeMenu(schools)
                if (!root.sidebar.offersGroupSelection) removeItem(groups)
            }
        }
    }
}
