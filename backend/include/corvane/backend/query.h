#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "corvane/backend/document_path.h"
#include "corvane/backend/document_snapshot.h"
#include "corvane/backend/document_value.h"

namespace corvane::backend {

enum class FilterOperator {
  equal,          // field == value (numbers numerically: 1 == 1.0)
  arrayContains,  // field is an array holding an element equal to value
};

enum class SortDirection { ascending, descending };

struct QueryFilter {
  FieldPath field;
  FilterOperator op = FilterOperator::equal;
  DocumentValue value;
  friend bool operator==(const QueryFilter&, const QueryFilter&) = default;
};

struct QueryOrder {
  FieldPath field;
  SortDirection direction = SortDirection::ascending;
  friend bool operator==(const QueryOrder&, const QueryOrder&) = default;
};

// A query over the documents directly inside one collection. Built by value:
// each builder returns a changed copy.
//
// Semantics shared by every implementation:
//  - all filters must hold (AND);
//  - a document lacking an ordered-by field is not in the result;
//  - the results are sorted by the orders given, then by document path
//    (in the direction of the last order, ascending when there is none);
//  - limit(n) keeps the first n; limitToLast(n) keeps the last n of that
//    order but still returns them in query order. limitToLast needs at
//    least one orderBy (BackendError invalidArgument otherwise).
class Query {
 public:
  explicit Query(CollectionPath collection) : collection_(std::move(collection)) {}

  Query whereEqualTo(FieldPath field, DocumentValue value) const;
  Query whereArrayContains(FieldPath field, DocumentValue value) const;
  Query orderBy(FieldPath field, SortDirection direction = SortDirection::ascending) const;
  // Throws BackendError(invalidArgument) for a negative count.
  Query limit(std::int64_t count) const;
  Query limitToLast(std::int64_t count) const;

  const CollectionPath& collection() const noexcept { return collection_; }
  const std::vector<QueryFilter>& filters() const noexcept { return filters_; }
  const std::vector<QueryOrder>& orders() const noexcept { return orders_; }
  std::optional<std::int64_t> limitCount() const noexcept { return limit_; }
  bool limitsToLast() const noexcept { return limitToLast_; }

  // Throws BackendError(invalidArgument) for a query no backend can run
  // (limitToLast without orderBy). Every implementation calls it first.
  void validate() const;
  // The value a query sees at `field` (the document's path for documentId()).
  static std::optional<DocumentValue> fieldValue(const DocumentPath& path, const DocumentData& data,
                                                 const FieldPath& field);

  // The stored value at `field`, without a copy; nullptr when absent and
  // for documentId() (which has no stored value: see fieldValue).
  static const DocumentValue* findField(const DocumentData& data, const FieldPath& field) noexcept;

  // Does this document satisfy the filters (and have every ordered field)?
  bool matches(const DocumentPath& path, const DocumentData& data) const;
  // Is `path` directly inside this query's collection?
  bool inCollection(const DocumentPath& path) const noexcept;
  // matches() for a document the caller already knows is inCollection().
  bool matchesFields(const DocumentPath& path, const DocumentData& data) const;
  // Sorts and cuts `documents` as this query's result. Callers pass only
  // documents that match.
  void orderAndLimit(std::vector<DocumentSnapshot>& documents) const;
  // <0, 0, >0: the order of two matching documents in this query.
  int compare(const DocumentSnapshot& a, const DocumentSnapshot& b) const;

  friend bool operator==(const Query&, const Query&) = default;

 private:
  CollectionPath collection_;
  std::vector<QueryFilter> filters_;
  std::vector<QueryOrder> orders_;
  std::optional<std::int64_t> limit_;
  bool limitToLast_ = false;
};

}  // namespace corvane::backend
