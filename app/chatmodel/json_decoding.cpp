/*
 * Reads typed values out of JSON objects and throws DecodeError at the first mismatch. The
 * required readers go through `member`, which turns an absent or null key into an error, while the
 * optional ones look the key up themselves and return an empty optional. A present value of the
 * wrong type throws in both cases. The key readers do not check that they were given an object;
 * `object` does that and returns its argument, so it can wrap the value first. `object`, `member`
 * and `list` return references into the caller's JSON, which must outlive them.
 */
#include "chatmodel/json_decoding.h"

#include "corvane/agent/model/decode_error.h"

namespace corvane::chatmodel::strict {

using agent::DecodeError;
using agent::DecodeErrorCode;
using core::JSONValue;

namespace {

[[noreturn]] void wrongType(const char* record, const char* key, const char* expected) {
  throw DecodeError(DecodeErrorCode::wrongType, record, key, std::string(record) + "." + key + " is not " + expected);
}

std::int64_t wholeNumber(const JSONValue& value, const char* record, const char* key) {
  const auto n = value.intValue();
  // Comparing the integer with the number itself refuses a fraction: were 2.5 read as 2, the two
  // would differ.
  if (!n || static_cast<double>(*n) != *value.numberValue()) wrongType(record, key, "an integer");
  return *n;
}

std::vector<std::string> texts(const JSONValue& value, const char* record, const char* key) {
  if (!value.isArray()) wrongType(record, key, "a list");
  std::vector<std::string> out;
  out.reserve(value.arrayValue()->size());
  for (const JSONValue& e : *value.arrayValue()) {
    // One element of another type rejects the whole list; nothing is skipped or converted.
    if (!e.isString()) wrongType(record, key, "a list of texts");
    out.push_back(*e.stringValue());
  }
  return out;
}

}  // namespace

const JSONValue& object(const JSONValue& value, const char* record) {
  if (!value.isObject()) throw DecodeError(DecodeErrorCode::notAnObject, record, "", std::string(record) + " is not an object");
  return value;
}

const JSONValue& member(const JSONValue& o, const char* record, const char* key) {
  const JSONValue* m = o.member(key);
  if (!m || m->isNull()) throw DecodeError(DecodeErrorCode::missingKey, record, key, std::string(record) + " lacks " + key);
  return *m;
}

std::string text(const JSONValue& o, const char* record, const char* key) {
  const JSONValue& m = member(o, record, key);
  if (!m.isString()) wrongType(record, key, "a text");
  return *m.stringValue();
}

std::optional<std::string> optionalText(const JSONValue& o, const char* record, const char* key) {
  const JSONValue* m = o.member(key);
  if (!m || m->isNull()) return std::nullopt;
  if (!m->isString()) wrongType(record, key, "a text");
  return *m->stringValue();
}

std::vector<std::string> textList(const JSONValue& o, const char* record, const char* key) {
  return texts(member(o, record, key), record, key);
}

std::optional<std::vector<std::string>> optionalTextList(const JSONValue& o, const char* record, const char* key) {
  const JSONValue* m = o.member(key);
  // An absent list gives an empty optional, whereas a present "[]" gives an empty vector, so
  // callers can tell the two apart.
  if (!m || m->isNull()) return std::nullopt;
  return texts(*m, record, key);
}

std::int64_t integer(const JSONValue& o, const char* record, const char* key) {
  return wholeNumber(member(o, record, key), record, key);
}

std::optional<std::int64_t> optionalInteger(const JSONValue& o, const char* record, const char* key) {
  const JSONValue* m = o.member(key);
  if (!m || m->isNull()) return std::nullopt;
  return wholeNumber(*m, record, key);
}

const JSONValue::Array& list(const JSONValue& o, const char* record, const char* key) {
  const JSONValue& m = member(o, record, key);
  if (!m.isArray()) wrongType(record, key, "a list");
  return *m.arrayValue();
}

}  // namespace corvane::chatmodel::strict
