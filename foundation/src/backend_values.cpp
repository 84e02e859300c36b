/*
 * Converts loosely typed backend values into dates and timestamps, and backend errors into
 * messages for the user. The backendDate() overloads meet in the pointer version, which chooses a
 * reading by the kind of value. normalizedDocumentValue() walks a whole value and turns maps that
 * spell out a timestamp into real ones. Input that does not fit gives no date, or stays as it was,
 * instead of throwing here.
 */
#include "corvane/foundation/backend_values.h"

#include <cmath>

#include "corvane/backend/functions.h"
#include "corvane/foundation/file_failure.h"

namespace corvane::foundation {
namespace {

std::optional<BackendTime> fromSeconds(double seconds) {
  if (!std::isfinite(seconds)) return std::nullopt;
  // Beyond the clock's range a date cannot be held.
  if (std::fabs(seconds) > 9.0e9) return std::nullopt;
  // Rounded to whole nanoseconds, so 1.001 s is 1001 ms and not a hair less.
  return BackendTime(std::chrono::duration_cast<BackendTime::duration>(std::chrono::nanoseconds(std::llround(seconds * 1e9))));
}

// The text must be a full internet date-time: a date, "T" and a time with a
// zone; a bare date or a time without zone is not a moment.
std::optional<BackendTime> fromText(const std::string& text) {
  const auto t = text.find('T');
  // The "T" must follow a ten-character date, and the shortest accepted form,
  // "2024-01-01T00:00:00Z", has 20 characters.
  if (t != 10 || text.size() < 20) return std::nullopt;
  const char last = text.back();
  // An offset such as "+02:00" has its sign sixth from the end and its colon third from the end.
  const bool zoned = last == 'Z' || last == 'z' ||
                     (text.size() > 6 && (text[text.size() - 6] == '+' || text[text.size() - 6] == '-') &&
                      text[text.size() - 3] == ':');
  if (!zoned) return std::nullopt;
  const auto parsed = backend::Timestamp::parseRfc3339(text);
  if (!parsed) return std::nullopt;
  return parsed->toTimePoint();
}

}  // namespace

// Accepts null, so the result of a member lookup can be passed on without a check.
std::optional<BackendTime> backendDate(const backend::DocumentValue* value) {
  if (value == nullptr) return std::nullopt;
  using Kind = backend::DocumentValue::Kind;
  switch (value->kind()) {
    case Kind::timestamp:
      return value->timestampValue()->toTimePoint();
    case Kind::map: {
      // The underscored spelling wins when both are present. A nanoseconds member is not read, so
      // such a date has whole seconds unless the seconds value itself has a fraction.
      const backend::DocumentValue* seconds = value->member("_seconds");
      if (seconds == nullptr) seconds = value->member("seconds");
      if (seconds == nullptr || !seconds->isNumber()) return std::nullopt;
      return fromSeconds(*seconds->numberValue());
    }
    case Kind::string:
      return fromText(*value->stringValue());
    case Kind::integer:
    case Kind::doubleValue:
      // A bare number is in milliseconds, unlike the seconds inside a map: 1500 is 1.5 s after the
      // epoch.
      return fromSeconds(*value->numberValue() / 1000.0);
    default:
      return std::nullopt;
  }
}

std::optional<BackendTime> backendDate(const backend::DocumentValue& value) { return backendDate(&value); }

std::optional<BackendTime> backendDate(const core::JSONValue& value) {
  const backend::DocumentValue converted = backend::DocumentValue::fromJSON(value);
  return backendDate(&converted);
}

backend::DocumentValue normalizedDocumentValue(const backend::DocumentValue& value) {
  if (const auto* members = value.mapValue()) {
    // The size must be exactly two, so a map that has further members stays a map and loses
    // nothing.
    if (members->size() == 2) {
      const auto* seconds = value.member("_seconds");
      const auto* nanos = value.member("_nanoseconds");
      // Both parts must be integers and the nanoseconds within 0 to 999,999,999, which also makes
      // the cast to 32 bits lossless. Otherwise the value is treated as an ordinary map.
      if (seconds != nullptr && nanos != nullptr && seconds->integerValue() && nanos->integerValue() &&
          *nanos->integerValue() >= 0 && *nanos->integerValue() < 1'000'000'000) {
        return backend::Timestamp{*seconds->integerValue(), static_cast<std::int32_t>(*nanos->integerValue())};
      }
    }
    // Rebuilt member by member, so timestamps nested at any depth are converted too.
    backend::DocumentValue::Map converted;
    for (const auto& [key, member] : *members) converted.emplace(key, normalizedDocumentValue(member));
    return converted;
  }
  if (const auto* elements = value.arrayValue()) {
    backend::DocumentValue::Array converted;
    converted.reserve(elements->size());
    for (const auto& element : *elements) converted.push_back(normalizedDocumentValue(element));
    return converted;
  }
  return value;
}

backend::DocumentValue normalizedDocumentValue(const core::JSONValue& value) {
  return normalizedDocumentValue(backend::DocumentValue::fromJSON(value));
}

// A UserFacingError speaks for itself. A functions error shows its own text for three codes, and
// only if that text is not empty; everything else gets the general native message.
std::string callableErrorMessage(const std::exception& error) {
  if (const auto* own = dynamic_cast<const UserFacingError*>(&error)) return own->what();
  if (const auto* callable = dynamic_cast<const backend::FunctionsError*>(&error)) {
    switch (callable->code()) {
      case backend::FunctionsErrorCode::invalidArgument:
      case backend::FunctionsErrorCode::permissionDenied:
      case backend::FunctionsErrorCode::failedPrecondition:
        if (*callable->what() != '\0') return callable->what();
        break;
      default:
        break;
    }
  }
  return nativeErrorMessage(error);
}

std::string callableErrorMessage(std::exception_ptr error) {
  try {
    // Rethrowing a null pointer is undefined, hence the check. Null, and exceptions not derived
    // from std::exception, end at the last return.
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& caught) {
    return callableErrorMessage(caught);
  } catch (...) {
  }
  return nativeErrorMessage(error);
}

}  // namespace corvane::foundation
