#include "corvane/backend/document_snapshot.h"

namespace corvane::backend {

const DocumentValue* DocumentSnapshot::get(const FieldPath& field) const noexcept {
  if (!data) return nullptr;
  const DocumentData* map = &*data;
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

}  // namespace corvane::backend
