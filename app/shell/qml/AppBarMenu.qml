// A menu of the menu bar. The style's list of its items (a list view with
// its scroll indicator, AppMenuList) is made with the items.
AppMenu {
    contentItem: null
    property bool listWanted: true
}
