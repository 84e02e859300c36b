/*
 * Builds the contents of the composer's model picker and effort menu from the values passed in,
 * keeping no state. modelPickerMenu() lays out the rows, and pickerModel() turns a row's id back
 * into its model under the same offline rule. effortMenu() does the like for reasoning effort,
 * with text keys in place of finished texts.
 */
#include "composer/model_controls.h"

#include <algorithm>

namespace corvane::composer {

namespace {
std::vector<PickerRow> rowsOf(const std::vector<chatmodel::DesktopModel>& models,
                              const std::optional<std::string>& currentId) {
  std::vector<PickerRow> rows;
  rows.reserve(models.size());
  for (const auto& model : models) {
    const auto id = model.id();
    // Without a current model currentId is empty and equals no id, so no row is marked.
    rows.push_back({id, model.label, currentId == id});
  }
  return rows;
}
}  // namespace

PickerMenu modelPickerMenu(const std::optional<chatmodel::DesktopModel>& current,
                           const std::vector<chatmodel::DesktopModel>& localModels, bool localServerConnected,
                           const std::vector<chatmodel::DesktopModel>& cloudModels, bool offlineMode) {
  PickerMenu menu;
  std::optional<std::string> currentId;
  if (current) {
    menu.title = current->label;
    currentId = current->id();
  }
  menu.symbol = current && current->isLocal ? "desktopcomputer" : "cpu";
  // The note appears only when there are no local models; rows that exist are listed even while
  // the server is disconnected.
  if (localModels.empty()) menu.localNoteKey = localServerConnected ? "LOCAL.OLLAMA.NO_MODELS" : "LOCAL.OLLAMA.DISCONNECTED";
  menu.localRows = rowsOf(localModels, currentId);
  menu.showsCloud = !offlineMode;
  if (menu.showsCloud) menu.cloudRows = rowsOf(cloudModels, currentId);
  return menu;
}

std::optional<chatmodel::DesktopModel> pickerModel(std::string_view id,
                                                   const std::vector<chatmodel::DesktopModel>& localModels,
                                                   const std::vector<chatmodel::DesktopModel>& cloudModels,
                                                   bool offlineMode) {
  // Local models are searched first, so an id found in both lists gives the local one.
  for (const auto& model : localModels) {
    if (model.id() == id) return model;
  }
  if (offlineMode) return std::nullopt;  // the cloud section is not offered
  for (const auto& model : cloudModels) {
    if (model.id() == id) return model;
  }
  return std::nullopt;
}

std::string effortTitleKey(std::string_view option) {
  std::string key = "DESKTOP_COMPOSER.REASONING_";
  // Only a to z are raised, whatever the locale: "high" gives "DESKTOP_COMPOSER.REASONING_HIGH",
  // while digits and signs stay.
  for (const char c : option) key.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  return key;
}

EffortMenu effortMenu(const std::optional<chatmodel::DesktopModel>& model, const std::vector<std::string>& options,
                      const std::optional<std::string>& effort) {
  EffortMenu menu;
  if (!model || model->isLocal || options.empty()) return menu;
  menu.shown = true;
  menu.active = effort.has_value();
  // No stored effort selects the default row and leaves the menu inactive. A stored "medium" with
  // only "low" and "high" on offer marks no row, but the menu is still active.
  const std::string selected = effort.value_or(std::string(kDefaultEffort));
  menu.rows.push_back({"DESKTOP_COMPOSER.REASONING_DEFAULT", std::string(kDefaultEffort), selected == kDefaultEffort});
  for (const auto& option : options) menu.rows.push_back({effortTitleKey(option), option, selected == option});
  return menu;
}

std::string planModeKey(const std::optional<std::string>& chatId) { return chatId.value_or("__new__"); }

// Any mode other than "basic", an unknown or empty one included, shows the toggle.
bool planToggleShown(std::string_view interfaceMode) { return interfaceMode != "basic"; }

}  // namespace corvane::composer
