/*
 * Builds the chat rows of one project page from summaries the window already holds and ones looked
 * up by id. pending names the ids still unknown, resolve looks them up, remember stores the
 * outcome, and chats joins both sources in the project's order. Because resolve is static and
 * reads no members, it can run on a worker while the cache itself is read and changed elsewhere.
 * Two free functions decide which cloud records count and which rows a page shows.
 */
#include "projects/project_chats.h"

#include <algorithm>

namespace corvane::projects {

namespace {

// The map points into chats, so that vector must outlive it and stay unmodified.
std::map<std::string, const ChatSummary*> firstById(const std::vector<ChatSummary>& chats) {
  std::map<std::string, const ChatSummary*> byId;
  for (const auto& chat : chats) byId.emplace(chat.id, &chat);  // the first of a repeated id wins
  return byId;
}

}  // namespace

std::vector<std::string> ProjectChatsCache::pending(const std::vector<std::string>& chatIds,
                                                    const std::vector<ChatSummary>& known) const {
  const auto byId = firstById(known);
  std::vector<std::string> ids;
  for (const auto& id : chatIds)
    if (!byId.contains(id) && !fetched_.contains(id) && !missing_.contains(id)) ids.push_back(id);
  return ids;
}

std::map<std::string, std::optional<ChatSummary>> ProjectChatsCache::resolve(const std::vector<std::string>& ids,
                                                                             bool offline,
                                                                             const ProjectChatSources& sources) {
  std::map<std::string, std::optional<ChatSummary>> resolved;
  for (const auto& id : ids) {
    const bool local = id.starts_with(kLocalPrefix);
    // Skipping leaves the id out of the result, which keeps remember from marking it missing; an
    // empty entry would.
    if (!local && offline) continue;  // asked again once online
    const auto& source = local ? sources.local : sources.cloud;
    std::optional<ChatSummary> chat;
    // A throwing source counts as no chat, so one failed lookup does not stop the remaining ids.
    try {
      if (source) chat = source(id);
    } catch (const std::exception&) {
      chat.reset();
    }
    resolved[id] = std::move(chat);
  }
  return resolved;
}

void ProjectChatsCache::remember(const std::map<std::string, std::optional<ChatSummary>>& resolved) {
  for (const auto& [id, chat] : resolved) {
    if (chat) {
      fetched_[id] = *chat;
    } else {
      missing_.insert(id);
    }
  }
}

std::vector<ChatSummary> ProjectChatsCache::chats(const std::vector<std::string>& chatIds,
                                                  const std::vector<ChatSummary>& known) const {
  const auto byId = firstById(known);
  std::vector<ChatSummary> out;
  // An id found in neither place is left out, so the result can be shorter than chatIds.
  for (const auto& id : chatIds) {
    if (const auto found = byId.find(id); found != byId.end()) {
      out.push_back(*found->second);
    } else if (const auto resolved = fetched_.find(id); resolved != fetched_.end()) {
      out.push_back(resolved->second);
    }
  }
  return out;
}

std::optional<ChatSummary> publishedChat(const std::string& id, const std::optional<backend::DocumentData>& record) {
  if (!record || record->empty()) return std::nullopt;
  const auto meta = record->find("_fl_meta_");
  if (meta == record->end() || meta->second.mapValue() == nullptr) return std::nullopt;
  const auto* status = meta->second.member("status");
  if (status == nullptr || status->stringValue() == nullptr || *status->stringValue() != "publish") return std::nullopt;
  return ChatSummary::fromDocument(id, *record, false);
}

std::vector<ChatSummary> visibleChats(const std::vector<ChatSummary>& chats, bool archived) {
  std::vector<ChatSummary> out;
  for (const auto& chat : chats)
    if (chat.archived == archived) out.push_back(chat);
  // Unpinned a, pinned b and pinned c come out as b, c, a.
  std::stable_partition(out.begin(), out.end(), [](const ChatSummary& c) { return c.pinned; });
  return out;
}

}  // namespace corvane::projects
