#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "corvane/backend/document_value.h"
#include "corvane/core/json_value.h"

namespace corvane::chatrun {

// The rules that pick the runtime thread, the checkpoint and the limits of
// one agent run. Pure, so each is checked as a table.

// The chat's agent memory ("deepAgentMemory") as read from the chat record:
// only its string keys count.
struct AgentMemory {
  std::optional<std::string> threadId;
  std::optional<std::string> activeCheckpointId;
  friend bool operator==(const AgentMemory&, const AgentMemory&) = default;
};
std::optional<AgentMemory> readAgentMemory(const backend::DocumentData& chat);

// "vervaltOp" in three states: absent (none), present without a timestamp
// (an empty expiry), a timestamp in milliseconds since 1970.
std::optional<std::optional<std::int64_t>> readExpiry(const backend::DocumentData& chat);

// A positive integer under one of the policy limits' keys.
std::optional<std::int64_t> positiveLimit(const core::JSONValue& limits, const char* key);
// "contextLimit" or "contextTokenLimit" holds a number above 0.
bool isContextLimited(const core::JSONValue& limits);
// "outputLimit" when it is an integer.
std::optional<int> outputLimit(const core::JSONValue& limits);

struct ThreadChoice {
  std::string chatThread;        // the chat's default thread id
  std::string messageId;
  std::string action = "send";
  std::string interactionId;     // of a repeated request
  bool contextLimited = false;
  std::optional<AgentMemory> memory;
};
// A context-limited run gets a thread of its own for the message
// (":policy:" + message id, and ":" + interaction id for a repeat);
// otherwise the memory's thread, else the chat thread.
std::string chooseThreadID(const ThreadChoice& choice);

struct CheckpointChoice {
  bool resume = false;
  bool recover = false;
  bool threadReset = false;
  bool contextLimited = false;
  std::optional<std::string> jobCheckpointId;
  std::optional<std::string> jobInputCheckpointId;
  std::optional<AgentMemory> memory;
};
// None after a reset or for a fresh context-limited run; otherwise the job's
// checkpoint, its input checkpoint, the memory's active checkpoint.
std::optional<std::string> chooseCheckpointID(const CheckpointChoice& choice);

// Whether a path lies in a root: equal, or below it after one "/".
bool isPathInsideRoot(const std::string& path, const std::string& root);
// Later repetitions dropped, order kept.
std::vector<std::string> uniqueStrings(const std::vector<std::string>& values);

// Whether a cloud model takes pictures in its input (the office tools then
// hand it page images instead of page descriptions): not a local model, not
// one whose raw "profile" says "imageInputs" false, not a Mistral model.
bool modelSeesImages(bool isLocal, const std::string& provider, const core::JSONValue& raw);

}  // namespace corvane::chatrun
