/*
 * Flattens a JSON tree into rows, depth first, and edits the tree by the paths those rows carry. A
 * path lists object keys and zero-based array positions as text. addObjectRows and addValueRows
 * call each other to go down the tree, while the editing functions find their place with
 * mutableAt. When a path does not fit the tree, they report failure and leave it unchanged.
 * Removing an array item moves the later ones, so rows must be built again before their paths are
 * used.
 */
#include "admin/templates/configuration_rows.h"

#include <algorithm>
#include <charconv>

#include "admin/values/admin_text.h"
#include "admin/values/configuration_fields.h"

namespace corvane::app::admin {

using core::JSONValue;
using Path = std::vector<std::string>;

namespace {

// The whole segment must be a number: "12" gives 12, while "", "-1", "1a" and a number too large
// for size_t give nothing.
std::optional<std::size_t> position(const std::string& segment) {
  std::size_t index = 0;
  const auto* end = segment.data() + segment.size();
  const auto [at, error] = std::from_chars(segment.data(), end, index);
  if (error != std::errc() || at != end || segment.empty()) return std::nullopt;
  return index;
}

// Follows the path from the root and returns null as soon as a segment does not fit; an empty path
// gives the root itself.
JSONValue* mutableAt(JSONValue& root, const Path& path) {
  JSONValue* at = &root;
  for (const auto& segment : path) {
    if (auto* object = at->mutableObject()) {
      // Tested first because indexing an object with an unknown key would create it, and a mere
      // lookup must not add fields.
      if (!object->contains(segment)) return nullptr;
      at = &(*at)[segment];
    } else if (auto* array = at->mutableArray()) {
      const auto index = position(segment);
      if (!index || *index >= array->size()) return nullptr;
      at = &(*array)[*index];
    } else {
      // Segments are left, but a plain value has nothing below it.
      return nullptr;
    }
  }
  return at;
}

// Declared ahead because objects and values call each other.
void addValueRows(std::vector<ConfigurationRow>& rows, const JSONValue& value, Path path, std::string name, int depth,
                  bool deletable);

void addObjectRows(std::vector<ConfigurationRow>& rows, const JSONValue& object, const Path& path, int depth) {
  std::vector<std::string> keys;
  if (const auto* members = object.objectValue())
    for (const auto& [key, item] : *members) keys.push_back(key);
  std::sort(keys.begin(), keys.end());  // byte order of UTF-8 is code-point order
  for (const auto& key : keys) {
    Path child = path;
    child.push_back(key);
    // Fields at depth 0 cannot be deleted; those of nested objects can.
    addValueRows(rows, *object.member(key), std::move(child), key, depth, depth >= 1);
  }
  // Beyond either limit the row for adding a field is left out, whereas an array with too many
  // items keeps its row, disabled.
  if (depth <= kMaxConfigurationDepth && keys.size() <= kMaxConfigurationEntries) {
    ConfigurationRow add;
    add.kind = ConfigurationRowKind::addField;
    add.path = path;
    add.depth = depth;
    rows.push_back(std::move(add));
  }
}

void addValueRows(std::vector<ConfigurationRow>& rows, const JSONValue& value, Path path, std::string name, int depth,
                  bool deletable) {
  ConfigurationRow row;
  row.path = path;
  row.depth = depth;
  row.name = std::move(name);
  row.deletable = deletable;
  if (value.isBool() || value.isNumber() || value.isString()) {
    row.kind = value.isBool() ? ConfigurationRowKind::boolean
                              : value.isNumber() ? ConfigurationRowKind::number : ConfigurationRowKind::text;
    row.value = value;
    rows.push_back(std::move(row));
    return;
  }
  // A null, or an object or array at depth 8, gets a single row whose kind keeps its default, and
  // nothing inside it is listed. This also bounds the recursion.
  if (depth >= 8 || !(value.isObject() || value.isArray())) {
    rows.push_back(std::move(row));
    return;
  }
  if (value.isObject()) {
    row.kind = ConfigurationRowKind::object;
    rows.push_back(std::move(row));
    addObjectRows(rows, value, path, depth + 1);
    return;
  }
  row.kind = ConfigurationRowKind::array;
  rows.push_back(std::move(row));
  const auto& items = *value.arrayValue();
  for (std::size_t i = 0; i < items.size(); ++i) {
    Path child = path;
    child.push_back(std::to_string(i));
    // The name counts from 1 and the path from 0: the third item is shown as "3" but addressed as
    // "2".
    addValueRows(rows, items[i], std::move(child), std::to_string(i + 1), depth + 1, true);
  }
  ConfigurationRow add;
  add.kind = ConfigurationRowKind::addItem;
  // Moved only now, as the loop above copies `path` for each item.
  add.path = std::move(path);
  add.depth = depth + 1;
  add.enabled = items.size() <= kMaxConfigurationEntries;
  rows.push_back(std::move(add));
}

}  // namespace

std::vector<ConfigurationRow> configurationRows(const JSONValue& object, int depth) {
  std::vector<ConfigurationRow> rows;
  // Anything but an object is treated as an empty one, so the list still offers the row for adding
  // a field.
  addObjectRows(rows, object.isObject() ? object : JSONValue::object(), {}, depth);
  return rows;
}

const JSONValue* configurationValueAt(const JSONValue& root, const Path& path) {
  // The cast lets both lookups share one walk, which changes no value. The pointer reaches into
  // `root` and must not be used after `root` is changed or gone.
  return mutableAt(const_cast<JSONValue&>(root), path);
}

bool setConfigurationValue(JSONValue& root, const Path& path, JSONValue value) {
  // The root itself cannot be replaced this way; there is no parent to set it in.
  if (path.empty()) return false;
  const Path parentPath(path.begin(), path.end() - 1);
  JSONValue* parent = mutableAt(root, parentPath);
  if (parent == nullptr) return false;
  // An object takes a new key as well as a known one, but an array accepts just positions it
  // already has and does not grow here.
  if (parent->isObject()) {
    (*parent)[path.back()] = std::move(value);
    return true;
  }
  auto* array = parent->mutableArray();
  const auto index = position(path.back());
  if (array == nullptr || !index || *index >= array->size()) return false;
  (*array)[*index] = std::move(value);
  return true;
}

bool removeConfigurationValue(JSONValue& root, const Path& path) {
  if (path.empty()) return false;
  JSONValue* parent = mutableAt(root, Path(path.begin(), path.end() - 1));
  if (parent == nullptr) return false;
  if (parent->isObject()) return parent->mutableObject()->erase(path.back());
  auto* array = parent->mutableArray();
  const auto index = position(path.back());
  if (array == nullptr || !index || *index >= array->size()) return false;
  // Later items move down: after removing "1" from three items, the former "2" is "1".
  array->erase(array->begin() + static_cast<std::ptrdiff_t>(*index));
  return true;
}

std::optional<std::string> newConfigurationKey(const JSONValue& root, const Path& objectPath, std::string_view typed) {
  const JSONValue* object = configurationValueAt(root, objectPath);
  std::string key = trimmedWhitespace(typed);
  // The null test must come first. The trimmed key is the one checked, so " naam " is refused if
  // "naam" exists.
  if (object == nullptr || !object->isObject() || !isValidConfigurationKey(key) || object->member(key)) return std::nullopt;
  return key;
}

bool addConfigurationField(JSONValue& root, const Path& objectPath, std::string_view typed, std::string_view type) {
  // A key comes back only if objectPath leads to an object, so the mutableAt below cannot return
  // null.
  const auto key = newConfigurationKey(root, objectPath, typed);
  if (!key) return false;
  (*mutableAt(root, objectPath))[*key] = defaultConfigurationValue(type);
  return true;
}

bool appendConfigurationItem(JSONValue& root, const Path& arrayPath, std::string_view type) {
  JSONValue* array = mutableAt(root, arrayPath);
  if (array == nullptr || !array->isArray()) return false;
  // Items of an array named "branches" start as an object with an empty condition, whatever type
  // was asked for. The emptiness test guards back() when the root is itself the array.
  const bool branches = !arrayPath.empty() && arrayPath.back() == "branches";
  array->push_back(branches ? JSONValue::object({{"condition", ""}}) : defaultConfigurationValue(type));
  return true;
}

}  // namespace corvane::app::admin
