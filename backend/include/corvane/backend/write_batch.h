#pragma once

#include <utility>
#include <variant>
#include <vector>

#include "corvane/backend/document_path.h"
#include "corvane/backend/document_value.h"

namespace corvane::backend {

// A change a write makes to one field from the field's stored value, at
// commit time:
//  - increment: a number field plus `operand` (integer + integer stays an
//    integer, saturating at the 64-bit limits; any double makes a double);
//    a field that is no number becomes `operand`;
//  - arrayUnion: an array field with each of `operand`'s elements it lacks
//    appended in order; a field that is no array becomes those elements;
//  - arrayRemove: an array field without any element equal to one of
//    `operand`'s; a field that is no array becomes an empty array;
//  - deleteField: the field is removed (updates and merges only).
// Elements are equal as queries see them (1 == 1.0).
struct FieldTransform {
  enum class Op { increment, arrayUnion, arrayRemove, deleteField };
  FieldPath field;
  Op op = Op::deleteField;
  DocumentValue operand;

  static FieldTransform increment(FieldPath field, DocumentValue by) { return {std::move(field), Op::increment, std::move(by)}; }
  static FieldTransform arrayUnion(FieldPath field, std::vector<DocumentValue> elements) {
    return {std::move(field), Op::arrayUnion, DocumentValue(std::move(elements))};
  }
  static FieldTransform arrayRemove(FieldPath field, std::vector<DocumentValue> elements) {
    return {std::move(field), Op::arrayRemove, DocumentValue(std::move(elements))};
  }
  static FieldTransform deleteField(FieldPath field) { return {std::move(field), Op::deleteField, DocumentValue()}; }
  friend bool operator==(const FieldTransform&, const FieldTransform&) = default;
};

// One write of a batch. ServerTimestamp markers may appear anywhere in the
// values (also nested in maps); the backend replaces them by the commit time.
struct SetWrite {
  DocumentPath path;
  DocumentData data;
  // Merge: only the given fields are written (maps merged recursively, as
  // far as the data goes); the rest of the document stays. Without merge the
  // document is replaced.
  bool merge = false;
  // Applied after `data`, in order.
  std::vector<FieldTransform> transforms;
};

// Fails the whole commit with notFound when the document does not exist.
// Each field path is replaced by its value (intermediate maps created);
// other fields stay.
struct UpdateWrite {
  DocumentPath path;
  std::vector<std::pair<FieldPath, DocumentValue>> fields;
  // Applied after `fields`, in order.
  std::vector<FieldTransform> transforms;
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
  // An update with field transforms; `fields` may then be empty.
  WriteBatch& update(DocumentPath path, std::vector<std::pair<FieldPath, DocumentValue>> fields,
                     std::vector<FieldTransform> transforms);
  WriteBatch& set(DocumentPath path, DocumentData data, std::vector<FieldTransform> transforms);
  WriteBatch& setMerge(DocumentPath path, DocumentData data, std::vector<FieldTransform> transforms);
  // Any write (checked as the builders above check it).
  WriteBatch& add(Write write);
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

// Throws BackendError(invalidArgument) for a write no backend takes: an
// update without fields or transforms, a field named twice or inside
// another one it also names ("a" with "a.c"), a transform on the document
// id, deleteField in a set without merge, arrayUnion/arrayRemove without
// an array or increment without a number.
void checkWrite(const Write& write);

// Applies one transform to `data` (see FieldTransform).
void applyFieldTransform(DocumentData& data, const FieldTransform& transform);

}  // namespace corvane::backend
