#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "corvane/core/json_value.h"

namespace corvane::agent {

// One field value of an offline chat or message document, as the screens
// hand it over: the shapes of the cloud records, dates included. A plain
// value.
class LocalValue {
 public:
  struct Null {
    friend bool operator==(Null, Null) = default;
  };
  using Date = std::chrono::system_clock::time_point;
  using List = std::vector<LocalValue>;
  using Dictionary = std::map<std::string, LocalValue>;
  using Storage = std::variant<Null, bool, std::int64_t, double, std::string, Date, List, Dictionary>;

  LocalValue() = default;  // the null marker
  LocalValue(Storage value) : value_(std::move(value)) {}
  LocalValue(bool value) : value_(value) {}
  LocalValue(int value) : value_(std::int64_t{value}) {}
  LocalValue(std::int64_t value) : value_(value) {}
  LocalValue(double value) : value_(value) {}
  LocalValue(const char* text) : value_(std::string(text)) {}
  LocalValue(std::string text) : value_(std::move(text)) {}
  LocalValue(Date date) : value_(date) {}
  LocalValue(List list) : value_(std::move(list)) {}
  LocalValue(Dictionary dictionary) : value_(std::move(dictionary)) {}

  const Storage& storage() const noexcept { return value_; }
  template <class T>
  const T* get() const noexcept {
    return std::get_if<T>(&value_);
  }
  bool isNull() const noexcept { return std::holds_alternative<Null>(value_); }

  // The stored JSON form: a date becomes {"__ts": milliseconds since 1970,
  // fraction kept}; a number that JSON cannot hold (NaN, infinity) null.
  core::JSONValue toJSON() const;
  // Back from JSON: integral numbers that fit become integers, other numbers
  // doubles, null the null marker. "__ts" objects stay dictionaries.
  static LocalValue fromJSON(const core::JSONValue& value);

  friend bool operator==(const LocalValue&, const LocalValue&) = default;

 private:
  Storage value_{};
};

// A whole offline document: field name to value.
using LocalDocument = LocalValue::Dictionary;

// The fields a row keeps in columns of its own, and the content meta map:
// never stored from a document (top level only; compared exactly).
const std::set<std::string>& offlineRecordColumnFields();

// One value in its stored JSON form.
core::JSONValue localDocumentValue(const LocalValue& value);
// The stored JSON object of a document: every field except the column
// fields, each converted by localDocumentValue. Never fails.
core::JSONValue offlineRecordData(const LocalDocument& document);
// A stored object as a document; anything but an object reads as empty.
LocalDocument localDocumentFromJSON(const core::JSONValue& value);

}  // namespace corvane::agent
