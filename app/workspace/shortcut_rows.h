#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/palette_search.h"

namespace corvane::workspace {

// One row of the shortcuts overview: what a shortcut does, where, and the
// keys in this platform's spelling ("Ctrl+K").
struct ShortcutRow {
  std::string description;
  std::string keys;
  std::optional<std::string> scope;

  std::string id() const { return description + keys; }
  friend bool operator==(const ShortcutRow&, const ShortcutRow&) = default;
};

// The 13 fixed rows, texts looked up now.
std::vector<ShortcutRow> shortcutRows(const TextLookup& text);

// The rows whose description and scope hold every term of the query; the
// keys are never searched.
std::vector<ShortcutRow> filterShortcutRows(const std::vector<ShortcutRow>& rows, std::string_view query);

}  // namespace corvane::workspace
