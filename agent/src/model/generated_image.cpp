/*
 * Writes an image record to JSON, reads it back and hashes it over the same three fields. The key
 * names must match in both directions, since fromJSON throws on a missing, null or non-string one.
 */
#include "corvane/agent/model/generated_image.h"

#include "hashing.h"
#include "json_read.h"

namespace corvane::agent {

using core::JSONValue;

JSONValue GeneratedImage::toJSON() const {
  return JSONValue::object({{"base64", base64}, {"mimeType", mimeType}, {"fileName", fileName}});
}

GeneratedImage GeneratedImage::fromJSON(const JSONValue& value) {
  const detail::RecordReader r(value, "GeneratedImage");
  return {r.string("base64"), r.string("mimeType"), r.string("fileName")};
}

std::size_t GeneratedImage::hash() const noexcept {
  return detail::hashFields(base64, mimeType, fileName);
}

}  // namespace corvane::agent
