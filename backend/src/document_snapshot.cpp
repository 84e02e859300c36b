/*
 * Finds fields inside nested maps and lists what changed between two query results, matching
 * documents by path.
 */
#include "corvane/backend/document_snapshot.h"

#include <map>

namespace corvane::backend {

// A value that is not a map sets map to null, so a deeper segment gives null. The result points
// into data and lives no longer than it.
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

// Removals come first, in the old order, then additions and modifications in the new order.
// Without a before, everything is added. A document that only moved is not reported.
std::vector<DocumentChange> documentChanges(const QuerySnapshot* before, const QuerySnapshot& after) {
  std::map<DocumentPath, std::size_t> oldIndex;
  if (before)
    for (std::size_t i = 0; i < before->documents.size(); ++i) oldIndex.emplace(before->documents[i].path, i);
  std::map<DocumentPath, std::size_t> newIndex;
  for (std::size_t i = 0; i < after.documents.size(); ++i) newIndex.emplace(after.documents[i].path, i);
  std::vector<DocumentChange> out;
  if (before)
    for (std::size_t i = 0; i < before->documents.size(); ++i)
      if (!newIndex.contains(before->documents[i].path))
        out.push_back({DocumentChangeType::removed, before->documents[i], i, std::nullopt});
  for (std::size_t i = 0; i < after.documents.size(); ++i) {
    const auto& doc = after.documents[i];
    const auto old = oldIndex.find(doc.path);
    if (old == oldIndex.end()) {
      out.push_back({DocumentChangeType::added, doc, std::nullopt, i});
      continue;
    }
    // An entry in oldIndex implies that before is not null.
    const auto& was = before->documents[old->second];
    if (was.updateTime != doc.updateTime || was.data != doc.data)
      out.push_back({DocumentChangeType::modified, doc, old->second, i});
  }
  return out;
}

}  // namespace corvane::backend
