#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/json_value.h"
#include "workflows/graph/workflow_graph.h"

namespace corvane::workflows {

// A ready-made workflow from the application's "WorkflowPresets" catalogue:
// a definition in the record's field format, offered in the editions its
// `environments` name.
struct WorkflowPreset {
  std::string id;
  std::string labelKey;
  std::string descriptionKey;
  std::vector<std::string> environments;
  core::JSONObject definition;
  std::set<std::string, std::less<>> keys;  // the catalogue's translatable keys

  // One "presets" entry; none without a text "id" or an object "definition".
  static std::optional<WorkflowPreset> fromEntry(const core::JSONValue& entry, const std::set<std::string, std::less<>>& keys);
  // The presets of a catalogue text, in file order; empty for a text that
  // is no catalogue.
  static std::vector<WorkflowPreset> parseCatalogue(std::string_view text);
  // The presets offered in an edition ("school", "corporate", "public"):
  // exact, case-sensitive match.
  static std::vector<WorkflowPreset> availableIn(const std::vector<WorkflowPreset>& catalogue, std::string_view edition);

  // The definition made ready to become a new workflow: listed keys
  // translated, every node and edge id renewed (and every value repeating
  // one of them). Never fails.
  core::JSONObject instantiatedDefinition(const TextLookup& texts) const;
};

namespace graph {
// `value` with every listed key inside its texts replaced by the key's text.
core::JSONValue localizingKeys(const core::JSONValue& value, const std::set<std::string, std::less<>>& keys,
                               const TextLookup& texts);
}  // namespace graph

}  // namespace corvane::workflows
