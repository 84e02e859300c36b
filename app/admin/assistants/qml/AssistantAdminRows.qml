import QtQuick
import QtQuick.Layouts

// The repeated rows of an editor section, made anew when their values
// change. A Column holds them rather than a Layout: a Layout may still
// measure a row that its Repeater has already let go, and read it after it
// is gone. Each row sets `width: parent ? parent.width : 0`.
Column {
    property alias model: rows.model
    property alias delegate: rows.delegate
    Layout.fillWidth: true
    visible: rows.count > 0
    spacing: 6

    Repeater {
        id: rows
    }
}
