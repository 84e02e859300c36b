/*
 * Finds QML plugin libraries through their qmldir files and loads them ahead of the engine on a
 * separate thread. preloadQmlPlugins takes the modules in the order given, and one that yields no
 * file is skipped.
 */
#include "shell/qml_plugin_preload.h"

#include <dlfcn.h>

#include <fstream>
#include <sstream>

namespace corvane::app {

std::filesystem::path qmlPluginFile(const std::filesystem::path& importRoot, std::string_view module) {
  std::filesystem::path folder = importRoot;
  std::string part;
  for (const char c : module) {
    if (c == '.') {
      folder /= part;
      part.clear();
    } else {
      part += c;
    }
  }
  // The loop adds a folder at each dot, so the last part is added here: "QtQuick.Layouts" gives
  // QtQuick/Layouts.
  if (!part.empty()) folder /= part;
  std::ifstream qmldir(folder / "qmldir");
  std::string line;
  while (std::getline(qmldir, line)) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    // The plugin line may read "optional plugin name"; the first word is then skipped.
    if (word == "optional") words >> word;
    if (word != "plugin") continue;
    std::string name;
    if (!(words >> name) || name.empty() || name.find('/') != std::string::npos) return {};
    return folder / ("lib" + name + ".so");
  }
  return {};
}

const std::vector<std::string>& firstFrameQmlModules() {
  static const std::vector<std::string> modules = {
      "QtQml.WorkerScript", "QtQuick.Templates", "QtQuick.Layouts"};
  return modules;
}

std::jthread preloadQmlPlugins(std::filesystem::path importRoot, std::vector<std::string> modules) {
  // The thread owns its copies of the root and the list, so the caller's may go while it runs.
  return std::jthread([root = std::move(importRoot), modules = std::move(modules)] {
    for (const std::string& module : modules) {
      const std::filesystem::path file = qmlPluginFile(root, module);
      if (file.empty()) continue;
      // The flags Qt's plugin loader uses, so its own load finds this one;
      // the handle stays open (Qt never unloads these plugins either).
      (void)::dlopen(file.c_str(), RTLD_LAZY | RTLD_LOCAL);
    }
  });
}

}  // namespace corvane::app
