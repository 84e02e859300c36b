/*
 * Edits the list of waiting usage estimates as plain values: each function takes a queue or entry
 * and returns a result, and storing it is left to the caller. Stored data passes through entries
 * first, checkpointed adds or renews a session's estimate, recent leaves out old ones and
 * withoutSessionOf removes what was reported. Sessions are matched through sessionOf, and ages
 * rest on parseInternetTime.
 */
#include "voice/protocol/usage_queue.h"

#include <cctype>
#include <ctime>

namespace corvane::voice::usage_queue {
namespace {

using core::JSONValue;

std::optional<std::string> sessionOf(const JSONValue& entry) { return entry.string("sessionId"); }

// Reads exactly `count` digits and sets `out` on success alone; text that ends too early fails
// instead of being read past its end.
bool digits(const std::string& text, std::size_t at, std::size_t count, int& out) {
  if (at + count > text.size()) return false;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    value = value * 10 + (text[i] - '0');
  }
  out = value;
  return true;
}

}  // namespace

std::string key(const std::string& tenantId, const std::string& uid) {
  return "native.gemini.usage." + tenantId + "." + uid;
}

JSONValue::Array entries(const std::optional<JSONValue>& stored) {
  if (!stored || !stored->isArray()) return {};
  for (const JSONValue& entry : *stored->arrayValue()) {
    // One entry that is not an object empties the whole result, so later code can read members
    // from each entry.
    if (!entry.isObject()) return {};
  }
  return *stored->arrayValue();
}

JSONValue::Array checkpointed(JSONValue::Array queue, JSONValue estimate, const std::string& sessionId,
                              const std::string& chatId, const std::string& locale) {
  // An estimate that is not an object leaves the queue as it was, including the session's earlier
  // entry.
  if (!estimate.isObject()) return queue;
  std::erase_if(queue, [&](const JSONValue& entry) { return sessionOf(entry) == sessionId; });
  estimate["sessionId"] = sessionId;
  estimate["chatId"] = chatId;
  estimate["locale"] = locale;
  queue.push_back(std::move(estimate));
  return queue;
}

JSONValue::Array recent(const JSONValue::Array& queue, std::chrono::system_clock::time_point now, bool& dropped) {
  dropped = false;
  JSONValue::Array kept;
  for (const JSONValue& entry : queue) {
    const auto started = entry.string("startedAt");
    const auto at = started ? parseInternetTime(*started) : std::nullopt;
    // An entry exactly 24 hours old is dropped. One from the future has a negative age and stays,
    // which tolerates a clock that was set back.
    if (at && now - *at < std::chrono::hours(24)) {
      kept.push_back(entry);
    } else {
      dropped = true;
    }
  }
  return kept;
}

JSONValue::Array withoutSessionOf(JSONValue::Array queue, const JSONValue& reported) {
  const auto session = sessionOf(reported);
  std::erase_if(queue, [&](const JSONValue& entry) { return sessionOf(entry) == session; });
  return queue;
}

bool ofSession(const JSONValue& entry, const std::string& sessionId) { return sessionOf(entry) == sessionId; }

std::optional<std::chrono::system_clock::time_point> parseInternetTime(const std::string& text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!digits(text, 0, 4, year) || text.size() < 19 || text[4] != '-' || !digits(text, 5, 2, month) ||
      text[7] != '-' || !digits(text, 8, 2, day) || (text[10] != 'T' && text[10] != 't') ||
      !digits(text, 11, 2, hour) || text[13] != ':' || !digits(text, 14, 2, minute) || text[16] != ':' ||
      !digits(text, 17, 2, second)) {
    return std::nullopt;
  }
  // Second 60 admits a leap second; timegm carries it into the next minute.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  std::size_t at = 19;
  if (at < text.size() && text[at] == '.') {
    ++at;
    const std::size_t first = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
    // A dot needs at least one digit after it. The fraction is checked but not added, so the
    // result has whole seconds.
    if (at == first) return std::nullopt;
  }
  int offsetMinutes = 0;
  if (at < text.size() && (text[at] == 'Z' || text[at] == 'z')) {
    ++at;
  } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    int h = 0, m = 0;
    if (!digits(text, at + 1, 2, h) || at + 3 >= text.size() || text[at + 3] != ':' || !digits(text, at + 4, 2, m) ||
        h > 23 || m > 59) {
      return std::nullopt;
    }
    // "+01:00" gives 60 and "-05:30" gives -330. The offset is subtracted at the end, so
    // 10:15+01:00 becomes 09:15 UTC.
    offsetMinutes = (text[at] == '+' ? 1 : -1) * (h * 60 + m);
    at += 6;
  } else {
    return std::nullopt;  // an internet time always names its zone
  }
  if (at != text.size()) return std::nullopt;
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // timegm reads the fields as UTC; mktime would apply the machine's own time zone.
  const std::time_t utc = timegm(&tm);
  return std::chrono::system_clock::from_time_t(utc) - std::chrono::minutes(offsetMinutes);
}

}  // namespace corvane::voice::usage_queue
