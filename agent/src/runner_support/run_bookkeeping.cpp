/*
 * Folds a thread's pending instructions into the conversation, ends a run's registration and
 * gathers link strings from messages. The merge appends first and marks as applied afterwards; the
 * message id is what keeps an instruction from being appended twice when the marking fails.
 */
#include "corvane/agent/runner/run_bookkeeping.h"

#include <set>

namespace corvane::agent::runner {

std::vector<std::string> mergeInstructions(std::vector<AgentMessage>& conversation,
                                           const AgentRunRequest& request,
                                           RuntimeStore& store) noexcept {
  std::vector<std::pair<std::string, std::string>> pending;
  try {
    pending = store.pendingInstructions(request.threadID, request.chatberichtId);
  } catch (...) {
    // A failed read of the store counts as nothing pending.
    return {};
  }
  if (pending.empty()) return {};
  try {
    std::set<std::string> present;
    for (const AgentMessage& m : conversation) present.insert(m.id);
    std::vector<std::string> ids;
    ids.reserve(pending.size());
    for (auto& [id, text] : pending) {
      // Listed before the duplicate check, so an id that is already in the conversation gets its
      // applied flag written again.
      ids.push_back(id);
      // Merged in an earlier step whose applied flag could not be written.
      if (present.contains(id)) continue;
      conversation.push_back(AgentMessage::human(std::move(text), id));
      // Also catches the same id occurring twice within one batch.
      present.insert(id);
    }
    try {
      store.markInstructionsApplied(ids);
    } catch (...) {
      // Found again next step, and not appended twice.
    }
    return ids;
  } catch (...) {
    return {};
  }
}

void closeRun(ActiveRuns& active, const AgentRunRequest& request,
              const std::string& threadID) noexcept {
  active.closeInstructions(request.chatberichtId);
  active.end(threadID);
}

// Walks depth first and keeps duplicates. The member's name decides, so a bare string in a list is
// passed over, while an object under "source" is still searched for its own "url".
void collectLinks(const core::JSONValue& value, std::vector<std::string>& links) {
  if (const auto* list = value.arrayValue()) {
    for (const auto& element : *list) collectLinks(element, links);
    return;
  }
  if (const auto* object = value.objectValue()) {
    for (const auto& [name, member] : *object) {
      if (name == "url" || name == "source" || name == "uri") {
        if (const std::string* text = member.stringValue(); text && text->starts_with("http")) {
          links.push_back(*text);
        }
      }
      collectLinks(member, links);
    }
  }
}

void collectLinks(const AgentMessage& message, std::vector<std::string>& links) {
  // Plain string content is not searched for links.
  if (message.content.isArray()) collectLinks(message.content, links);
  if (message.additionalKwargs) collectLinks(*message.additionalKwargs, links);
  if (message.responseMetadata) collectLinks(*message.responseMetadata, links);
}

}  // namespace corvane::agent::runner
