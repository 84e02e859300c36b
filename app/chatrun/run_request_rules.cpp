/*
 * Reads loosely typed chat records and policy limits, and picks from them the thread, checkpoint
 * and limits of a run. The readers turn a missing or wrongly typed value into an empty optional
 * instead of an error. What readAgentMemory returns feeds both chooseThreadID and
 * chooseCheckpointID, which also each take a context-limited flag.
 */
#include "chatrun/run_request_rules.h"

#include <cctype>

#include <cmath>
#include <set>

namespace corvane::chatrun {

std::optional<AgentMemory> readAgentMemory(const backend::DocumentData& chat) {
  const auto it = chat.find("deepAgentMemory");
  if (it == chat.end()) return std::nullopt;
  const auto* map = it->second.mapValue();
  if (map == nullptr) return std::nullopt;
  AgentMemory memory;
  const auto text = [&](const char* key) -> std::optional<std::string> {
    const auto found = map->find(key);
    if (found == map->end()) return std::nullopt;
    const auto* value = found->second.stringValue();
    return value != nullptr ? std::optional<std::string>(*value) : std::nullopt;
  };
  // A map with neither key still gives a memory, with both fields empty; only a missing or non-map
  // entry gives none.
  memory.threadId = text("threadId");
  memory.activeCheckpointId = text("activeCheckpointId");
  return memory;
}

std::optional<std::optional<std::int64_t>> readExpiry(const backend::DocumentData& chat) {
  const auto it = chat.find("vervaltOp");
  if (it == chat.end()) return std::nullopt;
  const auto time = it->second.timestampValue();
  // The inner type is spelled out because a plain nullopt would empty the outer optional and look
  // like an absent field.
  if (!time) return std::optional<std::int64_t>();
  // 5 seconds and 250,000,000 nanoseconds give 5250; anything below a millisecond is dropped.
  return std::optional<std::int64_t>(time->seconds * 1000 + time->nanos / 1'000'000);
}

std::optional<std::int64_t> positiveLimit(const core::JSONValue& limits, const char* key) {
  const auto number = limits.number(key);
  // NaN and infinity have to go before the cast, which is undefined for them.
  if (!number || !std::isfinite(*number)) return std::nullopt;
  // Fractions are cut before the test, so 12.7 gives 12 while 0.9 becomes 0 and counts as no
  // limit.
  const auto whole = static_cast<std::int64_t>(std::trunc(*number));
  if (whole <= 0) return std::nullopt;
  return whole;
}

bool isContextLimited(const core::JSONValue& limits) {
  return positiveLimit(limits, "contextLimit") || positiveLimit(limits, "contextTokenLimit");
}

std::optional<int> outputLimit(const core::JSONValue& limits) {
  const auto number = limits.number("outputLimit");
  // Unlike positiveLimit, a fraction is refused, not cut: 4096.5 gives none. The upper bound keeps
  // the cast within int.
  if (!number || std::trunc(*number) != *number || *number < 1 || *number > 1e9) return std::nullopt;
  return static_cast<int>(*number);
}

std::string chooseThreadID(const ThreadChoice& choice) {
  if (choice.contextLimited) {
    // Chat thread "t" and message "m" give "t:policy:m" for a send, and "t:policy:m:i" for another
    // action with interaction "i". The memory's thread is ignored here.
    std::string thread = choice.chatThread + ":policy:" + choice.messageId;
    if (choice.action != "send") thread += ":" + choice.interactionId;
    return thread;
  }
  if (choice.memory && choice.memory->threadId) return *choice.memory->threadId;
  return choice.chatThread;
}

std::optional<std::string> chooseCheckpointID(const CheckpointChoice& choice) {
  const bool fresh = !choice.resume && !choice.recover;
  // A reset outranks even the job's own checkpoints, while a context-limited run that resumes or
  // recovers may still use one.
  if (choice.threadReset || (choice.contextLimited && fresh)) return std::nullopt;
  if (choice.jobCheckpointId) return choice.jobCheckpointId;
  if (choice.jobInputCheckpointId) return choice.jobInputCheckpointId;
  if (choice.memory && choice.memory->activeCheckpointId) return choice.memory->activeCheckpointId;
  return std::nullopt;
}

bool isPathInsideRoot(const std::string& path, const std::string& root) {
  if (path == root) return true;
  // The closing slash keeps "/data/ab" from matching the root "/data/a".
  const std::string prefix = root.ends_with('/') ? root : root + "/";
  return path.starts_with(prefix);
}

std::vector<std::string> uniqueStrings(const std::vector<std::string>& values) {
  std::set<std::string> seen;
  std::vector<std::string> out;
  for (const auto& value : values) {
    if (seen.insert(value).second) out.push_back(value);
  }
  return out;
}

bool modelSeesImages(bool isLocal, const std::string& provider, const core::JSONValue& raw) {
  if (isLocal) return false;
  // A missing profile or "imageInputs" entry does not rule pictures out.
  if (const core::JSONValue* profile = raw.member("profile")) {
    if (const core::JSONValue* inputs = profile->member("imageInputs"); inputs != nullptr && inputs->boolValue() == false)
      return false;
  }
  std::string lower = provider;
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower != "mistral";
}

}  // namespace corvane::chatrun
