#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/agent/environment/command_remember.h"
#include "corvane/agent/model/desktop_command.h"
#include "corvane/foundation/translation_catalogs.h"

namespace corvane::commands_ui {

// The localised text of a key with named parameters.
using TextFunction = std::function<std::string(std::string_view key, const foundation::TextParams& params)>;

// The command text as shown: every control character but the line feed
// (below U+0020, and U+007F to U+009F) becomes "\u" and four lower-case hex
// digits, so a command cannot hide what it does behind escapes.
std::string commandDisplayText(std::string_view text);

// The symbol of a command's kind (approval card header, command row icon).
std::string commandSymbol(const agent::DesktopCommand& command);

// The host of the command text read as an address, else the whole text.
std::string commandHost(const std::string& text);

// One item of the always-allow menu: its label and what it remembers.
struct RuleItem {
  std::string label;
  agent::CommandRemember remember = agent::CommandRemember::exact;
};

// What the approval card of a waiting command shows, every text resolved.
struct ApprovalCardView {
  std::string symbol;
  std::string title;
  std::string chips;
  std::string accessLine;  // the browser-view or git line; empty: none
  std::string offlineWarning;
  std::string moveHint;    // with `moves`; empty when the command box shows
  std::vector<std::string> moves;
  std::string commandText;  // the command box; empty when the moves show
  std::vector<std::string> notices;
  std::string filesTitle;  // with `files`; empty: no list
  std::vector<std::string> files;
  std::string purpose;
  std::string trustHint;
  std::string panelLink;
  std::string denyLabel;
  std::string alwaysAllowLabel;
  std::vector<RuleItem> ruleItems;
  std::string trustLabel;        // empty: no trust button
  std::string sandboxAutoLabel;  // empty: no automatic-sandbox button
  std::string primaryLabel;
};
ApprovalCardView approvalCardView(const agent::DesktopCommand& command, const TextFunction& text);

// One chip of a command row: its text and symbol.
struct Chip {
  std::string text;
  std::string symbol;
  friend bool operator==(const Chip&, const Chip&) = default;
};

// What a command row shows, every text resolved.
struct CommandRowView {
  std::string symbol;
  std::string title;       // one line in the view
  std::string statusText;
  bool statusIsError = false;  // failed or timed out
  std::string commandText;
  std::vector<Chip> chips;
  std::string outputTitle;  // "Output"; shown with a non-empty output
  std::string exitText;     // empty: no exit code
  bool startsExpanded = false;
  bool active = false;       // queued or running: the stop button shows
  std::string openURL;       // a running server's address; empty: no open button
  std::string openLabel;
  std::string stopLabel;
};
CommandRowView commandRowView(const agent::DesktopCommand& command, const TextFunction& text);

}  // namespace corvane::commands_ui
