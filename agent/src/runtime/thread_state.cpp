#include "corvane/agent/runtime/thread_state.h"

#include <algorithm>
#include <cctype>
#include <type_traits>

#include "../json_read.h"
#include "../owned_records.h"
#include "corvane/agent/model/decode_error.h"

namespace corvane::agent {

using core::JSONValue;

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// bytes above 127 become where char is signed.
std::string asciiLower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

AgentTodo readStoredTodo(const JSONValue& value) {
  if (const std::string* text = value.stringValue()) return AgentTodo{*text, AgentTodo::Status::pending};
  if (!value.isObject()) {
    throw DecodeError(DecodeErrorCode::wrongType, "AgentTodo", "",
                      "AgentTodo: expected a text or an object");
  }
  AgentTodo todo;
  // The first key that holds a string wins, even an empty one; a key with another type is passed
  // over. For example, {"content": 3, "title": "Ship"} yields "Ship".
  for (const char* key : {"content", "task", "title", "description"}) {
    if (const JSONValue* member = value.member(key); member && member->isString()) {
      todo.content = *member->stringValue();
      break;
    }
  }
  const JSONValue* status = value.member("status");
  const std::string raw = status && status->isString() ? asciiLower(*status->stringValue()) : "";
  if (raw == "completed" || raw == "done") {
    todo.status = AgentTodo::Status::completed;
  } else if (raw == "in_progress" || raw == "active" || raw == "doing") {
    todo.status = AgentTodo::Status::inProgress;
  } else {
    todo.status = AgentTodo::Status::pending;
  }
  return todo;
}

JSONValue ThreadState::toJSON() const {
  JSONValue::Array messageList;
  messageList.reserve(messages.size());
  for (const AgentMessage& message : messages) messageList.push_back(message.toRecord());
  JSONValue::Array todoList;
  for (const AgentTodo& todo : todos) todoList.push_back(todo.toJSON());
  JSONValue::Object fileMap;
  for (const auto& [path, content] : files) fileMap.set(path, JSONValue(content));
  JSONValue out = JSONValue::object({{"messages", JSONValue(std::move(messageList))},
                                     {"todos", JSONValue(std::move(todoList))},
                                     {"files", JSONValue(std::move(fileMap))},
                                     {"summarizedCount", JSONValue(summarizedCount)}});
  // The key is left out when there is no summary, which keeps "none" distinct from an empty text.
  if (summary) out["summary"] = JSONValue(*summary);
  return out;
}

namespace {

// One decoder for a value it only reads and for one it owns (whose message
// texts and file contents are moved out rather than copied).
template <class V>
ThreadState decodeState(V& value) {
  const detail::RecordReader r(value, "ThreadState");
  ThreadState state;
  const JSONValue::Array& messages = r.array("messages");
  state.messages.reserve(messages.size());
  if constexpr (std::is_const_v<V>) {
    for (const JSONValue& message : messages) {
      state.messages.push_back(AgentMessage::fromRecord(message));
    }
  } else {
    // The reader's array is const, so the same member is looked up again for mutable access. The
    // unchecked dereferences rely on r.array("messages") having succeeded above.
    for (JSONValue& message : *value.mutableObject()->find("messages")->mutableArray()) {
      state.messages.push_back(detail::agentMessageFromOwnedRecord(message));
    }
  }
  for (const JSONValue& todo : r.array("todos")) state.todos.push_back(readStoredTodo(todo));
  // Called for its check alone, with the result dropped: the lookups below dereference the "files"
  // member without a null test, so this must stay ahead of them.
  r.value("files");
  auto* fileMap = [&] {
    if constexpr (std::is_const_v<V>) {
      return value.member("files")->objectValue();
    } else {
      return value.mutableObject()->find("files")->mutableObject();
    }
  }();
  if (!fileMap) r.fail(DecodeErrorCode::wrongType, "files", "expected an object");
  for (auto& [path, content] : *fileMap) {
    if (content.stringValue() == nullptr) {
      r.fail(DecodeErrorCode::wrongType, "files", "file content must be text");
    }
    if constexpr (std::is_const_v<V>) {
      state.files.emplace(path, *content.stringValue());
    } else {
      // Moving empties the source text, so a failure in a later field leaves the caller's value
      // already partly consumed.
      state.files.emplace(path, std::move(*content.mutableString()));
    }
  }
  state.summary = r.optionalString("summary");
  state.summarizedCount = r.integer("summarizedCount");
  return state;
}

}  // namespace

ThreadState ThreadState::fromJSON(const JSONValue& value) { return decodeState(value); }

// The non-const argument selects the moving branches of decodeState; callers must not rely on the
// message or file texts in value afterwards.
ThreadState detail::threadStateFromOwnedJSON(JSONValue& value) { return decodeState(value); }

}  // namespace corvane::agent
