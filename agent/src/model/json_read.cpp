/*
 * Reads typed fields out of a JSON object and turns mismatches into a DecodeError that names the
 * record and the key. A RecordReader keeps a pointer into the value it was built on, so that value
 * must outlive the reader. The required typed getters go through present and treat null like a
 * missing key; the optional ones go through optionalValue, where missing and null both give an
 * empty result.
 */
#include "json_read.h"

#include <cmath>

namespace corvane::agent::detail {

using core::JSONValue;

RecordReader::RecordReader(const JSONValue& value, std::string_view record)
    : object_(value.objectValue()), record_(record) {
  // Checked here so that no getter has to test object_ again; record_ is already set and can be
  // used in the message.
  if (object_ == nullptr) fail(DecodeErrorCode::notAnObject, "", "expected a JSON object");
}

void RecordReader::fail(DecodeErrorCode code, std::string_view key, std::string_view why) const {
  // For record GeneratedImage and key base64 this builds: GeneratedImage "base64": expected a
  // string. An empty key leaves the quoted part out.
  std::string message = record_;
  if (!key.empty()) {
    message += " \"";
    message += key;
    message += "\"";
  }
  message += ": ";
  message += why;
  throw DecodeError(code, record_, std::string(key), message);
}

const JSONValue& RecordReader::present(std::string_view key) const {
  const JSONValue* v = object_->find(key);
  if (v == nullptr) fail(DecodeErrorCode::missingKey, key, "required key is missing");
  return *v;
}

// A key that is present but null passes here, unlike in the typed getters below.
const JSONValue& RecordReader::value(std::string_view key) const { return present(key); }

std::string RecordReader::string(std::string_view key) const {
  const JSONValue& v = present(key);
  if (v.isNull()) fail(DecodeErrorCode::missingKey, key, "required key is null");
  const std::string* s = v.stringValue();
  if (s == nullptr) fail(DecodeErrorCode::wrongType, key, "expected a string");
  return *s;
}

std::int64_t RecordReader::integer(std::string_view key) const {
  const JSONValue& v = present(key);
  if (v.isNull()) fail(DecodeErrorCode::missingKey, key, "required key is null");
  if (!v.isNumber()) fail(DecodeErrorCode::wrongType, key, "expected an integer");
  // A number such as 2.5 fails as invalidValue, while the text "2" has already failed as
  // wrongType.
  const auto i = exactInteger(v);
  if (!i) fail(DecodeErrorCode::invalidValue, key, "expected a whole number in the 64-bit range");
  return *i;
}

bool RecordReader::boolean(std::string_view key) const {
  const JSONValue& v = present(key);
  if (v.isNull()) fail(DecodeErrorCode::missingKey, key, "required key is null");
  const auto b = v.boolValue();
  if (!b) fail(DecodeErrorCode::wrongType, key, "expected a boolean");
  return *b;
}

const JSONValue::Array& RecordReader::array(std::string_view key) const {
  const JSONValue& v = present(key);
  if (v.isNull()) fail(DecodeErrorCode::missingKey, key, "required key is null");
  const JSONValue::Array* a = v.arrayValue();
  if (a == nullptr) fail(DecodeErrorCode::wrongType, key, "expected an array");
  return *a;
}

std::vector<std::string> RecordReader::stringList(std::string_view key) const {
  std::vector<std::string> out;
  const JSONValue::Array& a = array(key);
  out.reserve(a.size());
  for (const JSONValue& e : a) {
    const std::string* s = e.stringValue();
    // One bad element rejects the whole list, and the error names the list's key, not the element.
    if (s == nullptr) fail(DecodeErrorCode::wrongType, key, "expected an array of strings");
    out.push_back(*s);
  }
  return out;
}

const JSONValue* RecordReader::optionalValue(std::string_view key) const {
  const JSONValue* v = object_->find(key);
  if (v == nullptr || v->isNull()) return nullptr;
  return v;
}

std::optional<std::string> RecordReader::optionalString(std::string_view key) const {
  const JSONValue* v = optionalValue(key);
  if (v == nullptr) return std::nullopt;
  const std::string* s = v->stringValue();
  if (s == nullptr) fail(DecodeErrorCode::wrongType, key, "expected a string");
  return *s;
}

std::optional<std::int64_t> RecordReader::optionalInteger(std::string_view key) const {
  // Only absence and null are excused: a present 2.5 still throws through integer.
  if (optionalValue(key) == nullptr) return std::nullopt;
  return integer(key);
}

std::optional<std::int64_t> exactInteger(const JSONValue& value) noexcept {
  const auto d = value.numberValue();
  // NaN and the infinities are refused first; trunc then refuses 2.5 but lets 3.0 through as 3.
  if (!d || !std::isfinite(*d) || std::trunc(*d) != *d) return std::nullopt;
  // 2^63 itself is out of range; every double below it in magnitude fits.
  if (*d < -9223372036854775808.0 || *d >= 9223372036854775808.0) return std::nullopt;
  return static_cast<std::int64_t>(*d);
}

}  // namespace corvane::agent::detail
