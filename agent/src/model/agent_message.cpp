#include "corvane/agent/model/agent_message.h"

#include <algorithm>
#include <type_traits>

#include "corvane/core/unicode.h"
#include "hashing.h"
#include "json_read.h"
#include "owned_records.h"
#include "text_units.h"

namespace corvane::agent {

using core::JSONObject;
using core::JSONValue;

namespace {

constexpr std::size_t kShortToolCallIdLength = 8;

// The text a content element adds to the plain text: a string element, or
// a "text" part that is not reasoning and whose "text" is a string.
const std::string* contributedText(const JSONValue& element) {
  if (const std::string* s = element.stringValue()) return s;
  if (!element.isObject()) return nullptr;
  const JSONValue* type = element.member("type");
  if (type == nullptr || type->stringValue() == nullptr || *type->stringValue() != "text") {
    return nullptr;
  }
  const JSONValue* thought = element.member("thought");
  if (thought != nullptr && thought->boolValue() == true) return nullptr;
  const JSONValue* text = element.member("text");
  return text == nullptr ? nullptr : text->stringValue();
}

JSONValue toolCallJSON(const ToolCall& call) {
  return JSONValue::object(
      {{"id", call.id}, {"name", call.name}, {"args", call.args}, {"type", "tool_call"}});
}

std::optional<std::string> memberString(const JSONValue& data, std::string_view key) {
  return data.string(key);
}

std::optional<JSONValue> memberValue(const JSONValue& data, std::string_view key) {
  const JSONValue* v = data.member(key);
  if (v == nullptr) return std::nullopt;
  return *v;
}

}  // namespace

std::string_view AgentMessage::rawText(Role role) noexcept {
  switch (role) {
    case Role::system: return "system";
    case Role::human: return "human";
    case Role::ai: return "ai";
    case Role::tool: return "tool";
  }
  return "human";
}

std::optional<AgentMessage::Role> AgentMessage::parseRole(std::string_view text) noexcept {
  if (text == "system") return Role::system;
  if (text == "human") return Role::human;
  if (text == "ai") return Role::ai;
  if (text == "tool") return Role::tool;
  return std::nullopt;
}

JSONValue AgentMessage::roleToRecord(Role role) { return JSONValue(rawText(role)); }

AgentMessage::Role AgentMessage::roleFromRecord(const JSONValue& value) {
  const std::string* s = value.stringValue();
  if (s == nullptr) {
    throw DecodeError(DecodeErrorCode::wrongType, "AgentMessage.Role", "",
                      "AgentMessage.Role: expected a string");
  }
  const auto role = parseRole(*s);
  if (!role) {
    throw DecodeError(DecodeErrorCode::invalidValue, "AgentMessage.Role", "",
                      "AgentMessage.Role: unknown role \"" + *s + "\"");
  }
  return *role;
}

namespace {
AgentMessage withText(std::string id, AgentMessage::Role role, std::string text) {
  AgentMessage m;
  m.id = std::move(id);
  m.role = role;
  m.content = JSONValue(std::move(text));
  return m;
}
}  // namespace

AgentMessage AgentMessage::system(std::string text, core::UuidSource& ids) {
  return withText(ids.next(), Role::system, std::move(text));
}

AgentMessage AgentMessage::human(std::string text, std::string id) {
  return withText(std::move(id), Role::human, std::move(text));
}

AgentMessage AgentMessage::human(std::string text, core::UuidSource& ids) {
  return human(std::move(text), ids.next());
}

AgentMessage AgentMessage::ai(std::string text, std::vector<ToolCall> toolCalls,
                              core::UuidSource& ids) {
  AgentMessage m = withText(ids.next(), Role::ai, std::move(text));
  m.toolCalls = std::move(toolCalls);
  return m;
}

AgentMessage AgentMessage::tool(std::string content, std::string toolCallID, std::string name,
                                bool isError, core::UuidSource& ids) {
  AgentMessage m = withText(ids.next(), Role::tool, std::move(content));
  m.toolCallID = std::move(toolCallID);
  m.name = std::move(name);
  m.status = std::string(isError ? "error" : "success");
  return m;
}

std::string AgentMessage::text() const {
  if (const std::string* s = content.stringValue()) return *s;
  std::string out;
  if (const JSONValue::Array* parts = content.arrayValue()) {
    for (const JSONValue& part : *parts) {
      if (const std::string* t = contributedText(part)) out += *t;
    }
  }
  return out;
}

std::vector<std::string> AgentMessage::imageURLs() const {
  std::vector<std::string> urls;
  const JSONValue::Array* parts = content.arrayValue();
  if (parts == nullptr) return urls;
  for (const JSONValue& part : *parts) {
    if (part.string("type") != "image_url") continue;
    const JSONValue* image = part.member("image_url");
    if (image == nullptr) continue;
    if (auto url = image->string("url")) {
      urls.push_back(std::move(*url));
    } else if (const std::string* s = image->stringValue()) {
      urls.push_back(*s);
    }
  }
  return urls;
}

bool AgentMessage::isErrorResult() const {
  if (role != Role::tool) return false;
  if (status == "error") return true;
  const std::string plain = text();
  // "Error invoking tool" is covered by the word Error itself.
  return detail::startsWithWord(plain, "error") || detail::startsWithWord(plain, "fout");
}

void AgentMessage::removeLeadingText(std::string_view prefix) {
  if (prefix.empty()) return;
  const std::size_t n = detail::characterCount(prefix);
  const std::string plain = text();
  // "Begins with" by whole characters, in composed form, so a prefix never
  // ends inside a character of the text.
  if (core::toNFC(detail::firstCharacters(plain, n)) != core::toNFC(prefix)) return;

  if (content.isString()) {
    content = JSONValue(std::string(detail::dropCharacters(*content.stringValue(), n)));
    return;
  }
  JSONValue::Array* parts = content.mutableArray();
  if (parts == nullptr) return;
  std::size_t remaining = n;
  for (JSONValue& part : *parts) {
    if (remaining == 0) break;
    const std::string* t = contributedText(part);
    if (t == nullptr) continue;
    const std::size_t d = std::min(detail::characterCount(*t), remaining);
    std::string shortened(detail::dropCharacters(*t, d));
    if (part.isString()) {
      part = JSONValue(std::move(shortened));
    } else {
      part.mutableObject()->set("text", JSONValue(std::move(shortened)));
    }
    remaining -= d;
  }
}

JSONValue AgentMessage::toJSON() const {
  JSONObject data;
  data.set("content", content);
  data.set("additional_kwargs", additionalKwargs.value_or(JSONValue(JSONObject{})));
  data.set("response_metadata", responseMetadata.value_or(JSONValue(JSONObject{})));
  data.set("id", JSONValue(id));
  if (role == Role::ai) {
    JSONValue::Array calls;
    calls.reserve(toolCalls.size());
    for (const ToolCall& call : toolCalls) calls.push_back(toolCallJSON(call));
    data.set("tool_calls", JSONValue(std::move(calls)));
    data.set("invalid_tool_calls", JSONValue(JSONValue::Array{}));
    if (usageMetadata) data.set("usage_metadata", *usageMetadata);
  }
  if (role == Role::tool) {
    data.set("tool_call_id", JSONValue(toolCallID.value_or("")));
    data.set("status", JSONValue(status.value_or("success")));
  }
  if (name) data.set("name", JSONValue(*name));
  return JSONValue::object({{"type", JSONValue(rawText(role))}, {"data", JSONValue(std::move(data))}});
}

std::optional<AgentMessage> AgentMessage::fromJSON(const JSONValue& value, core::UuidSource& ids) {
  const auto type = value.string("type");
  if (!type) return std::nullopt;
  const JSONValue* dataMember = value.member("data");
  if (dataMember == nullptr) return std::nullopt;
  const JSONValue& data = *dataMember;

  Role role;
  if (*type == "human" || *type == "user") {
    role = Role::human;
  } else if (*type == "ai" || *type == "assistant" || *type == "AIMessageChunk") {
    role = Role::ai;
  } else if (*type == "system" || *type == "developer") {
    role = Role::system;
  } else if (*type == "tool") {
    role = Role::tool;
  } else {
    return std::nullopt;
  }

  AgentMessage message;
  message.role = role;
  if (const JSONValue* calls = data.member("tool_calls"); calls != nullptr && calls->isArray()) {
    for (const JSONValue& element : *calls->arrayValue()) {
      auto callName = element.string("name");
      if (!callName) continue;
      JSONValue args{JSONObject{}};
      if (const JSONValue* a = element.member("args")) {
        if (const std::string* text = a->stringValue()) {
          args = JSONValue::tryParse(*text).value_or(JSONValue(JSONObject{}));
        } else {
          args = *a;
        }
      }
      std::string callId;
      if (auto given = element.string("id")) {
        callId = std::move(*given);
      } else {
        callId = "call_" + ids.next().substr(0, kShortToolCallIdLength);
      }
      message.toolCalls.push_back({std::move(callId), std::move(*callName), std::move(args)});
    }
  }
  if (auto givenId = data.string("id")) {
    message.id = std::move(*givenId);
  } else {
    message.id = ids.next();
  }
  if (const JSONValue* c = data.member("content")) message.content = *c;
  message.toolCallID = memberString(data, "tool_call_id");
  message.name = memberString(data, "name");
  message.status = memberString(data, "status");
  message.additionalKwargs = memberValue(data, "additional_kwargs");
  message.responseMetadata = memberValue(data, "response_metadata");
  message.usageMetadata = memberValue(data, "usage_metadata");
  message.requestOnly = false;
  return message;
}

JSONValue AgentMessage::toRecord() const {
  JSONObject record;
  record.set("id", JSONValue(id));
  record.set("role", roleToRecord(role));
  record.set("content", content);
  JSONValue::Array calls;
  calls.reserve(toolCalls.size());
  for (const ToolCall& call : toolCalls) calls.push_back(call.toRecord());
  record.set("toolCalls", JSONValue(std::move(calls)));
  if (toolCallID) record.set("toolCallID", JSONValue(*toolCallID));
  if (name) record.set("name", JSONValue(*name));
  if (status) record.set("status", JSONValue(*status));
  if (additionalKwargs) record.set("additionalKwargs", *additionalKwargs);
  if (responseMetadata) record.set("responseMetadata", *responseMetadata);
  if (usageMetadata) record.set("usageMetadata", *usageMetadata);
  record.set("requestOnly", JSONValue(requestOnly));
  return JSONValue(std::move(record));
}

namespace {

// A member the reader has already checked is present: copied out of a value
// the decoder only reads, moved out of one it owns.
template <class V>
JSONValue takeMember(V& record, std::string_view key) {
  if constexpr (std::is_const_v<V>) {
    return *record.member(key);
  } else {
    return std::move(*record.mutableObject()->find(key));
  }
}

template <class V>
std::optional<JSONValue> takeOptional(const detail::RecordReader& r, V& record,
                                      std::string_view key) {
  if (r.optionalValue(key) == nullptr) return std::nullopt;
  return takeMember(record, key);
}

// One decoder for both forms, so the checks cannot drift apart. Every check
// reads before anything is moved out of the member it checks.
template <class V>
AgentMessage decodeRecord(V& value) {
  const detail::RecordReader r(value, "AgentMessage");
  AgentMessage message;
  message.id = r.string("id");
  const JSONValue& role = r.value("role");
  if (role.isNull()) r.fail(DecodeErrorCode::missingKey, "role", "required key is null");
  if (!role.isString()) r.fail(DecodeErrorCode::wrongType, "role", "expected a string");
  const auto parsed = AgentMessage::parseRole(*role.stringValue());
  if (!parsed) r.fail(DecodeErrorCode::invalidValue, "role", "unknown role \"" + *role.stringValue() + "\"");
  message.role = *parsed;
  r.value("content");
  const JSONValue::Array& calls = r.array("toolCalls");
  message.toolCalls.reserve(calls.size());
  for (const JSONValue& call : calls) message.toolCalls.push_back(ToolCall::fromRecord(call));
  message.toolCallID = r.optionalString("toolCallID");
  message.name = r.optionalString("name");
  message.status = r.optionalString("status");
  message.requestOnly = r.boolean("requestOnly");
  message.content = takeMember(value, "content");
  message.additionalKwargs = takeOptional(r, value, "additionalKwargs");
  message.responseMetadata = takeOptional(r, value, "responseMetadata");
  message.usageMetadata = takeOptional(r, value, "usageMetadata");
  return message;
}

}  // namespace

AgentMessage AgentMessage::fromRecord(const JSONValue& value) { return decodeRecord(value); }

AgentMessage detail::agentMessageFromOwnedRecord(JSONValue& value) { return decodeRecord(value); }

std::size_t AgentMessage::hash() const noexcept {
  return detail::hashFields(id, role, content, toolCalls, toolCallID, name, status,
                            additionalKwargs, responseMetadata, usageMetadata, requestOnly);
}

}  // namespace corvane::agent
