import QtQuick

// The first-run sheet over the signed-in window (a popup needs an item to
// belong to); made only while the sheet shows.
Item {
    required property QtObject model
    required property QtObject menus

    OnboardingSheet {
        objectName: "onboardingSheet"
        model: parent.model
        menus: parent.menus
    }
}
