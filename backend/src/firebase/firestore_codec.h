#pragma once

#include <string>
#include <string_view>

#include "corvane/backend/document_path.h"
#include "corvane/backend/document_snapshot.h"
#include "corvane/backend/document_value.h"
#include "corvane/backend/query.h"
#include "corvane/core/json_value.h"

// Firestore REST v1 JSON: typed values, resource names and structured
// queries.
namespace corvane::backend::firebase {

// Resource names of one project.
class FirestoreNames {
 public:
  explicit FirestoreNames(std::string projectId);

  const std::string& projectId() const noexcept { return projectId_; }
  // "projects/<p>/databases/<db>"; the name is validated first.
  std::string database(std::string_view databaseName) const;
  // ".../documents"
  std::string documentsRoot(std::string_view databaseName) const;
  // ".../documents/<path>"
  std::string document(std::string_view databaseName, const DocumentPath& path) const;
  // The same name with every segment percent-encoded, for a URL path.
  std::string documentUrlPath(std::string_view databaseName, const DocumentPath& path) const;
  std::string documentsRootUrlPath(std::string_view databaseName) const;
  // Splits a full document name back into database and validated path;
  // BackendError(internal) when it is not one of this project's names.
  std::pair<std::string, DocumentPath> parseDocument(std::string_view name) const;

 private:
  std::string projectId_;
};

// A typed value as {"integerValue": "…"}, {"mapValue": {"fields": …}}, ….
// Integers travel as decimal text so all 64 bits survive; non-finite doubles
// as "NaN"/"Infinity"/"-Infinity". The server-timestamp marker has no value
// form (it becomes a field transform), so it is refused here.
core::JSONValue encodeFirestoreValue(const DocumentValue& value, const FirestoreNames& names);
core::JSONValue encodeFirestoreFields(const DocumentData& data, const FirestoreNames& names);
// BackendError(internal) for a malformed value.
DocumentValue decodeFirestoreValue(const core::JSONValue& json, const FirestoreNames& names);
DocumentData decodeFirestoreFields(const core::JSONValue* fields, const FirestoreNames& names);

// A REST document {"name", "fields", "createTime", "updateTime"} as a snapshot.
DocumentSnapshot decodeFirestoreDocument(const core::JSONValue& document,
                                         const FirestoreNames& names);

// A field path in the platform's escaped dotted form: segments that are not
// simple identifiers are quoted in back-ticks.
std::string encodeFieldPath(const FieldPath& field);

// {"structuredQuery": …} for runQuery and the aggregation. For limitToLast
// the orders are reversed and the caller reverses the results.
core::JSONValue encodeStructuredQuery(const Query& query, std::string_view databaseName,
                                       const FirestoreNames& names);

}  // namespace corvane::backend::firebase
