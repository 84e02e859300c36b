// The stored form of the document database: the expressions of its field
// and range indexes, the statements its queries are built from, and the
// packed create and update times of a row.

#include "local_document_stored_form.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "corvane/core/sha.h"
#include "corvane/core/unicode.h"
#include "document_codec.h"

namespace corvane::backend::local::stored_form {

// ---- field indexes ------------------------------------------------------------
//
// An equality query on a field reads the index on the stored text of that
// field's value. The expression names the field through a JSON path of
// quoted labels; a field whose name the stored text escapes, or that cannot
// be quoted, is not indexed (its queries scan the collection instead).

bool indexableSegment(const std::string& segment) {
  // The usual name: printable ASCII without quotes or backslashes, which
  // the stored text writes as it is.
  const bool plain = !segment.empty() && std::all_of(segment.begin(), segment.end(), [](char c) {
    return c >= 0x20 && c < 0x7f && c != '"' && c != '\'' && c != '\\';
  });
  if (plain) return true;
  if (!core::isValidUTF8(segment) || segment.find_first_of("\"'\\") != std::string::npos) return false;
  for (const unsigned char c : segment)
    if (c < 0x20 || c == 0x7f) return false;
  // The stored text writes the name as it is: the index sees the same bytes.
  return core::JSONValue(segment).jsonString() == "\"" + segment + "\"";
}

// The JSON path of a field's stored value: `$."a".m."b"`.
std::optional<std::string> fieldJsonPath(const FieldPath& field) {
  if (field.isDocumentId()) return std::nullopt;
  std::string path = "$";
  bool first = true;
  for (const auto& segment : field.segments()) {
    if (!indexableSegment(segment)) return std::nullopt;
    if (!first) path += ".m";
    path += ".\"";
    path += segment;
    path += '"';
    first = false;
  }
  return path;
}

// How an equality index's expression started in stores written before
// numbers had one indexed form: the field's stored text as it is, so that 1
// and 1.0 were two entries and an equality on a number looked up both. Open
// makes such indexes again.
constexpr std::string_view kTwoFormEqualityExpressionHead = "(CASE WHEN json_valid(data) THEN json_extract(data, '";
constexpr std::string_view kTwoFormEqualityExpressionTail = "') END)";

// The indexed text of a field's value: its stored text, except that a
// whole double below 2^53 is indexed as the integer it equals ({"d":4242}
// as {"i":"4242"}, -0 as 0), so that query-equal numbers share one entry
// and an equality on a number is one look-up. The stored text writes
// exactly those doubles as bare digits (an 'integer' to json_type); every
// other double (a fraction, an exponent, NaN, an infinity) keeps its text,
// so nothing here reads a number in floating point.
std::string equalityExpression(const std::string& path) {
  return std::string(kEqualityExpressionHead) + path + ".d') WHEN 'integer' THEN '{\"i\":\"' || json_extract(data, '" +
         path + ".d') || '\"}' ELSE json_extract(data, '" + path + "') END END)";
}

std::optional<std::string> fieldExpression(const FieldPath& field) {
  const auto path = fieldJsonPath(field);
  if (!path) return std::nullopt;
  // json_valid keeps one damaged row from failing the index and every query.
  return equalityExpression(*path);
}

// The field's JSON path in an equality expression of the two-form kind;
// nothing for any other expression.
std::optional<std::string> twoFormEqualityPath(std::string_view expression) {
  if (!expression.starts_with(kTwoFormEqualityExpressionHead) || !expression.ends_with(kTwoFormEqualityExpressionTail))
    return std::nullopt;
  expression.remove_prefix(kTwoFormEqualityExpressionHead.size());
  expression.remove_suffix(kTwoFormEqualityExpressionTail.size());
  // What this store wrote: a path of quoted labels, nothing after it.
  if (!expression.starts_with("$.\"") || expression.find('\'') != std::string_view::npos) return std::nullopt;
  return std::string(expression);
}

// ---- range indexes --------------------------------------------------------------
//
// A range filter holds only for values of its own type class, so a range
// index covers one class of one field: an expression that is the value in
// an order SQLite compares exactly as queries do, and NULL for every other
// value. Numbers: integers and doubles as SQLite numbers (which compare
// exactly across the two), infinities as infinite reals, NaN as NULL (no
// range holds for it). Strings: the text (compared bytewise, as UTF-8).
// Timestamps: fixed-width digits of the seconds from year 1 and the nanos.
constexpr std::int64_t kSecondsFromYearOne = 62'135'596'800;

std::optional<RangeClass> rangeClassOf(const DocumentValue& value) {
  using K = DocumentValue::Kind;
  switch (value.kind()) {
    case K::integer: return RangeClass::number;
    case K::doubleValue: return std::isnan(*value.numberValue()) ? std::nullopt : std::optional(RangeClass::number);
    case K::string:
      return core::isValidUTF8(*value.stringValue()) && value.stringValue()->find('\0') == std::string::npos
                 ? std::optional(RangeClass::string)
                 : std::nullopt;
    case K::timestamp: return RangeClass::timestamp;
    default: return std::nullopt;
  }
}

std::optional<std::string> rangeExpression(const FieldPath& field, RangeClass kind) {
  const auto path = fieldJsonPath(field);
  if (!path) return std::nullopt;
  const auto at = [&](std::string_view member) { return "json_extract(data, '" + *path + "." + std::string(member) + "')"; };
  std::string value;
  switch (kind) {
    case RangeClass::number:
      value = "CASE WHEN json_type(data, '" + *path + ".i') = 'text' THEN CAST(" + at("i") +
              " AS INTEGER) WHEN json_type(data, '" + *path + ".d') IN ('real', 'integer') THEN " + at("d") +
              " WHEN " + at("d") + " = 'Infinity' THEN 9e999 WHEN " + at("d") + " = '-Infinity' THEN -9e999 END";
      break;
    case RangeClass::string:
      value = "CASE WHEN json_type(data, '" + *path + ".s') = 'text' THEN " + at("s") + " END";
      break;
    case RangeClass::timestamp:
      value = "CASE WHEN json_type(data, '" + *path + ".t') = 'array' THEN printf('%012d%09d', " + at("t[0]") + " + " +
              std::to_string(kSecondsFromYearOne) + ", " + at("t[1]") + ") END";
      break;
  }
  return "(CASE WHEN json_valid(data) THEN " + value + " END)";
}

// A bound of a range index, as the expression gives it.
core::SQLValue rangeKey(const DocumentValue& value) {
  switch (value.kind()) {
    case DocumentValue::Kind::integer: return core::SQLValue(*value.integerValue());
    case DocumentValue::Kind::doubleValue: return core::SQLValue(*value.numberValue());
    case DocumentValue::Kind::string: return core::SQLValue(*value.stringValue());
    case DocumentValue::Kind::timestamp: {
      const Timestamp t = *value.timestampValue();
      char text[32];
      std::snprintf(text, sizeof text, "%012lld%09d", static_cast<long long>(t.seconds + kSecondsFromYearOne), t.nanos);
      return core::SQLValue(std::string(text));
    }
    default: return core::SQLValue();
  }
}

// What an equality index holds for `value` (see equalityExpression): a
// whole double below 2^53 as the integer it equals.
std::string indexedValueText(const DocumentValue& value) {
  if (value.kind() == DocumentValue::Kind::doubleValue) {
    const double d = *value.numberValue();
    constexpr double kTwo53 = 9007199254740992.0;
    if (std::fabs(d) < kTwo53 && std::trunc(d) == d) return encodeValueText(DocumentValue(static_cast<std::int64_t>(d)));
  }
  return encodeValueText(value);
}

// The indexed texts of every value query-equal to `value` (1 and 1.0 are
// one number, and one text); nothing when the kind is not answered through
// the index.
std::optional<std::vector<std::string>> equalStoredTexts(const DocumentValue& value) {
  using K = DocumentValue::Kind;
  std::vector<DocumentValue> equal;
  switch (value.kind()) {
    case K::string:
      // No stored string is invalid UTF-8 (writes refuse it): such a query
      // scans and finds nothing, rather than failing to encode.
      if (!core::isValidUTF8(*value.stringValue())) return std::nullopt;
      equal.push_back(value);
      break;
    case K::null:
    case K::boolean:
    case K::timestamp:
    case K::bytes: equal.push_back(value); break;
    case K::reference: {
      // Stored references hold a checked document path, so two are equal
      // exactly when their texts are; a query naming something else finds
      // nothing either way.
      const auto& ref = *value.referenceValue();
      if (!core::isValidUTF8(ref.database) || !core::isValidUTF8(ref.path)) return std::nullopt;
      equal.push_back(value);
      break;
    }
    case K::integer: {
      equal.push_back(value);
      const double d = static_cast<double>(*value.integerValue());
      if (queryEquals(value, DocumentValue(d))) {
        equal.emplace_back(d);
        if (d == 0) equal.emplace_back(-0.0);
      }
      break;
    }
    case K::doubleValue: {
      const double d = *value.numberValue();
      if (std::isnan(d) || std::isinf(d)) return std::nullopt;
      equal.push_back(value);
      if (d == 0) equal.emplace_back(-d);
      if (std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
        const DocumentValue n(static_cast<std::int64_t>(d));
        if (queryEquals(value, n)) equal.push_back(n);
      }
      break;
    }
    default: return std::nullopt;
  }
  std::vector<std::string> texts;
  for (const auto& e : equal) {
    std::string text = indexedValueText(e);
    if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(std::move(text));
  }
  return texts;
}

std::string indexName(const std::string& expression) {
  return kFieldIndexPrefix + core::sha256Hex(expression).substr(0, 24);
}

// The statement a field index is made with; SQLite keeps its text (without
// IF NOT EXISTS) in sqlite_master, where open reads the expression back.
std::string indexStatementHead(std::string_view name) {
  return "CREATE INDEX " + std::string(name) + " ON backend_documents(database, collection, ";
}

// What follows the expression: the path, so that an index's rows of one
// value come in path order (and a range index's in value, then path order).
constexpr std::string_view kIndexStatementTail = ", path)";

// The statement that makes the index `name` on `expression`.
std::string indexStatement(std::string_view name, std::string_view expression) {
  return indexStatementHead(name) + std::string(expression) + std::string(kIndexStatementTail);
}

// The expression of a stored field index's statement; nothing for an index
// made some other way. Stores written before documents had an integer key
// made them without the path at the end (the key held it).
std::optional<std::string> storedIndexExpression(std::string_view name, std::string_view sql) {
  const std::string head = indexStatementHead(name);
  if (sql.size() <= head.size() || !sql.starts_with(head) || !sql.ends_with(')')) return std::nullopt;
  std::string_view rest = sql.substr(head.size());
  rest.remove_suffix(rest.ends_with(kIndexStatementTail) ? kIndexStatementTail.size() : 1);
  return std::string(rest);
}

// The stored equality indexes of the two-form kind: each one's name and
// its field's JSON path. Only names of this store's own form (the prefix
// and hex digits) are taken.
std::vector<std::pair<std::string, std::string>> twoFormEqualityIndexes(core::SQLiteDatabase& sqlite) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& row : sqlite.query(
           "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'backend_documents' "
           "AND name LIKE 'backend\\_field\\_%' ESCAPE '\\' AND sql IS NOT NULL")) {
    const auto name = row.string("name");
    const auto sql = row.string("sql");
    if (!name || !sql) continue;
    const std::string_view hex = std::string_view(*name).substr(std::string_view(kFieldIndexPrefix).size());
    if (hex.empty() || !std::all_of(hex.begin(), hex.end(), [](char c) {
          return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        }))
      continue;
    const auto expression = storedIndexExpression(*name, *sql);
    if (!expression) continue;
    if (auto path = twoFormEqualityPath(*expression)) out.emplace_back(*name, std::move(*path));
  }
  return out;
}

