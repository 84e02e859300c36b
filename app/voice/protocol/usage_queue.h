#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "corvane/core/json_value.h"

namespace corvane::voice {

// The queue of Gemini usage estimates that still have to reach the backend,
// kept in the user's preferences under one key per user and tenant, oldest
// first. A report that fails stays queued; a session's newer estimate
// replaces its older one, so a session is reported once.
namespace usage_queue {

// "native.gemini.usage.<tenantId>.<uid>".
std::string key(const std::string& tenantId, const std::string& uid);

// The stored value as a list of entries; anything that is not a list of
// objects counts as empty.
core::JSONValue::Array entries(const std::optional<core::JSONValue>& stored);

// The queue after a checkpoint of a running session: the estimate with
// "sessionId", "chatId" and "locale" added, in place of that session's
// earlier entry, at the end.
core::JSONValue::Array checkpointed(core::JSONValue::Array queue, core::JSONValue estimate, const std::string& sessionId,
                                    const std::string& chatId, const std::string& locale);

// The entries still worth sending at `now`: a "startedAt" that parses as an
// internet date and time less than 24 hours ago (or later). `dropped` says
// whether anything was left out.
core::JSONValue::Array recent(const core::JSONValue::Array& queue, std::chrono::system_clock::time_point now,
                              bool& dropped);

// The queue without the entries of the reported entry's session (two
// entries without a text "sessionId" count as the same session).
core::JSONValue::Array withoutSessionOf(core::JSONValue::Array queue, const core::JSONValue& reported);

// Whether the entry belongs to the session `sessionId` (a running session's
// entry waits until it stopped).
bool ofSession(const core::JSONValue& entry, const std::string& sessionId);

// An internet date and time ("2026-12-29T09:15:00Z", "+01:00", fractions).
std::optional<std::chrono::system_clock::time_point> parseInternetTime(const std::string& text);

}  // namespace usage_queue
}  // namespace corvane::voice
