#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// The raw JSON editor of a template's form, survey and AI draft, as rows:
// one per field (keys in code-point order) or array item, nested objects and
// arrays below their heading row, an add-field row after the fields of each
// object that may grow and an add-item row after the items of each array.
// A row names its place by the path of keys and item positions from the
// edited object.
enum class ConfigurationRowKind { boolean, number, text, object, array, label, addField, addItem };

struct ConfigurationRow {
  ConfigurationRowKind kind = ConfigurationRowKind::label;
  std::vector<std::string> path;  // of the value; of the object or array for the add rows
  int depth = 0;                  // of the object holding the value (items: the array's + 1)
  std::string name;               // the key, or the item's position from 1
  core::JSONValue value;          // booleans, numbers and texts
  bool deletable = false;
  bool enabled = true;  // add-item rows: fewer than 200 items
};

inline constexpr int kMaxConfigurationDepth = 7;
inline constexpr std::size_t kMaxConfigurationEntries = 199;

std::vector<ConfigurationRow> configurationRows(const core::JSONValue& object, int depth);

// The value at `path`; nullptr when a step is missing.
const core::JSONValue* configurationValueAt(const core::JSONValue& root, const std::vector<std::string>& path);
// Stores `value` at `path` (a missing key of an object is added; an item
// position beyond an array's end changes nothing). False when nothing changed.
bool setConfigurationValue(core::JSONValue& root, const std::vector<std::string>& path, core::JSONValue value);
// Removes the key or item at `path`.
bool removeConfigurationValue(core::JSONValue& root, const std::vector<std::string>& path);
// The trimmed name when it may be added to the object at `path`: a valid
// key that the object does not have yet.
std::optional<std::string> newConfigurationKey(const core::JSONValue& root, const std::vector<std::string>& objectPath,
                                               std::string_view typed);
bool addConfigurationField(core::JSONValue& root, const std::vector<std::string>& objectPath, std::string_view typed,
                           std::string_view type);
// A "branches" array always gets {"condition": ""}.
bool appendConfigurationItem(core::JSONValue& root, const std::vector<std::string>& arrayPath, std::string_view type);

}  // namespace corvane::app::admin
