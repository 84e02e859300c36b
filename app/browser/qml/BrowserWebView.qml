import QtQuick
import QtWebEngine

// The browser panel's one web view, made by its controller on first use
// and lent to the panel view while it is on screen. It passes the engine's
// events on to the controller, which decides; the profile keeps cookies and
// site storage under the controller's fixed storage name.
WebEngineView {
    id: web
    objectName: "browserWebView"
    required property var controller
    anchors.fill: parent

    profile: WebEngineProfile {
        storageName: web.controller.storageName
        offTheRecord: false
        // Nothing is ever downloaded.
        onDownloadRequested: download => download.cancel()
    }

    onLoadingChanged: info => web.controller.pageLoadChanged(info.status, info.errorDomain, info.errorCode,
                                                             info.errorString, info.url)
    onUrlChanged: web.controller.syncFromView()
    onTitleChanged: web.controller.syncFromView()
    onNavigationRequested: request => {
        if (!web.controller.allowsNavigation(request.url, request.isMainFrame))
            request.reject()
    }
    onNewWindowRequested: request => web.controller.newWindowRequested(request.requestedUrl)
    onRenderProcessTerminated: (status, exitCode) => web.controller.renderProcessEnded(status, exitCode)
}
