/*
 * Holds one document value as a variant, converts it to and from JSON and orders values of any
 * type. Timestamps are brought into one normal form by fromNanos, whichever way they are made.
 * JSON has fewer types, so a timestamp, bytes or a reference written by toJSON comes back from
 * fromJSON as a plain string. compareDocumentValues ranks by type first and content second, and
 * queryEquals rests on it; operator== compares the stored variants instead, so integer 1 and
 * double 1.0 differ there.
 */
#include "corvane/backend/document_value.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "corvane/backend/backend_error.h"
#include "corvane/core/base64.h"

namespace corvane::backend {

// ---- Timestamp --------------------------------------------------------------

namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

// Accepts nanos of either sign and of more than a second, and returns them within 0 to
// 999,999,999. Division rounds toward zero, so a negative remainder borrows a second: 0 seconds
// and -1 nanos become -1 second and 999,999,999 nanos.
Timestamp fromNanos(std::int64_t seconds, std::int64_t nanos) noexcept {
  seconds += nanos / kNanosPerSecond;
  nanos %= kNanosPerSecond;
  if (nanos < 0) {
    nanos += kNanosPerSecond;
    seconds -= 1;
  }
  return Timestamp{seconds, static_cast<std::int32_t>(nanos)};
}

}  // namespace

Timestamp Timestamp::fromTimePoint(std::chrono::system_clock::time_point time) noexcept {
  const auto nanos =
      std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
  return fromNanos(0, nanos);
}

// Splitting off the seconds first keeps the multiplication small, so no millis value overflows.
// For -1 the rest is -1,000,000 nanos, which fromNanos turns into -1 second and 999,000,000 nanos.
Timestamp Timestamp::fromUnixMillis(std::int64_t millis) noexcept {
  std::int64_t seconds = millis / 1000;
  std::int64_t rest = millis % 1000;
  return fromNanos(seconds, rest * 1'000'000);
}

std::chrono::system_clock::time_point Timestamp::toTimePoint() const noexcept {
  // The sum is counted in nanoseconds, which in 64 bits reach about 292 years either side of 1970;
  // seconds must lie within that.
  const auto since = std::chrono::seconds(seconds) + std::chrono::nanoseconds(nanos);
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(since));
}

// With nanos in normal form the division rounds toward the past, also before 1970: -1 second and
// 999,000,000 nanos give -1000 + 999 = -1.
std::int64_t Timestamp::toUnixMillis() const noexcept { return seconds * 1000 + nanos / 1'000'000; }

std::string Timestamp::rfc3339() const {
  // Calendar arithmetic only: the C library's gmtime_r takes its time-zone
  // lock and reads the TZ variable on every call, from every thread.
  const std::chrono::sys_seconds at{std::chrono::seconds(seconds)};
  // Rounding down, not toward zero, keeps the time of day from going negative before 1970: second
  // -1 falls on 1969-12-31 with 86,399 seconds left, that is 23:59:59.
  const auto day = std::chrono::floor<std::chrono::days>(at);
  const std::chrono::year_month_day date{day};
  const std::chrono::hh_mm_ss<std::chrono::seconds> time{at - day};
  char buffer[64];
  // The fraction is written with nine digits even when it is zero, so texts with four-digit years
  // have equal length and sort by time.
  std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d.%09dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()), static_cast<int>(nanos));
  return buffer;
}

