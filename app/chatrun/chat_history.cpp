/*
 * Rebuilds what a run needs to know of its chat from the stored messages. historyWindow picks the
 * earlier messages that count, and historyMessages turns that choice into human and assistant
 * messages for the agent. referencedCheckpointIds works apart from them and collects the
 * checkpoints the messages name.
 */
#include "chatrun/chat_history.h"

#include <algorithm>
#include <set>

#include "chatrun/composer_submission.h"

namespace corvane::chatrun {

using chatmodel::ChatMessage;

namespace {

// The pointer leads into the vector itself; historyWindow subtracts data() from it to get the
// position.
const ChatMessage* findMessage(const std::vector<ChatMessage>& messages, const std::string& id) {
  const auto it = std::find_if(messages.begin(), messages.end(), [&](const ChatMessage& m) { return m.id == id; });
  return it == messages.end() ? nullptr : &*it;
}

bool blank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}

}  // namespace

std::vector<ChatMessage> historyWindow(const std::vector<ChatMessage>& messages, const std::string& messageId,
                                       const std::optional<std::string>& regenerateFrom) {
  std::string anchor = regenerateFrom.value_or(messageId);
  // Follows the regeneration links back to the first message. With a, b made from a, and c made
  // from b, a run of c ends at a, so its history stops before a.
  std::set<std::string> visited{anchor};
  while (true) {
    const ChatMessage* current = findMessage(messages, anchor);
    if (current == nullptr || !current->regeneratedFromChatberichtId) break;
    const std::string& source = *current->regeneratedFromChatberichtId;
    // A source outside the list ends the walk at the last message found, and the visited set ends
    // it when links form a circle.
    if (findMessage(messages, source) == nullptr || visited.contains(source)) break;
    visited.insert(source);
    anchor = source;
  }
  std::vector<ChatMessage> earlier;
  if (const ChatMessage* at = findMessage(messages, anchor)) {
    earlier.assign(messages.begin(), messages.begin() + (at - messages.data()));
  } else {
    // The anchor is not among the messages, so all of them count as earlier except the one being
    // answered.
    for (const auto& m : messages) {
      if (m.id != messageId) earlier.push_back(m);
    }
  }
  // Drops from the front to keep the newest: of 8 earlier messages the first 3 go.
  if (earlier.size() > kHistoryExchanges) {
    earlier.erase(earlier.begin(), earlier.end() - static_cast<std::ptrdiff_t>(kHistoryExchanges));
  }
  return earlier;
}

std::vector<agent::AgentMessage> historyMessages(const std::vector<ChatMessage>& earlier, core::UuidSource& ids) {
  std::vector<agent::AgentMessage> out;
  for (const auto& m : earlier) {
    ComposerSubmission submission = ComposerSubmission::plainText(m.prompt);
    submission.textAnnotations = m.textAnnotations;
    submission.repeatDocuments = m.repeatDocuments;
    std::string prompt = submission.modelPrompt();
    if (!blank(prompt)) out.push_back(agent::AgentMessage::human(std::move(prompt), ids.next()));
    // A stopped or failed message thus gives its prompt without an answer.
    if (m.status == "afgerond" && !m.response.empty()) out.push_back(agent::AgentMessage::ai(m.response, {}, ids));
  }
  return out;
}

std::vector<std::string> referencedCheckpointIds(const std::vector<ChatMessage>& messages) {
  std::vector<std::string> ids;
  std::set<std::string> seen;
  for (const auto& m : messages) {
    if (!m.deepAgent) continue;
    for (const auto& id : {m.deepAgent->inputCheckpointId, m.deepAgent->outputCheckpointId}) {
      if (id && seen.insert(*id).second) ids.push_back(*id);
    }
  }
  return ids;
}

}  // namespace corvane::chatrun
