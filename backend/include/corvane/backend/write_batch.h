#pragma once

#include <utility>
#include <variant>
#include <vector>

#include "corvane/backend/document_path.h"
#include "corvane/backend/document_value.h"

namespace corvane::backend {

// One write of a batch. ServerTimestamp markers may appear anywhere in the
// values (also nested in maps); the backend replaces them by the commit time.
struct SetWrite {
  DocumentPath path;
  DocumentData data;
  // Merge: only the given fields are written (maps merged recursively, as
  // far as the data goes); the rest of the document stays. Without merge the
  // document is replaced.
  bool merge = false;
};

// Fails the whole commit with notFound when the document does not exist.
// Each field path is replaced by its value (intermediate maps created);
// other fields stay.
struct UpdateWrite {
  DocumentPath path;
  std::vector<std::pair<FieldPath, DocumentValue>> fields;
};

// Creates a document; fails the whole commit with alreadyExists when it
// exists.
struct CreateWrite {
  DocumentPath path;
  DocumentData data;
};

// Deleting a missing document is not an error.
struct DeleteWrite {
  DocumentPath path;
};

using Write = std::variant<SetWrite, UpdateWrite, CreateWrite, DeleteWrite>;

// A list of writes committed atomically by DocumentDatabase::commit: all
// apply, with one commit time, or none do. At most kMaxWrites writes.
class WriteBatch {
 public:
  static constexpr std::size_t kMaxWrites = 500;

  WriteBatch& set(DocumentPath path, DocumentData data);
  WriteBatch& setMerge(DocumentPath path, DocumentData data);
  WriteBatch& update(DocumentPath path, std::vector<std::pair<FieldPath, DocumentValue>> fields);
  WriteBatch& create(DocumentPath path, DocumentData data);
  WriteBatch& remove(DocumentPath path);

  const std::vector<Write>& writes() const noexcept { return writes_; }
  bool empty() const noexcept { return writes_.empty(); }
  std::size_t size() const noexcept { return writes_.size(); }

 private:
  std::vector<Write> writes_;
};

// The written path of any write.
const DocumentPath& writePath(const Write& write) noexcept;

}  // namespace corvane::backend
