/*
 * Translates between the document model and Firestore's REST JSON: resource names, values,
 * documents and structured queries. A value travels as an object with one member whose key names
 * its type, and encoder and decoder recurse through arrays and maps. Unusable values from the
 * caller throw invalidArgument, while JSON of an unexpected shape throws internal by way of
 * malformed. A query is validated first and then gets its filters, orders, cursors and limit, with
 * references resolved against the database it runs in.
 */
#include "firebase/firestore_codec.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "firebase/wire_encoding.h"

namespace corvane::backend::firebase {
namespace {

using core::JSONValue;

// Being noreturn, it lets callers dereference a value right after a failed check has called it,
// and lets value-returning functions end with it.
[[noreturn]] void malformed(const std::string& what) {
  throw BackendError(BackendErrorCode::internal, "Unexpected Firestore value: " + what);
}

// Reports the match through ok and hands the text back unchanged when there is none. substr stops
// at the end of the text, so one shorter than the prefix simply does not match.
std::string_view stripPrefix(std::string_view text, std::string_view prefix, bool& ok) {
  ok = text.substr(0, prefix.size()) == prefix;
  return ok ? text.substr(prefix.size()) : text;
}

// Empty segments are kept: "a//b" gives "a", "" and "b", and an empty text gives one empty
// segment. That leaves it to DocumentPath to judge them instead of hiding them here.
std::vector<std::string> splitSlashes(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const auto slash = text.find('/', start);
    // On the final segment npos is passed as the length, which takes the rest of the text.
    out.emplace_back(text.substr(start, slash == std::string_view::npos ? slash : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return out;
}

// Decides whether a segment can stand unquoted in a field path. "a1" and "_x" can; "1a", "a-b" and
// an empty segment cannot.
bool isSimpleFieldSegment(std::string_view s) {
  if (s.empty()) return false;
  const auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!alpha(s.front())) return false;
  for (char c : s)
    if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

JSONValue orderJson(const FieldPath& field, SortDirection direction) {
  return JSONValue::object(
      {{"field", JSONValue::object({{"fieldPath", encodeFieldPath(field)}})},
       {"direction", direction == SortDirection::ascending ? "ASCENDING" : "DESCENDING"}});
}

SortDirection reversed(SortDirection d) {
  return d == SortDirection::ascending ? SortDirection::descending : SortDirection::ascending;
}

}  // namespace

FirestoreNames::FirestoreNames(std::string projectId) : projectId_(std::move(projectId)) {
  // A project id is part of every resource name; keep it to the platform's
  // alphabet so it can never add segments.
  if (projectId_.empty() || projectId_.size() > 63) {
    throw BackendError(BackendErrorCode::invalidArgument, "The project id is missing or too long.");
  }
  for (char c : projectId_) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == ':' || c == '.'))
      throw BackendError(BackendErrorCode::invalidArgument,
                         "The project id has a character outside [a-z0-9-:.].");
  }
}

std::string FirestoreNames::database(std::string_view databaseName) const {
  validateDatabaseName(databaseName);
  return "projects/" + projectId_ + "/databases/" + std::string(databaseName);
}

std::string FirestoreNames::documentsRoot(std::string_view databaseName) const {
  return database(databaseName) + "/documents";
}

std::string FirestoreNames::document(std::string_view databaseName, const DocumentPath& path) const {
  return documentsRoot(databaseName) + "/" + path.string();
}

// Counterpart of documentsRoot for use in a URL, with project and database percent-encoded. Names
// placed inside JSON bodies come from the unencoded functions.
std::string FirestoreNames::documentsRootUrlPath(std::string_view databaseName) const {
  validateDatabaseName(databaseName);
  return "projects/" + percentEncodePathSegment(projectId_) + "/databases/" +
         percentEncodePathSegment(databaseName) + "/documents";
}

std::string FirestoreNames::documentUrlPath(std::string_view databaseName,
                                            const DocumentPath& path) const {
  std::string out = documentsRootUrlPath(databaseName);
  // Encoding one segment at a time leaves the slashes between them as separators.
  for (const auto& segment : path.segments()) {
    out += '/';
    out += percentEncodePathSegment(segment);
  }
  return out;
}

