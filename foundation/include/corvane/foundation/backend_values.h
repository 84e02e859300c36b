#pragma once

#include <chrono>
#include <exception>
#include <optional>
#include <string>

#include "corvane/backend/document_value.h"
#include "corvane/core/error.h"
#include "corvane/core/json_value.h"

// Small readings of values that come from the backend (stored records and
// callable replies), shared by every screen that handles them.
namespace corvane::foundation {

using BackendTime = std::chrono::system_clock::time_point;

// A date from a stored or returned value, tried in this order: a stored
// timestamp; a map holding the number "_seconds" (else "seconds") as
// seconds since 1970 UTC, fractions kept, nanoseconds ignored; an internet
// date-time text (date, "T", time with or without a fraction, "Z" or an
// offset); a plain number as milliseconds since 1970 UTC. Anything else,
// and no value, gives none.
std::optional<BackendTime> backendDate(const backend::DocumentValue* value);
std::optional<BackendTime> backendDate(const backend::DocumentValue& value);
std::optional<BackendTime> backendDate(const core::JSONValue& value);

// The value with every timestamp in it made a date: callable replies carry
// a stored timestamp as the map {"_seconds": n, "_nanoseconds": m} (exactly
// these two integer members), which becomes the timestamp it denotes; maps
// and lists are converted member by member; every other value stays.
backend::DocumentValue normalizedDocumentValue(const backend::DocumentValue& value);
// A callable reply (JSON) as a normalised document value.
backend::DocumentValue normalizedDocumentValue(const core::JSONValue& value);

// A failure whose message is already the user's text (a screen's own
// localised refusal, such as a policy that could not be saved).
class UserFacingError : public Error {
 public:
  using Error::Error;
};

// The user message of a failed backend call: a UserFacingError's own text;
// for a callable refused as invalid-argument, permission-denied or
// failed-precondition the backend's own message (when it sent one);
// otherwise nativeErrorMessage.
std::string callableErrorMessage(const std::exception& error);
std::string callableErrorMessage(std::exception_ptr error);

}  // namespace corvane::foundation
