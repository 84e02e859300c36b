#pragma once

// The stored form of the document database (local_document_database.cpp):
// the expressions of its field and range indexes, the statements its
// queries are built from, and a row's packed create and update times.
// Internal to the embedded backend.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane/backend/document_path.h"
#include "corvane/backend/document_snapshot.h"
#include "corvane/backend/document_value.h"
#include "corvane/backend/query.h"
#include "corvane/core/bytes.h"
#include "corvane/core/sql_value.h"
#include "corvane/core/sqlite_database.h"

namespace corvane::backend::local::stored_form {

// The prefix of the names of the store's own field and range indexes.
inline constexpr const char* kFieldIndexPrefix = "backend_field_";
// How every equality index's expression starts.
inline constexpr std::string_view kEqualityExpressionHead =
    "(CASE WHEN json_valid(data) THEN CASE json_type(data, '";
// The columns a query reads, in the order its rows are read.
inline constexpr const char* kDocumentColumns = "SELECT path, version, times, data FROM backend_documents ";
// The condition every query of one collection starts with.
inline constexpr std::string_view kCollectionCondition = "WHERE database = ? AND collection = ?";

// Whether a field name can be named in an index's JSON path.
bool indexableSegment(const std::string& segment);
// The JSON path of a field's stored value (`$."a".m."b"`); none for the
// document id or a name that cannot be indexed.
std::optional<std::string> fieldJsonPath(const FieldPath& field);
// The indexed text of the field at `path` (numbers in one form).
std::string equalityExpression(const std::string& path);
// The equality index expression of a field, when it can have one.
std::optional<std::string> fieldExpression(const FieldPath& field);
// The JSON path of an equality index of the older two-form kind.
std::optional<std::string> twoFormEqualityPath(std::string_view expression);

// The type classes a range index orders one of.
enum class RangeClass { number, string, timestamp };
std::optional<RangeClass> rangeClassOf(const DocumentValue& value);
// The expression of a field's range index of one class.
std::optional<std::string> rangeExpression(const FieldPath& field, RangeClass kind);
// The value a range index holds for `value`.
core::SQLValue rangeKey(const DocumentValue& value);

// The indexed text of a value, and every stored text query-equal to it
// (none when an equality on it cannot use an index).
std::string indexedValueText(const DocumentValue& value);
std::optional<std::vector<std::string>> equalStoredTexts(const DocumentValue& value);

// An index's name for its expression, the statement that makes it, and
// the expression read back from a stored statement.
std::string indexName(const std::string& expression);
std::string indexStatementHead(std::string_view name);
std::string indexStatement(std::string_view name, std::string_view expression);
std::optional<std::string> storedIndexExpression(std::string_view name, std::string_view sql);
// The stored equality indexes of the two-form kind: name and JSON path.
std::vector<std::pair<std::string, std::string>> twoFormEqualityIndexes(core::SQLiteDatabase& sqlite);

// A query's statement (a limit is its last parameter), into `sql`.
void selectStatementInto(std::string& sql, std::string_view index, std::string_view where, std::string_view order,
                         bool limited);
std::string selectStatement(std::string_view index, std::string_view where, std::string_view order, bool limited);
// The condition an equality on an indexed expression adds.
void appendEqualityCondition(std::string& where, std::string_view expression);
std::string equalityCondition(std::string_view expression);
// The query's limit on documents already in its order and cursors.
void keepWithinLimit(const Query& query, std::vector<DocumentSnapshot>& documents);

// A row's create and update times, packed; false when the bytes are not
// times this store wrote.
core::Bytes packTimes(const Timestamp& created, const Timestamp& updated);
bool unpackTimes(std::basic_string_view<std::uint8_t> bytes, Timestamp& created, Timestamp& updated);
bool unpackTimes(const core::SQLRow& row, Timestamp& created, Timestamp& updated);

}  // namespace corvane::backend::local::stored_form
