/*
 * Moves message text that is too long for the conversation into a map of files, and leaves a
 * notice with the path and a preview in its place. Both public functions go through evict: one
 * picks the newest real human message of a thread, the other takes a tool message from its caller.
 * A marker in additionalKwargs keeps a message from being moved twice.
 */
#include "corvane/agent/runner/message_eviction.h"

#include <algorithm>
#include <cctype>

#include "corvane/agent/runner/token_estimates.h"
#include "text_units.h"

namespace corvane::agent::runner {

using core::JSONValue;

// A quarter of the input limit, never above the cap: 8000 gives 2000 unless the cap is lower.
// Without a known limit the cap itself applies.
std::int64_t evictionThreshold(std::optional<int> inputLimit) {
  if (!inputLimit) return kEvictionTokenCap;
  return std::min<std::int64_t>(*inputLimit / 4, kEvictionTokenCap);
}

// An id that starts with "3F2504E0-4F89" gives the name "3f2504e04f89": hyphens out, lower case,
// first 12 characters.
std::string evictionPath(core::UuidSource& ids) {
  std::string hex;
  for (char c : ids.next()) {
    if (c != '-') hex.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return std::string(kConversationHistoryFolder) + hex.substr(0, 12);
}

std::string evictionNotice(std::string_view path, std::string_view text) {
  std::string notice = "Message content too large and was saved to the filesystem at: ";
  notice += path;
  notice +=
      "\n\nYou can read the full content using the read_file tool with pagination (offset and "
      "limit parameters).\n\nHere is a preview showing the head and tail of the content:\n\n";
  notice += detail::firstCharacters(text, 2000);
  const std::size_t count = detail::characterCount(text);
  // The tail of 1000 is added only when it cannot overlap the head of 2000. At 3001 characters
  // exactly one character falls between them.
  if (count >= 3001) {
    notice += "\n\u2026\n";
    notice += detail::dropCharacters(text, count - 1000);
  }
  return notice;
}

namespace {

// The presence of the marker decides, whatever its value.
bool alreadyEvicted(const AgentMessage& message) {
  return message.additionalKwargs && message.additionalKwargs->isObject() &&
         message.additionalKwargs->member(kEvictedMarkerKey) != nullptr;
}

// Moves the message's text into `files` when it is estimated above the
// threshold; the other parts (images) stay after the notice.
std::optional<std::string> evict(AgentMessage& message, std::map<std::string, std::string>& files,
                                 std::int64_t threshold, core::UuidSource& ids) {
  if (alreadyEvicted(message)) return std::nullopt;
  const std::string text = message.text();
  // A text exactly at the threshold stays in the message.
  if (TokenEstimate::text(text) <= threshold) return std::nullopt;
  const std::string path = evictionPath(ids);
  files[path] = text;
  const std::string notice = evictionNotice(path, text);

  JSONValue content(notice);
  // Content that is a list keeps its parts of another type, in their order, behind the notice. If
  // there are none, the content becomes the plain notice string.
  if (const auto* parts = message.content.arrayValue()) {
    JSONValue::Array kept;
    for (const JSONValue& part : *parts) {
      const JSONValue* type = part.member("type");
      if (type != nullptr && type->isString() && *type->stringValue() != "text") {
        kept.push_back(part);
      }
    }
    if (!kept.empty()) {
      JSONValue::Array list;
      list.push_back(JSONValue::object({{"type", "text"}, {"text", notice}}));
      for (auto& part : kept) list.push_back(std::move(part));
      content = JSONValue(std::move(list));
    }
  }
  message.content = std::move(content);
  // Starts from the existing entries so that they survive next to the marker.
  JSONValue kwargs = message.additionalKwargs && message.additionalKwargs->isObject()
                         ? *message.additionalKwargs
                         : JSONValue::object();
  kwargs[kEvictedMarkerKey] = JSONValue(path);
  message.additionalKwargs = std::move(kwargs);
  return path;
}

}  // namespace

bool evictOversizedHumanMessage(ThreadState& state, std::optional<int> inputLimit, bool enabled,
                                core::UuidSource& ids) {
  if (!enabled || state.messages.empty()) return false;
  for (std::size_t i = state.messages.size(); i-- > 0;) {
    AgentMessage& message = state.messages[i];
    if (message.role != AgentMessage::Role::human || message.requestOnly) continue;
    // Returns for the newest matching message even when it is small, so older ones are not
    // examined. True means that both the message and state.files have changed.
    return evict(message, state.files, evictionThreshold(inputLimit), ids).has_value();
  }
  return false;
}

std::optional<std::string> evictOversizedToolMessage(AgentMessage& message,
                                                     std::map<std::string, std::string>& files,
                                                     std::optional<int> inputLimit,
                                                     core::UuidSource& ids) {
  return evict(message, files, evictionThreshold(inputLimit), ids);
}

}  // namespace corvane::agent::runner