// A query's statement. A limit is its last parameter, so that queries of
// one shape share one prepared statement whatever their limit.
void selectStatementInto(std::string& sql, std::string_view index, std::string_view where, std::string_view order,
                         bool limited) {
  sql = kDocumentColumns;
  sql += "INDEXED BY ";
  sql += index;
  sql += ' ';
  sql += where;
  sql += " ORDER BY ";
  sql += order;
  if (limited) sql += " LIMIT ?";
}

std::string selectStatement(std::string_view index, std::string_view where, std::string_view order, bool limited) {
  std::string sql;
  selectStatementInto(sql, index, where, order, limited);
  return sql;
}

// The filter an equality query on an indexed field adds (json() renders
// the value as SQLite renders the stored field).
void appendEqualityCondition(std::string& where, std::string_view expression) {
  where += " AND ";
  where += expression;
  where += " = json(?)";
}

std::string equalityCondition(std::string_view expression) {
  std::string out;
  appendEqualityCondition(out, expression);
  return out;
}

// Query::orderAndLimit's last step, for documents already in the query's
// order and within its cursors.
void keepWithinLimit(const Query& query, std::vector<DocumentSnapshot>& documents) {
  if (!query.limitCount()) return;
  const auto keep = static_cast<std::size_t>(*query.limitCount());
  if (documents.size() <= keep) return;
  if (query.limitsToLast())
    documents.erase(documents.begin(), documents.end() - static_cast<std::ptrdiff_t>(keep));
  else
    documents.erase(documents.begin() + static_cast<std::ptrdiff_t>(keep), documents.end());
}

