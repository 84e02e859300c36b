#pragma once

#include <string>
#include <string_view>

#include "corvane/core/clock.h"

namespace corvane::core {

// `then` as seen from `now`, in words of `language` ("nl", "en", ...):
// "now", "5 minutes ago", "yesterday", "last week", "in 2 hours". The unit
// is the largest one of the calendar difference that is not zero (years,
// months, weeks, days, hours, minutes, seconds), counted in `timeZone` (an
// IANA name; empty: the system's), and the text uses the named form where
// the language has one (yesterday rather than 1 day ago), with whole unit
// names. Empty when the language's data is missing.
std::string relativeDateText(Clock::SystemTime then, Clock::SystemTime now, std::string_view language,
                             std::string_view timeZone = {});

}  // namespace corvane::core
