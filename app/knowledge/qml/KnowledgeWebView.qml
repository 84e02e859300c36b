import QtQuick
import QtWebEngine
import Corvane.Ui

// A web page of the knowledge base in an off-the-record profile: cookies,
// caches and site storage live only as long as this view. Loaded only when
// a viewer shows a page, so the web engine never loads at start. It keeps
// the browser panel's navigation rules: the page is only ever a web page,
// never an application resource, a file or a data page.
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
    onNavigationRequested: request => {
        if (!WebLinks.allowsNavigation(request.url, request.isMainFrame))
            request.reject()
    }
    onNewWindowRequested: request => {
        if (WebLinks.allowsNavigation(request.requestedUrl, true))
            web.url = request.requestedUrl
    }
}