// Reverses document(). For project "p", "projects/p/databases/d1/documents/users/u1" leaves
// "d1/documents/users/u1" after the first prefix, then splits into the database "d1" and the path
// users/u1. A name from another project is rejected.
std::pair<std::string, DocumentPath> FirestoreNames::parseDocument(std::string_view name) const {
  bool ok = false;
  std::string_view rest = stripPrefix(name, "projects/" + projectId_ + "/databases/", ok);
  if (!ok) malformed("document name outside the project: " + std::string(name));
  const auto slash = rest.find('/');
  if (slash == std::string_view::npos) malformed("document name without a path");
  std::string database(rest.substr(0, slash));
  if (!isValidDatabaseName(database)) malformed("bad database in " + std::string(name));
  // The cut keeps the slash itself, so the prefix can require "documents" to be a complete
  // segment.
  rest = stripPrefix(rest.substr(slash), "/documents/", ok);
  if (!ok) malformed("document name without documents: " + std::string(name));
  try {
    // A path error is rethrown through malformed, because the name came out of JSON and not from a
    // caller's argument.
    return {std::move(database), DocumentPath::fromSegments(splitSlashes(rest))};
  } catch (const BackendError&) {
    malformed("bad document path in " + std::string(name));
  }
}

JSONValue encodeFirestoreValue(const DocumentValue& value, const FirestoreNames& names) {
  using Kind = DocumentValue::Kind;
  switch (value.kind()) {
    case Kind::null:
      return JSONValue::object({{"nullValue", nullptr}});
    case Kind::boolean:
      return JSONValue::object({{"booleanValue", *value.boolValue()}});
    case Kind::integer:
      // Written as text because many JSON readers hold numbers as doubles, which would round a
      // value such as 9007199254740993.
      return JSONValue::object({{"integerValue", std::to_string(*value.integerValue())}});
    case Kind::doubleValue: {
      const double d = *value.numberValue();
      // JSON has no literals for NaN and the infinities, so they travel as strings that the
      // decoder recognises.
      if (std::isnan(d)) return JSONValue::object({{"doubleValue", "NaN"}});
      if (std::isinf(d)) return JSONValue::object({{"doubleValue", d > 0 ? "Infinity" : "-Infinity"}});
      return JSONValue::object({{"doubleValue", d}});
    }
    case Kind::timestamp:
      return JSONValue::object({{"timestampValue", value.timestampValue()->rfc3339()}});
    case Kind::string:
      return JSONValue::object({{"stringValue", *value.stringValue()}});
    case Kind::bytes:
      return JSONValue::object({{"bytesValue", base64Encode(core::charView(*value.bytesValue()))}});
    case Kind::reference: {
      const auto* ref = value.referenceValue();
      // An empty database name means the default one here. Query values get theirs filled in
      // earlier, by encodeQueryValue.
      const std::string db = ref->database.empty() ? std::string(kDefaultDatabase) : ref->database;
      try {
        return JSONValue::object({{"referenceValue", names.document(db, DocumentPath(ref->path))}});
      } catch (const BackendError& e) {
        // A malformed reference is a bad value in the write, not a bad path
        // of the operation itself.
        throw BackendError(BackendErrorCode::invalidArgument,
                           "The document reference \"" + ref->path + "\" is not valid: " + e.what());
      }
    }
    case Kind::geoPoint: {
      const auto p = *value.geoPointValue();
      return JSONValue::object({{"geoPointValue", JSONValue::object({{"latitude", p.latitude},
                                                                     {"longitude", p.longitude}})}});
    }
    case Kind::array: {
      JSONValue::Array values;
      for (const auto& e : *value.arrayValue()) {
        // Just direct nesting is refused; an array inside a map inside an array is encoded.
        if (e.kind() == Kind::array)
          throw BackendError(BackendErrorCode::invalidArgument,
                             "An array cannot directly contain another array.");
        values.push_back(encodeFirestoreValue(e, names));
      }
      return JSONValue::object({{"arrayValue", JSONValue::object({{"values", JSONValue(std::move(values))}})}});
    }
    case Kind::map:
      return JSONValue::object(
          {{"mapValue", JSONValue::object({{"fields", encodeFirestoreFields(*value.mapValue(), names)}})}});
    // It has no encoding as a plain value, so one that gets here, for instance inside an array, is
    // refused.
    case Kind::serverTimestamp:
      throw BackendError(BackendErrorCode::invalidArgument,
                         "A server timestamp can only be a field of a set or update.");
  }
  malformed("unknown kind");
}

JSONValue encodeFirestoreFields(const DocumentData& data, const FirestoreNames& names) {
  JSONValue::Object fields;
  for (const auto& [key, value] : data) fields.set(key, encodeFirestoreValue(value, names));
  return JSONValue(std::move(fields));
}

