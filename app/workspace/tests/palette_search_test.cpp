#include <gtest/gtest.h>

#include "workspace/palette_search.h"
#include "workspace/shortcut_rows.h"

namespace corvane::workspace {
namespace {

TEST(NormalizeSearchText, FoldsCaseDiacriticsMarkupAndSchemes) {
  struct Case {
    const char* input;
    const char* expected;
  };
  const Case cases[] = {
      {"Café Crème", "cafe creme"},
      {"ÉLÈVE   Über", "eleve uber"},
      {"**Bold** _and_ `code` #tag", "bold and code tag"},
      {"see https://example.org/a-b", "see example org a b"},
      {"http://x.nl", "x nl"},
      {"  ...!!  ", ""},
      {"", ""},
      {"Ctrl+K", "ctrl k"},
      {"日本語 テスト", "日本語 テスト"},
      {"a|b~c>d", "a b c d"},
      {"Straße", "straße"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalizeSearchText(c.input), c.expected) << c.input;
}

TEST(SearchTerms, SplitTheNormalisedQuery) {
  EXPECT_EQ(searchTerms("  Nieuwe   CHAT "), (std::vector<std::string>{"nieuwe", "chat"}));
  EXPECT_TRUE(searchTerms("?!-- ..").empty());
  // No terms means nothing to fail on, so an empty query matches any text.
  EXPECT_TRUE(containsAllTerms({}, "anything"));
  EXPECT_TRUE(containsAllTerms({"ie", "ch"}, "nieuwe chat"));
  EXPECT_FALSE(containsAllTerms({"ie", "xy"}, "nieuwe chat"));
  // Every term has to be the beginning of some word, in any order: "ch" begins "chat" and "nie"
  // begins "nieuwe". "hat" sits inside a word and "chats" is longer than the word, so both fail.
  // This is stricter than containsAllTerms, which accepts a term anywhere in the text.
  EXPECT_TRUE(everyTermStartsAWord({"ch", "nie"}, {"nieuwe", "chat"}));
  EXPECT_FALSE(everyTermStartsAWord({"hat"}, {"chat"}));
  EXPECT_FALSE(everyTermStartsAWord({"chats"}, {"chat"}));
}

// An unknown key comes back as itself. The std::less<> comparator lets the map be searched with a
// string_view directly.
std::string texts(std::string_view key) {
  static const std::map<std::string, std::string, std::less<>> kTexts{
      {"DESKTOP_COMMAND_PALETTE.ACTION.NEW_CHAT", "New chat"},
      {"DESKTOP_COMMAND_PALETTE.ACTION.HISTORY", "Chat history"},
      {"DESKTOP_COMMAND_PALETTE.ACTION.SETTINGS", "Settings"},
      {"DESKTOP_COMMAND_PALETTE.ACTION.WORKSPACE_FOLDER", "Choose work folder"},
      {"DESKTOP_COMMAND_PALETTE.ACTION.PANEL_CHANGES", "Show changes"},
      {"DESKTOP_COMMAND_PALETTE.ACTION.PANEL_COMMANDS", "Show commands"},
      {"DESKTOP_COMMAND_PALETTE.ACTION.PANEL_PROGRESS", "Show progress"},
      {"DESKTOP_COMMAND_PALETTE.ACTION.SHORTCUTS", "Keyboard shortcuts"},
      {"SHARED.NAVIGATION.KENNISBANK", "Knowledge base"},
      {"SHARED.NAVIGATION.TRANSCRIPTIE", "Transcription"},
  };
  const auto it = kTexts.find(key);
  return it == kTexts.end() ? std::string(key) : it->second;
}

// Says no for the transcription key although texts() knows it, so leaving that entry out can only
// come from this check.
bool hasText(std::string_view key) { return key != "SHARED.NAVIGATION.TRANSCRIPTIE"; }

std::vector<NavigationEntry> navigation() {
  return {{Destination::of(Destination::Kind::transcription), "SHARED.NAVIGATION.TRANSCRIPTIE", "waveform"},
          {Destination::of(Destination::Kind::knowledge), "SHARED.NAVIGATION.KENNISBANK", "books.vertical"}};
}

// The ids carry a "chat:" or "action:" prefix, so one list shows both the kind and the order of
// the items.
std::vector<std::string> ids(const std::vector<PaletteItem>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(item.id());
  return out;
}

ChatSummary chat(std::string id, std::string title, bool archived = false, std::optional<std::string> folder = {}) {
  ChatSummary c;
  c.id = std::move(id);
  c.titel = std::move(title);
  c.archived = archived;
  c.workingDirectory = std::move(folder);
  return c;
}

// On the start screen there are five fixed actions plus the one navigation entry that has a text.
// In a chat no navigation is passed, and the three panel actions bring the five to eight. They go
// in after the work folder, so "changes" takes index 4, where "shortcuts" stood before.
TEST(PaletteActions, PanelActionsOnlyWhileAChatIsShownAndNavigationNeedsText) {
  const auto onStart = paletteActions(Destination::of(Destination::Kind::start), navigation(), texts, hasText);
  std::vector<std::string> startIds;
  for (const auto& a : onStart) startIds.push_back(a.id);
  EXPECT_EQ(startIds, (std::vector<std::string>{"newChat", "history", "settings", "workspaceFolder", "shortcuts",
                                                "navigate:SHARED.NAVIGATION.KENNISBANK"}));
  EXPECT_EQ(onStart[0].shortcut, std::optional<std::string>("Ctrl+N"));
  EXPECT_EQ(onStart[3].shortcut, std::optional<std::string>("Ctrl+Alt+O"));
  EXPECT_EQ(onStart.back().run.destination, Destination::of(Destination::Kind::knowledge));
  const auto inChat = paletteActions(Destination::chat("c1"), {}, texts, hasText);
  EXPECT_EQ(inChat.size(), 8u);
  EXPECT_EQ(inChat[4].run.panel, InspectorPanel::changes);
}

// The expected ids cover chats and actions in one list, in the order shown.
struct SearchCase {
  const char* query;
  std::vector<std::string> ordered;
  bool actionsFirst;
};

// GoogleTest finds this by its name and argument type and prints the query for a failing case
// instead of the raw bytes.
void PrintTo(const SearchCase& c, std::ostream* out) { *out << '"' << c.query << '"'; }

class PaletteSearch : public ::testing::TestWithParam<SearchCase> {};

// Chat 3 is archived and must not turn up, not even for its own title "Oud". Chat 4 has no title,
// so "nieuwsbrief" can only find it through the last part of its folder.
TEST_P(PaletteSearch, FiltersAndOrders) {
  const std::vector<ChatSummary> chats{chat("1", "Nederlands essay"), chat("2", "Café plannen"),
                                       chat("3", "Oud", true), chat("4", "", false, "C:\\werk\\Nieuwsbrief\\")};
  const auto actions = paletteActions(Destination::of(Destination::Kind::start), navigation(), texts, hasText);
  const auto& c = GetParam();
  const auto sections = paletteSections(c.query, chats, actions);
  EXPECT_EQ(ids(sections.ordered), c.ordered) << c.query;
  EXPECT_EQ(sections.actionsFirst, c.actionsFirst) << c.query;
}

// "!!" normalises to nothing and so acts like the empty query. For "ne", chat 1 matches at the
// start of "Nederlands" and chat 2 inside "plannen". "ch hi" is a strong match because its terms
// begin the two words of "Chat history".
INSTANTIATE_TEST_SUITE_P(
    Cases, PaletteSearch,
    ::testing::Values(
        SearchCase{"", {"chat:1", "chat:2", "chat:4", "action:newChat", "action:history", "action:settings",
                        "action:workspaceFolder", "action:shortcuts", "action:navigate:SHARED.NAVIGATION.KENNISBANK"},
                   false},
        SearchCase{"!!", {"chat:1", "chat:2", "chat:4", "action:newChat", "action:history", "action:settings",
                          "action:workspaceFolder", "action:shortcuts", "action:navigate:SHARED.NAVIGATION.KENNISBANK"},
                   false},
        // "ne" begins "New chat": a strong match puts the actions first.
        SearchCase{"ne", {"action:newChat", "chat:1", "chat:2"}, true},
        // Inside a word only: a match, but not a strong one.
        SearchCase{"hat", {"action:newChat", "action:history"}, false},
        SearchCase{"cafe", {"chat:2"}, false},
        SearchCase{"CAFÉ", {"chat:2"}, false},
        SearchCase{"nieuwsbrief", {"chat:4"}, false},
        SearchCase{"ch hi", {"action:history"}, true},
        SearchCase{"oud", {}, false},
        SearchCase{"zzz", {}, false}));

// All twenty titles match; the first eight in the given order are kept, so the last one is chat 7.
TEST(PaletteSearchLimits, AtMostEightChats) {
  std::vector<ChatSummary> chats;
  for (int i = 0; i < 20; ++i) chats.push_back(chat(std::to_string(i), "Plan " + std::to_string(i)));
  const auto sections = paletteSections("plan", chats, {});
  ASSERT_EQ(sections.chats.size(), 8u);
  EXPECT_EQ(sections.chats[7].id(), "chat:7");
}

// Stepping past either end wraps around. Without a selection, a step forward lands on the first
// item and a step back on the last, and an id no longer in the list counts as no selection.
// Submitting such an id takes the first item; an empty list gives no selection and a null pointer.
TEST(PaletteSelection, WrapsAndFallsBack) {
  const std::vector<PaletteItem> items{PaletteItem{chat("a", "A")}, PaletteItem{chat("b", "B")},
                                       PaletteItem{chat("c", "C")}};
  EXPECT_EQ(movedSelection(std::nullopt, +1, items), "chat:a");
  EXPECT_EQ(movedSelection(std::nullopt, -1, items), "chat:c");
  EXPECT_EQ(movedSelection(std::string("chat:c"), +1, items), "chat:a");
  EXPECT_EQ(movedSelection(std::string("chat:a"), -1, items), "chat:c");
  EXPECT_EQ(movedSelection(std::string("gone"), -1, items), "chat:c");
  EXPECT_FALSE(movedSelection(std::string("chat:a"), +1, {}));
  EXPECT_EQ(itemToSubmit(std::string("gone"), items)->id(), "chat:a");
  EXPECT_EQ(itemToSubmit(std::string("chat:b"), items)->id(), "chat:b");
  EXPECT_EQ(itemToSubmit(std::nullopt, {}), nullptr);
}

TEST(ShortcutRows, LinuxSpellingsAndSearchOverDescriptionAndScope) {
  // Every other key reads "Other", so a hit can only come from the three texts given here.
  auto text = [](std::string_view key) -> std::string {
    if (key == "DESKTOP_COMMAND_PALETTE.IN_CHAT") return "In a chat";
    if (key == "DESKTOP_COMMAND_PALETTE.SHORTCUTS.COMMAND_PALETTE") return "Open the command palette";
    if (key == "DESKTOP_COMMAND_PALETTE.SHORTCUTS.STOP_TASK") return "Stop the task";
    return std::string("Other");
  };
  const auto rows = shortcutRows(text);
  ASSERT_EQ(rows.size(), 13u);
  EXPECT_EQ(rows[0].keys, "Ctrl+K");
  EXPECT_EQ(rows[2].keys, "Ctrl+Shift+N");
  EXPECT_EQ(rows[12].keys, "Tab");
  // The id joins description and keys, so rows that share a description can still be told apart.
  EXPECT_EQ(rows[0].id(), "Open the command paletteCtrl+K");
  EXPECT_EQ(filterShortcutRows(rows, "").size(), 13u);
  // Punctuation alone leaves no terms, so nothing is filtered out.
  EXPECT_EQ(filterShortcutRows(rows, "?!").size(), 13u);
  // No description here contains "chat"; the hits come from the scope text "In a chat".
  const auto inChat = filterShortcutRows(rows, "chat");
  // Both rows scoped to a chat.
  EXPECT_EQ(inChat.size(), 2u);
  EXPECT_NE(std::find(inChat.begin(), inChat.end(), rows[5]), inChat.end());
  EXPECT_NE(std::find(inChat.begin(), inChat.end(), rows[6]), inChat.end());
  // The key column is not searched: "Ctrl+K" finds only descriptions with
  // "ctrl" and "k" in them.
  EXPECT_TRUE(filterShortcutRows(rows, "Ctrl+K").empty());
  EXPECT_EQ(filterShortcutRows(rows, "PALETTE").size(), 1u);
  EXPECT_TRUE(filterShortcutRows(rows, "nothing-like-this").empty());
}

}  // namespace
}  // namespace corvane::workspace
