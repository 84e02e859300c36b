#include "corvane/backend/write_batch.h"

#include "corvane/backend/backend_error.h"

namespace corvane::backend {
namespace {

void checkRoom(std::size_t size) {
  if (size >= WriteBatch::kMaxWrites)
    throw BackendError(BackendErrorCode::invalidArgument, "a batch holds at most 500 writes");
}

}  // namespace

WriteBatch& WriteBatch::set(DocumentPath path, DocumentData data) {
  checkRoom(writes_.size());
  writes_.emplace_back(SetWrite{std::move(path), std::move(data), false});
  return *this;
}

WriteBatch& WriteBatch::setMerge(DocumentPath path, DocumentData data) {
  checkRoom(writes_.size());
  writes_.emplace_back(SetWrite{std::move(path), std::move(data), true});
  return *this;
}

WriteBatch& WriteBatch::update(DocumentPath path, std::vector<std::pair<FieldPath, DocumentValue>> fields) {
  checkRoom(writes_.size());
  if (fields.empty()) throw BackendError(BackendErrorCode::invalidArgument, "an update needs at least one field");
  writes_.emplace_back(UpdateWrite{std::move(path), std::move(fields)});
  return *this;
}

WriteBatch& WriteBatch::create(DocumentPath path, DocumentData data) {
  checkRoom(writes_.size());
  writes_.emplace_back(CreateWrite{std::move(path), std::move(data)});
  return *this;
}

WriteBatch& WriteBatch::remove(DocumentPath path) {
  checkRoom(writes_.size());
  writes_.emplace_back(DeleteWrite{std::move(path)});
  return *this;
}

const DocumentPath& writePath(const Write& write) noexcept {
  return std::visit([](const auto& w) -> const DocumentPath& { return w.path; }, write);
}

}  // namespace corvane::backend
