// The earlier checkpoints (LangGraph checkpointer style, LangChain messages)
// turned into this application's thread states.
#include <chrono>
#include <cstdlib>

#include "corvane/agent/model/agent_todo.h"
#include "corvane/core/uuid.h"
#include "corvane/legacy/electron_import.h"
#include "import_support.h"

namespace corvane::legacy {

using core::JSONValue;

namespace {

using detail::nowMillis;

std::optional<std::string_view> constructorRole(std::string_view className) {
  if (className == "HumanMessage" || className == "HumanMessageChunk") return "human";
  if (className == "AIMessage" || className == "AIMessageChunk") return "ai";
  if (className == "ToolMessage" || className == "ToolMessageChunk") return "tool";
  if (className == "SystemMessage" || className == "SystemMessageChunk") return "system";
  return std::nullopt;
}

std::optional<std::string_view> dictionaryRole(std::string_view name) {
  if (name == "human" || name == "user") return "human";
  if (name == "ai" || name == "assistant" || name == "AIMessageChunk") return "ai";
  if (name == "system" || name == "developer") return "system";
  if (name == "tool") return "tool";
  return std::nullopt;
}

std::string lowerUuid() {
  std::string id = core::randomUuid();
  for (char& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return id;
}

// The message from {"type": role, "data": fields}, read as the table of
// members says; nothing for an unknown role or without "data".
std::optional<agent::AgentMessage> messageFromDictionary(const JSONValue& element) {
  const std::string* type = element.isObject() ? element.member("type") ? element.member("type")->stringValue()
                                                                         : nullptr
                                               : nullptr;
  const JSONValue* data = element.isObject() ? element.member("data") : nullptr;
  if (type == nullptr || data == nullptr) return std::nullopt;
  const auto role = dictionaryRole(*type);
  if (!role) return std::nullopt;
  agent::AgentMessage m;
  m.role = *agent::AgentMessage::parseRole(*role);
  const JSONValue fields = data->isObject() ? *data : JSONValue(JSONValue::Object{});
  const auto text = [&](std::string_view key) -> std::optional<std::string> {
    const JSONValue* v = fields.member(key);
    return v && v->stringValue() ? std::optional<std::string>(*v->stringValue()) : std::nullopt;
  };
  m.id = text("id").value_or(lowerUuid());
  if (const JSONValue* content = fields.member("content")) {
    m.content = *content;
  } else {
    m.content = JSONValue(std::string());
  }
  if (const JSONValue* calls = fields.member("tool_calls"); calls && calls->arrayValue()) {
    for (const JSONValue& call : *calls->arrayValue()) {
      const JSONValue* name = call.isObject() ? call.member("name") : nullptr;
      if (name == nullptr || !name->stringValue()) continue;
      agent::ToolCall tc;
      tc.name = *name->stringValue();
      const JSONValue* args = call.member("args");
      if (args == nullptr) {
        tc.args = JSONValue(JSONValue::Object{});
      } else if (const std::string* argsText = args->stringValue()) {
        tc.args = JSONValue::tryParse(*argsText).value_or(JSONValue(JSONValue::Object{}));
      } else {
        tc.args = *args;
      }
      const JSONValue* id = call.member("id");
      tc.id = id && id->stringValue() ? *id->stringValue() : "call_" + lowerUuid().substr(0, 8);
      m.toolCalls.push_back(std::move(tc));
    }
  }
  m.toolCallID = text("tool_call_id");
  m.name = text("name");
  m.status = text("status");
  if (const JSONValue* v = fields.member("additional_kwargs")) m.additionalKwargs = *v;
  if (const JSONValue* v = fields.member("response_metadata")) m.responseMetadata = *v;
  if (const JSONValue* v = fields.member("usage_metadata")) m.usageMetadata = *v;
  m.requestOnly = false;
  return m;
}

int digits(std::string_view s, std::size_t at, std::size_t count) {
  if (at + count > s.size()) return -1;
  int v = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return -1;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

}  // namespace

std::optional<std::int64_t> legacyTimestampMillis(std::string_view s) {
  // YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)
  const int year = digits(s, 0, 4), month = digits(s, 5, 2), day = digits(s, 8, 2);
  const int hour = digits(s, 11, 2), minute = digits(s, 14, 2), second = digits(s, 17, 2);
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 60 || s.size() < 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' ||
      s[13] != ':' || s[16] != ':') {
    return std::nullopt;
  }
  std::size_t at = 19;
  std::int64_t fractionMillis = 0;
  if (at < s.size() && s[at] == '.') {
    std::size_t end = at + 1;
    std::int64_t scale = 100;
    while (end < s.size() && s[end] >= '0' && s[end] <= '9') {
      fractionMillis += (s[end] - '0') * scale;
      scale /= 10;
      ++end;
    }
    if (end == at + 1) return std::nullopt;
    at = end;
  }
  int offsetMinutes = 0;
  if (at < s.size() && s[at] == 'Z' && at + 1 == s.size()) {
    offsetMinutes = 0;
  } else if (at < s.size() && (s[at] == '+' || s[at] == '-') && s.size() == at + 6 && s[at + 3] == ':') {
    const int oh = digits(s, at + 1, 2), om = digits(s, at + 4, 2);
    if (oh < 0 || om < 0) return std::nullopt;
    offsetMinutes = (s[at] == '+' ? 1 : -1) * (oh * 60 + om);
  } else {
    return std::nullopt;
  }
  using namespace std::chrono;
  const year_month_day ymd{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                           std::chrono::day(static_cast<unsigned>(day))};
  if (!ymd.ok()) return std::nullopt;
  const auto days = sys_days(ymd).time_since_epoch().count();
  const std::int64_t seconds = static_cast<std::int64_t>(days) * 86400 + hour * 3600 + minute * 60 + second -
                               static_cast<std::int64_t>(offsetMinutes) * 60;
  return seconds * 1000 + fractionMillis;
}

std::optional<agent::AgentMessage> legacyMessage(const JSONValue& element) {
  if (element.isObject() && element.member("lc") != nullptr && element.member("kwargs") != nullptr) {
    const JSONValue* type = element.member("type");
    const JSONValue* id = element.member("id");
    const auto* path = id ? id->arrayValue() : nullptr;
    if (type && type->stringValue() && *type->stringValue() == "constructor" && path && !path->empty() &&
        path->back().stringValue()) {
      const auto role = constructorRole(*path->back().stringValue());
      if (!role) return std::nullopt;
      return messageFromDictionary(
          JSONValue::object({{"type", JSONValue(std::string(*role))}, {"data", *element.member("kwargs")}}));
    }
  }
  return messageFromDictionary(element);
}

DecodedCheckpoint decodeCheckpoint(const std::optional<std::string>& type, core::ByteView data,
                                   const std::optional<core::SymmetricKey>& key) {
  std::string name = type.value_or("json");
  const bool sealed = name.rfind("encrypted:", 0) == 0;
  if (sealed) name = name.substr(10);
  if (name != "json") throw ElectronImportError(ElectronImportErrorCode::corrupt, "serializer " + name);
  const core::Bytes bytes = sealed ? openLegacyValue(data, key) : core::Bytes(data.begin(), data.end());
  const JSONValue document = JSONValue::parse(core::charView(bytes));
  const JSONValue* channels = document.isObject() ? document.member("channel_values") : nullptr;
  if (channels == nullptr || !channels->isObject()) {
    throw ElectronImportError(ElectronImportErrorCode::corrupt, "no channel values");
  }
  DecodedCheckpoint out;
  if (const JSONValue* messages = channels->member("messages"); messages && messages->arrayValue()) {
    for (const JSONValue& element : *messages->arrayValue()) {
      if (auto m = legacyMessage(element)) out.state.messages.push_back(std::move(*m));
    }
  }
  if (const JSONValue* todos = channels->member("todos"); todos && todos->arrayValue()) {
    for (const JSONValue& element : *todos->arrayValue()) {
      try {
        out.state.todos.push_back(agent::readStoredTodo(element));
      } catch (const std::exception&) {
      }
    }
  }
  if (const JSONValue* files = channels->member("files"); files && files->objectValue()) {
    for (const auto& [path, value] : *files->objectValue()) {
      const JSONValue* content = value.isObject() ? value.member("content") : nullptr;
      if (content && content->arrayValue()) {
        std::string text;
        bool first = true;
        for (const JSONValue& piece : *content->arrayValue()) {
          if (!piece.stringValue()) continue;
          if (!first) text += '\n';
          text += *piece.stringValue();
          first = false;
        }
        out.state.files[path] = std::move(text);
      } else if (content && content->stringValue()) {
        out.state.files[path] = *content->stringValue();
      } else if (value.stringValue()) {
        out.state.files[path] = *value.stringValue();
      }
    }
  }
  const JSONValue* ts = document.member("ts");
  const auto when = ts && ts->stringValue() ? legacyTimestampMillis(*ts->stringValue()) : std::nullopt;
  out.createdAt = when.value_or(nowMillis());
  return out;
}

}  // namespace corvane::legacy
