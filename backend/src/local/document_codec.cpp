#include "document_codec.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "corvane/backend/backend_error.h"
#include "corvane/core/sha.h"

namespace corvane::backend::local {
namespace {

using core::JSONValue;

JSONValue tagged(const char* tag, JSONValue value) { return JSONValue::object({{tag, std::move(value)}}); }

JSONValue encodeValue(const DocumentValue& value) {
  using K = DocumentValue::Kind;
  switch (value.kind()) {
    case K::null:
    case K::serverTimestamp: return tagged("n", JSONValue());
    case K::boolean: return tagged("b", *value.boolValue());
    case K::integer: return tagged("i", std::to_string(*value.integerValue()));
    case K::doubleValue: {
      const double d = *value.numberValue();
      if (std::isnan(d)) return tagged("d", "NaN");
      if (std::isinf(d)) return tagged("d", d > 0 ? "Infinity" : "-Infinity");
      return tagged("d", d);
    }
    case K::timestamp: {
      const Timestamp t = *value.timestampValue();
      return tagged("t", JSONValue::array({JSONValue(t.seconds), JSONValue(t.nanos)}));
    }
    case K::string: return tagged("s", *value.stringValue());
    case K::bytes: return tagged("y", core::hexString(*value.bytesValue()));
    case K::reference: {
      const auto& r = *value.referenceValue();
      return tagged("r", JSONValue::array({JSONValue(r.database), JSONValue(r.path)}));
    }
    case K::geoPoint: {
      const GeoPoint p = *value.geoPointValue();
      return tagged("g", JSONValue::array({JSONValue(p.latitude), JSONValue(p.longitude)}));
    }
    case K::array: {
      JSONValue::Array out;
      out.reserve(value.arrayValue()->size());
      for (const auto& e : *value.arrayValue()) out.push_back(encodeValue(e));
      return tagged("a", JSONValue(std::move(out)));
    }
    case K::map: {
      JSONValue::Object out;
      for (const auto& [k, v] : *value.mapValue()) out.appendUnsorted(k, encodeValue(v));
      out.normalize();
      return tagged("m", JSONValue(std::move(out)));
    }
  }
  return tagged("n", JSONValue());
}

[[noreturn]] void corrupt(const char* what) {
  throw BackendError(BackendErrorCode::corrupt, std::string("stored document is unreadable: ") + what);
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  corrupt("bad hex digit");
}

DocumentValue decodeValue(const JSONValue& json, int depth);

DocumentData decodeMap(const JSONValue& json, int depth) {
  const auto* object = json.objectValue();
  if (!object) corrupt("map is not an object");
  DocumentData out;
  for (const auto& [k, v] : *object) out.emplace_hint(out.end(), k, decodeValue(v, depth + 1));
  return out;
}

DocumentValue decodeValue(const JSONValue& json, int depth) {
  const auto* object = json.objectValue();
  if (!object || object->size() != 1) corrupt("value is not tagged");
  if (depth > JSONValue::kMaxDepth) corrupt("nested too deeply");
  const auto& [tag, v] = *object->begin();
  if (tag.size() != 1) corrupt("unknown tag");
  switch (tag[0]) {
    case 'n': return DocumentValue();
    case 'b':
      if (!v.isBool()) corrupt("bad bool");
      return DocumentValue(*v.boolValue());
    case 'i': {
      const std::string* text = v.stringValue();
      if (!text || text->empty()) corrupt("bad integer");
      char* end = nullptr;
      errno = 0;
      const long long n = std::strtoll(text->c_str(), &end, 10);
      if (errno != 0 || *end != '\0') corrupt("bad integer");
      return DocumentValue(static_cast<std::int64_t>(n));
    }
    case 'd':
      if (v.isNumber()) return DocumentValue(*v.numberValue());
      if (const auto* s = v.stringValue()) {
        if (*s == "NaN") return DocumentValue(std::numeric_limits<double>::quiet_NaN());
        if (*s == "Infinity") return DocumentValue(std::numeric_limits<double>::infinity());
        if (*s == "-Infinity") return DocumentValue(-std::numeric_limits<double>::infinity());
      }
      corrupt("bad double");
    case 't': {
      const auto s = v.element(0) ? v.element(0)->intValue() : std::nullopt;
      const auto n = v.element(1) ? v.element(1)->intValue() : std::nullopt;
      if (!s || !n || *n < 0 || *n >= 1'000'000'000) corrupt("bad timestamp");
      return DocumentValue(Timestamp{*s, static_cast<std::int32_t>(*n)});
    }
    case 's':
      if (!v.isString()) corrupt("bad string");
      return DocumentValue(*v.stringValue());
    case 'y': {
      const std::string* hex = v.stringValue();
      if (!hex || hex->size() % 2 != 0) corrupt("bad bytes");
      core::Bytes out(hex->size() / 2);
      for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::uint8_t>(hexDigit((*hex)[2 * i]) * 16 + hexDigit((*hex)[2 * i + 1]));
      return DocumentValue(std::move(out));
    }
    case 'r': {
      const auto* dbName = v.element(0) ? v.element(0)->stringValue() : nullptr;
      const auto* path = v.element(1) ? v.element(1)->stringValue() : nullptr;
      if (!dbName || !path) corrupt("bad reference");
      return DocumentValue(DocumentReference{*dbName, *path});
    }
    case 'g': {
      const auto lat = v.element(0) ? v.element(0)->numberValue() : std::nullopt;
      const auto lng = v.element(1) ? v.element(1)->numberValue() : std::nullopt;
      if (!lat || !lng) corrupt("bad geo point");
      return DocumentValue(GeoPoint{*lat, *lng});
    }
    case 'a': {
      const auto* array = v.arrayValue();
      if (!array) corrupt("bad array");
      DocumentValue::Array out;
      out.reserve(array->size());
      for (const auto& e : *array) out.push_back(decodeValue(e, depth + 1));
      return DocumentValue(std::move(out));
    }
    case 'm': return DocumentValue(decodeMap(v, depth));
    default: corrupt("unknown tag");
  }
}

}  // namespace

std::string encodeDocument(const DocumentData& data) {
  JSONValue::Object out;
  for (const auto& [k, v] : data) out.appendUnsorted(k, encodeValue(v));
  out.normalize();
  return JSONValue(std::move(out)).jsonString();
}

std::string encodeValueText(const DocumentValue& value) { return encodeValue(value).jsonString(); }

DocumentData decodeDocument(std::string_view text) {
  const auto json = JSONValue::tryParse(text);
  if (!json) corrupt("not JSON");
  return decodeMap(*json, 0);
}

}  // namespace corvane::backend::local
