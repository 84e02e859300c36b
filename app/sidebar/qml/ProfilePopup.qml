import QtQuick
import QtQuick.Controls.Basic

// The profile button's menu: who is signed in and where, the school switch,
// the account screen, the settings, the groups, theme and language, the
// version and signing out; its file is read when it first opens.
Menu {
    id: popup
    // The button it opens from (its sidebar and texts).
    required property Item button
    objectName: "profileMenu"
    onClosed: destroy()
    MenuItem {
        objectName: "profileEmail"
        enabled: false
        text: popup.button.sidebar.email
    }
    MenuItem {
        objectName: "profileTenant"
        enabled: false
        text: popup.button.sidebar.tenantTitle
    }
    Menu {
        id: schools
        objectName: "profileSchools"
        title: popup.button.say(popup.button.sidebar.schoolsTitleKey)
        Instantiator {
            onObjectAdded: (index, object) => schools.insertItem(index, object)
            onObjectRemoved: (index, object) => schools.removeItem(object)
            model: popup.button.sidebar.schools
            delegate: MenuItem {
                required property var modelData
                text: modelData.name
                checkable: true
                checked: modelData.id === popup.button.sidebar.activeSchool
                onTriggered: popup.button.sidebar.selectSchool(modelData.id)
            }
        }
    }
    MenuSeparator {}
    MenuItem {
        objectName: "profileAccount"
        text: popup.button.say("SHARED.NAVIGATION.ACCOUNT")
        onTriggered: popup.button.sidebar.openAccount()
    }
    MenuItem {
        objectName: "profilePreferences"
        text: popup.button.say("SHARED.NAVIGATION.PREFERENCES")
        onTriggered: popup.button.sidebar.openPreferences()
    }
    MenuItem {
        id: groups
        objectName: "profileGroups"
        text: popup.button.say("SHARED.NAVIGATION.SELECTEER_GROEPEN")
        onTriggered: popup.button.sidebar.selectGroups()
    }
    Menu {
        id: themeMenu
        objectName: "profileTheme"
        title: popup.button.say("SHARED.SIDENAV.THEME")
        Instantiator {
            onObjectAdded: (index, object) => themeMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => themeMenu.removeItem(object)
            model: popup.button.sidebar.themes
            delegate: MenuItem {
                required property var modelData
                objectName: "theme-" + modelData.value
                text: modelData.text
                checkable: true
                checked: modelData.value === popup.button.sidebar.appearance
                onTriggered: popup.button.sidebar.appearance = modelData.value
            }
        }
    }
    Menu {
        id: languageMenu
        objectName: "profileLanguage"
        title: popup.button.say("COMMON.SWITCH_LANGUAGE")
        Instantiator {
            onObjectAdded: (index, object) => languageMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => languageMenu.removeItem(object)
            model: popup.button.sidebar.languages
            delegate: MenuItem {
                required property var modelData
                objectName: "language-" + modelData.code
                text: modelData.name
                checkable: true
                checked: modelData.code === popup.button.sidebar.language
                onTriggered: popup.button.sidebar.language = modelData.code
            }
        }
    }
    MenuSeparator {}
    MenuItem {
        objectName: "profileVersion"
        enabled: false
        text: popup.button.sidebar.versionText
    }
    MenuItem {
        objectName: "profileSignOut"
        text: popup.button.say("SHARED.NAVIGATION.LOGOUT")
        onTriggered: popup.button.sidebar.signOut()
    }
    // The school picker only for several schools, the group
    // selection only for the school edition's teachers.
    Component.onCompleted: {
        if (popup.button.sidebar.schools.length < 2) removeMenu(schools)
        if (!popup.button.sidebar.offersGroupSelection) removeItem(groups)
    }
}
