/*
 * Turns plain state into what three chat cards show: the recovery card under a message, the folder
 * picker and the offline status card. No function here keeps state, so a result depends only on
 * its arguments. The folder functions share shortFolderName for labels and one rule for the
 * default folder, while offlineState picks the state that offlineStatusKey and offlineShowsRetry
 * then read.
 */
#include "chatscreen/card_states.h"

#include <algorithm>

namespace corvane::chatscreen {

RecoveryLayout recoveryLayout(const RecoveryInput& input) {
  if (!input.isLastMessage || !input.isLocalAgentRun) return RecoveryLayout::none;
  if (input.status != "error" && input.status != "gestopt") return RecoveryLayout::none;
  if (input.chatRunning || !input.hasModel) return RecoveryLayout::none;
  // Tested before the paused goal, so a run with stopReason "goal_paused" and two uncertain calls
  // still gets the uncertainCalls layout.
  if (input.uncertainCalls > 0) return RecoveryLayout::uncertainCalls;
  if (input.stopReason == "goal_paused") return RecoveryLayout::none;
  return RecoveryLayout::resumeButton;
}

std::string shortFolderName(std::string_view path) {
  std::string normalized(path);
  std::replace(normalized.begin(), normalized.end(), '\\', '/');
  std::string last;
  std::size_t start = 0;
  // Empty segments are skipped, so "C:\work\docs\" visits "C:", "work" and "docs" and yields
  // "docs". For "/" no segment is found and the path itself is returned.
  while (start <= normalized.size()) {
    const auto end = std::min(normalized.find('/', start), normalized.size());
    if (end > start) last = normalized.substr(start, end - start);
    start = end + 1;
  }
  return last.empty() ? std::string(path) : last;
}

std::vector<PlaceEntry> folderEntries(const std::optional<std::string>& defaultRoot,
                                      const std::vector<std::string>& allowedRoots) {
  std::vector<PlaceEntry> entries;
  if (defaultRoot) entries.push_back({workspace::ChatPlace::defaultFolder(), *defaultRoot, shortFolderName(*defaultRoot), true});
  for (const auto& root : allowedRoots) {
    if (defaultRoot && root == *defaultRoot) continue;
    entries.push_back({workspace::ChatPlace::folder(root), root, shortFolderName(root), false});
  }
  return entries;
}

// Uses the same exact string comparison as folderEntries, so the returned place matches the
// picker's entry for that path.
workspace::ChatPlace placeAfterApproval(const std::string& approvedPath, const std::optional<std::string>& defaultRoot) {
  if (defaultRoot && *defaultRoot == approvedPath) return workspace::ChatPlace::defaultFolder();
  return workspace::ChatPlace::folder(approvedPath);
}

OfflineState offlineState(bool serverConnected, std::size_t localModels) {
  // A stopped server wins whatever the model count is.
  if (!serverConnected) return OfflineState::serverNotRunning;
  return localModels > 0 ? OfflineState::ready : OfflineState::noModel;
}

std::string offlineStatusKey(OfflineState state) {
  switch (state) {
    case OfflineState::ready:
      return "OFFLINE_MODE.ACTIVE_DESCRIPTION";
    case OfflineState::noModel:
      return "OFFLINE_MODE.OLLAMA_NO_MODEL";
    case OfflineState::serverNotRunning:
      return "OFFLINE_MODE.OLLAMA_NOT_RUNNING";
  }
  return "OFFLINE_MODE.OLLAMA_NOT_RUNNING";
}

bool offlineShowsRetry(OfflineState state) { return state != OfflineState::ready; }

}  // namespace corvane::chatscreen