DocumentValue decodeFirestoreValue(const JSONValue& json, const FirestoreNames& names) {
  const auto* object = json.objectValue();
  // Exactly one member is required, since its key alone selects the branch below.
  if (!object || object->size() != 1) malformed(json.jsonString());
  const auto& [key, v] = *object->begin();
  if (key == "nullValue") return DocumentValue(nullptr);
  if (key == "booleanValue") {
    if (!v.isBool()) malformed("booleanValue");
    return DocumentValue(*v.boolValue());
  }
  if (key == "integerValue") {
    std::int64_t parsed = 0;
    if (const auto* text = v.stringValue()) {
      const auto* last = text->data() + text->size();
      // The whole text has to be a number in range: "12x" stops before last, and an overflow sets
      // ec.
      const auto [end, ec] = std::from_chars(text->data(), last, parsed);
      if (ec != std::errc{} || end != last) malformed("integerValue " + *text);
      return DocumentValue(parsed);
    }
    // A plain JSON number is accepted too if it is whole and at most 2^53 in magnitude. Beyond
    // that a double can no longer represent every integer, so the value might not be the one that
    // was sent.
    if (const auto n = v.numberValue(); n && std::trunc(*n) == *n && std::abs(*n) <= 9007199254740992.0)
      return DocumentValue(static_cast<std::int64_t>(*n));
    malformed("integerValue");
  }
  if (key == "doubleValue") {
    if (const auto n = v.numberValue()) return DocumentValue(*n);
    if (const auto* text = v.stringValue()) {
      if (*text == "NaN") return DocumentValue(std::numeric_limits<double>::quiet_NaN());
      if (*text == "Infinity") return DocumentValue(std::numeric_limits<double>::infinity());
      if (*text == "-Infinity") return DocumentValue(-std::numeric_limits<double>::infinity());
    }
    malformed("doubleValue");
  }
  if (key == "timestampValue") {
    const auto* text = v.stringValue();
    // Stays empty both for a non-string and for text that does not parse, so one check covers the
    // two cases. bytesValue below works the same way.
    const auto time = text ? Timestamp::parseRfc3339(*text) : std::nullopt;
    if (!time) malformed("timestampValue");
    return DocumentValue(*time);
  }
  if (key == "stringValue") {
    if (!v.isString()) malformed("stringValue");
    return DocumentValue(*v.stringValue());
  }
  if (key == "bytesValue") {
    const auto* text = v.stringValue();
    const auto bytes = text ? base64Decode(*text) : std::nullopt;
    if (!bytes) malformed("bytesValue");
    return DocumentValue(core::toBytes(*bytes));
  }
  if (key == "referenceValue") {
    const auto* text = v.stringValue();
    if (!text) malformed("referenceValue");
    auto [database, path] = names.parseDocument(*text);
    return DocumentValue(DocumentReference{std::move(database), path.string()});
  }
  if (key == "geoPointValue") {
    // Zero coordinates are left out by the server.
    return DocumentValue(GeoPoint{v.number("latitude").value_or(0), v.number("longitude").value_or(0)});
  }
  if (key == "arrayValue") {
    DocumentValue::Array out;
    // An absent "values" member decodes to an empty array.
    if (const auto* values = v.member("values")) {
      const auto* array = values->arrayValue();
      if (!array) malformed("arrayValue");
      out.reserve(array->size());
      for (const auto& e : *array) out.push_back(decodeFirestoreValue(e, names));
    }
    return DocumentValue(std::move(out));
  }
  if (key == "mapValue") return DocumentValue(decodeFirestoreFields(v.member("fields"), names));
  malformed("unknown value type " + key);
}

DocumentData decodeFirestoreFields(const JSONValue* fields, const FirestoreNames& names) {
  DocumentData out;
  // An absent or null "fields" member means no fields, so an empty map and a document without data
  // both decode to an empty result.
  if (!fields || fields->isNull()) return out;
  const auto* object = fields->objectValue();
  if (!object) malformed("fields");
  for (const auto& [key, value] : *object) out.emplace(key, decodeFirestoreValue(value, names));
  return out;
}

DocumentSnapshot decodeFirestoreDocument(const JSONValue& document, const FirestoreNames& names) {
  const auto name = document.string("name");
  if (!name) malformed("document without a name");
  auto parsed = names.parseDocument(*name);
  // The path alone goes into the snapshot; the database part of the name is checked by
  // parseDocument and then dropped.
  DocumentSnapshot snapshot{parsed.second, decodeFirestoreFields(document.member("fields"), names),
                            std::nullopt, std::nullopt};
  // An absent or unparseable time leaves the field empty and does not fail the document.
  if (const auto t = document.string("createTime")) snapshot.createTime = Timestamp::parseRfc3339(*t);
  if (const auto t = document.string("updateTime")) snapshot.updateTime = Timestamp::parseRfc3339(*t);
  return snapshot;
}

