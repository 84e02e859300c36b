#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "corvane/agent/model/model_chunk.h"
#include "corvane/agent/model/tool_call.h"
#include "corvane/core/uuid.h"

namespace corvane::agent {

// Joins the tool-call fragments of one model stream into whole tool calls.
// Fragments are matched by index, else by id; entries keep the order in
// which their first fragment arrived. A plain value: its owner guards it when
// fragments arrive on several threads.
class ToolCallAccumulator {
 public:
  struct Entry {
    std::string key;  // "i<index>", "id<id>", or "i<entry count>"
    std::optional<std::string> id;
    std::string name;
    std::string args;
  };

  // Limits on what a stream may make us hold. A provider (or a broken
  // stream) that keeps growing arguments would otherwise take unbounded
  // memory; past these limits add() throws instead.
  static constexpr std::size_t kMaxArgumentBytes = 8u * 1024u * 1024u;   // one call
  static constexpr std::size_t kMaxTotalBytes = 32u * 1024u * 1024u;     // all calls
  static constexpr std::size_t kMaxEntries = 1024;

  // Merges one fragment. Throws AgentError::model when a limit would be
  // passed; the accumulator is then left exactly as it was.
  void add(const ModelChunk::ToolCallChunk& fragment);

  // The finished calls: entries without a name are dropped; arguments are
  // trimmed and parsed (empty gives {}, unparsable text is kept under
  // "__raw_arguments"); a missing id becomes "call_" + the first 12
  // characters of a new UUID from `ids`. Does not change the accumulator.
  std::vector<ToolCall> toolCalls(core::UuidSource& ids = core::UuidSource::random()) const;

  const std::vector<Entry>& entries() const noexcept { return entries_; }

 private:
  // A long turn streams many calls in many fragments: each fragment finds
  // its entry through these instead of a scan over every entry.
  std::unordered_map<std::string, std::size_t> entryByKey_;
  // The first entry holding each id.
  std::unordered_map<std::string, std::size_t> entryById_;
  std::vector<Entry> entries_;
  std::size_t totalBytes_ = 0;
};

}  // namespace corvane::agent
