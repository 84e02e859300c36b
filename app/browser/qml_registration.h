#pragma once

class QQmlEngine;

namespace corvane::browser_ui {

// Registers the browser panel's views and controller type with an engine;
// they load from qrc:/Corvane/Browser/. The web engine's own module loads
// only with the first web view.
void registerBrowserQml(QQmlEngine& engine);
// Its QML types alone, without an engine: any thread, before an engine
// loads a file that imports them.
void registerBrowserTypes();

}  // namespace corvane::browser_ui