// Joins the segments with dots and puts those that are not simple in backquotes, with a backslash
// before any backquote or backslash inside. A dot within a segment is thereby kept apart from the
// dots between segments.
std::string encodeFieldPath(const FieldPath& field) {
  if (field.isDocumentId()) return "__name__";
  std::string out;
  for (const auto& segment : field.segments()) {
    // Works for empty segments as well: they are written as two backquotes, so out is not empty
    // after the first one.
    if (!out.empty()) out += '.';
    if (isSimpleFieldSegment(segment)) {
      out += segment;
      continue;
    }
    out += '`';
    for (char c : segment) {
      if (c == '`' || c == '\\') out += '\\';
      out += c;
    }
    out += '`';
  }
  return out;
}

namespace {

const char* wireOperator(FilterOperator op) {
  switch (op) {
    case FilterOperator::equal: return "EQUAL";
    case FilterOperator::arrayContains: return "ARRAY_CONTAINS";
    case FilterOperator::notEqual: return "NOT_EQUAL";
    case FilterOperator::lessThan: return "LESS_THAN";
    case FilterOperator::lessThanOrEqual: return "LESS_THAN_OR_EQUAL";
    case FilterOperator::greaterThan: return "GREATER_THAN";
    case FilterOperator::greaterThanOrEqual: return "GREATER_THAN_OR_EQUAL";
    case FilterOperator::in: return "IN";
    case FilterOperator::notIn: return "NOT_IN";
    case FilterOperator::arrayContainsAny: return "ARRAY_CONTAINS_ANY";
  }
  // Reached just for a value outside the enum. With no default case above, compilers can warn
  // about an operator that was added but not mapped.
  return "EQUAL";
}

// A query's values name documents by path within the database the query
// runs in (an empty database name): on the wire that database's full name.
JSONValue encodeQueryValue(const DocumentValue& value, std::string_view databaseName, const FirestoreNames& names) {
  // Without this step encodeFirestoreValue would read the empty name as the default database, even
  // for a query running in another one.
  if (const auto* ref = value.referenceValue(); ref && ref->database.empty())
    return encodeFirestoreValue(DocumentValue(DocumentReference{std::string(databaseName), ref->path}), names);
  // Lists recurse through this function so that references inside an "in" list are resolved
  // against the query's database as well.
  if (const auto* list = value.arrayValue()) {
    JSONValue::Array values;
    for (const auto& e : *list) values.push_back(encodeQueryValue(e, databaseName, names));
    return JSONValue::object({{"arrayValue", JSONValue::object({{"values", JSONValue(std::move(values))}})}});
  }
  return encodeFirestoreValue(value, names);
}

JSONValue filterJson(const QueryFilter& filter, std::string_view databaseName, const FirestoreNames& names) {
  const JSONValue fieldRef = JSONValue::object({{"fieldPath", encodeFieldPath(filter.field)}});
  const auto& value = filter.value;
  // The kind is tested first because the number is dereferenced.
  const bool isNaN = value.kind() == DocumentValue::Kind::doubleValue && std::isnan(*value.numberValue());
  const bool negated = filter.op == FilterOperator::notEqual;
  // Equality with null or NaN is written as a unary filter, which has an operator and no value:
  // notEqual with null becomes IS_NOT_NULL. Other operators with such a value still go out as a
  // field filter.
  if ((filter.op == FilterOperator::equal || negated) && (value.isNull() || isNaN)) {
    const char* op = value.isNull() ? (negated ? "IS_NOT_NULL" : "IS_NULL") : (negated ? "IS_NOT_NAN" : "IS_NAN");
    return JSONValue::object({{"unaryFilter", JSONValue::object({{"op", op}, {"field", fieldRef}})}});
  }
  return JSONValue::object(
      {{"fieldFilter", JSONValue::object({{"field", fieldRef},
                                          {"op", wireOperator(filter.op)},
                                          {"value", encodeQueryValue(value, databaseName, names)}})}});
}

JSONValue compositeJson(const char* op, JSONValue::Array filters) {
  // A lone filter is returned bare, so a query with one condition has it directly under "where".
  // The caller must not rely on a compositeFilter being present.
  if (filters.size() == 1) return std::move(filters.front());
  return JSONValue::object({{"compositeFilter", JSONValue::object({{"op", op}, {"filters", JSONValue(std::move(filters))}})}});
}

JSONValue cursorJson(const QueryCursor& cursor, bool before, std::string_view databaseName,
                     const FirestoreNames& names, const Query& query) {
  const auto orders = query.effectiveOrders();
  JSONValue::Array values;
  for (std::size_t i = 0; i < cursor.values.size(); ++i) {
    DocumentValue value = cursor.values[i];
    // Cursor values pair with the orders by position, and one past the last order belongs to the
    // order by name that encodeStructuredQuery appends. With a single order on "age" and the
    // values 30 and "u1", the second is taken as a document id.
    const bool byPath = i >= orders.size() || orders[i].field.isDocumentId();
    if (byPath) {
      if (const auto* id = value.stringValue()) {
        // A bare id is resolved against the query's one collection, which a collection group does
        // not have.
        if (query.isCollectionGroup())
          throw BackendError(BackendErrorCode::invalidArgument,
                             "A collection group query takes document references, not bare ids.");
        // The empty database name is filled with the query's own by encodeQueryValue below. A
        // reference given by the caller is likewise reduced to its path.
        value = DocumentValue(DocumentReference{"", query.collection().document(*id).string()});
      }
      else if (const auto* ref = value.referenceValue())
        value = DocumentValue(DocumentReference{"", ref->path});
    }
    values.push_back(encodeQueryValue(value, databaseName, names));
  }
  return JSONValue::object({{"values", JSONValue(std::move(values))}, {"before", before}});
}

}  // namespace

