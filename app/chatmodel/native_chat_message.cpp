#include "chatmodel/native_chat_message.h"

#include "corvane/agent/model/decode_error.h"

namespace corvane::chatmodel {

using agent::DecodeError;
using agent::DecodeErrorCode;
using core::JSONValue;

namespace {

constexpr const char* kRecord = "ChatAnnotation";

std::string requiredText(const JSONValue& value, const char* key) {
  const JSONValue* member = value.member(key);
  if (!member || member->isNull()) throw DecodeError(DecodeErrorCode::missingKey, kRecord, key, std::string("missing ") + key);
  if (!member->isString()) throw DecodeError(DecodeErrorCode::wrongType, kRecord, key, std::string(key) + " is not a text");
  return *member->stringValue();
}

}  // namespace

ChatAnnotation ChatAnnotation::fromJSON(const JSONValue& value) {
  if (!value.isObject()) throw DecodeError(DecodeErrorCode::notAnObject, kRecord, "", "annotation is not an object");
  ChatAnnotation a;
  a.sourceMessageId = requiredText(value, "sourceMessageId");
  a.sourceField = requiredText(value, "sourceField");
  a.sourceContent = requiredText(value, "sourceContent");
  a.text = requiredText(value, "text");
  const JSONValue* start = value.member("start");
  if (!start || start->isNull()) throw DecodeError(DecodeErrorCode::missingKey, kRecord, "start", "missing start");
  const auto s = start->intValue();
  if (!s || static_cast<double>(*s) != *start->numberValue()) {
    throw DecodeError(DecodeErrorCode::wrongType, kRecord, "start", "start is not an integer");
  }
  a.start = *s;
  a.prefix = requiredText(value, "prefix");
  a.suffix = requiredText(value, "suffix");
  a.comment = requiredText(value, "comment");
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
