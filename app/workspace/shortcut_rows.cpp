/*
 * Produces the rows of the shortcut overview from a fixed table and narrows them by a query.
 * shortcutRows resolves the texts at each call, so the caller's current lookup decides the
 * language. filterShortcutRows uses the palette's normalising and term matching on those resolved
 * texts, and both keep the table's order.
 */
#include "workspace/shortcut_rows.h"

namespace corvane::workspace {

std::vector<ShortcutRow> shortcutRows(const TextLookup& text) {
  struct Fixed {
    std::string_view description;
    std::string_view keys;
    std::string_view scope;  // empty: none
  };
  // Holds localisation keys for description and scope, but the literal text for the keys to press.
  static constexpr Fixed kRows[] = {
      {"DESKTOP_COMMAND_PALETTE.SHORTCUTS.COMMAND_PALETTE", "Ctrl+K", ""},
      {"DESKTOP_COMMAND_PALETTE.SHORTCUTS.NEW_CHAT", "Ctrl+N", ""},
      {"NATIVE.MENU.NEW_CHAT_IN_FOLDER", "Ctrl+Shift+N", ""},
      {"DESKTOP_COMMAND_PALETTE.ACTION.WORKSPACE_FOLDER", "Ctrl+Alt+O", ""},
      {"DESKTOP_COMMAND_PALETTE.SHORTCUTS.FOCUS_COMPOSER", "Ctrl+L", ""},
      {"DESKTOP_COMMAND_PALETTE.SHORTCUTS.TOGGLE_RIGHT_PANEL", "Ctrl+Shift+B", "DESKTOP_COMMAND_PALETTE.IN_CHAT"},
      {"DESKTOP_COMMAND_PALETTE.SHORTCUTS.STOP_TASK", "Ctrl+.", "DESKTOP_COMMAND_PALETTE.IN_CHAT"},
      {"DESKTOP_COMMAND_PALETTE.SHORTCUTS.OVERVIEW", "Ctrl+/", ""},
      {"DESKTOP_COMMAND_PALETTE.ACTION.HISTORY", "Ctrl+Y", ""},
      {"DESKTOP_COMMAND_PALETTE.ACTION.SETTINGS", "Ctrl+,", ""},
      {"DESKTOP_PARITY_POLISH.SHORTCUTS.REVIEW_NEXT_FILE", "J", "DESKTOP_PARITY_POLISH.SHORTCUTS.SCOPE_CHANGE_REVIEW"},
      {"DESKTOP_PARITY_POLISH.SHORTCUTS.REVIEW_PREVIOUS_FILE", "K", "DESKTOP_PARITY_POLISH.SHORTCUTS.SCOPE_CHANGE_REVIEW"},
      {"DESKTOP_PARITY_POLISH.SHORTCUTS.FOLLOW_UP_ALTERNATIVE", "Tab", "DESKTOP_PARITY_POLISH.SHORTCUTS.SCOPE_TASK"},
  };
  std::vector<ShortcutRow> rows;
  for (const auto& row : kRows) {
    // An empty scope is tested first, so the lookup is not called with an empty key.
    rows.push_back(ShortcutRow{text(row.description), std::string(row.keys),
                               row.scope.empty() ? std::nullopt : std::optional<std::string>(text(row.scope))});
  }
  return rows;
}

std::vector<ShortcutRow> filterShortcutRows(const std::vector<ShortcutRow>& rows, std::string_view query) {
  const std::vector<std::string> terms = searchTerms(query);
  // Also the case for a query of punctuation alone, such as "+".
  if (terms.empty()) return rows;
  std::vector<ShortcutRow> kept;
  for (const auto& row : rows) {
    // The pressed keys are not searched. Terms may be divided between description and scope.
    if (containsAllTerms(terms, normalizeSearchText(row.description + " " + row.scope.value_or("")))) kept.push_back(row);
  }
  return kept;
}

}  // namespace corvane::workspace
