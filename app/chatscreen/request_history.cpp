#include "chatscreen/request_history.h"

#include <algorithm>
#include <set>

#include "corvane/foundation/l10n.h"

namespace corvane::chatscreen {

namespace {

constexpr std::size_t kHistoryLimit = 5;

const chatmodel::ChatMessage* findMessage(const std::vector<chatmodel::ChatMessage>& messages, std::string_view id) {
  auto it = std::find_if(messages.begin(), messages.end(), [&](const auto& m) { return m.id == id; });
  return it == messages.end() ? nullptr : &*it;
}

}  // namespace

std::vector<chatmodel::ChatMessage> requestHistory(const std::vector<chatmodel::ChatMessage>& messages,
                                                   std::string_view messageId,
                                                   const std::optional<std::string>& regenerateFrom) {
  std::string current = regenerateFrom ? *regenerateFrom : std::string(messageId);
  std::set<std::string, std::less<>> visited{current};
  while (const auto* message = findMessage(messages, current)) {
    const auto& parent = message->regeneratedFromChatberichtId;
    if (!parent || !findMessage(messages, *parent) || visited.contains(*parent)) break;
    visited.insert(*parent);
    current = *parent;
  }

  std::vector<chatmodel::ChatMessage> history;
  auto root = std::find_if(messages.begin(), messages.end(), [&](const auto& m) { return m.id == current; });
  if (root != messages.end()) {
    history.assign(messages.begin(), root);
  } else {
    std::copy_if(messages.begin(), messages.end(), std::back_inserter(history),
                 [&](const auto& m) { return m.id != messageId; });
  }
  if (history.size() > kHistoryLimit) history.erase(history.begin(), history.end() - kHistoryLimit);
  return history;
}

LocalizedText documentProgressKey(std::string_view fileName, std::string_view phase, std::optional<std::int64_t> page,
                                  std::optional<std::int64_t> total) {
  LocalizedText text;
  text.key = "LOCAL.DOCUMENT_PROGRESS.";
  for (char c : phase) text.key += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  text.params.emplace("file", std::string(fileName));
  if (page && total && (phase == "ocr" || phase == "vision")) {
    text.key += "_PAGE";
    text.params.emplace("page", std::to_string(*page));
    text.params.emplace("total", std::to_string(*total));
  }
  return text;
}

std::string documentProgressText(const foundation::L10n& l10n, std::string_view fileName, std::string_view phase,
                                 std::optional<std::int64_t> page, std::optional<std::int64_t> total) {
  const auto text = documentProgressKey(fileName, phase, page, total);
  return l10n.text(text.key, text.params);
}

}  // namespace corvane::chatscreen
