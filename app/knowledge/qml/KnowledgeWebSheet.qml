import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Knowledge

// A web page in the sheet, with a button that opens it in the browser.
KnowledgeSheet {
    id: sheet
    objectName: "webSheet"
    property url address
    readonly property bool offline: sheet.model.offline()
    headerTools: [
        Button {
            objectName: "webSheetOpenExternally"
            text: sheet.model.t("ADMIN.DOCUMENTATIE_CARD.OPEN_EXTERNAL_LINK")
            onClicked: sheet.model.openExternally(sheet.address.toString())
        }
    ]

    Loader {
        objectName: "webSheetPage"
        anchors.fill: parent
        active: sheet.opened && !sheet.offline
        source: active ? Knowledge.webViewSource() : ""
        onLoaded: item.url = sheet.address
    }
    Label {
        objectName: "webSheetOffline"
        anchors.centerIn: parent
        visible: sheet.offline
        text: sheet.model.t("KENNISBANK.OFFLINE_PAGE")
        color: Theme.secondaryText
    }
}