// Reads date and time at fixed positions in the first 19 bytes, then an optional fraction, then a
// zone that must be present. Whatever does not fit gives nullopt. "2024-01-01T02:00:00+02:00" has
// an offset of 7200 seconds and yields midnight UTC.
std::optional<Timestamp> Timestamp::parseRfc3339(std::string_view text) {
  // Running past the end gives nullopt just as a wrong character does, so a value returned here
  // also proves that its bytes exist.
  auto digits = [&](std::size_t at, std::size_t count) -> std::optional<int> {
    if (at + count > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  const auto year = digits(0, 4), month = digits(5, 2), day = digits(8, 2), hour = digits(11, 2),
             minute = digits(14, 2), second = digits(17, 2);
  // Twenty is the 19 fixed bytes and at least one for the zone. After this test the separators can
  // be indexed directly.
  if (!year || !month || !day || !hour || !minute || !second || text.size() < 20) return std::nullopt;
  if (text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != 't' && text[10] != ' ') ||
      text[13] != ':' || text[16] != ':')
    return std::nullopt;
  // Second 60 is let in for leap seconds; timegm carries it into the next minute.
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 || *second > 60)
    return std::nullopt;
  std::size_t at = 19;
  std::int64_t nanos = 0;
  if (at < text.size() && text[at] == '.') {
    ++at;
    int count = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      // Digits after the ninth are read but dropped without rounding, which keeps nanos below one
      // second.
      if (count < 9) nanos = nanos * 10 + (text[at] - '0');
      ++count;
      ++at;
    }
    if (count == 0) return std::nullopt;
    // Scales a short fraction up to nanoseconds: ".5" has one digit, so eight rounds make
    // 500,000,000.
    for (int i = count; i < 9; ++i) nanos *= 10;
  }
  std::int64_t offset = 0;
  if (at < text.size() && (text[at] == 'Z' || text[at] == 'z')) {
    ++at;
  } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    const auto oh = digits(at + 1, 2), om = digits(at + 4, 2);
    if (!oh || !om || at + 3 >= text.size() || text[at + 3] != ':') return std::nullopt;
    // A zone with "+" is ahead of UTC, so its offset is positive here and subtracted below.
    offset = (text[at] == '+' ? 1 : -1) * (*oh * 3600 + *om * 60);
    at += 6;
  } else {
    return std::nullopt;
  }
  // Text left over after the zone makes the whole timestamp invalid.
  if (at != text.size()) return std::nullopt;
  std::tm parts{};
  parts.tm_year = *year - 1900;
  parts.tm_mon = *month - 1;
  parts.tm_mday = *day;
  parts.tm_hour = *hour;
  parts.tm_min = *minute;
  parts.tm_sec = *second;
  // timegm takes the parts as UTC; mktime would apply the local time zone of the machine.
  const std::int64_t seconds = static_cast<std::int64_t>(timegm(&parts)) - offset;
  return fromNanos(seconds, nanos);
}

// ---- DocumentValue ----------------------------------------------------------

DocumentValue::DocumentValue() noexcept : storage_(nullptr) {}
DocumentValue::DocumentValue(std::nullptr_t) noexcept : storage_(nullptr) {}
DocumentValue::DocumentValue(bool value) noexcept : storage_(value) {}
// Without this overload a plain int would be ambiguous, as it converts equally well to bool,
// std::int64_t and double.
DocumentValue::DocumentValue(int value) noexcept : storage_(std::int64_t{value}) {}
DocumentValue::DocumentValue(std::int64_t value) noexcept : storage_(value) {}
DocumentValue::DocumentValue(double value) noexcept : storage_(value) {}
// Without this overload a string literal would turn into a bool, since that conversion beats one
// to std::string. The text must not be null.
DocumentValue::DocumentValue(const char* text) : storage_(std::string(text)) {}
DocumentValue::DocumentValue(std::string text) noexcept : storage_(std::move(text)) {}
DocumentValue::DocumentValue(std::string_view text) : storage_(std::string(text)) {}
DocumentValue::DocumentValue(core::Bytes bytes) noexcept : storage_(std::move(bytes)) {}
DocumentValue::DocumentValue(Timestamp time) noexcept : storage_(time) {}
DocumentValue::DocumentValue(std::chrono::system_clock::time_point time) noexcept
    : storage_(Timestamp::fromTimePoint(time)) {}
DocumentValue::DocumentValue(GeoPoint point) noexcept : storage_(point) {}
DocumentValue::DocumentValue(DocumentReference reference) noexcept : storage_(std::move(reference)) {}
DocumentValue::DocumentValue(ServerTimestamp marker) noexcept : storage_(marker) {}
DocumentValue::DocumentValue(Array elements) noexcept : storage_(std::move(elements)) {}
DocumentValue::DocumentValue(Map members) noexcept : storage_(std::move(members)) {}