JSONValue encodeStructuredQuery(const Query& query, std::string_view databaseName,
                                const FirestoreNames& names) {
  // Comes first, so an invalid query is refused before any JSON is built.
  query.validate();
  const auto& collection = query.collection();
  JSONValue from = JSONValue::object({{"collectionId", collection.id()}});
  // Extends the match from one parent to collections with this id at any depth.
  if (query.isCollectionGroup()) from["allDescendants"] = true;
  JSONValue structured = JSONValue::object({{"from", JSONValue::array({std::move(from)})}});

  JSONValue::Array filters;
  for (const auto& filter : query.filters()) filters.push_back(filterJson(filter, databaseName, names));
  // Each group becomes one OR entry beside the plain filters, and all entries are then joined by
  // AND: filters a and b with the group c, d give AND(a, b, OR(c, d)).
  for (const auto& group : query.anyOf()) {
    JSONValue::Array alternatives;
    for (const auto& filter : group) alternatives.push_back(filterJson(filter, databaseName, names));
    filters.push_back(compositeJson("OR", std::move(alternatives)));
  }
  if (!filters.empty()) structured["where"] = compositeJson("AND", std::move(filters));

  // The wire limit counts from the start of the results, so the last N are requested as the first
  // N of the reversed query. The documents then arrive in the opposite of the query's own order.
  const bool flip = query.limitsToLast();
  const auto effective = query.effectiveOrders();
  const bool cursors = query.start() || query.end();
  JSONValue::Array orders;
  bool byName = false;
  for (const auto& order : effective) {
    byName = byName || order.field.isDocumentId();
    orders.push_back(orderJson(order.field, flip ? reversed(order.direction) : order.direction));
  }
  // A query with no orders, no cursors and no flip needs no orderBy at all, and none is written.
  if (!byName && (flip || cursors || !orders.empty())) {
    // The implicit last order by name, spelled out so that flipping the query
    // for limitToLast flips it too, and a cursor's path has its order.
    const SortDirection last = effective.empty() ? SortDirection::ascending : effective.back().direction;
    // The name follows the direction of the last explicit order. With "age" descending and
    // limitToLast, both "age" and the name go out as ASCENDING.
    orders.push_back(orderJson(FieldPath::documentId(), flip ? reversed(last) : last));
  }
  if (!orders.empty()) structured["orderBy"] = JSONValue(std::move(orders));
  // "before": the position is just before the values. Flipped for
  // limitToLast, the end becomes the start and the other way round.
  if (const auto& start = query.start()) {
    // An inclusive start lies just before its values, an exclusive one just after. Flipped, an
    // inclusive start at 5 becomes an endAt with before false, so 5 is still part of the results.
    const bool before = start->inclusive;
    structured[flip ? "endAt" : "startAt"] = cursorJson(*start, flip ? !before : before, databaseName, names, query);
  }
  if (const auto& end = query.end()) {
    // The mirror image of the start: an inclusive end lies just after its values, so that they are
    // still included.
    const bool before = !end->inclusive;
    structured[flip ? "startAt" : "endAt"] = cursorJson(*end, flip ? !before : before, databaseName, names, query);
  }
  if (const auto limit = query.limitCount()) structured["limit"] = JSONValue(*limit);
  return structured;
}

}  // namespace corvane::backend::firebase
