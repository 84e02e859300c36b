/*
 * Refuses writes that break the document rules, counts a document's bytes, and works out the
 * fields a write leaves. These are separate passes that share no state: each takes its input as
 * arguments and reports a refusal by throwing. The checks recurse through nested values carrying
 * depth and field path length, and stop at the first broken rule. The merging code builds on a
 * copy of the stored fields and does not repeat those checks, so they belong before it.
 * Server-time markers pass through the merge and are replaced in a separate step, once a commit
 * time is known.
 */
#include "local_document_writes.h"

#include <string_view>
#include <variant>

#include "corvane/core/unicode.h"

namespace corvane::backend::local {

// The service's limit on a field path, dots included.
constexpr std::size_t kMaxFieldPathBytes = 1'500;

[[noreturn]] void invalid(const std::string& message) {
  throw BackendError(BackendErrorCode::invalidArgument, message);
}

std::string shown(const std::string& text) {
  if (core::isValidUTF8(text) && text.size() <= 80) return text;
  return "(" + std::to_string(text.size()) + " bytes)";
}

namespace {

// One field name at `pathBytes` bytes of field path so far (dots included).
void checkFieldName(const std::string& name, std::size_t pathBytes) {
  if (name.empty()) invalid("field names cannot be empty");
  if (!core::isValidUTF8(name)) invalid("a field name is not valid UTF-8");
  // The size test keeps the two pairs of underscores from overlapping: "__" and "___" are allowed,
  // "____" is refused.
  if (name.size() >= 4 && name.starts_with("__") && name.ends_with("__"))
    invalid("field name \"" + shown(name) + "\" is reserved");
  // The length is that of the whole path down to this name, though the message quotes only the
  // name. Exactly 1500 bytes passes.
  if (pathBytes > kMaxFieldPathBytes)
    invalid("field path \"" + shown(name) + "\" is longer than 1500 bytes");
}

void checkValue(const DocumentValue& value, bool insideArray, int depth, std::size_t pathBytes) {
  // Tested on entry, before any descent, so it also bounds this function's own recursion.
  if (depth > 20) invalid("document nests maps and arrays deeper than 20 levels");
  switch (value.kind()) {
    case DocumentValue::Kind::serverTimestamp:
      // The flag stays set through maps below an array, so a marker in a map that is an array
      // element is refused too.
      if (insideArray) invalid("a server timestamp cannot be stored inside an array");
      break;
    case DocumentValue::Kind::string:
      if (!core::isValidUTF8(*value.stringValue())) invalid("a string value is not valid UTF-8");
      break;
    case DocumentValue::Kind::geoPoint: {
      const GeoPoint point = *value.geoPointValue();
      // Written as a negated range test because every comparison with NaN is false: a NaN
      // coordinate is refused as well.
      if (!(point.latitude >= -90 && point.latitude <= 90 && point.longitude >= -180 && point.longitude <= 180))
        invalid("a geo point needs a latitude in [-90, 90] and a longitude in [-180, 180]");
      break;
    }
    case DocumentValue::Kind::reference: {
      const auto& ref = *value.referenceValue();
      // No database name is the one of the reference's own document.
      if (!ref.database.empty() && !isValidDatabaseName(ref.database)) invalid("reference names an invalid database");
      if (!core::isValidUTF8(ref.path)) invalid("a reference is not valid UTF-8");
      try {
        // Built only for the checks its constructor makes; its error is replaced by one that
        // quotes the reference.
        DocumentPath checked(ref.path);
      } catch (const BackendError&) {
        invalid("reference \"" + shown(ref.path) + "\" is not a document path");
      }
      break;
    }
    case DocumentValue::Kind::array:
      for (const auto& e : *value.arrayValue()) {
        // Only direct nesting is refused; an array in a map in an array passes. Elements keep the
        // array's path length, since an index adds no field name.
        if (e.kind() == DocumentValue::Kind::array) invalid("arrays cannot directly contain arrays");
        checkValue(e, true, depth + 1, pathBytes);
      }
      break;
    case DocumentValue::Kind::map:
      for (const auto& [k, v] : *value.mapValue()) {
        // The 1 is the dot: key "bc" under field "a" makes "a.bc", 1 + 1 + 2 = 4 bytes.
        const std::size_t bytes = pathBytes + 1 + k.size();
        checkFieldName(k, bytes);
        checkValue(v, insideArray, depth + 1, bytes);
      }
      break;
    default: break;
  }
}

void checkData(const DocumentData& data) {
  for (const auto& [k, v] : data) {
    checkFieldName(k, k.size());
    checkValue(v, false, 1, k.size());
  }
}

void checkUpdateField(const FieldPath& field, const DocumentValue& value) {
  std::size_t bytes = 0;
  for (const auto& segment : field.segments()) {
    bytes += (bytes ? 1 : 0) + segment.size();
    checkFieldName(segment, bytes);
  }
  // The value starts at the depth its path puts it: a value at a.b.c is at depth 3, just as if it
  // had been written inside nested maps.
  checkValue(value, false, static_cast<int>(field.segments().size()), bytes);
}

void checkTransforms(const std::vector<FieldTransform>& transforms) {
  for (const auto& t : transforms) checkUpdateField(t.field, t.operand);
}

// Storage sizes as the service counts them: a document's name, its field
// names and values, plus 32 bytes.
std::size_t nameSize(std::string_view path) {
  // Each segment counts its bytes plus one, on top of 16: "users/al" is 16 + 6 + 3 = 25.
  std::size_t size = 16;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
    size += end - start + 1;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return size;
}

std::size_t valueSize(const DocumentValue& value) {
  using K = DocumentValue::Kind;
  switch (value.kind()) {
    case K::null: return 1;
    case K::boolean: return 1;
    case K::integer:
    case K::doubleValue:
    case K::timestamp:
    // A marker counts the same as a timestamp, so resolving it does not change the document's
    // size.
    case K::serverTimestamp: return 8;
    case K::geoPoint: return 16;
    case K::string: return value.stringValue()->size() + 1;
    case K::bytes: return value.bytesValue()->size();
    case K::reference: return nameSize(value.referenceValue()->path);
    case K::array: {
      std::size_t size = 0;
      for (const auto& e : *value.arrayValue()) size += valueSize(e);
      return size;
    }
    case K::map: {
      std::size_t size = 0;
      for (const auto& [k, v] : *value.mapValue()) size += k.size() + 1 + valueSize(v);
      return size;
    }
  }
  return 0;
}

void mergeInto(DocumentData& base, const DocumentData& update) {
  for (const auto& [key, value] : update) {
    auto it = base.find(key);
    // An empty map is a value of its own: it replaces what was there.
    if (it != base.end() && it->second.mapValue() && value.mapValue() && !value.mapValue()->empty()) {
      // Merges only where both sides are maps: {a:{x:1,y:2}} with {a:{x:3}} gives {a:{x:3,y:2}}.
      // Anything else, arrays included, is replaced whole.
      mergeInto(*it->second.mutableMap(), *value.mapValue());
    } else {
      base.insert_or_assign(key, value);
    }
  }
}

void setAtPath(DocumentData& data, const FieldPath& field, const DocumentValue& value) {
  if (field.isDocumentId()) invalid("cannot write the document id field");
  DocumentData* map = &data;
  const auto& segments = field.segments();
  for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
    DocumentValue& next = (*map)[segments[i]];
    // A missing or non-map value on the way becomes an empty map and its old value is lost:
    // setting a.b to 1 in {a:5} gives {a:{b:1}}.
    if (!next.mapValue()) next = DocumentValue(DocumentData{});
    map = next.mutableMap();
  }
  map->insert_or_assign(segments.back(), value);
}

}  // namespace

