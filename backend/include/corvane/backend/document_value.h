#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "corvane/core/bytes.h"
#include "corvane/core/json_value.h"

namespace corvane::backend {

// A point in time with nanosecond precision, as documents store it.
// `nanos` is always in [0, 1e9).
struct Timestamp {
  std::int64_t seconds = 0;
  std::int32_t nanos = 0;

  static Timestamp fromTimePoint(std::chrono::system_clock::time_point time) noexcept;
  static Timestamp fromUnixMillis(std::int64_t millis) noexcept;
  std::chrono::system_clock::time_point toTimePoint() const noexcept;
  std::int64_t toUnixMillis() const noexcept;
  // RFC 3339 in UTC with nine fraction digits: "2024-05-01T12:00:00.000000000Z".
  std::string rfc3339() const;
  // Accepts RFC 3339 with any fraction (up to nine digits) and "Z" or an offset.
  static std::optional<Timestamp> parseRfc3339(std::string_view text);

  friend auto operator<=>(const Timestamp&, const Timestamp&) = default;
  friend bool operator==(const Timestamp&, const Timestamp&) = default;
};

struct GeoPoint {
  double latitude = 0;
  double longitude = 0;
  friend bool operator==(const GeoPoint&, const GeoPoint&) = default;
};

// A reference to another document: its database name and its path
// ("chats/abc"). Validated when a document holding it is written.
struct DocumentReference {
  std::string database;
  std::string path;
  friend bool operator==(const DocumentReference&, const DocumentReference&) = default;
};

// Placeholder for "the commit time of the write that stores me". Only valid
// inside writes (set, update, transactions); never appears in a snapshot.
struct ServerTimestamp {
  friend bool operator==(const ServerTimestamp&, const ServerTimestamp&) = default;
};

// One typed document field value. Integers (64-bit) and doubles stay apart,
// unlike in JSONValue, and so do timestamps, bytes and references.
class DocumentValue {
 public:
  // The order of cases is the platform's type order for queries, except that
  // integer and double form one "number" rank and the marker sorts last.
  enum class Kind : std::uint8_t {
    null,
    boolean,
    integer,
    doubleValue,
    timestamp,
    string,
    bytes,
    reference,
    geoPoint,
    array,
    map,
    serverTimestamp,
  };
  using Array = std::vector<DocumentValue>;
  using Map = std::map<std::string, DocumentValue, std::less<>>;

  DocumentValue() noexcept;  // null
  DocumentValue(std::nullptr_t) noexcept;
  DocumentValue(bool value) noexcept;
  DocumentValue(int value) noexcept;
  DocumentValue(std::int64_t value) noexcept;
  DocumentValue(double value) noexcept;
  DocumentValue(const char* text);
  DocumentValue(std::string text) noexcept;
  DocumentValue(std::string_view text);
  DocumentValue(core::Bytes bytes) noexcept;
  DocumentValue(Timestamp time) noexcept;
  DocumentValue(std::chrono::system_clock::time_point time) noexcept;
  DocumentValue(GeoPoint point) noexcept;
  DocumentValue(DocumentReference reference) noexcept;
  DocumentValue(ServerTimestamp marker) noexcept;
  DocumentValue(Array elements) noexcept;
  DocumentValue(Map members) noexcept;

  static DocumentValue serverTimestamp() noexcept { return DocumentValue(ServerTimestamp{}); }

  Kind kind() const noexcept { return static_cast<Kind>(storage_.index()); }
  bool isNull() const noexcept { return kind() == Kind::null; }
  bool isNumber() const noexcept { return kind() == Kind::integer || kind() == Kind::doubleValue; }

  // Accessors never fail: another kind reads as absent / nullptr.
  std::optional<bool> boolValue() const noexcept;
  std::optional<std::int64_t> integerValue() const noexcept;
  // A double, or an integer converted to double.
  std::optional<double> numberValue() const noexcept;
  std::optional<Timestamp> timestampValue() const noexcept;
  const std::string* stringValue() const noexcept;
  const core::Bytes* bytesValue() const noexcept;
  const DocumentReference* referenceValue() const noexcept;
  std::optional<GeoPoint> geoPointValue() const noexcept;
  const Array* arrayValue() const noexcept;
  const Map* mapValue() const noexcept;
  Array* mutableArray() noexcept;
  Map* mutableMap() noexcept;

  // A member of a map value; nullptr otherwise.
  const DocumentValue* member(std::string_view key) const noexcept;

  // Conversion from JSON:
  //   null, bool, string, array -> the same kind; object -> map;
  //   a number that is integral and within (-2^53, 2^53) -> integer,
  //   every other number -> double.
  // Nothing else is produced: JSON has no timestamps, bytes or references.
  static DocumentValue fromJSON(const core::JSONValue& json);
  // Conversion to JSON (lossy where JSON has no such type):
  //   integer, double -> number (integers beyond 2^53 lose precision);
  //   timestamp -> RFC 3339 text (see Timestamp::rfc3339);
  //   bytes -> standard base64 text; reference -> its path text;
  //   geo point -> {"latitude": .., "longitude": ..};
  //   server-timestamp marker -> null; map -> object; the rest as is.
  core::JSONValue toJSON() const;

  // Structural equality: same kind and payload; integer 1 and double 1.0
  // differ here (use compareDocumentValues for query semantics); doubles by
  // IEEE equality.
  friend bool operator==(const DocumentValue& a, const DocumentValue& b);

 private:
  std::variant<std::nullptr_t, bool, std::int64_t, double, Timestamp, std::string, core::Bytes,
               DocumentReference, GeoPoint, Array, Map, ServerTimestamp>
      storage_;
};

using DocumentData = DocumentValue::Map;

// The query order of the platform: null < bool < number < timestamp < string
// < bytes < reference < geo point < array < map. Integers and doubles compare
// by numeric value (1 == 1.0, NaN below every other number and equal to
// itself); strings by UTF-8 bytes; bytes bytewise; references by path
// segments; geo points by latitude then longitude; arrays element by element,
// then by length; maps by their sorted keys and values, then by size.
// Returns <0, 0 or >0.
int compareDocumentValues(const DocumentValue& a, const DocumentValue& b) noexcept;

// Query equality: compareDocumentValues(a, b) == 0.
bool queryEquals(const DocumentValue& a, const DocumentValue& b) noexcept;

// JSON object <-> document fields (see DocumentValue::fromJSON / toJSON).
// A non-object JSON value gives BackendError(invalidArgument).
DocumentData documentDataFromJSON(const core::JSONValue& json);
core::JSONValue documentDataToJSON(const DocumentData& data);

}  // namespace corvane::backend
