#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chatmodel/desktop_model.h"
#include "corvane/agent/runtime/desktop_project.h"
#include "corvane/backend/document_value.h"
#include "workspace/chat_summary.h"

namespace corvane::history {

using workspace::ChatSummary;
using Time = std::chrono::system_clock::time_point;

// Which chats the history lists: the active ones or the archived ones.
enum class Scope { active, archived };
// The filter on a chat's last change, in the user's calendar: the ranges
// overlap (today lies within week), `older` is the complement of `month`.
enum class DateRange { all, today, week, month, older };

struct PlaceFilter {
  enum class Kind { all, project, folder, none };
  Kind kind = Kind::all;
  std::string value;  // the project id or the folder key

  static PlaceFilter project(std::string id) { return {Kind::project, std::move(id)}; }
  static PlaceFilter folder(std::string key) { return {Kind::folder, std::move(key)}; }
  friend bool operator==(const PlaceFilter&, const PlaceFilter&) = default;
};

struct AssistantFilter {
  enum class Kind { all, plain, assistant, role, lesson };
  Kind kind = Kind::all;
  std::string value;  // the assistant id

  static AssistantFilter assistant(std::string id) { return {Kind::assistant, std::move(id)}; }
  friend bool operator==(const AssistantFilter&, const AssistantFilter&) = default;
};

// The table's columns as sort keys.
enum class SortKey { title, place, model, assistant, created, modified, expires };
struct SortOrder {
  SortKey key = SortKey::modified;
  bool ascending = false;  // newest first by default
  friend bool operator==(const SortOrder&, const SortOrder&) = default;
};

std::string_view rawValue(Scope scope) noexcept;
std::string_view rawValue(DateRange range) noexcept;
std::string_view rawValue(SortKey key) noexcept;
std::optional<Scope> scopeFrom(std::string_view raw) noexcept;
std::optional<DateRange> dateRangeFrom(std::string_view raw) noexcept;
std::optional<SortKey> sortKeyFrom(std::string_view raw) noexcept;
// "all", "project:<id>", "folder:<key>", "none" (the form the views pass).
std::string encode(const PlaceFilter& place);
std::optional<PlaceFilter> placeFilterFrom(std::string_view raw);
// "all", "plain", "role", "lesson", "assistant:<id>".
std::string encode(const AssistantFilter& assistant);
std::optional<AssistantFilter> assistantFilterFrom(std::string_view raw);

// Whether `time` lies in the range around `now`, in the local time zone;
// weeks start on `firstWeekday` (0 Sunday ... 6 Saturday).
bool includes(DateRange range, Time time, Time now, unsigned firstWeekday = 1);
// The first moment of the local calendar month of `now`.
Time monthStart(Time now);

// Everything the history's filters hold; the default filters nothing but
// archived chats.
struct HistoryFilters {
  Scope scope = Scope::active;
  std::string search;
  DateRange dateRange = DateRange::all;
  PlaceFilter place;
  std::optional<std::string> model;
  AssistantFilter assistant;
  bool pinnedOnly = false;
  bool offlineOnly = false;

  // A filter other than scope and search differs from its default.
  bool hasActiveFilters() const;
  void clearFilters();
};

// One row of the history table.
struct HistoryRow {
  enum class Kind { chat, assistant, role, lesson };

  ChatSummary chat;
  std::string title;
  std::string place;
  bool placeIsProject = false;
  std::string model;
  std::string assistant;
  Time created;
  Time modified;
  Time expires;

  Kind kind() const noexcept;
  friend bool operator==(const HistoryRow&, const HistoryRow&) = default;
};

// What the rows are built from. `folderKey` maps a raw work-folder path to
// the key folders are compared by (the model memoises the resolved path).
struct HistoryInputs {
  std::vector<ChatSummary> chats;  // cloud chats, then the offline ones
  std::vector<agent::DesktopProject> projects;
  std::vector<chatmodel::DesktopModel> models;
  std::map<std::string, std::string> assistantNames;
  std::function<std::string(std::string_view key)> text;
  std::function<std::string(const std::string& path)> folderKey;
  Time now = std::chrono::system_clock::now();
};

// Chat id to its project; a chat listed by two projects gets the later one.
std::map<std::string, const agent::DesktopProject*> projectsByChat(const std::vector<agent::DesktopProject>& projects);
// The last piece of a path split at slashes and backslashes; the path
// itself when no piece is left ("/" stays "/").
std::string folderName(std::string_view path);
std::string modelLabel(const std::string& identifier, const std::vector<chatmodel::DesktopModel>& models);
std::string assistantLabel(const ChatSummary& chat, const HistoryInputs& inputs);
HistoryRow rowFor(const ChatSummary& chat, const agent::DesktopProject* project, const HistoryInputs& inputs);
bool matches(const ChatSummary& chat, const agent::DesktopProject* project, const HistoryFilters& filters,
             const HistoryInputs& inputs);
// The rows the table shows: filtered, searched (stored title and search text
// only) and stably sorted; texts in the file browser's order of the interface
// language (core::NameCollation: case ignored, runs of digits by value).
std::vector<HistoryRow> historyRows(const HistoryInputs& inputs, const HistoryFilters& filters, const SortOrder& order);

struct Option {
  std::string value;
  std::string label;
  friend bool operator==(const Option&, const Option&) = default;
};
// Folder keys of the chats outside projects, by folder name; these and the
// options below in the same order of names as the rows.
std::vector<std::string> folderOptions(const HistoryInputs& inputs);
std::vector<Option> modelOptions(const HistoryInputs& inputs);
std::vector<Option> assistantOptions(const HistoryInputs& inputs);
std::size_t archivedCount(const std::vector<ChatSummary>& chats);

// This month's usage against the tenant's monthly limits.
struct Usage {
  std::int64_t chats = 0;
  std::int64_t chatLimit = 400;
  std::int64_t images = 0;
  std::int64_t imageLimit = 20;
  friend bool operator==(const Usage&, const Usage&) = default;
};
inline constexpr std::int64_t kDefaultChatLimit = 400;
inline constexpr std::int64_t kDefaultImageLimit = 20;
// From the tenant's first limit record (none: the defaults) and the counts
// of this month's message records by type; a limit below 1 becomes 1, each
// picture record counts as two images.
Usage usageFrom(const std::optional<backend::DocumentData>& limits, std::int64_t texts, std::int64_t threads,
                std::int64_t pictures);

}  // namespace corvane::history