std::optional<bool> DocumentValue::boolValue() const noexcept {
  if (auto* v = std::get_if<bool>(&storage_)) return *v;
  return std::nullopt;
}
std::optional<std::int64_t> DocumentValue::integerValue() const noexcept {
  if (auto* v = std::get_if<std::int64_t>(&storage_)) return *v;
  return std::nullopt;
}
// Takes integers too, but beyond 2^53 the conversion may round; compareNumbers therefore asks for
// integerValue first.
std::optional<double> DocumentValue::numberValue() const noexcept {
  if (auto* v = std::get_if<double>(&storage_)) return *v;
  if (auto* v = std::get_if<std::int64_t>(&storage_)) return static_cast<double>(*v);
  return std::nullopt;
}
std::optional<Timestamp> DocumentValue::timestampValue() const noexcept {
  if (auto* v = std::get_if<Timestamp>(&storage_)) return *v;
  return std::nullopt;
}
// This and the other pointer getters look into storage_: null for another type, and not to be kept
// once the value is changed or destroyed.
const std::string* DocumentValue::stringValue() const noexcept { return std::get_if<std::string>(&storage_); }
const core::Bytes* DocumentValue::bytesValue() const noexcept { return std::get_if<core::Bytes>(&storage_); }
const DocumentReference* DocumentValue::referenceValue() const noexcept {
  return std::get_if<DocumentReference>(&storage_);
}
std::optional<GeoPoint> DocumentValue::geoPointValue() const noexcept {
  if (auto* v = std::get_if<GeoPoint>(&storage_)) return *v;
  return std::nullopt;
}
const DocumentValue::Array* DocumentValue::arrayValue() const noexcept { return std::get_if<Array>(&storage_); }
const DocumentValue::Map* DocumentValue::mapValue() const noexcept { return std::get_if<Map>(&storage_); }
DocumentValue::Array* DocumentValue::mutableArray() noexcept { return std::get_if<Array>(&storage_); }
DocumentValue::Map* DocumentValue::mutableMap() noexcept { return std::get_if<Map>(&storage_); }

// Null means either that this is not a map or that the key is missing. A key that holds null gives
// a pointer to a null value.
const DocumentValue* DocumentValue::member(std::string_view key) const noexcept {
  const Map* map = mapValue();
  if (!map) return nullptr;
  auto it = map->find(key);
  return it == map->end() ? nullptr : &it->second;
}

bool operator==(const DocumentValue& a, const DocumentValue& b) { return a.storage_ == b.storage_; }

namespace {

// From here on not every integer has a double of its own, so a whole double may be a rounded one.
constexpr double kTwoTo53 = 9007199254740992.0;

}  // namespace

DocumentValue DocumentValue::fromJSON(const core::JSONValue& json) {
  switch (json.kind()) {
    case core::JSONValue::Kind::null: return DocumentValue();
    case core::JSONValue::Kind::boolean: return DocumentValue(*json.boolValue());
    case core::JSONValue::Kind::number: {
      const double d = *json.numberValue();
      // Whole numbers become integers, so 3.0 is stored as integer 3 and -0.0 as 0. Fractions, and
      // whole numbers from 2^53 up, stay doubles.
      if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < kTwoTo53)
        return DocumentValue(static_cast<std::int64_t>(d));
      return DocumentValue(d);
    }
    case core::JSONValue::Kind::string: return DocumentValue(*json.stringValue());
    case core::JSONValue::Kind::array: {
      Array out;
      out.reserve(json.arrayValue()->size());
      for (const auto& e : *json.arrayValue()) out.push_back(fromJSON(e));
      return DocumentValue(std::move(out));
    }
    case core::JSONValue::Kind::object: {
      Map out;
      for (const auto& [k, v] : *json.objectValue()) out.emplace(k, fromJSON(v));
      return DocumentValue(std::move(out));
    }
  }
  return DocumentValue();
}

