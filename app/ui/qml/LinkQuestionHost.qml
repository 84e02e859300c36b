import QtQuick
import Corvane.Ui

// Put into a window, over all of it: the question before a link of this
// window opens a place its text did not show (WebLinks.pendingWindow) shows
// here, over the window the link was in. The question's file is read the
// first time one is asked here. `main`: the main window, which also asks
// about links of windows that hold no question.
Item {
    id: host
    property bool main: false
    readonly property var window: Window.window
    onWindowChanged: if (window) WebLinks.holdQuestion(window, host.main)
    Component.onCompleted: if (window) WebLinks.holdQuestion(window, host.main)

    readonly property bool asked: WebLinks.pendingAddress.length > 0 && WebLinks.pendingWindow === host.window
    onAskedChanged: if (asked && question.status === Loader.Null)
                        question.setSource("qrc:/Corvane/Ui/LinkQuestion.qml", { "host": host })
    Loader {
        id: question
        objectName: "linkQuestionLoader"
        anchors.fill: parent
    }
}
