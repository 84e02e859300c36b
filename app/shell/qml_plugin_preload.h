#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace corvane::app {

// The file of a QML module's plugin library in `importRoot` (e.g.
// QtQuick.Controls -> <root>/QtQuick/Controls/libqtquickcontrols2plugin.so),
// read from the module's qmldir; empty when it has none or no plugin.
std::filesystem::path qmlPluginFile(const std::filesystem::path& importRoot, std::string_view module);

// The QML modules the main window's first frame imports whose plugins are
// libraries of their own (QtQuick and QtQml are built into Qt's libraries).
const std::vector<std::string>& firstFrameQmlModules();

// Loads (dlopen) the plugin libraries of `modules` on a thread of its own,
// while the GUI thread sets up the application: when the QML engine
// imports them, their libraries (and the libraries they need) are already
// mapped and the engine only registers their types. A library that is
// missing or does not load is left to the engine, which reports it as
// before. The thread ends before the returned object goes.
std::jthread preloadQmlPlugins(std::filesystem::path importRoot, std::vector<std::string> modules);

}  // namespace corvane::app
