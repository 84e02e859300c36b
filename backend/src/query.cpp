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

const DocumentValue* Query::findField(const DocumentData& data, const FieldPath& field) noexcept {
  return field.isDocumentId() ? nullptr : storedField(data, field);
}

std::optional<DocumentValue> Query::fieldValue(const DocumentPath& path, const DocumentData& data,
                                               const FieldPath& field) {
  if (field.isDocumentId()) return DocumentValue(DocumentReference{"", path.string()});
  const DocumentValue* value = findField(data, field);
  if (!value) return std::nullopt;
  return *value;
}

bool Query::inCollection(const DocumentPath& path) const noexcept {
  // In place of path.parent() == collection_, which would build a path.
  const auto& mine = collection_.segments();
  const auto& theirs = path.segments();
  return theirs.size() == mine.size() + 1 && std::equal(mine.begin(), mine.end(), theirs.begin());
}

namespace {

bool satisfies(const QueryFilter& filter, const DocumentValue& value) noexcept {
  switch (filter.op) {
    case FilterOperator::equal: return queryEquals(value, filter.value);
    case FilterOperator::arrayContains: {
      const auto* array = value.arrayValue();
      return array && std::any_of(array->begin(), array->end(),
                                  [&](const DocumentValue& e) { return queryEquals(e, filter.value); });
    }
  }
  return false;
}

}  // namespace

bool Query::matchesFields(const DocumentPath& path, const DocumentData& data) const {
  for (const auto& filter : filters_) {
    if (filter.field.isDocumentId()) {
      // Rare enough that building the reference value here is fine.
      if (!satisfies(filter, DocumentValue(DocumentReference{"", path.string()}))) return false;
      continue;
    }
    const DocumentValue* value = findField(data, filter.field);
    if (!value || !satisfies(filter, *value)) return false;
  }
  for (const auto& order : orders_)
    if (!order.field.isDocumentId() && !findField(data, order.field)) return false;
  return true;
}

bool Query::matches(const DocumentPath& path, const DocumentData& data) const {
  return inCollection(path) && matchesFields(path, data);
}

int Query::compare(const DocumentSnapshot& a, const DocumentSnapshot& b) const {
  static const DocumentData kEmpty;
  const DocumentData& da = a.data ? *a.data : kEmpty;
  const DocumentData& db = b.data ? *b.data : kEmpty;
  for (const auto& order : orders_) {
    int c = 0;
    if (order.field.isDocumentId()) {
      // Both references carry the same (empty) database, so they order by path.
      c = a.path < b.path ? -1 : (b.path < a.path ? 1 : 0);
    } else {
      const DocumentValue* va = findField(da, order.field);
      const DocumentValue* vb = findField(db, order.field);
      if (va && vb) c = compareDocumentValues(*va, *vb);
      else if (va || vb) c = va ? 1 : -1;
    }
    if (c != 0) return order.direction == SortDirection::descending ? -c : c;
  }
  const int byPath = a.path < b.path ? -1 : (b.path < a.path ? 1 : 0);
  const bool descending = !orders_.empty() && orders_.back().direction == SortDirection::descending;
  return descending ? -byPath : byPath;
}

void Query::orderAndLimit(std::vector<DocumentSnapshot>& documents) const {
  validate();
  const auto before = [&](const DocumentSnapshot& a, const DocumentSnapshot& b) { return compare(a, b) < 0; };
  // Stores usually hand documents over in path order already, which is the
  // result order of a query without orderBy: one pass then spares the sort.
  if (!std::is_sorted(documents.begin(), documents.end(), before))
    std::stable_sort(documents.begin(), documents.end(), before);
  if (!limit_) return;
  const auto keep = static_cast<std::size_t>(*limit_);
  if (documents.size() <= keep) return;
  if (limitToLast_)
    documents.erase(documents.begin(), documents.end() - static_cast<std::ptrdiff_t>(keep));
  else
    documents.erase(documents.begin() + static_cast<std::ptrdiff_t>(keep), documents.end());
}

}  // namespace corvane::backend
