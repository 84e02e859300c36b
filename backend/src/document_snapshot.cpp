#include "corvane/backend/document_snapshot.h"

namespace corvane::backend {

const DocumentValue* storedField(const DocumentData& data, const FieldPath& field) noexcept {
  const DocumentData* map = &data;
  const DocumentValue* value = nullptr;
  for (const auto& segment : field.segments()) {
    if (!map) return nullptr;
    auto it = map->find(segment);
    if (it == map->end()) return nullptr;
    value = &it->second;
    map = value->mapValue();
  }
  return value;
}

const DocumentValue* DocumentSnapshot::get(const FieldPath& field) const noexcept {
  return data ? storedField(*data, field) : nullptr;
}

}  // namespace corvane::backend
