import QtQuick
import QtWebEngine

// A web page of the knowledge base in an off-the-record profile: cookies,
// caches and site storage live only as long as this view. Loaded only when
// a viewer shows a page, so the web engine never loads at start.
WebEngineView {
    id: web
    objectName: "knowledgeWebView"
    property bool failed: false
    profile: WebEngineProfile {
        offTheRecord: true
        onDownloadRequested: download => download.cancel()
    }
    onLoadingChanged: info => {
        if (info.status === WebEngineView.LoadFailedStatus)
            web.failed = true
        else if (info.status === WebEngineView.LoadSucceededStatus)
            web.failed = false
    }
    onNewWindowRequested: request => web.url = request.requestedUrl
}
