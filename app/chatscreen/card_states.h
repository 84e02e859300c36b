#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/navigation.h"

namespace corvane::chatscreen {

// --- Recovery card ---------------------------------------------------------
enum class RecoveryLayout { none, uncertainCalls, resumeButton };

struct RecoveryInput {
  bool isLastMessage = false;     // the message is the last of the chat
  bool isLocalAgentRun = false;   // the message has a deepAgent part
  std::string status;             // "error", "gestopt", "afgerond", ...
  std::string stopReason;         // "user", "goal_paused", ...
  bool chatRunning = false;       // running or preparing
  bool hasModel = false;
  std::size_t uncertainCalls = 0;
};
RecoveryLayout recoveryLayout(const RecoveryInput& input);

// --- Place picker ----------------------------------------------------------
// The last component of a path (backslashes read as slashes); the path
// itself when it has none.
std::string shortFolderName(std::string_view path);

struct PlaceEntry {
  workspace::ChatPlace place;
  std::string path;       // the full path (tooltip)
  std::string shortName;  // the last component
  bool isDefault = false;
  friend bool operator==(const PlaceEntry&, const PlaceEntry&) = default;
};
// The default folder first (when set), then the approved folders in their
// order, without the default folder a second time.
std::vector<PlaceEntry> folderEntries(const std::optional<std::string>& defaultRoot,
                                      const std::vector<std::string>& allowedRoots);
// After approving `approvedPath`: the default place when it is now the
// default folder, else that folder.
workspace::ChatPlace placeAfterApproval(const std::string& approvedPath, const std::optional<std::string>& defaultRoot);

// --- Offline status card ---------------------------------------------------
enum class OfflineState { ready, noModel, serverNotRunning };
OfflineState offlineState(bool serverConnected, std::size_t localModels);
std::string offlineStatusKey(OfflineState state);
bool offlineShowsRetry(OfflineState state);

}  // namespace corvane::chatscreen
