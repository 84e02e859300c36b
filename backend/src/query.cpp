/*
 * Builds document queries and evaluates them in memory. A Query is never changed by its builder
 * methods: each one returns an altered copy, so a partly built query can be reused. Evaluation has
 * two stages: matches tests one document against the collection, filters and orders, then
 * orderAndLimit sorts the matches, applies the cursors and cuts to the limit. Most limits on a
 * query's shape are not checked while building but by validate, which orderAndLimit calls first.
 * Both compare and the cursors go by effectiveOrders_, which must be refreshed whenever filters_
 * or orders_ change.
 */
#include "corvane/backend/query.h"

#include <algorithm>
#include <cmath>

namespace corvane::backend {

namespace {

constexpr std::size_t kMaxListValues = 30;
constexpr std::size_t kMaxNotInValues = 10;

[[noreturn]] void invalidQuery(const std::string& message) {
  throw BackendError(BackendErrorCode::invalidArgument, message);
}

bool takesList(FilterOperator op) noexcept {
  return op == FilterOperator::in || op == FilterOperator::notIn || op == FilterOperator::arrayContainsAny;
}

// A value naming a document of `collection` for a document-id filter or
// cursor: a bare id becomes its reference; references are kept by path
// (the one database a query runs in).
DocumentValue documentIdValue(const CollectionPath& collection, const DocumentValue& value, bool group = false) {
  if (const auto* id = value.stringValue()) {
    if (group) invalidQuery("a collection group query takes document references, not bare ids");
    if (id->empty() || id->find('/') != std::string::npos)
      invalidQuery("a document-id value must be a document id of " + collection.string());
    return DocumentValue(DocumentReference{"", collection.document(*id).string()});
  }
  if (const auto* ref = value.referenceValue()) return DocumentValue(DocumentReference{"", ref->path});
  return value;
}

int pathOrder(const DocumentPath& a, const DocumentPath& b) noexcept { return a < b ? -1 : (b < a ? 1 : 0); }

// The kind test must come first: numberValue is dereferenced only for a double.
bool isNaN(const DocumentValue& v) noexcept {
  return v.kind() == DocumentValue::Kind::doubleValue && std::isnan(*v.numberValue());
}

// Range filters compare within one type class only (numbers with numbers).
bool sameTypeClass(const DocumentValue& a, const DocumentValue& b) noexcept {
  if (a.isNumber() && b.isNumber()) return true;
  return a.kind() == b.kind();
}

}  // namespace

// notEqual and notIn count as inequalities too, so they also give a query without orderBy its
// implicit order in updateEffectiveOrders.
bool isInequality(FilterOperator op) noexcept {
  switch (op) {
    case FilterOperator::notEqual:
    case FilterOperator::lessThan:
    case FilterOperator::lessThanOrEqual:
    case FilterOperator::greaterThan:
    case FilterOperator::greaterThanOrEqual:
    case FilterOperator::notIn: return true;
    default: return false;
  }
}

Query Query::where(QueryFilter filter) const {
  if (filter.field.isDocumentId()) {
    // For a document-id filter, each element of a list is normalized on its own. A list operator
    // whose value is not a list is left as it is here and refused later by validate.
    if (const auto* list = filter.value.arrayValue(); list && takesList(filter.op)) {
      DocumentValue::Array ids;
      for (const auto& v : *list) ids.push_back(documentIdValue(collection_, v, group_));
      filter.value = DocumentValue(std::move(ids));
    } else if (!takesList(filter.op)) {
      filter.value = documentIdValue(collection_, filter.value, group_);
    }
  }
  Query out = *this;
  out.filters_.push_back(std::move(filter));
  out.updateEffectiveOrders();
  return out;
}

Query Query::whereNotEqualTo(FieldPath field, DocumentValue value) const {
  return where({std::move(field), FilterOperator::notEqual, std::move(value)});
}
Query Query::whereLessThan(FieldPath field, DocumentValue value) const {
  return where({std::move(field), FilterOperator::lessThan, std::move(value)});
}
Query Query::whereLessThanOrEqualTo(FieldPath field, DocumentValue value) const {
  return where({std::move(field), FilterOperator::lessThanOrEqual, std::move(value)});
}
Query Query::whereGreaterThan(FieldPath field, DocumentValue value) const {
  return where({std::move(field), FilterOperator::greaterThan, std::move(value)});
}
Query Query::whereGreaterThanOrEqualTo(FieldPath field, DocumentValue value) const {
  return where({std::move(field), FilterOperator::greaterThanOrEqual, std::move(value)});
}
Query Query::whereIn(FieldPath field, std::vector<DocumentValue> values) const {
  return where({std::move(field), FilterOperator::in, DocumentValue(std::move(values))});
}
Query Query::whereNotIn(FieldPath field, std::vector<DocumentValue> values) const {
  return where({std::move(field), FilterOperator::notIn, DocumentValue(std::move(values))});
}
Query Query::whereArrayContainsAny(FieldPath field, std::vector<DocumentValue> values) const {
  return where({std::move(field), FilterOperator::arrayContainsAny, DocumentValue(std::move(values))});
}

// The alternatives form one group of which at least one must hold; several calls add several
// groups, and each of them must be met. Each filter passes through where on a throwaway query of
// the same collection, which gives it the same document-id handling. No order is derived from
// them, so effectiveOrders_ needs no refresh.
Query Query::whereAnyOf(std::vector<QueryFilter> alternatives) const {
  if (alternatives.empty()) invalidQuery("anyOf needs at least one filter");
  std::vector<QueryFilter> normalized;
  Query plain(collection_);
  plain.group_ = group_;
  for (auto& filter : alternatives) normalized.push_back(plain.where(std::move(filter)).filters_.back());
  Query out = *this;
  out.anyOf_.push_back(std::move(normalized));
  return out;
}

// startAt and startAfter write the same start_, so the later call replaces the earlier one; endAt
// and endBefore share end_ in the same way.
Query Query::startAt(std::vector<DocumentValue> values) const {
  Query out = *this;
  out.start_ = QueryCursor{std::move(values), true};
  return out;
}
Query Query::startAfter(std::vector<DocumentValue> values) const {
  Query out = *this;
  out.start_ = QueryCursor{std::move(values), false};
  return out;
}
Query Query::endAt(std::vector<DocumentValue> values) const {
  Query out = *this;
  out.end_ = QueryCursor{std::move(values), true};
  return out;
}
Query Query::endBefore(std::vector<DocumentValue> values) const {
  Query out = *this;
  out.end_ = QueryCursor{std::move(values), false};
  return out;
}

namespace {

// Reads the document's value for each effective order, so filters and orders must be added before
// a document cursor: a later orderBy would no longer line up with the values taken here.
std::vector<DocumentValue> cursorOf(const Query& query, const DocumentSnapshot& document) {
  if (!document.exists()) invalidQuery("a cursor needs a document that exists");
  std::vector<DocumentValue> values;
  bool byPath = false;
  for (const auto& order : query.effectiveOrders()) {
    auto value = Query::fieldValue(document.path, *document.data, order.field);
    if (!value) invalidQuery("the cursor document has no field " + order.field.string());
    byPath = byPath || order.field.isDocumentId();
    values.push_back(std::move(*value));
  }
  // The path is added as a last value to tell apart documents with equal order fields. Ordered by
  // age, "people/x" with age 30 gives the values 30 and a reference to "people/x". If an order is
  // already on the document id, the path is among the values.
  if (!byPath) values.emplace_back(DocumentReference{"", document.path.string()});
  return values;
}

}  // namespace

Query Query::startAt(const DocumentSnapshot& document) const { return startAt(cursorOf(*this, document)); }
Query Query::startAfter(const DocumentSnapshot& document) const { return startAfter(cursorOf(*this, document)); }
Query Query::endAt(const DocumentSnapshot& document) const { return endAt(cursorOf(*this, document)); }
Query Query::endBefore(const DocumentSnapshot& document) const { return endBefore(cursorOf(*this, document)); }

// Explicit orders win. Without them, the first inequality filter gives one ascending order on its
// field: a filter "age > 5" alone sorts by age. With neither, the list stays empty and compare
// falls back to the path.
void Query::updateEffectiveOrders() {
  effectiveOrders_ = orders_;
  if (!orders_.empty()) return;
  for (const auto& filter : filters_)
    if (isInequality(filter.op)) {
      effectiveOrders_.push_back(QueryOrder{filter.field, SortDirection::ascending});
      return;
    }
}

Query Query::whereEqualTo(FieldPath field, DocumentValue value) const {
  return where({std::move(field), FilterOperator::equal, std::move(value)});
}

Query Query::whereArrayContains(FieldPath field, DocumentValue value) const {
  return where({std::move(field), FilterOperator::arrayContains, std::move(value)});
}

Query Query::orderBy(FieldPath field, SortDirection direction) const {
  Query out = *this;
  out.orders_.push_back({std::move(field), direction});
  out.updateEffectiveOrders();
  return out;
}

Query Query::limit(std::int64_t count) const {
  if (count < 0) throw BackendError(BackendErrorCode::invalidArgument, "query limit is negative");
  Query out = *this;
  out.limit_ = count;
  // Cleared because limit and limitToLast share limit_ and the later call wins; limitToLast
  // therefore sets the flag after calling this.
  out.limitToLast_ = false;
  return out;
}

Query Query::limitToLast(std::int64_t count) const {
  Query out = limit(count);
  out.limitToLast_ = true;
  return out;
}

void Query::validate() const {
  // Looks at orders_, not at the effective orders, so the implicit order of an inequality filter
  // is not enough here.
  if (limitToLast_ && orders_.empty())
    throw BackendError(BackendErrorCode::invalidArgument, "limitToLast needs at least one orderBy");
  // Counted over plain filters and anyOf groups together, so one != filter and one not-in filter
  // are refused wherever they stand.
  int negations = 0;
  const auto check = [&](const QueryFilter& filter) {
    if (filter.op == FilterOperator::notIn || filter.op == FilterOperator::notEqual) ++negations;
    if (!takesList(filter.op)) return;
    const auto* list = filter.value.arrayValue();
    if (!list || list->empty()) invalidQuery("filter on " + filter.field.string() + " needs a non-empty list of values");
    // A not-in list of 11 values is refused, while in and array-contains-any accept up to 30.
    const std::size_t most = filter.op == FilterOperator::notIn ? kMaxNotInValues : kMaxListValues;
    if (list->size() > most)
      invalidQuery("filter on " + filter.field.string() + " takes at most " + std::to_string(most) + " values");
  };
  for (const auto& filter : filters_) check(filter);
  for (const auto& group : anyOf_)
    for (const auto& filter : group) check(filter);
  if (negations > 1) invalidQuery("a query takes at most one not-in or != filter");
  const std::size_t orders = effectiveOrders().size();
  // One value more than the orders is allowed, because a cursor may end with the document itself
  // as a tie-breaker, as cursorOf makes it. Without orders, a single value naming a document is
  // the most a cursor can hold.
  for (const auto* cursor : {&start_, &end_})
    if (*cursor && (*cursor)->values.size() > orders + 1)
      invalidQuery("a cursor has more values than the query has orders");
}

// A document id is not stored among the fields, so it gives null here and callers must handle it
// before asking; fieldValue builds a reference for it instead.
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

Query Query::collectionGroup(const std::string& collectionId) {
  if (collectionId.find('/') != std::string::npos)
    throw BackendError(BackendErrorCode::invalidPath, "a collection group is named by one collection id");
  Query out{CollectionPath(collectionId)};
  out.group_ = true;
  return out;
}

// A group matches on the segment before the document id, at any depth: "a/1/chats/x" is in the
// group "chats". A plain collection holds only its direct documents, so "chats" contains "chats/x"
// but not "chats/x/items/y".
bool Query::inCollection(const DocumentPath& path) const noexcept {
  if (group_) {
    const auto& theirs = path.segments();
    return theirs.size() >= 2 && theirs[theirs.size() - 2] == collection_.id();
  }
  // In place of path.parent() == collection_, which would build a path.
  const auto& mine = collection_.segments();
  const auto& theirs = path.segments();
  // The size test must stay first: std::equal reads as many segments of theirs as mine has.
  return theirs.size() == mine.size() + 1 && std::equal(mine.begin(), mine.end(), theirs.begin());
}

namespace {

bool inList(const DocumentValue& list, const DocumentValue& value) noexcept {
  const auto* values = list.arrayValue();
  return values && std::any_of(values->begin(), values->end(), [&](const DocumentValue& e) { return queryEquals(e, value); });
}

// Values of different kinds do not match at all, rather than falling back on the order between
// kinds: the number 5 is neither below nor above the text "a". An integer and a double do compare,
// and NaN on either side fails.
bool inRange(const QueryFilter& filter, const DocumentValue& value) noexcept {
  if (!sameTypeClass(value, filter.value) || isNaN(value) || isNaN(filter.value)) return false;
  const int c = compareDocumentValues(value, filter.value);
  switch (filter.op) {
    case FilterOperator::lessThan: return c < 0;
    case FilterOperator::lessThanOrEqual: return c <= 0;
    case FilterOperator::greaterThan: return c > 0;
    case FilterOperator::greaterThanOrEqual: return c >= 0;
    default: return false;
  }
}

bool satisfies(const QueryFilter& filter, const DocumentValue& value) noexcept {
  switch (filter.op) {
    case FilterOperator::equal: return queryEquals(value, filter.value);
    case FilterOperator::arrayContains: {
      const auto* array = value.arrayValue();
      return array && std::any_of(array->begin(), array->end(),
                                  [&](const DocumentValue& e) { return queryEquals(e, filter.value); });
    }
    // Null never satisfies != or not-in, whatever the filter value is.
    case FilterOperator::notEqual: return !value.isNull() && !queryEquals(value, filter.value);
    case FilterOperator::lessThan:
    case FilterOperator::lessThanOrEqual:
    case FilterOperator::greaterThan:
    case FilterOperator::greaterThanOrEqual: return inRange(filter, value);
    case FilterOperator::in: return inList(filter.value, value);
    // inList is false when the filter value is no list, which would let every non-null value
    // through here; the rule in validate that a list must be given keeps such a filter out.
    case FilterOperator::notIn: return !value.isNull() && !inList(filter.value, value);
    case FilterOperator::arrayContainsAny: {
      const auto* array = value.arrayValue();
      return array && std::any_of(array->begin(), array->end(),
                                  [&](const DocumentValue& e) { return inList(filter.value, e); });
    }
  }
  return false;
}

}  // namespace

// A missing field fails every operator, notEqual and notIn included, since satisfies is only asked
// about a value that exists.
bool Query::holds(const QueryFilter& filter, const DocumentPath& path, const DocumentData& data) {
  if (filter.field.isDocumentId())
    // Rare enough that building the reference value here is fine.
    return satisfies(filter, DocumentValue(DocumentReference{"", path.string()}));
  const DocumentValue* value = findField(data, filter.field);
  return value && satisfies(filter, *value);
}

bool Query::matchesFields(const DocumentPath& path, const DocumentData& data) const {
  static const std::vector<char> kNoneSettled;
  return matchesFields(path, data, kNoneSettled);
}

// settled marks by index the entries of filters_ the caller already knows to hold, which are then
// skipped. A shorter list leaves the rest to be tested: with two filters and settled {1}, only the
// second is looked at. The anyOf groups and the order fields are tested in any case.
bool Query::matchesFields(const DocumentPath& path, const DocumentData& data, const std::vector<char>& settled) const {
  for (std::size_t i = 0; i < filters_.size(); ++i)
    if ((i >= settled.size() || !settled[i]) && !holds(filters_[i], path, data)) return false;
  for (const auto& group : anyOf_)
    if (std::none_of(group.begin(), group.end(), [&](const QueryFilter& f) { return holds(f, path, data); }))
      return false;
  // A document without a field named in an orderBy is left out of the result. Implicit orders need
  // no such test, as the filter they come from already requires the field.
  for (const auto& order : orders_)
    if (!order.field.isDocumentId() && !findField(data, order.field)) return false;
  return true;
}

bool Query::matches(const DocumentPath& path, const DocumentData& data) const {
  return inCollection(path) && matchesFields(path, data);
}

// Negative when a comes first. A missing field sorts before a present one when ascending, and two
// missing fields are a tie that goes on to the next order. Missing data counts as a document
// without fields.
int Query::compare(const DocumentSnapshot& a, const DocumentSnapshot& b) const {
  static const DocumentData kEmpty;
  const DocumentData& da = a.data ? *a.data : kEmpty;
  const DocumentData& db = b.data ? *b.data : kEmpty;
  const std::vector<QueryOrder>& orders = effectiveOrders_;
  for (const auto& order : orders) {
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
  // Ties are broken by path in the direction of the last order, so distinct paths never compare as
  // equal. Ordered by age descending, "p/b" comes before "p/a" when both have age 30.
  const bool descending = !orders.empty() && orders.back().direction == SortDirection::descending;
  return descending ? -byPath : byPath;
}

namespace {

// <0, 0, >0: the document before, at or after the cursor in query order.
int compareToCursor(const Query& query, const std::vector<QueryOrder>& orders, const DocumentSnapshot& document,
                    const QueryCursor& cursor) {
  static const DocumentData kEmpty;
  const DocumentData& data = document.data ? *document.data : kEmpty;
  // Only as many orders as the cursor has values are compared. With orders on age and name and the
  // cursor {30}, every document of age 30 is at the cursor, so startAfter skips all of them and
  // startAt keeps them.
  for (std::size_t i = 0; i < cursor.values.size(); ++i) {
    int c = 0;
    if (i < orders.size() && !orders[i].field.isDocumentId()) {
      const DocumentValue* value = Query::findField(data, orders[i].field);
      c = value ? compareDocumentValues(*value, cursor.values[i]) : -1;
    } else {
      // Cursor values are normalized here and not in startAt, because whether a value stands for a
      // field or a document depends on the orders, which may be added after the cursor. A value
      // past the last order is a document too.
      const DocumentValue id = documentIdValue(query.collection(), cursor.values[i], query.isCollectionGroup());
      const auto* ref = id.referenceValue();
      if (!ref) invalidQuery("a cursor's document value must be an id or a reference");
      c = pathOrder(document.path, DocumentPath(ref->path));
    }
    // The extra value has no order of its own and follows the last one, or ascending if there is
    // none. This must agree with the tie-break in compare, or the cursor would cut at a different
    // place than the sort.
    const SortDirection direction =
        i < orders.size() ? orders[i].direction : (orders.empty() ? SortDirection::ascending : orders.back().direction);
    if (c != 0) return direction == SortDirection::descending ? -c : c;
  }
  return 0;
}

}  // namespace

bool Query::withinCursors(const DocumentSnapshot& document) const {
  if (!start_ && !end_) return true;
  const std::vector<QueryOrder>& orders = effectiveOrders_;
  if (start_) {
    const int c = compareToCursor(*this, orders, document, *start_);
    // An inclusive start drops only what lies before the cursor; an exclusive one also drops what
    // lies at it. The end below mirrors this.
    if (start_->inclusive ? c < 0 : c <= 0) return false;
  }
  if (end_) {
    const int c = compareToCursor(*this, orders, document, *end_);
    if (end_->inclusive ? c > 0 : c >= 0) return false;
  }
  return true;
}

// Expects documents that already match, since it tests no filters. The order of steps matters: the
// limit counts what is left after the cursors, and both ends of the limit make sense only on
// sorted documents.
void Query::orderAndLimit(std::vector<DocumentSnapshot>& documents) const {
  validate();
  const auto before = [&](const DocumentSnapshot& a, const DocumentSnapshot& b) { return compare(a, b) < 0; };
  // Stores usually hand documents over in path order already, which is the
  // result order of a query without orderBy: one pass then spares the sort.
  if (!std::is_sorted(documents.begin(), documents.end(), before))
    std::stable_sort(documents.begin(), documents.end(), before);
  if (start_ || end_)
    std::erase_if(documents, [&](const DocumentSnapshot& d) { return !withinCursors(d); });
  if (!limit_) return;
  // The cast cannot wrap, as limit refuses negative counts. A limit of 0 empties the list.
  const auto keep = static_cast<std::size_t>(*limit_);
  if (documents.size() <= keep) return;
  // Drops from the front and keeps the query's order: of sorted a, b, c, d, e, limitToLast(2)
  // leaves d, e. The size test above keeps the iterator arithmetic within the vector.
  if (limitToLast_)
    documents.erase(documents.begin(), documents.end() - static_cast<std::ptrdiff_t>(keep));
  else
    documents.erase(documents.begin() + static_cast<std::ptrdiff_t>(keep), documents.end());
}

}  // namespace corvane::backend
