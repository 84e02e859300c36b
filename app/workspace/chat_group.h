#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "corvane/agent/runtime/desktop_project.h"
#include "workspace/chat_summary.h"

namespace corvane::workspace {

// One section of the sidebar's chat list: a project, a work folder, or the
// chats without a folder.
struct ChatGroup {
  enum class Kind { project, folder, none };

  std::string id;     // "project:<id>", "folder:<normalised path>" or "none"
  std::string label;  // project name, folder display name, empty for none
  Kind kind = Kind::none;
  std::optional<agent::DesktopProject> project;  // for project
  std::string folder;                            // for folder: the path as the chat holds it
  std::vector<ChatSummary> chats;

  friend bool operator==(const ChatGroup&, const ChatGroup&) = default;
};

// The canonical form of an existing directory, or none.
using FolderResolver = std::function<std::optional<std::string>(const std::string& path)>;

// Project sections (in project order, empty ones kept), then one section per
// work folder in order of first appearance (the default folder standing in
// for chats without one), then "none" when any chat has no folder at all.
// Archived chats are left out; in each section pinned chats come first,
// newest first otherwise.
std::vector<ChatGroup> groupChats(const std::vector<ChatSummary>& chats,
                                  const std::vector<agent::DesktopProject>& projects,
                                  const std::optional<std::string>& defaultFolder,
                                  const FolderResolver& resolve = {});

}  // namespace corvane::workspace
