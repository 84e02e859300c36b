/*
 * Picks a display name and a moment out of an insight record. The name is taken straight from the
 * record's members, while the date goes through a strict hand-written parser that must consume the
 * whole text. The record reader runs that parser twice on the same text, first demanding a
 * fraction and then forbidding one, since a single call accepts just one of the two forms.
 */
#include "admin/values/insight_records.h"

namespace corvane::app::admin {
namespace {

using Clock = std::chrono::system_clock;

// Bounds are checked here, so callers may pass a position past the end. A sign or space fails, as
// only ASCII digits count.
bool digits(std::string_view text, std::size_t at, std::size_t count, int& out) {
  if (at + count > text.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    out = out * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

std::optional<Clock::time_point> parseInternetDateTime(std::string_view text, bool fraction) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The length test must stay ahead of text[4] and the later direct indexing.
  if (!digits(text, 0, 4, year) || text.size() < 19 || text[4] != '-' || !digits(text, 5, 2, month) || text[7] != '-' ||
      !digits(text, 8, 2, day) || (text[10] != 'T' && text[10] != 't') || !digits(text, 11, 2, hour) || text[13] != ':' ||
      !digits(text, 14, 2, minute) || text[16] != ':' || !digits(text, 17, 2, second))
    return std::nullopt;
  std::size_t at = 19;
  std::chrono::nanoseconds sub{0};
  if (fraction) {
    if (at >= text.size() || text[at] != '.') return std::nullopt;
    ++at;
    const std::size_t start = at;
    // The first digit is worth 100,000,000 ns, so ".25" adds 200,000,000 and 50,000,000. After
    // nine digits the scale is 0, and further digits are accepted but add nothing.
    std::int64_t scale = 100000000;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      sub += std::chrono::nanoseconds((text[at] - '0') * scale);
      scale /= 10;
      ++at;
    }
    if (at == start) return std::nullopt;
  }
  if (at >= text.size()) return std::nullopt;
  std::chrono::minutes offset{0};
  if (text[at] == 'Z' || text[at] == 'z') {
    ++at;
  } else if (text[at] == '+' || text[at] == '-') {
    int oh = 0, om = 0;
    if (!digits(text, at + 1, 2, oh) || at + 3 >= text.size() || text[at + 3] != ':' || !digits(text, at + 4, 2, om) ||
        oh > 23 || om > 59)
      return std::nullopt;
    offset = std::chrono::hours(oh) + std::chrono::minutes(om);
    if (text[at] == '-') offset = -offset;
    at += 6;
  } else {
    return std::nullopt;
  }
  if (at != text.size()) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  // Second 60 passes and rolls into the next minute; 30 February fails date.ok().
  if (!date.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  const auto local = std::chrono::sys_days(date) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
                     std::chrono::seconds(second);
  // Subtracting the offset gives UTC: 10:00+02:00 becomes 08:00.
  return std::chrono::time_point_cast<Clock::duration>(local - offset + sub);
}

std::string insightDisplayName(std::string_view fallback, const core::JSONValue& record) {
  for (const char* key : {"themeName", "scopeName"})
    if (const auto* value = record.member(key); value && value->isString()) return *value->stringValue();
  return std::string(fallback);
}

// A non-empty but malformed "createdAt" yields none; "periodStart" is not tried then.
std::optional<Clock::time_point> insightRecordDate(const core::JSONValue& record) {
  std::string text;
  const auto* created = record.member("createdAt");
  const auto* period = record.member("periodStart");
  if (created && created->isString() && !created->stringValue()->empty())
    text = *created->stringValue();
  else if (period && period->isString())
    text = *period->stringValue();
  if (auto date = parseInternetDateTime(text, true)) return date;
  return parseInternetDateTime(text, false);
}

}  // namespace corvane::app::admin
