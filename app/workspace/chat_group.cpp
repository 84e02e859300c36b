/*
 * Sorts the chats into sidebar sections in one pass. Chats that are not archived are ordered
 * newest first, then each goes to its project, else to its work folder, else to the section
 * without a folder. Because the pass runs in that order, folder sections come out by their most
 * recently changed chat. Pinned chats are moved up only at the end, inside their section.
 */
#include "workspace/chat_group.h"

#include <algorithm>
#include <map>

#include "corvane/agent/runtime/runtime_store.h"
#include "workspace/navigation.h"

namespace corvane::workspace {

namespace {

// Makes different spellings of one folder compare equal. When `resolve` is set it replaces the
// default lookup, even if it finds nothing. Without a canonical path only the text is adjusted:
// "C:\Docs\" becomes "C:/Docs", while a lone "/" stays.
std::string normalisedFolder(const std::string& path, const FolderResolver& resolve) {
  if (auto canonical = resolve ? resolve(path) : agent::canonicalDirectoryPath(path)) return *canonical;
  std::string text = path;
  std::replace(text.begin(), text.end(), '\\', '/');
  while (text.size() >= 2 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

std::vector<ChatGroup> groupChats(const std::vector<ChatSummary>& chats,
                                  const std::vector<agent::DesktopProject>& projects,
                                  const std::optional<std::string>& defaultFolder, const FolderResolver& resolve) {
  std::map<std::string, std::string, std::less<>> projectOfChat;
  for (const auto& project : projects) {
    // A chat listed by two projects ends up in the later one, as the assignment overwrites.
    for (const auto& chatId : project.chatIds) projectOfChat[chatId] = project.id;
  }

  std::vector<ChatGroup> projectGroups;
  for (const auto& project : projects) {
    ChatGroup group;
    group.id = "project:" + project.id;
    group.label = project.name;
    group.kind = ChatGroup::Kind::project;
    group.project = project;
    projectGroups.push_back(std::move(group));
  }

  std::vector<ChatSummary> visible;
  for (const auto& chat : chats) {
    if (!chat.archived) visible.push_back(chat);
  }
  std::stable_sort(visible.begin(), visible.end(),
                   [](const ChatSummary& a, const ChatSummary& b) { return a.lastModified > b.lastModified; });

  std::vector<ChatGroup> folderGroups;
  std::vector<ChatSummary> withoutFolder;
  for (const auto& chat : visible) {
    if (const auto owner = projectOfChat.find(chat.id); owner != projectOfChat.end()) {
      const std::string id = "project:" + owner->second;
      for (auto& group : projectGroups) {
        if (group.id == id) {
          group.chats.push_back(chat);
          break;
        }
      }
      continue;
    }
    const std::optional<std::string> folder = chat.workingDirectory ? chat.workingDirectory : defaultFolder;
    if (!folder) {
      withoutFolder.push_back(chat);
      continue;
    }
    const std::string id = "folder:" + normalisedFolder(*folder, resolve);
    auto existing = std::find_if(folderGroups.begin(), folderGroups.end(), [&](const ChatGroup& g) { return g.id == id; });
    if (existing != folderGroups.end()) {
      existing->chats.push_back(chat);
      continue;
    }
    ChatGroup group;
    group.id = id;
    // Label and path come from the first chat to reach this folder, the newest one; later chats
    // with another spelling join through the normalised id.
    group.label = folderDisplayName(*folder);
    group.kind = ChatGroup::Kind::folder;
    group.folder = *folder;
    group.chats.push_back(chat);
    folderGroups.push_back(std::move(group));
  }

  std::vector<ChatGroup> result = std::move(projectGroups);
  for (auto& group : folderGroups) result.push_back(std::move(group));
  if (!withoutFolder.empty()) {
    ChatGroup none;
    none.id = "none";
    none.kind = ChatGroup::Kind::none;
    none.chats = std::move(withoutFolder);
    result.push_back(std::move(none));
  }
  for (auto& group : result) {
    // Stable, so the date order survives in both halves: chats modified at 9, 7 and 5 with the
    // last one pinned become 5, 9, 7. Folder sections keep their places.
    std::stable_partition(group.chats.begin(), group.chats.end(), [](const ChatSummary& c) { return c.pinned; });
  }
  return result;
}

}  // namespace corvane::workspace