// Some detail is lost on the way: a reference keeps its path but not its database, and a server
// timestamp marker is written as null like a real null.
core::JSONValue DocumentValue::toJSON() const {
  switch (kind()) {
    case Kind::null:
    case Kind::serverTimestamp: return core::JSONValue();
    case Kind::boolean: return core::JSONValue(*boolValue());
    case Kind::integer: return core::JSONValue(*integerValue());
    case Kind::doubleValue: return core::JSONValue(*numberValue());
    case Kind::timestamp: return core::JSONValue(timestampValue()->rfc3339());
    case Kind::string: return core::JSONValue(*stringValue());
    case Kind::bytes: return core::JSONValue(core::base64Encode(*bytesValue()));
    case Kind::reference: return core::JSONValue(referenceValue()->path);
    case Kind::geoPoint: {
      const GeoPoint p = *geoPointValue();
      return core::JSONValue::object({{"latitude", p.latitude}, {"longitude", p.longitude}});
    }
    case Kind::array: {
      core::JSONValue::Array out;
      out.reserve(arrayValue()->size());
      for (const auto& e : *arrayValue()) out.push_back(e.toJSON());
      return core::JSONValue(std::move(out));
    }
    case Kind::map: return documentDataToJSON(*mapValue());
  }
  return core::JSONValue();
}

DocumentData documentDataFromJSON(const core::JSONValue& json) {
  if (!json.isObject())
    throw BackendError(BackendErrorCode::invalidArgument, "document data must be a JSON object");
  // The check above means fromJSON returned a map, so mutableMap() is not null. The temporary
  // lives until the end of the statement, long enough to move the map out.
  return std::move(*DocumentValue::fromJSON(json).mutableMap());
}

core::JSONValue documentDataToJSON(const DocumentData& data) {
  core::JSONValue::Object out;
  for (const auto& [k, v] : data) out.appendUnsorted(k, v.toJSON());
  out.normalize();
  return core::JSONValue(std::move(out));
}

// ---- ordering ---------------------------------------------------------------

