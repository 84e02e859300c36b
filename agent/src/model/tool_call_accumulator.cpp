/*
 * Joins the fragments in which a streamed model answer delivers its tool calls. add() finds the
 * entry a fragment belongs to by index or id, checks the size limits and appends the argument
 * text; toolCalls() then parses the collected text into finished calls, in order of arrival.
 * entryByKey_ and entryById_ hold positions in entries_, so entries must not be removed or
 * reordered.
 */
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
  // Appended in place rather than "i" + text: no temporary, and no false
  // overlap warning from GCC 12 at -O3.
  std::string key;
  // Index 0 gives "i0" and id "0" gives "id0", so the two kinds of key cannot collide.
  if (f.index) {
    key = 'i';
    key += std::to_string(*f.index);
  } else if (f.id) {
    key = "id";
    key += *f.id;
  } else {
    // With two entries held the key is "i2", which opens a third unless index 2 already has one.
    key = 'i';
    key += std::to_string(entries_.size());
  }

  // The first entry (in arrival order) with this key or this id.
  std::size_t found = entries_.size();
  if (const auto byKey = entryByKey_.find(key); byKey != entryByKey_.end()) found = byKey->second;
  if (f.id) {
    // When key and id point to different entries, the earlier one takes the fragment.
    if (const auto byId = entryById_.find(*f.id); byId != entryById_.end()) found = std::min(found, byId->second);
  }
  const bool isNew = found == entries_.size();

  const std::size_t added = f.args ? f.args->size() : 0;
  const std::size_t current = isNew ? 0 : entries_[found].args.size();
  // Checked before anything changes, so a refused fragment leaves the
  // accumulator as it was.
  if (isNew && entries_.size() >= kMaxEntries) {
    throw AgentError::model(std::string(texts::kToolCallTooLarge));
  }
  // Subtracting from the limit avoids a sum that could wrap; accepted fragments keep both counts
  // within their limits.
  if (added > kMaxArgumentBytes - current || added > kMaxTotalBytes - totalBytes_) {
    throw AgentError::model(std::string(texts::kToolCallTooLarge));
  }

  if (!isNew) {
    Entry& entry = entries_[found];
    if (!entry.id && f.id) {
      entry.id = f.id;
      auto [byId, inserted] = entryById_.try_emplace(*f.id, found);
      // A later entry may already own this id; from now on the id leads to the earlier one.
      if (!inserted) byId->second = std::min(byId->second, found);
    }
    // The first non-empty name stays, while argument pieces are joined.
    if (f.name && !f.name->empty() && entry.name.empty()) entry.name = *f.name;
    if (f.args) entry.args += *f.args;
  } else {
    entries_.push_back({std::move(key), f.id, f.name.value_or(std::string()),
                        f.args.value_or(std::string())});
    // The key was moved into the entry, so it is read back from there.
    entryByKey_.emplace(entries_.back().key, found);
    if (f.id) entryById_.emplace(*f.id, found);
  }
  totalBytes_ += added;
}

std::vector<ToolCall> ToolCallAccumulator::toolCalls(core::UuidSource& ids) const {
  std::vector<ToolCall> calls;
  for (const Entry& e : entries_) {
    // An entry that never received a name cannot be dispatched and is dropped.
    if (e.name.empty()) continue;
    const std::string_view trimmed = detail::trimWhitespaceAndNewlines(e.args);
    JSONValue args{JSONObject{}};
    if (!trimmed.empty()) {
      if (auto parsed = JSONValue::tryParse(trimmed)) {
        args = std::move(*parsed);
      } else {
        // Text that does not parse is kept under kRawArgumentsKey instead of being lost; blank
        // text gives an empty object.
        args = JSONValue::object({{std::string(texts::kRawArgumentsKey), JSONValue(trimmed)}});
      }
    }
    std::string id = e.id ? *e.id : "call_" + ids.next().substr(0, kLongToolCallIdLength);
    calls.push_back({std::move(id), e.name, std::move(args)});
  }
  return calls;
}

}  // namespace corvane::agent
