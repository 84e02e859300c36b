import QtQuick

// The import question over the signed-in window (a popup needs an item to
// belong to); made the first time the question or its outcome shows.
Item {
    required property QtObject coordinator
    anchors.fill: parent

    LegacyImportSheet {
        coordinator: parent.coordinator
    }
}
