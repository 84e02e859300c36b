#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "corvane/backend/document_value.h"
#include "workspace/chat_summary.h"

namespace corvane::projects {

using workspace::ChatSummary;

// Where the chats of a project that the window's chat list does not hold
// are looked up; each answers none (or throws) for a chat it cannot give.
struct ProjectChatSources {
  // A local chat ("offline-" ids) from the runtime store.
  std::function<std::optional<ChatSummary>(const std::string& id)> local;
  // A cloud chat from its record; only published records count.
  std::function<std::optional<ChatSummary>(const std::string& id)> cloud;
};

// The chats of one project page, in the project's order: what the chat list
// holds wins; the rest is resolved once and remembered, found or missing,
// for the page's life. Cloud chats are not looked up in offline mode (and
// not remembered as missing then).
class ProjectChatsCache {
 public:
  // The ids a load has to resolve.
  std::vector<std::string> pending(const std::vector<std::string>& chatIds, const std::vector<ChatSummary>& known) const;
  // Resolves the pending ids (blocking: run on a worker).
  static std::map<std::string, std::optional<ChatSummary>> resolve(const std::vector<std::string>& ids, bool offline,
                                                                   const ProjectChatSources& sources);
  // Takes what a resolve found; ids resolved as none are missing from now on.
  void remember(const std::map<std::string, std::optional<ChatSummary>>& resolved);
  // The project's chats: the chat list's summary, else the resolved one.
  std::vector<ChatSummary> chats(const std::vector<std::string>& chatIds, const std::vector<ChatSummary>& known) const;

  static constexpr std::string_view kLocalPrefix = "offline-";

 private:
  std::map<std::string, ChatSummary> fetched_;
  std::set<std::string> missing_;
};

// A cloud chat's record counts when its "_fl_meta_.status" is "publish".
std::optional<ChatSummary> publishedChat(const std::string& id, const std::optional<backend::DocumentData>& record);

// Pinned chats first, then the others, each in the given order, of the
// archived or the active ones.
std::vector<ChatSummary> visibleChats(const std::vector<ChatSummary>& chats, bool archived);

}  // namespace corvane::projects
