/*
 * Reads typed values out of loosely typed records, and converts records to JSON. The readers that
 * take a key find the member with field and pass it to the reader of a single value, where a null
 * pointer means missing, so absence and a wrong type end in the same empty result. Maps and lists
 * of maps are returned as pointers into the record, which must outlive them and stay unchanged
 * while they are used.
 */
#include "chatmodel/record_values.h"

#include <cmath>

namespace corvane::chatmodel::record {

using core::JSONValue;

const DocumentValue* field(const DocumentData& data, std::string_view key) noexcept {
  const auto it = data.find(key);
  return it == data.end() ? nullptr : &it->second;
}

std::optional<std::string> text(const DocumentValue* value) {
  if (!value) return std::nullopt;
  if (const std::string* s = value->stringValue()) return *s;
  return std::nullopt;
}

std::optional<std::string> text(const DocumentData& data, std::string_view key) {
  return text(field(data, key));
}

// An empty text is reported as missing, so callers need only one test before using a default.
std::optional<std::string> nonEmptyText(const DocumentData& data, std::string_view key) {
  auto value = text(data, key);
  if (value && value->empty()) return std::nullopt;
  return value;
}

std::optional<bool> flag(const DocumentData& data, std::string_view key) {
  const DocumentValue* value = field(data, key);
  return value ? value->boolValue() : std::nullopt;
}

std::optional<std::int64_t> integer(const DocumentValue* value) {
  if (!value) return std::nullopt;
  if (auto i = value->integerValue()) return i;
  if (value->kind() == DocumentValue::Kind::doubleValue) {
    const double d = *value->numberValue();
    // Checked before the cast, which is undefined for a value out of range. The lower bound,
    // -2^63, is itself a valid integer; the upper one, 2^63, is one too many, hence the strict
    // comparison. So 4.0 gives 4, while 4.5, NaN and infinity give none.
    if (std::isfinite(d) && std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
      return static_cast<std::int64_t>(d);
    }
  }
  return std::nullopt;
}

std::optional<std::int64_t> integer(const DocumentData& data, std::string_view key) {
  return integer(field(data, key));
}

const DocumentData* map(const DocumentValue* value) noexcept { return value ? value->mapValue() : nullptr; }

const DocumentData* map(const DocumentData& data, std::string_view key) noexcept {
  return map(field(data, key));
}

const DocumentValue::Array* list(const DocumentData& data, std::string_view key) noexcept {
  const DocumentValue* value = field(data, key);
  return value ? value->arrayValue() : nullptr;
}

std::optional<std::vector<std::string>> textList(const DocumentValue* value) {
  if (!value || !value->arrayValue()) return std::nullopt;
  std::vector<std::string> out;
  out.reserve(value->arrayValue()->size());
  for (const DocumentValue& element : *value->arrayValue()) {
    const std::string* s = element.stringValue();
    // One element of another type discards the whole list: ["a", 1] gives none, not ["a"].
    if (!s) return std::nullopt;
    out.push_back(*s);
  }
  return out;
}

// Missing, mistyped and truly empty lists all come back empty here; use textList where the
// difference matters.
std::vector<std::string> textListOrEmpty(const DocumentData& data, std::string_view key) {
  return textList(field(data, key)).value_or(std::vector<std::string>{});
}

// The pointers refer to the maps inside the value, in list order. An empty list gives an empty
// vector, and one element that is no map gives none.
std::optional<std::vector<const DocumentData*>> mapList(const DocumentValue* value) {
  if (!value || !value->arrayValue()) return std::nullopt;
  std::vector<const DocumentData*> out;
  out.reserve(value->arrayValue()->size());
  for (const DocumentValue& element : *value->arrayValue()) {
    const DocumentData* m = element.mapValue();
    if (!m) return std::nullopt;
    out.push_back(m);
  }
  return out;
}

std::vector<const DocumentData*> mapListOrEmpty(const DocumentData& data, std::string_view key) {
  return mapList(field(data, key)).value_or(std::vector<const DocumentData*>{});
}

JSONValue anyJSON(const DocumentValue& value) {
  using Kind = DocumentValue::Kind;
  switch (value.kind()) {
    case Kind::boolean:
      return JSONValue(*value.boolValue());
    case Kind::integer:
      return JSONValue(*value.integerValue());
    case Kind::doubleValue:
      return JSONValue(*value.numberValue());
    case Kind::timestamp: {
      const auto t = *value.timestampValue();
      // Seconds and nanoseconds become one double: 10 s and 500000000 ns give 10.5. A double holds
      // about 16 digits, so for present-day times the last nanosecond digits are rounded away.
      return JSONValue(static_cast<double>(t.seconds) + t.nanos / 1e9);
    }
    case Kind::string:
      return JSONValue(*value.stringValue());
    case Kind::array: {
      JSONValue::Array out;
      out.reserve(value.arrayValue()->size());
      for (const DocumentValue& element : *value.arrayValue()) out.push_back(anyJSON(element));
      return JSONValue(std::move(out));
    }
    case Kind::map:
      return anyJSON(*value.mapValue());
    default:
      return JSONValue();
  }
}

JSONValue anyJSON(const DocumentData& data) {
  JSONValue::Object out;
  // Members are appended without regard to order, so normalize must run after the last of them and
  // before the object is used. Nested maps come through here again by way of the other overload.
  for (const auto& [key, member] : data) out.appendUnsorted(key, anyJSON(member));
  out.normalize();
  return JSONValue(std::move(out));
}

DocumentValue fromJSON(const JSONValue& value) { return DocumentValue::fromJSON(value); }

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // The separator goes before every part but the first, also around empty parts: "a" and ""
    // joined with ", " give "a, ". No parts give an empty text.
    if (i) out.append(separator);
    out.append(parts[i]);
  }
  return out;
}

}  // namespace corvane::chatmodel::record
