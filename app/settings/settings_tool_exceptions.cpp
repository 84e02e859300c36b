// The tool exceptions of the connections tab: which tools the user set
// apart from the organisation's modes, per provider family, and the writes
// that change them. Every reader works from the catalogue, the tenant's
// record and the model's copy of the account record; nothing is cached.

#include <algorithm>
#include <set>

#include "corvane/foundation/school_only_tools.h"
#include "settings/settings_model.h"
#include "ui/name_order.h"
#include "ui/qt_conversions.h"

namespace corvane::settings {

namespace {

const std::string* modeIn(const chatmodel::ToolModes& modes, std::string_view tool) {
  const auto found = modes.find(tool);
  return found == modes.end() ? nullptr : &found->second;
}

}  // namespace

std::vector<std::string> SettingsModel::toolProviderFamilies() const {
  std::vector<std::string> families;
  for (const auto& card : providerCards()) {
    std::string family = providerFamily(card.id);
    if (std::find(families.begin(), families.end(), family) == families.end()) families.push_back(std::move(family));
  }
  return families;
}

QStringList SettingsModel::toolExceptionProviderList() const {
  QStringList out;
  for (const auto& family : toolProviderFamilies()) out << app::toQString(family);
  return out;
}

std::vector<SettingsModel::ToolException> SettingsModel::toolExceptions(std::string_view family) const {
  if (!services_.catalog) return {};
  const auto& catalog = *services_.catalog;
  const chatmodel::ToolModes base = baseToolModes(family);
  const auto stored = storedProviderToolSettings();
  const auto own = stored.find(family);
  std::vector<ToolException> rows;
  if (own == stored.end()) return rows;
  const auto& workflowOnly = catalog.assistantWorkflowOnlyTools;
  for (const auto& [tool, mode] : own->second) {
    if (!catalog.isKeptToolOverride(tool, mode, base) || !foundation::editionHasTool(tool, services_.brand)) continue;
    if (workflowOnly && std::find(workflowOnly->begin(), workflowOnly->end(), tool) != workflowOnly->end()) continue;
    const std::string* environment = modeIn(base, tool);
    rows.push_back({tool, mode, environment ? std::optional<std::string>(*environment) : std::nullopt});
  }
  // The order a file browser uses, by the names shown, in the interface
  // language.
  const app::NameOrder& collator = app::NameOrder::forInterface();
  std::vector<std::pair<QString, ToolException>> named;
  for (auto& row : rows) named.emplace_back(app::toQString(toolDisplayName(row.tool)), std::move(row));
  std::stable_sort(named.begin(), named.end(),
                   [&](const auto& a, const auto& b) { return collator.compare(a.first, b.first) < 0; });
  rows.clear();
  for (auto& [name, row] : named) rows.push_back(std::move(row));
  return rows;
}

std::vector<std::string> SettingsModel::availableExceptionTools(std::string_view family) const {
  if (!services_.catalog) return {};
  const auto& catalog = *services_.catalog;
  std::vector<std::string> candidates;
  if (auto native = catalog.nativeTools.find(family); native != catalog.nativeTools.end()) {
    candidates = native->second;
  } else if (auto keyed = catalog.nativeTools.find(catalogKey(family)); keyed != catalog.nativeTools.end()) {
    candidates = keyed->second;
  }
  candidates.insert(candidates.end(), catalog.universalTools.begin(), catalog.universalTools.end());
  const auto stored = storedProviderToolSettings();
  const auto own = stored.find(family);
  const chatmodel::ToolModes effective =
      chatmodel::mergeToolModes(baseToolModes(family), own == stored.end() ? chatmodel::ToolModes{} : own->second);
  std::set<std::string, std::less<>> excepted;
  for (const auto& row : toolExceptions(family)) excepted.insert(row.tool);
  std::vector<std::string> out;
  for (const auto& tool : candidates) {
    const std::string* mode = modeIn(effective, tool);
    if ((mode != nullptr && *mode == "hidden") || excepted.contains(tool)) continue;
    if (!foundation::editionHasTool(tool, services_.brand)) continue;
    out.push_back(tool);
  }
  return out;
}

std::string SettingsModel::toolDisplayName(std::string_view tool) const {
  const std::string key = "SETTINGS.TOOLS.NAMES." + std::string(tool);
  if (std::string shown = text(key); shown != key) return shown;
  if (services_.catalog) {
    const auto& labels = services_.catalog->labels;
    const std::string language = services_.language ? services_.language() : std::string("nl");
    for (const std::string& code : {language, std::string("en")}) {
      const auto byLanguage = labels.find(code);
      if (byLanguage == labels.end()) continue;
      const auto label = byLanguage->second.find(tool);
      if (label != byLanguage->second.end() && !label->second.name.empty()) return label->second.name;
    }
  }
  return std::string(tool);
}

void SettingsModel::addToolException(std::string_view tool, std::string_view family, Done done) {
  const chatmodel::ToolModes base = baseToolModes(family);
  const std::string* baseMode = modeIn(base, tool);
  const std::string current = baseMode != nullptr ? *baseMode : std::string("auto");
  setToolMode(tool, current == "disabled" ? "auto" : "disabled", family, std::move(done));
}

QVariantList SettingsModel::toolExceptionRows(const QString& family) const {
  QVariantList rows;
  for (const auto& row : toolExceptions(family.toStdString())) {
    rows.push_back(QVariantMap{{"tool", app::toQString(row.tool)},
                               {"name", app::toQString(toolDisplayName(row.tool))},
                               {"value", app::toQString(row.value)},
                               {"environment", row.environment ? app::toQString(*row.environment) : QString()}});
  }
  return rows;
}

QVariantList SettingsModel::addableToolRows(const QString& family) const {
  QVariantList rows;
  for (const auto& tool : availableExceptionTools(family.toStdString()))
    rows.push_back(QVariantMap{{"tool", app::toQString(tool)}, {"name", app::toQString(toolDisplayName(tool))}});
  return rows;
}

QString SettingsModel::toolStateLabel(const QString& mode) const {
  return app::toQString(text(toolStateLabelKey(mode.toStdString())));
}

void SettingsModel::addException(const QString& tool, const QString& family) {
  addToolException(tool.toStdString(), family.toStdString());
}

void SettingsModel::removeToolException(const QString& tool, const QString& family) {
  auto stored = storedProviderToolSettings();
  if (auto own = stored.find(family.toStdString()); own != stored.end()) own->second.erase(tool.toStdString());
  saveProviderToolSettings(stored);
}

void SettingsModel::resetToolExceptions() {
  update(core::JSONValue::object({{std::string(keys::kProviderTools), core::JSONValue()}}),
         "SETTINGS.SNACKBAR_MESSAGES.TOOL_SETTINGS_CHANGED");
}

}  // namespace corvane::settings
