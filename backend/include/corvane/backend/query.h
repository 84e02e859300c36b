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
  notEqual,       // field exists and != value
  lessThan,       // field < value, of the same type class (numbers with numbers, ...)
  lessThanOrEqual,
  greaterThan,
  greaterThanOrEqual,
  in,                // value is an array (1..30 values); field equals one of them
  notIn,             // value is an array (1..10 values); field exists and equals none
  arrayContainsAny,  // value is an array (1..30 values); field is an array holding one
};

// Range, != and not-in filters: the ones whose field a query without
// orderBy is ordered by first.
bool isInequality(FilterOperator op) noexcept;

enum class SortDirection { ascending, descending };

struct QueryFilter {
  FieldPath field;
  FilterOperator op = FilterOperator::equal;
  DocumentValue value;
  friend bool operator==(const QueryFilter&, const QueryFilter&) = default;
};

// Where a result starts or ends: values for the query's orders, in order
// (a prefix of them), optionally followed by the document's path as a
// reference for the last, implicit order by path. `inclusive`: the
// position itself is in the result (startAt, endAt) or not (startAfter,
// endBefore).
struct QueryCursor {
  std::vector<DocumentValue> values;
  bool inclusive = true;
  friend bool operator==(const QueryCursor&, const QueryCursor&) = default;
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
//  - all filters must hold (AND), and of each anyOf group at least one;
//  - a range, != or not-in filter holds only for a value of the filter
//    value's type class; such a query without orderBy is ordered by that
//    field first (see effectiveOrders);
//  - a document lacking an ordered-by field is not in the result;
//  - the results are sorted by the orders given, then by document path
//    (in the direction of the last order, ascending when there is none);
//  - limit(n) keeps the first n; limitToLast(n) keeps the last n of that
//    order but still returns them in query order. limitToLast needs at
//    least one orderBy (BackendError invalidArgument otherwise);
//  - cursors cut the ordered result before the limit applies;
//  - in, not-in and array-contains-any take an array of values (at most 30,
//    10 for not-in); a document-id filter takes references or bare ids of
//    documents of this collection.
class Query {
 public:
  explicit Query(CollectionPath collection) : collection_(std::move(collection)) {}
  // A query over every collection named `collectionId`, wherever it is
  // (top level or under any document). Its document-id values must be
  // references (a bare id names no collection).
  static Query collectionGroup(const std::string& collectionId);
  bool isCollectionGroup() const noexcept { return group_; }

  Query whereEqualTo(FieldPath field, DocumentValue value) const;
  Query whereArrayContains(FieldPath field, DocumentValue value) const;
  Query whereNotEqualTo(FieldPath field, DocumentValue value) const;
  Query whereLessThan(FieldPath field, DocumentValue value) const;
  Query whereLessThanOrEqualTo(FieldPath field, DocumentValue value) const;
  Query whereGreaterThan(FieldPath field, DocumentValue value) const;
  Query whereGreaterThanOrEqualTo(FieldPath field, DocumentValue value) const;
  Query whereIn(FieldPath field, std::vector<DocumentValue> values) const;
  Query whereNotIn(FieldPath field, std::vector<DocumentValue> values) const;
  Query whereArrayContainsAny(FieldPath field, std::vector<DocumentValue> values) const;
  Query where(QueryFilter filter) const;
  // At least one of `alternatives` must hold (OR), besides the other filters.
  Query whereAnyOf(std::vector<QueryFilter> alternatives) const;

  // Cursors by values of the orders (see QueryCursor) or by a document of
  // the result: its values of the orders and its path.
  Query startAt(std::vector<DocumentValue> values) const;
  Query startAfter(std::vector<DocumentValue> values) const;
  Query endAt(std::vector<DocumentValue> values) const;
  Query endBefore(std::vector<DocumentValue> values) const;
  Query startAt(const DocumentSnapshot& document) const;
  Query startAfter(const DocumentSnapshot& document) const;
  Query endAt(const DocumentSnapshot& document) const;
  Query endBefore(const DocumentSnapshot& document) const;
  Query orderBy(FieldPath field, SortDirection direction = SortDirection::ascending) const;
  // Throws BackendError(invalidArgument) for a negative count.
  Query limit(std::int64_t count) const;
  Query limitToLast(std::int64_t count) const;

  const CollectionPath& collection() const noexcept { return collection_; }
  const std::vector<QueryFilter>& filters() const noexcept { return filters_; }
  const std::vector<QueryOrder>& orders() const noexcept { return orders_; }
  std::optional<std::int64_t> limitCount() const noexcept { return limit_; }
  bool limitsToLast() const noexcept { return limitToLast_; }
  const std::vector<std::vector<QueryFilter>>& anyOf() const noexcept { return anyOf_; }
  const std::optional<QueryCursor>& start() const noexcept { return start_; }
  const std::optional<QueryCursor>& end() const noexcept { return end_; }
  // The orders the result follows before the path: the given ones, or
  // the first inequality filter's field when none are given.
  const std::vector<QueryOrder>& effectiveOrders() const noexcept { return effectiveOrders_; }

  // Throws BackendError(invalidArgument) for a query no backend can run
  // (limitToLast without orderBy, an empty or too long value list, more
  // cursor values than orders). Every implementation calls it first.
  void validate() const;
  // The value a query sees at `field` (the document's path for documentId()).
  static std::optional<DocumentValue> fieldValue(const DocumentPath& path, const DocumentData& data,
                                                 const FieldPath& field);

  // The stored value at `field`, without a copy; nullptr when absent and
  // for documentId() (which has no stored value: see fieldValue).
  static const DocumentValue* findField(const DocumentData& data, const FieldPath& field) noexcept;

  // Does this document satisfy the filters (and have every ordered field)?
  bool matches(const DocumentPath& path, const DocumentData& data) const;
  // Is `path` directly inside this query's collection (for a collection
  // group: inside any collection of its id)?
  bool inCollection(const DocumentPath& path) const noexcept;
  // matches() for a document the caller already knows is inCollection().
  bool matchesFields(const DocumentPath& path, const DocumentData& data) const;
  // matchesFields() without the filters whose entry in `settled` (one per
  // filter) is set: ones the caller has already seen hold for this document.
  bool matchesFields(const DocumentPath& path, const DocumentData& data, const std::vector<char>& settled) const;
  // Is the document (which matches) within the cursors?
  bool withinCursors(const DocumentSnapshot& document) const;
  // Sorts and cuts `documents` (cursors, then limit) as this query's result. Callers pass only
  // documents that match.
  void orderAndLimit(std::vector<DocumentSnapshot>& documents) const;
  // <0, 0, >0: the order of two matching documents in this query.
  int compare(const DocumentSnapshot& a, const DocumentSnapshot& b) const;
  // Does `filter` hold for the document (false when it lacks the field)?
  static bool holds(const QueryFilter& filter, const DocumentPath& path, const DocumentData& data);

  friend bool operator==(const Query&, const Query&) = default;

 private:
  CollectionPath collection_;
  std::vector<QueryFilter> filters_;
  std::vector<QueryOrder> orders_;
  std::vector<std::vector<QueryFilter>> anyOf_;
  std::optional<QueryCursor> start_;
  std::optional<QueryCursor> end_;
  std::optional<std::int64_t> limit_;
  // Follows from the filters and orders (kept for the comparisons, which
  // run once per document pair).
  std::vector<QueryOrder> effectiveOrders_;
  bool group_ = false;
  void updateEffectiveOrders();
  bool limitToLast_ = false;
};

}  // namespace corvane::backend
