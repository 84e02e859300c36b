/*
 * Reads and writes the JSON form of a comment on a message passage; reading is all or nothing,
 * since a field that fails throws before an annotation is returned.
 */
#include "chatmodel/native_chat_message.h"

#include "chatmodel/json_decoding.h"

namespace corvane::chatmodel {

using core::JSONValue;

namespace {

constexpr const char* kAnnotationRecord = "ChatAnnotation";

}  // namespace

ChatAnnotation ChatAnnotation::fromJSON(const JSONValue& value) {
  // The kind of the value is checked before its fields. They are then read in a fixed order, so
  // with several bad fields the first one here decides the error.
  strict::object(value, kAnnotationRecord);
  ChatAnnotation a;
  a.sourceMessageId = strict::text(value, kAnnotationRecord, "sourceMessageId");
  a.sourceField = strict::text(value, kAnnotationRecord, "sourceField");
  a.sourceContent = strict::text(value, kAnnotationRecord, "sourceContent");
  a.text = strict::text(value, kAnnotationRecord, "text");
  a.start = strict::integer(value, kAnnotationRecord, "start");
  a.prefix = strict::text(value, kAnnotationRecord, "prefix");
  a.suffix = strict::text(value, kAnnotationRecord, "suffix");
  a.comment = strict::text(value, kAnnotationRecord, "comment");
  return a;
}

// Empty texts and a start of 0 are written too, because fromJSON refuses an object that lacks one
// of these keys.
JSONValue ChatAnnotation::toJSON() const {
  return JSONValue::object({{"sourceMessageId", sourceMessageId},
                            {"sourceField", sourceField},
                            {"sourceContent", sourceContent},
                            {"text", text},
                            {"start", start},
                            {"prefix", prefix},
                            {"suffix", suffix},
                            {"comment", comment}});
}

}  // namespace corvane::chatmodel
