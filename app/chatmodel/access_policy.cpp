#include "chatmodel/access_policy.h"

#include <charconv>
#include <ctime>
#include <string>

#include "corvane/agent/model/decode_error.h"

namespace corvane::chatmodel {

using agent::DecodeError;
using agent::DecodeErrorCode;

namespace {

bool requiredFlag(const core::JSONValue& value, const char* key) {
  const core::JSONValue* member = value.member(key);
  if (!member || member->isNull()) throw DecodeError(DecodeErrorCode::missingKey, "NativeAccessPolicy", key, std::string("missing ") + key);
  if (!member->isBool()) throw DecodeError(DecodeErrorCode::wrongType, "NativeAccessPolicy", key, std::string(key) + " is not a Boolean");
  return *member->boolValue();
}

// An optional sign and at least one digit, nothing else, in 64-bit range.
std::optional<std::int64_t> signedDecimal(std::string_view text) {
  std::size_t at = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    at = 1;
  }
  const std::string_view digits = text.substr(at);
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  const std::string signedDigits = (negative ? "-" : "") + std::string(digits);
  std::int64_t value = 0;
  const auto [ptr, ec] = std::from_chars(signedDigits.data(), signedDigits.data() + signedDigits.size(), value);
  if (ec != std::errc() || ptr != signedDigits.data() + signedDigits.size()) return std::nullopt;
  return value;
}

// The local wall time of `parts` (DST decided by the zone), or none when
// the calendar cannot represent it.
std::optional<std::chrono::system_clock::time_point> localTime(std::tm parts) {
  parts.tm_isdst = -1;
  errno = 0;
  const std::time_t t = std::mktime(&parts);
  if (t == static_cast<std::time_t>(-1) && errno != 0) return std::nullopt;
  return std::chrono::system_clock::from_time_t(t);
}

}  // namespace

NativeAccessPolicy NativeAccessPolicy::fromJSON(const core::JSONValue& value) {
  if (!value.isObject()) throw DecodeError(DecodeErrorCode::notAnObject, "NativeAccessPolicy", "", "policy is not an object");
  NativeAccessPolicy p;
  p.geslotenModus = requiredFlag(value, "geslotenModus");
  p.transcriptionAllowed = requiredFlag(value, "transcriptionAllowed");
  p.fileUploadAllowed = requiredFlag(value, "fileUploadAllowed");
  p.assistantsAllowed = requiredFlag(value, "assistantsAllowed");
  p.supportAllowed = requiredFlag(value, "supportAllowed");
  return p;
}

std::optional<std::chrono::system_clock::time_point> retentionEndDate(const std::optional<std::string_view>& choice,
                                                                      std::chrono::system_clock::time_point reference) {
  if (!choice) return std::nullopt;
  const std::time_t seconds = std::chrono::system_clock::to_time_t(
      std::chrono::floor<std::chrono::seconds>(reference));
  std::tm parts{};
  if (!localtime_r(&seconds, &parts)) return std::nullopt;

  if (*choice == "summer") {
    if (parts.tm_mon + 1 >= 8) parts.tm_year += 1;
    parts.tm_mon = 7;
    parts.tm_mday = 1;
    parts.tm_hour = parts.tm_min = parts.tm_sec = 0;
    return localTime(parts);
  }
  const auto months = signedDecimal(*choice);
  if (!months) return std::nullopt;
  // Year 1 to 9999 is all a date can be here; anything further has no end
  // date rather than a wrapped one.
  const std::int64_t totalMonths = static_cast<std::int64_t>(parts.tm_year) * 12 + parts.tm_mon;
  if (*months > 12 * 10000 || *months < -12 * 10000) return std::nullopt;
  const std::int64_t target = totalMonths + *months;
  if (target < (1 - 1900) * 12 || target > (9999 - 1900) * 12 + 11) return std::nullopt;
  const int day = parts.tm_mday > 0 ? parts.tm_mday : 1;
  std::tm first = parts;
  first.tm_year = static_cast<int>(target / 12 - (target % 12 < 0 ? 1 : 0));
  first.tm_mon = static_cast<int>(((target % 12) + 12) % 12);
  first.tm_mday = 1;
  // Adding the days as calendar days (mktime carries them into the next
  // month) keeps the wall-clock time across a DST change.
  first.tm_mday += day - 1;
  return localTime(first);
}

}  // namespace corvane::chatmodel
