/*
 * Reads the workflow presets from an embedded JSON resource and narrows them to the running
 * edition. Lookup by id searches that narrowed list, so a preset of another edition is not found.
 */
#include "workflows/workflow_preset_catalogue.h"

#include <QFile>

#include "corvane/foundation/desktop_brand.h"

namespace corvane::workflows {

const std::vector<WorkflowPreset>& presetCatalogue() {
  // The first call fills this static, also when the resource cannot be opened: the empty list is
  // then kept.
  static const std::vector<WorkflowPreset> catalogue = [] {
    QFile file(QStringLiteral(":/Corvane/Workflows/WorkflowPresets.json"));
    if (!file.open(QIODevice::ReadOnly)) return std::vector<WorkflowPreset>{};
    const QByteArray text = file.readAll();
    return WorkflowPreset::parseCatalogue(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
  }();
  return catalogue;
}

std::vector<WorkflowPreset> presetsInCurrentEdition() {
  return WorkflowPreset::availableIn(presetCatalogue(), foundation::rawValue(foundation::currentDesktopBrand()));
}

std::optional<WorkflowPreset> presetInCurrentEdition(std::string_view id) {
  for (WorkflowPreset& preset : presetsInCurrentEdition())
    if (preset.id == id) return std::move(preset);
  return std::nullopt;
}

}  // namespace corvane::workflows