namespace {

// Integer and double share a rank so that mixed numbers compare by value. No other two kinds may
// share one: compareDocumentValues reads both sides as the kind of the first once the ranks are
// equal.
int typeRank(DocumentValue::Kind kind) noexcept {
  using K = DocumentValue::Kind;
  switch (kind) {
    case K::null: return 0;
    case K::boolean: return 1;
    case K::integer:
    case K::doubleValue: return 2;
    case K::timestamp: return 3;
    case K::string: return 4;
    case K::bytes: return 5;
    case K::reference: return 6;
    case K::geoPoint: return 7;
    case K::array: return 8;
    case K::map: return 9;
    case K::serverTimestamp: return 10;
  }
  return 10;
}

// Needs only operator<. NaN would come out equal to every number, so doubles that may be NaN go
// through compareDoubles.
template <class T>
int three(const T& a, const T& b) noexcept {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// NaN first and equal to itself, then the usual order; -0.0 == 0.0.
int compareDoubles(double a, double b) noexcept {
  const bool na = std::isnan(a), nb = std::isnan(b);
  if (na || nb) return na && nb ? 0 : (na ? -1 : 1);
  return three(a, b);
}

// Compares exactly. Turning the integer into a double would round 9007199254740993 to
// 9007199254740992 and call the two equal.
int compareIntDouble(std::int64_t i, double d) noexcept {
  if (std::isnan(d)) return 1;
  // These limits are 2^63 and -2^63. The upper one does not fit std::int64_t and casting it is
  // undefined, so it is excluded; the lower one fits and goes on.
  if (d >= 9223372036854775808.0) return -1;
  if (d < -9223372036854775808.0) return 1;
  const double whole = std::trunc(d);
  const auto t = static_cast<std::int64_t>(whole);
  if (i != t) return three(i, t);
  // The whole parts are equal, so the fraction decides. For 1 and 1.5 it is 0.5 and the integer is
  // smaller; for -1 and -1.5 it is -0.5 and the integer is greater.
  return three(0.0, d - whole);
}

int compareNumbers(const DocumentValue& a, const DocumentValue& b) noexcept {
  const auto ai = a.integerValue(), bi = b.integerValue();
  if (ai && bi) return three(*ai, *bi);
  if (ai) return compareIntDouble(*ai, *b.numberValue());
  // The integer is on the right here, so the arguments are swapped and the sign turned back.
  if (bi) return -compareIntDouble(*bi, *a.numberValue());
  return compareDoubles(*a.numberValue(), *b.numberValue());
}

int compareStrings(std::string_view a, std::string_view b) noexcept {
  // Bytes compare as unsigned, which puts valid UTF-8 in code point order.
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int comparePaths(std::string_view a, std::string_view b) noexcept {
  // Segment by segment so that "a/b" sorts before "a-c/d" as documents do.
  std::size_t ia = 0, ib = 0;
  while (true) {
    // The index passes the size only after the last segment, hence ">" and not ">=". The path that
    // runs out first is a prefix of the other and sorts before it.
    const bool enda = ia > a.size(), endb = ib > b.size();
    if (enda || endb) return enda && endb ? 0 : (enda ? -1 : 1);
    std::size_t ja = a.find('/', ia), jb = b.find('/', ib);
    if (ja == std::string_view::npos) ja = a.size();
    if (jb == std::string_view::npos) jb = b.size();
    const int c = compareStrings(a.substr(ia, ja - ia), b.substr(ib, jb - ib));
    if (c != 0) return c;
    ia = ja + 1;
    ib = jb + 1;
  }
}

}  // namespace

int compareDocumentValues(const DocumentValue& a, const DocumentValue& b) noexcept {
  using K = DocumentValue::Kind;
  const int ra = typeRank(a.kind()), rb = typeRank(b.kind());
  // Past this line both sides have the same kind, or both are numbers.
  if (ra != rb) return three(ra, rb);
  switch (a.kind()) {
    case K::null:
    case K::serverTimestamp: return 0;
    case K::boolean: return three(*a.boolValue(), *b.boolValue());
    case K::integer:
    case K::doubleValue: return compareNumbers(a, b);
    case K::timestamp: {
      const auto c = *a.timestampValue() <=> *b.timestampValue();
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case K::string: return compareStrings(*a.stringValue(), *b.stringValue());
    case K::bytes: return three(*a.bytesValue(), *b.bytesValue());
    case K::reference: {
      const int c = compareStrings(a.referenceValue()->database, b.referenceValue()->database);
      return c != 0 ? c : comparePaths(a.referenceValue()->path, b.referenceValue()->path);
    }
    case K::geoPoint: {
      const int c = compareDoubles(a.geoPointValue()->latitude, b.geoPointValue()->latitude);
      return c != 0 ? c : compareDoubles(a.geoPointValue()->longitude, b.geoPointValue()->longitude);
    }
    case K::array: {
      const auto& x = *a.arrayValue();
      const auto& y = *b.arrayValue();
      // The first unequal element decides, and length only when one array is a prefix of the
      // other: [1, 2] sorts before [1, 2, 0], which sorts before [1, 3].
      for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
        const int c = compareDocumentValues(x[i], y[i]);
        if (c != 0) return c;
      }
      return three(x.size(), y.size());
    }
    case K::map: {
      const auto& x = *a.mapValue();
      const auto& y = *b.mapValue();
      auto ix = x.begin();
      auto iy = y.begin();
      // Walks both maps in step and compares the key before the value at each position, so {a: 2}
      // sorts before {b: 1}, and {a: 1} before {a: 1, b: 0}.
      for (; ix != x.end() && iy != y.end(); ++ix, ++iy) {
        int c = compareStrings(ix->first, iy->first);
        if (c != 0) return c;
        c = compareDocumentValues(ix->second, iy->second);
        if (c != 0) return c;
      }
      return three(x.size(), y.size());
    }
  }
  return 0;
}

// Unlike operator==, this holds for integer 1 and double 1.0 and for two NaNs, also inside arrays
// and maps.
bool queryEquals(const DocumentValue& a, const DocumentValue& b) noexcept {
  return compareDocumentValues(a, b) == 0;
}

}  // namespace corvane::backend
