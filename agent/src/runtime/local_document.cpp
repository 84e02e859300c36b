/*
 * Converts local values and documents to and from JSON. Both directions recurse through lists and
 * dictionaries: toJSON visits the variant held by a value, and fromJSON switches on the JSON kind.
 * A date is written as a one-member object, which fromJSON reads as an ordinary dictionary. For
 * offline records, offlineRecordData also drops a fixed set of top-level keys.
 */
#include "corvane/agent/runtime/local_document.h"

#include <cmath>

#include "../json_read.h"

namespace corvane::agent {

using core::JSONValue;

namespace {

// Joins several lambdas into one callable whose overloads std::visit picks by the type held. A
// type without a matching lambda fails to compile.
template <class... F>
struct Visitor : F... {
  using F::operator()...;
};
// Lets the compiler deduce the lambda types from the braces, since they cannot be written out.
template <class... F>
Visitor(F...) -> Visitor<F...>;

}  // namespace

JSONValue LocalValue::toJSON() const {
  return std::visit(
      Visitor{
          [](const Null&) { return JSONValue(); },
          [](bool b) { return JSONValue(b); },
          [](std::int64_t i) { return JSONValue(i); },
          // JSON cannot hold these; writing them would fail the whole save.
          [](double d) { return std::isfinite(d) ? JSONValue(d) : JSONValue(); },
          [](const std::string& s) { return JSONValue(s); },
          [](const Date& date) {
            // Counting in microseconds keeps a fraction of a millisecond: 1500 microseconds are
            // written as 1.5. Anything finer is cut off by the cast.
            const auto micros =
                std::chrono::duration_cast<std::chrono::microseconds>(date.time_since_epoch());
            return JSONValue::object({{"__ts", JSONValue(static_cast<double>(micros.count()) / 1000.0)}});
          },
          [](const List& list) {
            JSONValue::Array out;
            out.reserve(list.size());
            for (const LocalValue& v : list) out.push_back(v.toJSON());
            return JSONValue(std::move(out));
          },
          [](const Dictionary& members) {
            JSONValue::Object out;
            out.reserve(members.size());
            // Members are appended as they come and normalize() runs once after the loop, before
            // the object is used.
            for (const auto& [key, v] : members) out.appendUnsorted(key, v.toJSON());
            out.normalize();
            return JSONValue(std::move(out));
          },
      },
      value_);
}

LocalValue LocalValue::fromJSON(const JSONValue& value) {
  switch (value.kind()) {
    case JSONValue::Kind::boolean: return LocalValue(*value.boolValue());
    case JSONValue::Kind::number: {
      // The integer reading is tried first, so a number that is exactly an integer comes back as
      // std::int64_t and only the others as double.
      if (const auto i = detail::exactInteger(value)) return LocalValue(*i);
      return LocalValue(*value.numberValue());
    }
    case JSONValue::Kind::string: return LocalValue(*value.stringValue());
    case JSONValue::Kind::array: {
      List list;
      list.reserve(value.arrayValue()->size());
      for (const JSONValue& e : *value.arrayValue()) list.push_back(fromJSON(e));
      return LocalValue(std::move(list));
    }
    case JSONValue::Kind::object: {
      Dictionary members;
      for (const auto& [key, v] : *value.objectValue()) members.emplace(key, fromJSON(v));
      return LocalValue(std::move(members));
    }
    case JSONValue::Kind::null: break;
  }
  return LocalValue();
}

// Keys that offlineRecordData leaves out. The filter looks only at the top level of a document, so
// a nested dictionary keeps an "id" of its own.
const std::set<std::string>& offlineRecordColumnFields() {
  static const std::set<std::string> fields{"id", "chatId", "createdAt", "updatedAt", "_fl_meta_"};
  return fields;
}

JSONValue localDocumentValue(const LocalValue& value) { return value.toJSON(); }

JSONValue offlineRecordData(const LocalDocument& document) {
  const auto& left = offlineRecordColumnFields();
  JSONValue::Object out;
  for (const auto& [key, value] : document) {
    if (left.count(key) != 0) continue;
    out.appendUnsorted(key, localDocumentValue(value));
  }
  out.normalize();
  return JSONValue(std::move(out));
}

LocalDocument localDocumentFromJSON(const JSONValue& value) {
  LocalDocument out;
  // Anything but an object gives an empty document, not an error.
  if (const JSONValue::Object* members = value.objectValue()) {
    for (const auto& [key, v] : *members) out.emplace(key, LocalValue::fromJSON(v));
  }
  return out;
}

}  // namespace corvane::agent
