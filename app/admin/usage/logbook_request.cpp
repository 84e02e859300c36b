/*
 * Turns the logbook page's filter into a backend request and the backend's answer back into
 * records. The same filter gives the date check, the request payload and a text key whose change
 * tells the page to reload. An answer is parsed strictly where entries are concerned, and its
 * records can then be merged into a list without repeating an id. The functions share no state;
 * calendar days come from the passed `dayStart`.
 */
#include "admin/usage/logbook_request.h"

#include <cstdio>
#include <set>

#include "admin/model/admin_types.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

constexpr std::size_t kSearchCharacters = 100;

// The first `count` characters (code points) of UTF-8 text.
std::string firstCharacters(const std::string& text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character, so only lead bytes count and the cut never
    // splits one.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (seen == count) return text.substr(0, i);
    ++seen;
  }
  return text;
}

// "2026-03-04T00:00:00Z".
std::string utcText(std::chrono::sys_seconds moment) {
  // Rounds down, also before 1970, so the time of day is never negative.
  const auto day = std::chrono::floor<std::chrono::days>(moment);
  const std::chrono::year_month_day date{day};
  const std::chrono::hh_mm_ss time{moment - day};
  char out[32];
  std::snprintf(out, sizeof out, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return out;
}

}  // namespace

bool logbookDatesValid(const LogbookFilter& filter, const DayStart& dayStart) {
  if (!filter.useFrom || !filter.useUntil) return true;
  const auto from = dayStart(filter.from, 0);
  const auto until = dayStart(filter.until, 0);
  // A day that cannot be computed does not block the request; the payload leaves that bound out.
  if (!from || !until) return true;
  return *until >= *from;
}

JSONValue logbookRequestPayload(const LogbookFilter& filter, const DayStart& dayStart) {
  JSONValue payload =
      JSONValue::object({{"search", firstCharacters(filter.search, kSearchCharacters)}, {"type", filter.type}});
  if (filter.useFrom)
    if (const auto from = dayStart(filter.from, 0)) payload["from"] = JSONValue(utcText(*from));
  // Offset 1 keeps the whole until day inside the exclusive end: 4 March in UTC sends
  // 2026-03-05T00:00:00Z.
  if (filter.useUntil)
    if (const auto until = dayStart(filter.until, 1)) payload["until"] = JSONValue(utcText(*until));
  return payload;
}

std::string logbookReloadKey(const LogbookFilter& filter, bool system) {
  const auto flag = [](bool on) { return on ? std::string("true") : std::string("false"); };
  // The free search text goes last, so a "|" typed in it cannot shift another field.
  return filter.type + "|" + std::to_string(filter.hours) + "|" + flag(filter.useFrom) + "|" + flag(filter.useUntil) +
         "|" + std::to_string(filter.from.time_since_epoch().count()) + "|" +
         std::to_string(filter.until.time_since_epoch().count()) + "|" + (system ? filter.search : std::string());
}

LogbookPage systemLogbookPage(const JSONValue& answer) {
  const auto* entries = answer.member("entries");
  if (entries == nullptr || !entries->isArray()) throw unavailable("the logbook answer has no entries");
  LogbookPage page;
  for (const auto& entry : *entries->arrayValue()) {
    if (!entry.isObject()) throw unavailable("a logbook entry is not a map");
    const auto id = entry.string("id");
    if (!id || id->empty()) throw unavailable("a logbook entry has no id");
    JSONValue data = entry;
    data["scopeName"] = JSONValue(entry.string("functieNaam").value_or(*id));
    data["createdAt"] = JSONValue(entry.string("datum").value_or(""));
    page.records.push_back({*id, std::move(data)});
  }
  // Missing or mistyped paging values do not refuse the page: the cursor stays empty and `hasMore`
  // false.
  if (const auto* cursor = answer.member("cursor"); cursor && cursor->isObject()) page.cursor = *cursor;
  if (const auto* more = answer.member("hasMore"); more && more->isBool()) page.hasMore = *more->boolValue();
  return page;
}

void appendNewLogbookRecords(std::vector<NativeInsightRecord>& records, std::vector<NativeInsightRecord> page) {
  std::set<std::string, std::less<>> ids;
  for (const auto& record : records) ids.insert(record.id);
  // The set grows along the way, so repeats within the page go too: a, b plus b, c, c gives a, b,
  // c. The record already held wins.
  for (auto& record : page)
    if (ids.insert(record.id).second) records.push_back(std::move(record));
}

}  // namespace corvane::app::admin
