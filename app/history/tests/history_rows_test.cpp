/*
 * Checks how a chat history turns into rows, folder options and usage figures, using hand-made
 * chats and a fixed moment as "now", so the outcome does not depend on the day the tests run. The
 * small builders at the top make times, chats and projects, and inputsOf bundles them into the
 * HistoryInputs that historyRows and folderOptions read. Where selection or order matters, rows
 * are compared by chat id alone. The last tests leave the rows aside and check filter state, the
 * text form of filters, usage limits and the month's boundary directly.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/testing/temp_dir.h"
#include "history/history_rows.h"

namespace corvane::history {
namespace {

using namespace std::chrono_literals;

// Month and day are given as people write them; std::tm counts months from 0 and years from 1900,
// so December 2026 becomes 11 and 126. The -1 for tm_isdst lets mktime decide whether summer time
// applies on that date, where a fixed value could shift the result by an hour. Noon as the default
// hour keeps a plain date well away from midnight.
Time localTime(int year, unsigned month, unsigned day, int hour = 12) {
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = static_cast<int>(month) - 1;
  parts.tm_mday = static_cast<int>(day);
  parts.tm_hour = hour;
  parts.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&parts));
}

// Unless a test overwrites lastModified, a chat is dated three hours before kNow on the same day.
// Chats made this way tie when sorted by date, which the tests use to see that ties keep their
// input order.
ChatSummary chat(std::string id, std::string title = {}) {
  ChatSummary c;
  c.id = std::move(id);
  c.titel = std::move(title);
  c.lastModified = localTime(2026, 12, 16);
  return c;
}

// Wednesday 16 December 2026.
const Time kNow = localTime(2026, 12, 16, 15);

// The text lookup answers with the key itself in angle brackets, so "A.B" gives "<A.B>" and a test
// sees which key was asked for without loading translations. The order of the projects matters:
// when two of them list the same chat, the later one gets it.
HistoryInputs inputsOf(std::vector<ChatSummary> chats, std::vector<agent::DesktopProject> projects = {}) {
  HistoryInputs in;
  in.chats = std::move(chats);
  in.projects = std::move(projects);
  in.text = [](std::string_view key) { return "<" + std::string(key) + ">"; };
  in.now = kNow;
  return in;
}

std::vector<std::string> idsOf(const std::vector<HistoryRow>& rows) {
  std::vector<std::string> ids;
  for (const auto& row : rows) ids.push_back(row.chat.id);
  return ids;
}

agent::DesktopProject project(std::string id, std::string name, std::vector<std::string> chats) {
  agent::DesktopProject p;
  p.id = std::move(id);
  p.name = std::move(name);
  p.chatIds = std::move(chats);
  return p;
}

// The chats every filter case runs over.
std::vector<ChatSummary> mixedChats() {
  // The accent sits in the title and "thee" only in zoekTekst, so a search for both words succeeds
  // only when title and search text are looked at together.
  auto plain = chat("plain", "Café notes");
  plain.zoekTekst = "koffie en thee";
  plain.workingDirectory = "/work/site";
  plain.modelIdentifier = "gpt-a";
  auto pinned = chat("pinned", "Pinned chat");
  pinned.pinned = true;
  pinned.lastModified = localTime(2026, 12, 14);  // Monday of this week
  auto archived = chat("archived", "Old archive");
  archived.archived = true;
  auto offline = chat("offline", "Local one");
  offline.offline = true;
  offline.lastModified = localTime(2026, 12, 1, 0);  // first day of the month
  auto assistant = chat("assistant", "Helper");
  // With both assistentId and rolId set, this chat has to appear under the assistant filter and
  // under the role filter.
  assistant.assistentId = "a1";
  assistant.rolId = "r1";
  assistant.lastModified = localTime(2026, 12, 13);  // Sunday: last week
  auto role = chat("role", "Role play");
  role.rolId = "r2";
  role.lastModified = localTime(2026, 11, 30);  // last day of last month
  auto lesson = chat("lesson", "Lesson");
  lesson.lesId = "l1";
  // A lesson may carry a workflow as well and still counts as a lesson. The "workflow" chat below
  // has the workflowId alone, which leaves it a plain chat.
  lesson.workflowId = "w1";
  auto inProject = chat("inproject", "Project chat");
  // The same folder as "plain", but the filter test also puts this chat in a project, and then the
  // folder filter has to pass it over.
  inProject.workingDirectory = "/work/site";
  auto workflowOnly = chat("workflow", "Workflow only");
  workflowOnly.workflowId = "w2";
  return {plain, pinned, archived, offline, assistant, role, lesson, inProject, workflowOnly};
}

// Each case gets a fresh HistoryFilters with the default values, so set states only what differs
// from them.
struct FilterCase {
  const char* name;
  std::function<void(HistoryFilters&)> set;
  std::vector<std::string> shown;  // in the chats' order (sorted by title below)
};

TEST(HistoryRowsTest, FiltersNarrowTheChatsAsTheTableSays) {
  const std::vector<FilterCase> cases = {
      {"default: every active chat",
       [](HistoryFilters&) {},
       {"plain", "pinned", "offline", "assistant", "role", "lesson", "inproject", "workflow"}},
      {"archived scope", [](HistoryFilters& f) { f.scope = Scope::archived; }, {"archived"}},
      {"pinned only", [](HistoryFilters& f) { f.pinnedOnly = true; }, {"pinned"}},
      {"offline only", [](HistoryFilters& f) { f.offlineOnly = true; }, {"offline"}},
      {"today", [](HistoryFilters& f) { f.dateRange = DateRange::today; }, {"plain", "lesson", "inproject", "workflow"}},
      {"this week (Monday first, Sunday is last week)",
       [](HistoryFilters& f) { f.dateRange = DateRange::week; },
       {"plain", "pinned", "lesson", "inproject", "workflow"}},
      {"this month includes its first day",
       [](HistoryFilters& f) { f.dateRange = DateRange::month; },
       {"plain", "pinned", "offline", "assistant", "lesson", "inproject", "workflow"}},
      {"older is last month's last day", [](HistoryFilters& f) { f.dateRange = DateRange::older; }, {"role"}},
      {"model", [](HistoryFilters& f) { f.model = "gpt-a"; }, {"plain"}},
      {"project", [](HistoryFilters& f) { f.place = PlaceFilter::project("p2"); }, {"inproject"}},
      {"folder leaves out the project's chat",
       [](HistoryFilters& f) { f.place = PlaceFilter::folder("/work/site"); },
       {"plain"}},
      {"no place",
       [](HistoryFilters& f) { f.place = PlaceFilter{PlaceFilter::Kind::none, {}}; },
       {"pinned", "offline", "assistant", "role", "lesson", "workflow"}},
      {"plain chats: a workflow alone is plain",
       [](HistoryFilters& f) { f.assistant = AssistantFilter{AssistantFilter::Kind::plain, {}}; },
       {"plain", "pinned", "offline", "inproject", "workflow"}},
      {"assistant", [](HistoryFilters& f) { f.assistant = AssistantFilter::assistant("a1"); }, {"assistant"}},
      {"role: also the assistant chat with a role",
       [](HistoryFilters& f) { f.assistant = AssistantFilter{AssistantFilter::Kind::role, {}}; },
       {"assistant", "role"}},
      {"lesson", [](HistoryFilters& f) { f.assistant = AssistantFilter{AssistantFilter::Kind::lesson, {}}; }, {"lesson"}},
      {"search ignores case and accents", [](HistoryFilters& f) { f.search = "cafe"; }, {"plain"}},
      {"search terms in any order, also in the search text",
       [](HistoryFilters& f) { f.search = "THEE café"; },
       {"plain"}},
      {"punctuation only hides nothing",
       [](HistoryFilters& f) { f.search = " ?! "; },
       {"plain", "pinned", "offline", "assistant", "role", "lesson", "inproject", "workflow"}},
      {"the project's name is not searched", [](HistoryFilters& f) { f.search = "website"; }, {}},
  };
  // Both projects list "inproject". The project case filters on p2, the later one, because that is
  // the project the chat belongs to.
  auto in = inputsOf(mixedChats(), {project("p1", "Other", {"inproject"}), project("p2", "Website", {"inproject"})});
  for (const auto& c : cases) {
    HistoryFilters filters;
    c.set(filters);
    // Stable order: the chats' own order when every key is equal.
    const auto rows = historyRows(in, filters, SortOrder{SortKey::modified, true});
    std::vector<std::string> ids = idsOf(rows);
    std::vector<std::string> expected;
    for (const auto& candidate : in.chats)
      if (std::find(c.shown.begin(), c.shown.end(), candidate.id) != c.shown.end()) expected.push_back(candidate.id);
    // Both lists are sorted by id before they are compared, so a case proves which chats are shown
    // and nothing about their order. The sorting tests below cover the order.
    std::sort(ids.begin(), ids.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ids, expected) << c.name;
  }
}

// The five chats share one lastModified, so sorting by date leaves them in input order and rows[0]
// to rows[4] can be checked by position.
TEST(HistoryRowsTest, RowsShowTheLaterProjectUntitledTextAndFolderNames) {
  auto untitled = chat("u");
  auto spaces = chat("s", "   ");
  auto windows = chat("w", "Windows");
  windows.workingDirectory = "C:\\Users\\kim\\site\\";
  auto root = chat("r", "Root");
  root.workingDirectory = "/";
  auto twice = chat("t", "Twice");
  twice.workingDirectory = "/somewhere";
  auto in = inputsOf({untitled, spaces, windows, root, twice},
                     {project("p1", "First", {"t"}), project("p2", "Second", {"t"})});
  const auto rows = historyRows(in, {}, SortOrder{SortKey::modified, true});
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].title, "<DESKTOP_PROJECTS.RUNS.UNTITLED>");
  // Only an empty title is replaced by the untitled text; three spaces count as a title and stay
  // as they are.
  EXPECT_EQ(rows[1].title, "   ");
  // A backslash separates folders too, and the one at the end does not produce an empty name.
  EXPECT_EQ(rows[2].place, "site");
  EXPECT_EQ(rows[3].place, "/");
  // This chat has a folder and two projects. The project goes before the folder, and p2 goes
  // before p1 because it comes later in the list.
  EXPECT_EQ(rows[4].place, "Second");
  EXPECT_TRUE(rows[4].placeIsProject);
  HistoryFilters first;
  first.place = PlaceFilter::project("p1");
  // The earlier project does not show the chat a second time: filtering on p1 gives no rows at
  // all.
  EXPECT_TRUE(historyRows(in, first, {}).empty());
}

// The three chats are built to tie in pairs: a and b share a date, b and c share a title once case
// is ignored. In descending title order b still precedes c, so a descending sort is not the
// ascending result reversed, which would swap them. Number 9 precedes 10 here, although character
// by character "1" comes before "9".
TEST(HistoryRowsTest, SortsByEachColumnStablyAndMissingExpiriesLast) {
  auto a = chat("a", "item 10");
  a.expiresAt = localTime(2027, 1, 5);
  a.modelIdentifier = "zeta";
  auto b = chat("b", "Item 9");
  b.modelIdentifier = "alpha";
  auto c = chat("c", "item 9");
  c.expiresAt = localTime(2026, 12, 30);
  c.lastModified = localTime(2026, 12, 15);
  auto in = inputsOf({a, b, c});
  struct Case {
    SortOrder order;
    std::vector<std::string> ids;
  };
  const std::vector<Case> cases = {
      {{SortKey::title, true}, {"b", "c", "a"}},  // numbers by value, case ignored, ties stable
      {{SortKey::title, false}, {"a", "b", "c"}},
      {{SortKey::expires, true}, {"c", "a", "b"}},
      {{SortKey::modified, false}, {"a", "b", "c"}},
      {{SortKey::modified, true}, {"c", "a", "b"}},
      {{SortKey::model, true}, {"c", "b", "a"}},  // no model first, then by label
  };
  for (const auto& test : cases) EXPECT_EQ(idsOf(historyRows(in, {}, test.order)), test.ids) << rawValue(test.order.key);
}

// In UTF-8 the first byte of É and ö is higher than that of every ASCII letter, so by byte value
// both names would end up after Zeeland. Here ö sorts as an o, and Oscar precedes öztürk because s
// comes before z.
TEST(HistoryRowsTest, TitlesSortAsTheInterfaceLanguageDoesNotByByteValue) {
  auto in = inputsOf({chat("z", "Zeeland"), chat("o2", "öztürk"), chat("e", "Émile"), chat("o", "Oscar"), chat("a", "Anna")});
  EXPECT_EQ(idsOf(historyRows(in, {}, {SortKey::title, true})), (std::vector<std::string>{"a", "e", "o", "o2", "z"}));
}

TEST(HistoryRowsTest, FolderOptionsShareTheKeyOfALinkAndItsTarget) {
  corvane::testing::TempDir temp;
  std::filesystem::create_directories(temp.path() / "Beta");
  std::filesystem::create_symlink(temp.path() / "Beta", temp.path() / "link");
  auto viaLink = chat("l", "Via link");
  viaLink.workingDirectory = (temp.path() / "link").string();
  auto direct = chat("d", "Direct");
  direct.workingDirectory = (temp.path() / "Beta").string();
  auto gone = chat("g", "Gone");
  gone.workingDirectory = (temp.path() / "alpha-gone").string();
  auto in = inputsOf({viaLink, direct, gone});
  // Without a canonical path the path is kept as written, so a chat whose folder is gone can still
  // offer it as an option.
  in.folderKey = [](const std::string& path) { return agent::canonicalDirectoryPath(path).value_or(path); };
  const auto options = folderOptions(in);
  ASSERT_EQ(options.size(), 2u);
  // The missing folder comes first although its chat is the last one, and although a capital B
  // precedes a small a by byte value.
  EXPECT_EQ(folderName(options[0]), "alpha-gone");
  EXPECT_EQ(options[1], agent::canonicalDirectoryPath((temp.path() / "Beta").string()).value());
}

// Scope and search do not count as active filters: after clearing, hasActiveFilters is false while
// both are still set.
TEST(HistoryRowsTest, ClearingFiltersKeepsScopeAndSearch) {
  HistoryFilters filters;
  filters.scope = Scope::archived;
  filters.search = "x";
  filters.pinnedOnly = true;
  filters.model = "m";
  EXPECT_TRUE(filters.hasActiveFilters());
  filters.clearFilters();
  EXPECT_FALSE(filters.hasActiveFilters());
  EXPECT_EQ(filters.scope, Scope::archived);
  EXPECT_EQ(filters.search, "x");
}

// The id "p:1" holds a colon, so punctuation inside an id has to survive the round trip. Text that
// names no known filter is refused instead of being read as the default filter.
TEST(HistoryRowsTest, TheEncodedFiltersOfTheViewsReadBack) {
  for (const auto& place : {PlaceFilter{}, PlaceFilter{PlaceFilter::Kind::none, {}}, PlaceFilter::project("p:1"),
                            PlaceFilter::folder("/a/b")})
    EXPECT_EQ(placeFilterFrom(encode(place)), place);
  for (const auto& kind : {AssistantFilter{}, AssistantFilter{AssistantFilter::Kind::plain, {}},
                           AssistantFilter::assistant("x9"), AssistantFilter{AssistantFilter::Kind::lesson, {}}})
    EXPECT_EQ(assistantFilterFrom(encode(kind)), kind);
  EXPECT_FALSE(placeFilterFrom("elsewhere"));
  EXPECT_FALSE(assistantFilterFrom("robot"));
}

// The used amounts are the same in each case: 3 texts and 2 threads make 5, and 2 pictures of two
// images make 4. Each limit falls back by itself, to 400 or 20, when it is missing or not a
// number. A stored 50.0 reads as 50, and a limit never drops below 1.
TEST(HistoryRowsTest, UsageComesFromTheCountsAndTheTenantsLimits) {
  using backend::DocumentData;
  using backend::DocumentValue;
  struct Case {
    const char* name;
    std::optional<DocumentData> limits;
    Usage usage;
  };
  const std::vector<Case> cases = {
      {"no limit record", std::nullopt, {5, 400, 4, 20}},
      {"limits of the record", DocumentData{{"aantalChatberichten", DocumentValue(1000)}, {"aantalBeelden", DocumentValue(50.0)}}, {5, 1000, 4, 50}},
      {"a text counts as missing", DocumentData{{"aantalChatberichten", DocumentValue("veel")}}, {5, 400, 4, 20}},
      {"zero and negative become one", DocumentData{{"aantalChatberichten", DocumentValue(0)}, {"aantalBeelden", DocumentValue(-3)}}, {5, 1, 4, 1}},
  };
  // Three texts, two threads, two pictures (each two images).
  for (const auto& c : cases) EXPECT_EQ(usageFrom(c.limits, 3, 2, 2), c.usage) << c.name;
}

// The boundary belongs to the new month: midnight on 1 December is included, and one second
// earlier, still 30 November, is not.
TEST(HistoryRowsTest, TheMonthStartsAtItsFirstLocalMoment) {
  EXPECT_EQ(monthStart(kNow), localTime(2026, 12, 1, 0));
  EXPECT_TRUE(includes(DateRange::month, localTime(2026, 12, 1, 0), kNow));
  EXPECT_FALSE(includes(DateRange::month, localTime(2026, 12, 1, 0) - 1s, kNow));
}

}  // namespace
}  // namespace corvane::history
