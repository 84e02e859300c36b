import QtQuick.Controls.Basic

// A divider between groups of a menu bar menu's items.
MenuSeparator {}
