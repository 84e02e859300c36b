import QtQuick.Controls.Basic

// A menu inside a menu bar menu (its items are added by the bar).
AppMenu {}
