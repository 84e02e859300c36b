#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::app::admin {

// The search filter of the administration tables: the query trimmed of
// blanks; empty matches every row, else any field containing it (case
// ignored), the fields tried in order.
bool adminQueryMatches(std::string_view query, const std::vector<std::string>& fields);

// "first prefix last", each part trimmed of blanks; not trimmed again.
std::string adminPersonFullName(std::string_view first, std::string_view prefix, std::string_view last);

// The school year holding a date: months 1-7 give "Y-1/Y", 8-12 "Y/Y+1".
std::string schoolYearLabel(int year, int month);

// The average session length of an account's statistics, "%02d:%02d:%02d",
// rounded half away from zero; hours uncapped. No sessions, or an average
// that is not finite, read 00:00:00.
std::string averageDurationText(std::int64_t count, double totalSeconds);

// Fewer than two words: the first three characters; else the first
// character of every word. Upper-cased.
std::string nameInitials(std::string_view text);

// One value of a form field: the keys "fontSize" (9-12), "fontFamily" (three
// names) and "order" (0-100000) first, then the kinds "color" and "url".
bool formFieldValueIsValid(std::string_view value, std::string_view key, std::string_view kind);

// "#" and six hexadecimal digits, either case.
bool isColourText(std::string_view value);
// The whole text matches ^[^\s@]+@[^\s@]+\.[^\s@]+$.
bool isEmailAddress(std::string_view value);
// A link with scheme "http" or "https" (lower case), a host, and neither
// user name nor password.
bool isWebAddress(std::string_view value);

}  // namespace corvane::app::admin
