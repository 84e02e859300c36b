#include "chatmodel/native_chat_message.h"

#include "chatmodel/json_decoding.h"

namespace corvane::chatmodel {

using core::JSONValue;

namespace {

constexpr const char* kRecord = "ChatAnnotation";

}  // namespace

ChatAnnotation ChatAnnotation::fromJSON(const JSONValue& value) {
  strict::object(value, kRecord);
  ChatAnnotation a;
  a.sourceMessageId = strict::text(value, kRecord, "sourceMessageId");
  a.sourceField = strict::text(value, kRecord, "sourceField");
  a.sourceContent = strict::text(value, kRecord, "sourceContent");
  a.text = strict::text(value, kRecord, "text");
  a.start = strict::integer(value, kRecord, "start");
  a.prefix = strict::text(value, kRecord, "prefix");
  a.suffix = strict::text(value, kRecord, "suffix");
  a.comment = strict::text(value, kRecord, "comment");
  return a;
}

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
