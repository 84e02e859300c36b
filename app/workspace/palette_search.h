#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "workspace/chat_summary.h"
#include "workspace/navigation.h"

namespace corvane::workspace {

// Lower-cased, diacritics folded away, markup characters and web-address
// schemes dropped, every run of characters that are neither letters nor
// digits one space, trimmed.
std::string normalizeSearchText(std::string_view text);
// The words of the normalised query, in order.
std::vector<std::string> searchTerms(std::string_view query);
// Every term occurs in `text` as a plain substring; true for no terms.
bool containsAllTerms(const std::vector<std::string>& terms, std::string_view text);
// Every term begins at least one of the words.
bool everyTermStartsAWord(const std::vector<std::string>& terms, const std::vector<std::string>& words);

// What running a palette action does.
struct PaletteRun {
  enum class Kind { newChat, history, settings, workspaceFolder, panel, shortcuts, navigate };
  Kind kind = Kind::newChat;
  std::optional<InspectorPanel> panel;     // for panel
  std::optional<Destination> destination;  // for navigate

  static PaletteRun of(Kind kind) { return PaletteRun{kind, std::nullopt, std::nullopt}; }

  friend bool operator==(const PaletteRun&, const PaletteRun&) = default;
};

struct PaletteAction {
  std::string id;
  std::string label;  // localised; the only text the search matches
  std::string systemImage;
  std::optional<std::string> shortcut;  // shown only
  PaletteRun run;

  friend bool operator==(const PaletteAction&, const PaletteAction&) = default;
};

struct PaletteItem {
  std::variant<ChatSummary, PaletteAction> kind;

  bool isChat() const noexcept { return kind.index() == 0; }
  const ChatSummary* chat() const noexcept { return std::get_if<ChatSummary>(&kind); }
  const PaletteAction* action() const noexcept { return std::get_if<PaletteAction>(&kind); }
  // "chat:" + chat id, or "action:" + action id.
  std::string id() const;

  friend bool operator==(const PaletteItem&, const PaletteItem&) = default;
};

struct PaletteSections {
  std::vector<PaletteItem> chats;    // at most kMaxChats
  std::vector<PaletteItem> actions;  // strong matches first
  bool actionsFirst = false;
  std::vector<PaletteItem> ordered;

  static constexpr std::size_t kMaxChats = 8;
};

// Looks up a localisation key in the current language.
using TextLookup = std::function<std::string(std::string_view key)>;
// Whether a key has a text in the current language or in Dutch (the
// navigation entries without one get no action).
using TextPresence = std::function<bool(std::string_view key)>;

// The catalogue: the fixed actions (the panel actions only while a chat is
// shown), then one navigation action per visible entry that has a text.
std::vector<PaletteAction> paletteActions(const Destination& destination,
                                          const std::vector<NavigationEntry>& visibleNavigation,
                                          const TextLookup& text, const TextPresence& hasText);

// The search result for a query over the chat list (in its order) and the
// catalogue.
PaletteSections paletteSections(std::string_view query, const std::vector<ChatSummary>& chats,
                                const std::vector<PaletteAction>& actions);

// The selection after a step of +1 or -1 through `ordered` (wrapping);
// none for an empty list.
std::optional<std::string> movedSelection(const std::optional<std::string>& selection, int step,
                                          const std::vector<PaletteItem>& ordered);

// The item Return runs: the selected one when listed, else the first.
const PaletteItem* itemToSubmit(const std::optional<std::string>& selection, const std::vector<PaletteItem>& ordered);

}  // namespace corvane::workspace