// A row's create and update times, in its one `times` column: each time's
// seconds in 8 bytes, then its nanos in 4, little-endian, the create time
// first (24 bytes); only the one time (12 bytes) when the two are the same,
// as they are for a document written once. One column read per row
// instead of four, and a smaller row.
constexpr std::size_t kTimeBytes = 12;

core::Bytes packTimes(const Timestamp& created, const Timestamp& updated) {
  const bool same = created.seconds == updated.seconds && created.nanos == updated.nanos;
  core::Bytes out(same ? kTimeBytes : 2 * kTimeBytes);
  const auto put = [&](std::size_t at, std::uint64_t value, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  put(0, static_cast<std::uint64_t>(created.seconds), 8);
  put(8, static_cast<std::uint32_t>(created.nanos), 4);
  if (same) return out;
  put(12, static_cast<std::uint64_t>(updated.seconds), 8);
  put(20, static_cast<std::uint32_t>(updated.nanos), 4);
  return out;
}

// False for a column this store did not write (another size, nanos out of
// range).
bool unpackTimes(std::basic_string_view<std::uint8_t> bytes, Timestamp& created, Timestamp& updated) {
  if (bytes.size() != kTimeBytes && bytes.size() != 2 * kTimeBytes) return false;
  const auto get = [&](std::size_t at, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) value |= std::uint64_t{bytes[at + i]} << (8 * i);
    return value;
  };
  const std::size_t second = bytes.size() == kTimeBytes ? 0 : kTimeBytes;
  created.seconds = static_cast<std::int64_t>(get(0, 8));
  created.nanos = static_cast<std::int32_t>(static_cast<std::uint32_t>(get(8, 4)));
  updated.seconds = static_cast<std::int64_t>(get(second, 8));
  updated.nanos = static_cast<std::int32_t>(static_cast<std::uint32_t>(get(second + 8, 4)));
  return created.nanos >= 0 && created.nanos < 1'000'000'000 && updated.nanos >= 0 && updated.nanos < 1'000'000'000;
}

bool unpackTimes(const core::SQLRow& row, Timestamp& created, Timestamp& updated) {
  const auto bytes = row.data("times");
  return bytes && unpackTimes(std::basic_string_view<std::uint8_t>(bytes->data(), bytes->size()), created, updated);
}

}  // namespace corvane::backend::local::stored_form
