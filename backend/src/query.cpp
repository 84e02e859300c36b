#include "corvane/backend/query.h"

#include <algorithm>

namespace corvane::backend {

Query Query::whereEqualTo(FieldPath field, DocumentValue value) const {
  Query out = *this;
  out.filters_.push_back({std::move(field), FilterOperator::equal, std::move(value)});
  return out;
}

Query Query::whereArrayContains(FieldPath field, DocumentValue value) const {
  Query out = *this;
  out.filters_.push_back({std::move(field), FilterOperator::arrayContains, std::move(value)});
  return out;
}

Query Query::orderBy(FieldPath field, SortDirection direction) const {
  Query out = *this;
  out.orders_.push_back({std::move(field), direction});
  return out;
}

Query Query::limit(std::int64_t count) const {
  if (count < 0) throw BackendError(BackendErrorCode::invalidArgument, "query limit is negative");
  Query out = *this;
  out.limit_ = count;
  out.limitToLast_ = false;
  return out;
}

Query Query::limitToLast(std::int64_t count) const {
  Query out = limit(count);
  out.limitToLast_ = true;
  return out;
}

void Query::validate() const {
  if (limitToLast_ && orders_.empty())
    throw BackendError(BackendErrorCode::invalidArgument, "limitToLast needs at least one orderBy");
}

std::optional<DocumentValue> Query::fieldValue(const DocumentPath& path, const DocumentData& data,
                                               const FieldPath& field) {
  if (field.isDocumentId()) return DocumentValue(DocumentReference{"", path.string()});
  const DocumentData* map = &data;
  const DocumentValue* value = nullptr;
  for (const auto& segment : field.segments()) {
    if (!map) return std::nullopt;
    auto it = map->find(segment);
    if (it == map->end()) return std::nullopt;
    value = &it->second;
    map = value->mapValue();
  }
  return *value;
}

bool Query::matches(const DocumentPath& path, const DocumentData& data) const {
  if (path.parent() != collection_) return false;
  for (const auto& filter : filters_) {
    const auto value = fieldValue(path, data, filter.field);
    if (!value) return false;
    switch (filter.op) {
      case FilterOperator::equal:
        if (!queryEquals(*value, filter.value)) return false;
        break;
      case FilterOperator::arrayContains: {
        const auto* array = value->arrayValue();
        if (!array || std::none_of(array->begin(), array->end(),
                                   [&](const DocumentValue& e) { return queryEquals(e, filter.value); }))
          return false;
        break;
      }
    }
  }
  for (const auto& order : orders_)
    if (!fieldValue(path, data, order.field)) return false;
  return true;
}

int Query::compare(const DocumentSnapshot& a, const DocumentSnapshot& b) const {
  static const DocumentData kEmpty;
  const DocumentData& da = a.data ? *a.data : kEmpty;
  const DocumentData& db = b.data ? *b.data : kEmpty;
  for (const auto& order : orders_) {
    const auto va = fieldValue(a.path, da, order.field);
    const auto vb = fieldValue(b.path, db, order.field);
    int c = 0;
    if (va && vb) c = compareDocumentValues(*va, *vb);
    else if (va || vb) c = va ? 1 : -1;
    if (c != 0) return order.direction == SortDirection::descending ? -c : c;
  }
  const int byPath = a.path < b.path ? -1 : (b.path < a.path ? 1 : 0);
  const bool descending = !orders_.empty() && orders_.back().direction == SortDirection::descending;
  return descending ? -byPath : byPath;
}

void Query::orderAndLimit(std::vector<DocumentSnapshot>& documents) const {
  validate();
  std::stable_sort(documents.begin(), documents.end(),
                   [&](const DocumentSnapshot& a, const DocumentSnapshot& b) { return compare(a, b) < 0; });
  if (!limit_) return;
  const auto keep = static_cast<std::size_t>(*limit_);
  if (documents.size() <= keep) return;
  if (limitToLast_)
    documents.erase(documents.begin(), documents.end() - static_cast<std::ptrdiff_t>(keep));
  else
    documents.erase(documents.begin() + static_cast<std::ptrdiff_t>(keep), documents.end());
}

}  // namespace corvane::backend
