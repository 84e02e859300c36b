#pragma once

// Reading and hashing helpers shared by the local command records.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../hashing.h"
#include "../json_read.h"

namespace corvane::agent::detail {

// The member of `cases` whose raw text is `text`.
template <class E, std::size_t N>
std::optional<E> parseRaw(const std::array<E, N>& cases, std::string_view text) noexcept {
  for (E c : cases) {
    if (rawText(c) == text) return c;
  }
  return std::nullopt;
}

// An enumeration member: a string naming one of the raw texts.
template <class E, class Parse>
E readEnum(const RecordReader& r, std::string_view key, Parse parse) {
  const std::string text = r.string(key);
  const std::optional<E> value = parse(text);
  if (!value) r.fail(DecodeErrorCode::invalidValue, key, "unknown value \"" + text + "\"");
  return *value;
}

template <class E, class Parse>
std::optional<E> readOptionalEnum(const RecordReader& r, std::string_view key, Parse parse) {
  if (r.optionalValue(key) == nullptr) return std::nullopt;
  return readEnum<E>(r, key, parse);
}

inline std::optional<bool> readOptionalBool(const RecordReader& r, std::string_view key) {
  if (r.optionalValue(key) == nullptr) return std::nullopt;
  return r.boolean(key);
}

inline std::optional<std::vector<std::string>> readOptionalStrings(const RecordReader& r,
                                                                   std::string_view key) {
  if (r.optionalValue(key) == nullptr) return std::nullopt;
  return r.stringList(key);
}

// Every element through `decode`; one bad element fails the record, named
// by the key it sits under.
template <class T, class Decode>
std::vector<T> readRecords(const RecordReader& r, std::string_view key, Decode decode) {
  std::vector<T> out;
  const core::JSONValue::Array& elements = r.array(key);
  out.reserve(elements.size());
  for (const core::JSONValue& element : elements) {
    try {
      out.push_back(decode(element));
    } catch (const DecodeError& error) {
      r.fail(error.code(), key, error.what());
    }
  }
  return out;
}

inline core::JSONValue stringArray(const std::vector<std::string>& texts) {
  core::JSONValue::Array out;
  out.reserve(texts.size());
  for (const std::string& t : texts) out.emplace_back(t);
  return core::JSONValue(std::move(out));
}

template <class T, class Encode>
core::JSONValue recordArray(const std::vector<T>& records, Encode encode) {
  core::JSONValue::Array out;
  out.reserve(records.size());
  for (const T& record : records) out.push_back(encode(record));
  return core::JSONValue(std::move(out));
}

// Hashing of the record fields, optionals and lists of any depth included.
class FieldHasher {
 public:
  template <class T>
  FieldHasher& add(const T& value) {
    combine(seed_, std::hash<T>{}(value));
    return *this;
  }
  template <class T>
  FieldHasher& add(const std::optional<T>& value) {
    combine(seed_, value ? 1 : 0);
    if (value) add(*value);
    return *this;
  }
  template <class T>
  FieldHasher& add(const std::vector<T>& values) {
    combine(seed_, values.size());
    for (const T& v : values) add(v);
    return *this;
  }
  std::size_t value() const noexcept { return seed_; }

 private:
  std::size_t seed_ = 0;
};

}  // namespace corvane::agent::detail
