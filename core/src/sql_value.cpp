/*
 * Holds single SQL values as a tagged variant and result rows as two parallel vectors, sorted
 * column names and their values. Rows may share one immutable name list through a shared pointer,
 * so a lookup is a binary search over the names followed by an index into the row's own values.
 * The typed row getters go through operator[], which hands out a shared default value for an
 * absent column, and then apply the value's own conversion. Equality and hash on values follow the
 * same rules, so equal values land in the same hash bucket.
 */
#include "corvane/core/sql_value.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>

#include "corvane/core/unicode.h"

namespace corvane::core {
namespace {

// The hash seeds each case with its own number so that, say, the integer 0
// and an empty text do not collide by construction. These numbers are part of
// the hash's definition and differ from the case order on purpose.
constexpr std::size_t kNullSeed = 0;
constexpr std::size_t kIntegerSeed = 1;
constexpr std::size_t kRealSeed = 2;
constexpr std::size_t kTextSeed = 3;
constexpr std::size_t kBlobSeed = 4;

// The result depends on argument order, because the shifts apply to the seed only. With both
// arguments 0 it yields the constant itself, 0x9e3779b97f4a7c15, not 0.
std::size_t combine(std::size_t seed, std::size_t value) noexcept {
  return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// A function-local static outlives every row, so operator[] can return a reference to it.
const SQLValue& nullValue() noexcept {
  static const SQLValue value;
  return value;
}

}  // namespace

std::optional<std::int64_t> SQLValue::integerValue() const noexcept {
  if (const auto* v = std::get_if<std::int64_t>(&storage_)) return *v;
  return std::nullopt;
}

std::optional<double> SQLValue::doubleValue() const noexcept {
  if (const auto* v = std::get_if<double>(&storage_)) return *v;
  // Integers widen to double, but doubles never narrow in integerValue(). Beyond 2^53 the result
  // is rounded: 9007199254740993 comes back as 9007199254740992.
  if (const auto* v = std::get_if<std::int64_t>(&storage_)) return static_cast<double>(*v);
  return std::nullopt;
}

std::optional<Bytes> SQLValue::dataValue() const {
  if (const auto* v = std::get_if<Bytes>(&storage_)) return *v;
  // Text yields its stored bytes without conversion; numbers yield nothing.
  if (const auto* v = std::get_if<std::string>(&storage_)) return Bytes(v->begin(), v->end());
  return std::nullopt;
}

// The pointer looks into this value and is null for every other kind, so it must not be kept past
// a change to the value.
const std::string* SQLValue::textValue() const noexcept {
  return std::get_if<std::string>(&storage_);
}

const Bytes* SQLValue::blobValue() const noexcept { return std::get_if<Bytes>(&storage_); }

bool operator==(const SQLValue& a, const SQLValue& b) {
  // Kinds must match before contents count: integer 1 and real 1.0 differ, although doubleValue()
  // gives 1.0 for both.
  if (a.storage_.index() != b.storage_.index()) return false;
  switch (a.kind()) {
    case SQLValue::Kind::integer:
      return std::get<std::int64_t>(a.storage_) == std::get<std::int64_t>(b.storage_);
    case SQLValue::Kind::real:
      return std::get<double>(a.storage_) == std::get<double>(b.storage_);
    case SQLValue::Kind::text:
      return canonicallyEquivalent(std::get<std::string>(a.storage_),
                                   std::get<std::string>(b.storage_));
    case SQLValue::Kind::blob:
      return std::get<Bytes>(a.storage_) == std::get<Bytes>(b.storage_);
    case SQLValue::Kind::null:
      return true;
  }
  return false;
}

std::size_t SQLValue::hash() const noexcept {
  switch (kind()) {
    case Kind::null:
      return combine(0, kNullSeed);
    case Kind::integer:
      return combine(combine(0, kIntegerSeed),
                     std::hash<std::int64_t>{}(std::get<std::int64_t>(storage_)));
    case Kind::real: {
      double value = std::get<double>(storage_);
      // -0.0 == 0.0, so both must hash alike.
      if (value == 0.0) value = 0.0;
      return combine(combine(0, kRealSeed), std::hash<double>{}(value));
    }
    case Kind::text:
      // Equality on text is canonical equivalence, not byte equality, so hashing the raw bytes
      // here could give equal texts different hashes.
      return combine(combine(0, kTextSeed), canonicalHash(std::get<std::string>(storage_)));
    case Kind::blob: {
      const auto& bytes = std::get<Bytes>(storage_);
      const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      return combine(combine(0, kBlobSeed), std::hash<std::string_view>{}(view));
    }
  }
  return 0;
}

// Names are stored in the iteration order of `values`, which has to be ascending, since find() and
// set() search them with lower_bound.
SQLRow::SQLRow(const Values& values) {
  auto columns = std::make_shared<std::vector<std::string>>();
  columns->reserve(values.size());
  values_.reserve(values.size());
  for (const auto& [column, value] : values) {
    columns->push_back(column);
    values_.push_back(value);
  }
  columns_ = std::move(columns);
}

const std::vector<std::string>& SQLRow::columns() const noexcept {
  static const std::vector<std::string> none;
  return columns_ ? *columns_ : none;
}

SQLRow::Values SQLRow::values() const {
  Values out;
  const auto& names = columns();
  for (std::size_t i = 0; i < names.size(); ++i) out.emplace(names[i], values_[i]);
  return out;
}

// Overwriting an existing column leaves the name list shared. A new column goes in at its sorted
// place in both vectors: setting "b" on {"a", "c"} gives index 1, hence {"a", "b", "c"}.
void SQLRow::set(std::string_view column, SQLValue value) {
  const auto& names = columns();
  const auto it = std::lower_bound(names.begin(), names.end(), column);
  const auto index = static_cast<std::size_t>(it - names.begin());
  if (it != names.end() && *it == column) {
    values_[index] = std::move(value);
    return;
  }
  // The names may be shared with other rows of the same result: copy them.
  auto updated = std::make_shared<std::vector<std::string>>(names);
  updated->insert(updated->begin() + static_cast<std::ptrdiff_t>(index), std::string(column));
  values_.insert(values_.begin() + static_cast<std::ptrdiff_t>(index), std::move(value));
  columns_ = std::move(updated);
}

// Names match exactly, case included. The result points into values_, so a later set() that
// inserts a column can invalidate it.
const SQLValue* SQLRow::find(std::string_view column) const noexcept {
  const auto& names = columns();
  const auto it = std::lower_bound(names.begin(), names.end(), column);
  if (it == names.end() || *it != column) return nullptr;
  return &values_[static_cast<std::size_t>(it - names.begin())];
}

// An absent column does not fail here; use contains() or find() to tell it from a stored null.
const SQLValue& SQLRow::operator[](std::string_view column) const noexcept {
  const SQLValue* value = find(column);
  return value != nullptr ? *value : nullValue();
}

bool SQLRow::contains(std::string_view column) const noexcept { return find(column) != nullptr; }

bool operator==(const SQLRow& a, const SQLRow& b) {
  // Rows sharing one name list skip the name comparison. Going through columns() otherwise makes a
  // row with no list equal to one with an empty list.
  return a.values_ == b.values_ && (a.columns_ == b.columns_ || a.columns() == b.columns());
}

std::optional<std::string> SQLRow::string(std::string_view column) const {
  if (const auto* text = (*this)[column].textValue()) return *text;
  return std::nullopt;
}

std::optional<std::int64_t> SQLRow::integer(std::string_view column) const noexcept {
  return (*this)[column].integerValue();
}

std::optional<double> SQLRow::number(std::string_view column) const noexcept {
  return (*this)[column].doubleValue();
}

std::optional<Bytes> SQLRow::data(std::string_view column) const {
  return (*this)[column].dataValue();
}

// True only for a nonzero integer, so -1 counts as set, while real 1.0, text "1", null and an
// absent column all give false.
bool SQLRow::flag(std::string_view column) const noexcept {
  const auto value = (*this)[column].integerValue();
  return value.has_value() && *value != 0;
}

}  // namespace corvane::core
