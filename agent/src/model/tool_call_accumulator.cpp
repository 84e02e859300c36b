#include "corvane/agent/model/tool_call_accumulator.h"

#include <algorithm>

#include "corvane/agent/model/agent_error.h"
#include "corvane/agent/model/agent_texts.h"
#include "text_units.h"

namespace corvane::agent {

using core::JSONObject;
using core::JSONValue;

namespace {
constexpr std::size_t kLongToolCallIdLength = 12;
}

void ToolCallAccumulator::add(const ModelChunk::ToolCallChunk& f) {
  std::string key;
  if (f.index) {
    key = "i" + std::to_string(*f.index);
  } else if (f.id) {
    key = "id" + *f.id;
  } else {
    key = "i" + std::to_string(entries_.size());
  }

  const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
    return e.key == key || (f.id && e.id && *e.id == *f.id);
  });

  const std::size_t added = f.args ? f.args->size() : 0;
  const std::size_t current = found == entries_.end() ? 0 : found->args.size();
  // Checked before anything changes, so a refused fragment leaves the
  // accumulator as it was.
  if (found == entries_.end() && entries_.size() >= kMaxEntries) {
    throw AgentError::model(std::string(texts::kToolCallTooLarge));
  }
  if (added > kMaxArgumentBytes - current || added > kMaxTotalBytes - totalBytes_) {
    throw AgentError::model(std::string(texts::kToolCallTooLarge));
  }

  if (found != entries_.end()) {
    if (!found->id && f.id) found->id = f.id;
    if (f.name && !f.name->empty() && found->name.empty()) found->name = *f.name;
    if (f.args) found->args += *f.args;
  } else {
    entries_.push_back({std::move(key), f.id, f.name.value_or(std::string()),
                        f.args.value_or(std::string())});
  }
  totalBytes_ += added;
}

std::vector<ToolCall> ToolCallAccumulator::toolCalls(core::UuidSource& ids) const {
  std::vector<ToolCall> calls;
  for (const Entry& e : entries_) {
    if (e.name.empty()) continue;
    const std::string_view trimmed = detail::trimWhitespaceAndNewlines(e.args);
    JSONValue args{JSONObject{}};
    if (!trimmed.empty()) {
      if (auto parsed = JSONValue::tryParse(trimmed)) {
        args = std::move(*parsed);
      } else {
        args = JSONValue::object({{std::string(texts::kRawArgumentsKey), JSONValue(trimmed)}});
      }
    }
    std::string id = e.id ? *e.id : "call_" + ids.next().substr(0, kLongToolCallIdLength);
    calls.push_back({std::move(id), e.name, std::move(args)});
  }
  return calls;
}

}  // namespace corvane::agent
