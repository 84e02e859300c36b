#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "corvane/files/file_change_journal.h"

namespace corvane::agent {
class ToolContext;
class Workspace;
}  // namespace corvane::agent

namespace corvane::office {

// What an office script run does to the work folder, for the change
// journal: the folder's files are noted before the run (with the texts the
// journal can keep) and compared with the folder after it, so that a run
// without approval is reviewed and reverted like the file tools' writes.
class WorkFolderChanges {
 public:
  static constexpr std::size_t kMaxFiles = 20'000;
  static constexpr std::size_t kMaxDepth = 64;
  // Texts kept in all; files beyond it are noted without their text.
  static constexpr std::size_t kMaxKeptBytes = 64u * 1024u * 1024u;

  struct FileState {
    std::int64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds
    std::int64_t changed = 0;   // status change, nanoseconds
    ino_t inode = 0;
    files::PreviewSnapshot text;
  };

  // Notes the regular files below the work folder's root; links are neither
  // followed nor entered.
  static WorkFolderChanges capture(const agent::Workspace& workspace, bool keepTexts = true);

  // The work-folder paths ("/a/b.txt") created, changed or removed since
  // `before`, in order.
  static std::vector<std::string> changedPaths(const WorkFolderChanges& before, const WorkFolderChanges& after);

  // Journals every change since this capture as one applied row in the
  // context's change journal; returns how many. Without a journal nothing
  // is recorded.
  std::size_t journal(const agent::ToolContext& context) const;

  const std::map<std::string, FileState>& files() const noexcept { return files_; }
  // False when the folder held more than kMaxFiles files or deeper folders.
  bool complete() const noexcept { return complete_; }

 private:
  std::map<std::string, FileState> files_;
  bool complete_ = true;
};

}  // namespace corvane::office
