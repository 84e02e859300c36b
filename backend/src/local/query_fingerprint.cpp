/*
 * Reduces a query to one 64-bit number by feeding its parts, in a fixed order, through a running
 * hash. Different queries can share a number, so a match alone does not prove them equal. Text
 * goes through std::hash, whose results are only guaranteed to repeat within one run of the
 * program, so the number should not be stored or sent elsewhere.
 */
#include "query_fingerprint.h"

#include <cstring>
#include <functional>
#include <string_view>

namespace corvane::backend::local {
namespace {

class Hasher {
 public:
  void add(std::uint64_t value) noexcept {
    // One round of a 64-bit mix per value: fast, and spreads small numbers.
    state_ ^= value + 0x9e3779b97f4a7c15ULL + (state_ << 6) + (state_ >> 2);
  }
  void addText(std::string_view text) noexcept { add(std::hash<std::string_view>{}(text)); }
  void add(const FieldPath& field) noexcept {
    // The count goes in ahead of the parts to mark where a list ends: a field with segments a and
    // b feeds 2, a, b.
    add(field.segments().size());
    for (const auto& segment : field.segments()) addText(segment);
  }
  void add(const DocumentValue& value) noexcept {
    using K = DocumentValue::Kind;
    // The kind goes first, so integer 1 and double 1.0 feed different input even though they are
    // numerically equal.
    add(static_cast<std::uint64_t>(value.kind()));
    switch (value.kind()) {
      case K::boolean: add(std::uint64_t{*value.boolValue()}); break;
      case K::integer: add(static_cast<std::uint64_t>(*value.integerValue())); break;
      case K::doubleValue: {
        // == compares doubles as IEEE numbers: 0.0 and -0.0 are equal.
        const double d = *value.numberValue();
        std::uint64_t bits = 0;
        // Either zero leaves bits at 0, so the sign bit of -0.0 never reaches the hash.
        if (d != 0) std::memcpy(&bits, &d, sizeof bits);
        add(bits);
        break;
      }
      case K::timestamp: {
        const Timestamp t = *value.timestampValue();
        add(static_cast<std::uint64_t>(t.seconds));
        add(static_cast<std::uint64_t>(t.nanos));
        break;
      }
      case K::string: addText(*value.stringValue()); break;
      case K::reference: addText(value.referenceValue()->path); break;
      case K::array:
        add(value.arrayValue()->size());
        for (const auto& element : *value.arrayValue()) add(element);
        break;
      case K::map:
        add(value.mapValue()->size());
        for (const auto& [key, member] : *value.mapValue()) {
          addText(key);
          add(member);
        }
        break;
      default: break;  // the kind alone: rare in queries
    }
  }
  void add(const QueryFilter& filter) noexcept {
    add(filter.field);
    add(static_cast<std::uint64_t>(filter.op));
    add(filter.value);
  }
  void add(const std::optional<QueryCursor>& cursor) noexcept {
    add(std::uint64_t{cursor.has_value()});
    if (!cursor) return;
    add(std::uint64_t{cursor->inclusive});
    add(cursor->values.size());
    for (const auto& value : cursor->values) add(value);
  }
  std::uint64_t value() const noexcept { return state_; }

 private:
  std::uint64_t state_ = 0;
};

}  // namespace

std::uint64_t queryFingerprint(const Query& query) noexcept {
  Hasher h;
  h.add(std::uint64_t{query.isCollectionGroup()});
  for (const auto& segment : query.collection().segments()) h.addText(segment);
  h.add(query.filters().size());
  for (const auto& filter : query.filters()) h.add(filter);
  h.add(query.orders().size());
  for (const auto& order : query.orders()) {
    h.add(order.field);
    h.add(static_cast<std::uint64_t>(order.direction));
  }
  h.add(query.anyOf().size());
  for (const auto& group : query.anyOf()) {
    // Each group's size keeps the grouping visible: one group of f and g feeds 1, 2, f, g, while
    // two groups of one filter feed 2, 1, f, 1, g.
    h.add(group.size());
    for (const auto& filter : group) h.add(filter);
  }
  h.add(query.start());
  h.add(query.end());
  // Presence is hashed apart from the number, so no limit (0) differs in input from a limit of 0
  // (1, then 0).
  h.add(std::uint64_t{query.limitCount().has_value()});
  if (query.limitCount()) h.add(static_cast<std::uint64_t>(*query.limitCount()));
  h.add(std::uint64_t{query.limitsToLast()});
  return h.value();
}

}  // namespace corvane::backend::local
