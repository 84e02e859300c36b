/*
 * Builds the history table from plain inputs: historyRows pairs each chat with its project, drops
 * what matches or the search rejects, turns the rest into display rows and sorts them. The option
 * lists for the filter menus come from the same inputs and use the same folder keys, labels and
 * name order, so a value picked there is one that matches can find. Further functions translate
 * filters to and from strings, compare dates in the local calendar and work out monthly usage.
 * Nothing here keeps state between calls; the time zone and the interface language are read when
 * needed.
 */
#include "history/history_rows.h"

#include <algorithm>
#include <ctime>
#include <set>

#include "corvane/core/name_collation.h"
#include "corvane/foundation/l10n.h"
#include "workspace/palette_search.h"

namespace corvane::history {

namespace {

// The latest day the clock's nanoseconds hold comfortably.
constexpr Time kDistantFuture = std::chrono::sys_days{std::chrono::year{2200} / 1 / 1};

// Uses localtime_r, which fills the caller's own buffer, where localtime would share one static
// result between threads.
std::tm localParts(Time time) {
  const std::time_t t = std::chrono::system_clock::to_time_t(time);
  std::tm parts{};
  localtime_r(&t, &parts);
  return parts;
}

// Days since 1970 of the local calendar date.
std::int64_t localDay(const std::tm& parts) {
  // The local date is counted as if it were a UTC day, so two dates differ by whole days even when
  // a clock change makes a day 23 or 25 hours long. tm counts years from 1900 and months from 0,
  // hence the two corrections.
  const auto date = std::chrono::year{parts.tm_year + 1900} / std::chrono::month{static_cast<unsigned>(parts.tm_mon + 1)} /
                    std::chrono::day{static_cast<unsigned>(parts.tm_mday)};
  return std::chrono::sys_days{date}.time_since_epoch().count();
}

// Without a text lookup in the inputs the key itself is shown, so rows can be built with no
// translations at hand.
std::string text(const HistoryInputs& inputs, std::string_view key) {
  return inputs.text ? inputs.text(key) : std::string(key);
}

// Without a folderKey function the raw path is the key; two spellings of one folder then count as
// two folders.
std::string keyOf(const HistoryInputs& inputs, const std::string& path) {
  return inputs.folderKey ? inputs.folderKey(path) : path;
}

// Asks for the language on each call, so the next list built after a language change already sorts
// by the new one.
const core::NameCollation& historyNameOrder() {
  return core::NameCollation::forLanguage(foundation::L10n::sharedLanguage());
}

// Three-way result: negative, zero or positive. Zero for equal values matters, as the stable sort
// then leaves those rows in input order.
int compareRows(const HistoryRow& a, const HistoryRow& b, SortKey key, const core::NameCollation& names) {
  const auto texts = [&names](const std::string& x, const std::string& y) { return names.compare(x, y); };
  const auto times = [](Time x, Time y) { return x < y ? -1 : (y < x ? 1 : 0); };
  switch (key) {
    case SortKey::title: return texts(a.title, b.title);
    case SortKey::place: return texts(a.place, b.place);
    case SortKey::model: return texts(a.model, b.model);
    case SortKey::assistant: return texts(a.assistant, b.assistant);
    case SortKey::created: return times(a.created, b.created);
    case SortKey::modified: return times(a.modified, b.modified);
    case SortKey::expires: return times(a.expires, b.expires);
  }
  return 0;
}

// The match is exact, case included; an unknown name gives nullopt and leaves the choice of a
// default to the caller.
template <typename Enum, std::size_t N>
std::optional<Enum> fromTable(const std::pair<Enum, std::string_view> (&table)[N], std::string_view raw) {
  for (const auto& [value, name] : table)
    if (name == raw) return value;
  return std::nullopt;
}

// The returned view points at a string literal from the table, so it stays valid for the whole
// run. A value without an entry gives an empty view.
template <typename Enum, std::size_t N>
std::string_view nameIn(const std::pair<Enum, std::string_view> (&table)[N], Enum value) {
  for (const auto& [v, name] : table)
    if (v == value) return name;
  return {};
}

// These tables serve both directions, rawValue and the ...From functions. A new enumerator needs
// its entry here, or it is written as an empty string and cannot be read back.
constexpr std::pair<Scope, std::string_view> kScopes[] = {{Scope::active, "active"}, {Scope::archived, "archived"}};
constexpr std::pair<DateRange, std::string_view> kRanges[] = {{DateRange::all, "all"},
                                                              {DateRange::today, "today"},
                                                              {DateRange::week, "week"},
                                                              {DateRange::month, "month"},
                                                              {DateRange::older, "older"}};
constexpr std::pair<SortKey, std::string_view> kSortKeys[] = {
    {SortKey::title, "title"},         {SortKey::place, "place"},       {SortKey::model, "model"},
    {SortKey::assistant, "assistant"}, {SortKey::created, "created"},   {SortKey::modified, "modified"},
    {SortKey::expires, "expires"}};

// The fallback covers a missing record, a missing field and a value that is not a number. A
// fractional number is cut towards zero, so 12.9 gives 12.
std::int64_t limitOf(const std::optional<backend::DocumentData>& limits, std::string_view field, std::int64_t fallback) {
  if (!limits) return fallback;
  const auto found = limits->find(field);
  if (found == limits->end() || !found->second.isNumber()) return fallback;
  const auto integer = found->second.integerValue();
  return integer ? *integer : static_cast<std::int64_t>(*found->second.numberValue());
}

}  // namespace

std::string_view rawValue(Scope scope) noexcept { return nameIn(kScopes, scope); }
std::string_view rawValue(DateRange range) noexcept { return nameIn(kRanges, range); }
std::string_view rawValue(SortKey key) noexcept { return nameIn(kSortKeys, key); }
std::optional<Scope> scopeFrom(std::string_view raw) noexcept { return fromTable(kScopes, raw); }
std::optional<DateRange> dateRangeFrom(std::string_view raw) noexcept { return fromTable(kRanges, raw); }
std::optional<SortKey> sortKeyFrom(std::string_view raw) noexcept { return fromTable(kSortKeys, raw); }

// The value is appended without escaping. That is enough because placeFilterFrom strips just the
// leading prefix: "folder:C:/a" gives back "C:/a", colon included.
std::string encode(const PlaceFilter& place) {
  switch (place.kind) {
    case PlaceFilter::Kind::all: return "all";
    case PlaceFilter::Kind::none: return "none";
    case PlaceFilter::Kind::project: return "project:" + place.value;
    case PlaceFilter::Kind::folder: return "folder:" + place.value;
  }
  return "all";
}

// The offsets 8 and 7 are the lengths of "project:" and "folder:" and must change with them. A
// bare "project:" is accepted and gives a project filter with an empty id.
std::optional<PlaceFilter> placeFilterFrom(std::string_view raw) {
  if (raw == "all") return PlaceFilter{};
  if (raw == "none") return PlaceFilter{PlaceFilter::Kind::none, {}};
  if (raw.starts_with("project:")) return PlaceFilter::project(std::string(raw.substr(8)));
  if (raw.starts_with("folder:")) return PlaceFilter::folder(std::string(raw.substr(7)));
  return std::nullopt;
}

std::string encode(const AssistantFilter& assistant) {
  switch (assistant.kind) {
    case AssistantFilter::Kind::all: return "all";
    case AssistantFilter::Kind::plain: return "plain";
    case AssistantFilter::Kind::role: return "role";
    case AssistantFilter::Kind::lesson: return "lesson";
    case AssistantFilter::Kind::assistant: return "assistant:" + assistant.value;
  }
  return "all";
}

// The colon is part of the prefix of 10 characters, so a plain "assistant" is not recognised and
// gives nullopt.
std::optional<AssistantFilter> assistantFilterFrom(std::string_view raw) {
  if (raw == "all") return AssistantFilter{};
  if (raw == "plain") return AssistantFilter{AssistantFilter::Kind::plain, {}};
  if (raw == "role") return AssistantFilter{AssistantFilter::Kind::role, {}};
  if (raw == "lesson") return AssistantFilter{AssistantFilter::Kind::lesson, {}};
  if (raw.starts_with("assistant:")) return AssistantFilter::assistant(std::string(raw.substr(10)));
  return std::nullopt;
}

// Compares calendar fields, not elapsed time: 23:50 yesterday is outside today even when it is
// only 20 minutes ago.
bool includes(DateRange range, Time time, Time now, unsigned firstWeekday) {
  // Leaves early to spare both time zone conversions when there is no date filter.
  if (range == DateRange::all) return true;
  const std::tm a = localParts(time);
  const std::tm b = localParts(now);
  const bool sameMonth = a.tm_year == b.tm_year && a.tm_mon == b.tm_mon;
  switch (range) {
    case DateRange::all: return true;
    case DateRange::today: return sameMonth && a.tm_mday == b.tm_mday;
    case DateRange::month: return sameMonth;
    case DateRange::older: return !sameMonth;
    case DateRange::week: {
      // Two times share a week when their weeks begin on the same day number, which also holds for
      // a week that spans two months or two years.
      const auto weekStart = [firstWeekday](const std::tm& parts) {
        // Days since the week began. The added 7 keeps the left side of % from going negative:
        // with Monday (1) as first day, Sunday (0) gives (0 - 1 + 7) % 7 = 6 and Wednesday (3)
        // gives 9 % 7 = 2.
        const int back = (parts.tm_wday - static_cast<int>(firstWeekday % 7) + 7) % 7;
        return localDay(parts) - back;
      };
      return weekStart(a) == weekStart(b);
    }
  }
  return true;
}

Time monthStart(Time now) {
  std::tm parts = localParts(now);
  parts.tm_mday = 1;
  parts.tm_hour = 0;
  parts.tm_min = 0;
  parts.tm_sec = 0;
  // Lets mktime work out whether summer time applies on the 1st. Keeping the flag of `now` would
  // put the result an hour off when the clocks changed during the month, as on 31 March in much of
  // Europe.
  parts.tm_isdst = -1;
  const std::time_t start = std::mktime(&parts);
  // mktime reports failure as -1; the month then starts at `now` rather than at a bogus time.
  if (start == static_cast<std::time_t>(-1)) return now;
  return std::chrono::system_clock::from_time_t(start);
}

// A model filter counts as active as soon as it holds a value, even an empty string.
bool HistoryFilters::hasActiveFilters() const {
  return dateRange != DateRange::all || place != PlaceFilter{} || model.has_value() || assistant != AssistantFilter{} ||
         pinnedOnly || offlineOnly;
}

// Resets the same six filters that hasActiveFilters looks at, and leaves scope and search as they
// are. A new filter belongs in both, and in matches.
void HistoryFilters::clearFilters() {
  dateRange = DateRange::all;
  place = {};
  model.reset();
  assistant = {};
  pinnedOnly = false;
  offlineOnly = false;
}

// The first id that is set decides, in the order assistant, role, lesson. assistantLabel follows
// the same order, so a row's kind and its label agree.
HistoryRow::Kind HistoryRow::kind() const noexcept {
  if (!chat.assistentId.empty()) return Kind::assistant;
  if (!chat.rolId.empty()) return Kind::role;
  if (!chat.lesId.empty()) return Kind::lesson;
  return Kind::chat;
}

// The map points into `projects`: the vector must outlive it and must not be changed meanwhile,
// and a temporary must not be passed in.
std::map<std::string, const agent::DesktopProject*> projectsByChat(const std::vector<agent::DesktopProject>& projects) {
  std::map<std::string, const agent::DesktopProject*> byChat;
  for (const auto& project : projects)
    for (const auto& chatId : project.chatIds) byChat[chatId] = &project;
  return byChat;
}

// Trailing separators are skipped first: "C:\work\site\" becomes "C:/work/site/", the last other
// character is at 11 and the slash before it at 7, which leaves the 4 characters "site".
std::string folderName(std::string_view path) {
  std::string slashed(path);
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  const auto last = slashed.find_last_not_of('/');
  if (last == std::string::npos) return std::string(path);
  const auto start = slashed.find_last_of('/', last);
  return slashed.substr(start == std::string::npos ? 0 : start + 1, last - (start == std::string::npos ? 0 : start + 1) + 1);
}

// An identifier that matches no known model is shown as it is, so chats of a model no longer in
// the list keep a readable label.
std::string modelLabel(const std::string& identifier, const std::vector<chatmodel::DesktopModel>& models) {
  if (identifier.empty()) return {};
  if (const auto model = chatmodel::DesktopModel::matching(identifier, models)) return model->label;
  return identifier;
}

std::string assistantLabel(const ChatSummary& chat, const HistoryInputs& inputs) {
  if (!chat.assistentId.empty()) {
    // A name that is not in the map yet is replaced by the general assistant text, so the row can
    // be shown before the names are loaded.
    const auto name = inputs.assistantNames.find(chat.assistentId);
    return name != inputs.assistantNames.end() ? name->second : text(inputs, "HISTORY.CARD.TOOLTIPS.ASSISTANT_CHAT");
  }
  if (!chat.rolId.empty()) return text(inputs, "HISTORY.CARD.TOOLTIPS.ROLE_CHAT");
  if (!chat.lesId.empty()) return text(inputs, "HISTORY.CARD.TOOLTIPS.LESSON_CHAT");
  return {};
}

// `project` may be null. When it is set, its name takes the place column even if the chat has a
// work folder too.
HistoryRow rowFor(const ChatSummary& chat, const agent::DesktopProject* project, const HistoryInputs& inputs) {
  HistoryRow row;
  row.chat = chat;
  row.title = chat.titel.empty() ? text(inputs, "DESKTOP_PROJECTS.RUNS.UNTITLED") : chat.titel;
  if (project != nullptr) {
    row.place = project->name;
    row.placeIsProject = true;
  } else if (chat.workingDirectory) {
    row.place = folderName(*chat.workingDirectory);
  }
  row.model = modelLabel(chat.modelIdentifier, inputs.models);
  row.assistant = assistantLabel(chat, inputs);
  row.created = chat.createdDate.value_or(chat.lastModified);
  row.modified = chat.lastModified;
  // A chat without an expiry date gets a far date instead of an empty one, so in ascending order
  // it comes after the chats that do expire.
  row.expires = chat.expiresAt.value_or(kDistantFuture);
  return row;
}

// Every filter must agree. The date range looks at the last change, not at the creation, and weeks
// start on Monday here because the default of includes applies.
bool matches(const ChatSummary& chat, const agent::DesktopProject* project, const HistoryFilters& filters,
             const HistoryInputs& inputs) {
  if ((filters.scope == Scope::archived) != chat.archived) return false;
  if (filters.pinnedOnly && !chat.pinned) return false;
  if (filters.offlineOnly && !chat.offline) return false;
  if (!includes(filters.dateRange, chat.lastModified, inputs.now)) return false;
  if (filters.model && chat.modelIdentifier != *filters.model) return false;
  switch (filters.place.kind) {
    case PlaceFilter::Kind::all: break;
    case PlaceFilter::Kind::project:
      if (project == nullptr || project->id != filters.place.value) return false;
      break;
    case PlaceFilter::Kind::folder:
      // A chat in a project never matches a folder, just as folderOptions leaves such chats out of
      // the menu.
      if (project != nullptr || !chat.workingDirectory || keyOf(inputs, *chat.workingDirectory) != filters.place.value)
        return false;
      break;
    case PlaceFilter::Kind::none:
      if (project != nullptr || chat.workingDirectory) return false;
      break;
  }
  // Each case returns, so this has to stay the last check; one added below it would not be
  // reached.
  switch (filters.assistant.kind) {
    case AssistantFilter::Kind::all: return true;
    case AssistantFilter::Kind::plain: return chat.assistentId.empty() && chat.rolId.empty() && chat.lesId.empty();
    case AssistantFilter::Kind::assistant: return chat.assistentId == filters.assistant.value;
    case AssistantFilter::Kind::role: return !chat.rolId.empty();
    case AssistantFilter::Kind::lesson: return !chat.lesId.empty();
  }
  return true;
}

std::vector<HistoryRow> historyRows(const HistoryInputs& inputs, const HistoryFilters& filters, const SortOrder& order) {
  const auto byChat = projectsByChat(inputs.projects);
  // Split once for the whole list. A search that yields no terms leaves all filtered chats in.
  const std::vector<std::string> terms = workspace::searchTerms(filters.search);
  std::vector<HistoryRow> rows;
  for (const auto& chat : inputs.chats) {
    const auto found = byChat.find(chat.id);
    const agent::DesktopProject* project = found == byChat.end() ? nullptr : found->second;
    if (!matches(chat, project, filters, inputs)) continue;
    // The space keeps the title's last word apart from the first word of the search text.
    // Searching the stored title means the placeholder of an untitled chat is not found.
    if (!terms.empty() &&
        !workspace::containsAllTerms(terms, workspace::normalizeSearchText(chat.titel + " " + chat.zoekTekst)))
      continue;
    rows.push_back(rowFor(chat, project, inputs));
  }
  const core::NameCollation& names = historyNameOrder();
  // Descending order tests c > 0 instead of negating c < 0. The negation would be true for equal
  // rows both ways round, which std::stable_sort does not allow; this way ties keep their input
  // order in both directions.
  std::stable_sort(rows.begin(), rows.end(), [&order, &names](const HistoryRow& a, const HistoryRow& b) {
    const int c = compareRows(a, b, order.key, names);
    return order.ascending ? c < 0 : c > 0;
  });
  return rows;
}

// Duplicates are dropped by key, not by shown name, so "/a/site" and "/b/site" both stay although
// they sort as "site".
std::vector<std::string> folderOptions(const HistoryInputs& inputs) {
  const auto byChat = projectsByChat(inputs.projects);
  std::vector<std::string> keys;
  for (const auto& chat : inputs.chats) {
    if (byChat.contains(chat.id) || !chat.workingDirectory) continue;
    std::string key = keyOf(inputs, *chat.workingDirectory);
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(std::move(key));
  }
  historyNameOrder().sort(keys, [](const std::string& key) { return folderName(key); });
  return keys;
}

// The value remains the raw identifier, which matches compares; the label is for display and
// sorting only. Two identifiers with the same label therefore stay two options.
std::vector<Option> modelOptions(const HistoryInputs& inputs) {
  std::set<std::string> identifiers;
  for (const auto& chat : inputs.chats)
    if (!chat.modelIdentifier.empty()) identifiers.insert(chat.modelIdentifier);
  std::vector<Option> options;
  for (const auto& identifier : identifiers) options.push_back({identifier, modelLabel(identifier, inputs.models)});
  // The explicit return type hands out a reference; a deduced one would copy the label on each
  // call.
  historyNameOrder().sort(options, [](const Option& option) -> const std::string& { return option.label; });
  return options;
}

// Assistants whose names are not known share one general label but keep their own ids as values,
// so each can still be filtered on.
std::vector<Option> assistantOptions(const HistoryInputs& inputs) {
  std::set<std::string> ids;
  for (const auto& chat : inputs.chats)
    if (!chat.assistentId.empty()) ids.insert(chat.assistentId);
  std::vector<Option> options;
  for (const auto& id : ids) {
    const auto name = inputs.assistantNames.find(id);
    options.push_back(
        {id, name != inputs.assistantNames.end() ? name->second : text(inputs, "HISTORY.CARD.TOOLTIPS.ASSISTANT_CHAT")});
  }
  historyNameOrder().sort(options, [](const Option& option) -> const std::string& { return option.label; });
  return options;
}

std::size_t archivedCount(const std::vector<ChatSummary>& chats) {
  return static_cast<std::size_t>(std::count_if(chats.begin(), chats.end(), [](const ChatSummary& c) { return c.archived; }));
}

// With no limit record, 12 texts, 3 threads and 4 pictures give 15 of 400 chats and 8 of 20
// images. Raising the limits to at least 1 lets a caller divide by them.
Usage usageFrom(const std::optional<backend::DocumentData>& limits, std::int64_t texts, std::int64_t threads,
                std::int64_t pictures) {
  Usage usage;
  usage.chats = texts + threads;
  usage.chatLimit = std::max<std::int64_t>(1, limitOf(limits, "aantalChatberichten", kDefaultChatLimit));
  usage.images = 2 * pictures;
  usage.imageLimit = std::max<std::int64_t>(1, limitOf(limits, "aantalBeelden", kDefaultImageLimit));
  return usage;
}

}  // namespace corvane::history
