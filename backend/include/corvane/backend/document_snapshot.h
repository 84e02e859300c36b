#pragma once

#include <optional>
#include <vector>

#include "corvane/backend/document_path.h"
#include "corvane/backend/document_value.h"
#include "corvane/backend/shared_document_data.h"

namespace corvane::backend {

// A document as read at one moment. A missing document has no data. Copies
// of a snapshot, and snapshots of the same stored version, share the fields.
// The stored value at a field path of the data, following maps; nullptr
// when absent.
const DocumentValue* storedField(const DocumentData& data, const FieldPath& field) noexcept;

struct DocumentSnapshot {
  DocumentPath path;
  SharedDocumentData data;
  // Times of the stored document; absent when it does not exist.
  std::optional<Timestamp> createTime;
  std::optional<Timestamp> updateTime;

  bool exists() const noexcept { return data.has_value(); }
  const std::string& id() const noexcept { return path.id(); }
  // The value at a field path; nullptr when the document or field is absent.
  const DocumentValue* get(const FieldPath& field) const noexcept;

  friend bool operator==(const DocumentSnapshot&, const DocumentSnapshot&) = default;
};

// The result of a query: the matching documents in query order.
struct QuerySnapshot {
  std::vector<DocumentSnapshot> documents;

  bool empty() const noexcept { return documents.empty(); }
  std::size_t size() const noexcept { return documents.size(); }
  friend bool operator==(const QuerySnapshot&, const QuerySnapshot&) = default;
};

}  // namespace corvane::backend
