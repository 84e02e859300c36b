import QtQuick
import Corvane.Ui
import Corvane.Rendering

// A quiz on its own page, for previews and tests.
Rectangle {
    property alias quiz: view.quiz
    color: Theme.window
    Flickable {
        anchors.fill: parent
        anchors.margins: 24
        contentHeight: view.implicitHeight
        clip: true
        QuizView { id: view; width: parent.width }
    }
}