void checkWrites(const std::vector<Write>& writes) {
  for (const auto& write : writes) {
    // The order of these checks decides which error is reported when one write breaks several
    // rules.
    checkWrite(write);
    if (const auto* set = std::get_if<SetWrite>(&write)) checkTransforms(set->transforms);
    if (const auto* update = std::get_if<UpdateWrite>(&write)) checkTransforms(update->transforms);
    if (const auto* set = std::get_if<SetWrite>(&write)) checkData(set->data);
    if (const auto* create = std::get_if<CreateWrite>(&write)) checkData(create->data);
    if (const auto* update = std::get_if<UpdateWrite>(&write))
      for (const auto& [field, value] : update->fields) checkUpdateField(field, value);
  }
}

std::size_t documentSize(const DocumentPath& path, const DocumentData& data) {
  // For "users/al" holding the integer field n: 25 + 32 + (1 + 1 + 8) = 67.
  std::size_t size = nameSize(path.string()) + 32;
  for (const auto& [k, v] : data) size += k.size() + 1 + valueSize(v);
  return size;
}

void resolveServerTimestamps(DocumentValue& value, const Timestamp& commitTime) {
  if (value.kind() == DocumentValue::Kind::serverTimestamp) {
    value = DocumentValue(commitTime);
  } else if (auto* map = value.mutableMap()) {
    // Arrays are not searched, which relies on checkWrites refusing markers anywhere inside them.
    for (auto& [k, v] : *map) resolveServerTimestamps(v, commitTime);
  }
}

void resolveServerTimestamps(DocumentData& data, const Timestamp& commitTime) {
  for (auto& [k, v] : data) resolveServerTimestamps(v, commitTime);
}

// A reference without a database name names the default one, as the
// service stores it.
void nameReferenceDatabases(DocumentValue& value) {
  if (const auto* ref = value.referenceValue(); ref && ref->database.empty()) {
    // The new value is complete, path copied, before the assignment destroys the one `ref` points
    // into.
    value = DocumentValue(DocumentReference{std::string(kDefaultDatabase), ref->path});
  } else if (auto* map = value.mutableMap()) {
    for (auto& [k, v] : *map) nameReferenceDatabases(v);
  } else if (auto* array = value.mutableArray()) {
    for (auto& e : *array) nameReferenceDatabases(e);
  }
}

DocumentData writtenDocument(const Write& write, const DocumentData* stored) {
  return std::visit(
      [&](const auto& w) -> DocumentData {
        using W = std::decay_t<decltype(w)>;
        if constexpr (std::is_same_v<W, SetWrite>) {
          DocumentData data;
          if (w.merge && stored != nullptr) {
            data = *stored;
            mergeInto(data, w.data);
          } else {
            data = w.data;
          }
          // Transforms run after the data is in place, so they act on the merged fields.
          for (const auto& t : w.transforms) applyFieldTransform(data, t);
          return data;
        } else if constexpr (std::is_same_v<W, UpdateWrite>) {
          DocumentData data = stored != nullptr ? *stored : DocumentData{};
          // A named field is replaced whole, unlike in a merging set: with {a:{x:1,y:2}} stored,
          // updating a to {x:3} drops y, while updating a.x keeps it.
          for (const auto& [field, value] : w.fields) setAtPath(data, field, value);
          for (const auto& t : w.transforms) applyFieldTransform(data, t);
          return data;
        } else if constexpr (std::is_same_v<W, CreateWrite>) {
          return w.data;
        } else {
          // Any other kind of write leaves no fields, a result that looks the same as an empty
          // document.
          return DocumentData{};
        }
      },
      write);
}

}  // namespace corvane::backend::local
