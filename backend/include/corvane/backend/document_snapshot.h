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

// Where a snapshot's state stands. Neither backend keeps a cache of the
// server's documents or queues writes (a commit returns once it is stored),
// so both are false for every snapshot either delivers today; callers read
// them so that a cached source later needs no change above.
struct SnapshotMetadata {
  // Read from a local cache rather than from the store of record.
  bool fromCache = false;
  // Holds this client's writes the store has not confirmed yet.
  bool hasPendingWrites = false;
  friend bool operator==(const SnapshotMetadata&, const SnapshotMetadata&) = default;
};

struct DocumentSnapshot {
  DocumentPath path;
  SharedDocumentData data;
  // Times of the stored document; absent when it does not exist.
  std::optional<Timestamp> createTime;
  std::optional<Timestamp> updateTime;
  SnapshotMetadata metadata{};

  bool exists() const noexcept { return data.has_value(); }
  const std::string& id() const noexcept { return path.id(); }
  // The value at a field path; nullptr when the document or field is absent.
  const DocumentValue* get(const FieldPath& field) const noexcept;

  friend bool operator==(const DocumentSnapshot&, const DocumentSnapshot&) = default;
};

enum class DocumentChangeType { added, modified, removed };

// How one document of a listened query changed since the listener's last
// snapshot. Indexes are positions in the last snapshot (removed, modified)
// and in this one (added, modified).
struct DocumentChange {
  DocumentChangeType type = DocumentChangeType::added;
  DocumentSnapshot document;
  std::optional<std::size_t> oldIndex;
  std::optional<std::size_t> newIndex;
  friend bool operator==(const DocumentChange&, const DocumentChange&) = default;
};

// The result of a query: the matching documents in query order.
struct QuerySnapshot {
  std::vector<DocumentSnapshot> documents;
  SnapshotMetadata metadata{};
  // Filled for listeners only: every document added at the first snapshot,
  // then what changed since the one before (removals first, in the old
  // order, then additions and modifications in the new order).
  std::vector<DocumentChange> changes{};

  bool empty() const noexcept { return documents.empty(); }
  std::size_t size() const noexcept { return documents.size(); }
  // The same documents with the same metadata; the changes, which say how
  // a snapshot was reached, do not count.
  friend bool operator==(const QuerySnapshot& a, const QuerySnapshot& b) {
    return a.documents == b.documents && a.metadata == b.metadata;
  }
};

// The changes from `before` (nothing: the first snapshot) to `after`.
std::vector<DocumentChange> documentChanges(const QuerySnapshot* before, const QuerySnapshot& after);

}  // namespace corvane::backend
