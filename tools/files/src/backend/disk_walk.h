#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "corvane/files/root_policy.h"

namespace corvane::files::detail {

// Visitor of the walk: the start folder's handle (entries can be opened
// beneath it by their relative path), the host path, the path relative to
// the start, and the entry's status (links not followed).
using WalkVisitor =
    std::function<void(int startFd, const std::string& host, const std::string& relative, const struct ::stat&)>;

// One folder of a walk, read beneath the start: its names (without "." and
// "..") in name order, with the entry types readdir reported (DT_UNKNOWN
// where the file system gives none). The folder stays open so entries can be
// examined relative to fd().
struct FolderEntries {
  FileDescriptor folder;
  std::vector<std::pair<std::string, unsigned char>> names;
  int fd() const noexcept { return folder.get(); }
};

// The secret-holding home paths strictly inside the real folder `start`
// that a walk from it leaves out, relative to `start` (see
// RootPolicy::hidden()).
std::vector<std::string> hiddenBelowStart(const std::string& start);

// Opens `relative` beneath `startFd` without following any link (so a folder
// swapped for a link during a walk is not entered) and reads it into `into`,
// leaving out every name whose path relative to the start is one of
// `hidden` (from hiddenBelowStart). False, leaving `into` closed, when the
// folder cannot be opened.
bool readFolderBeneath(int startFd, const std::string& relative, FolderEntries& into,
                       const std::vector<std::string>& hidden);

// Whether a failed open beneath a walk's start (errno `error`) means the
// entry changed since it was seen: a folder swapped for a symbolic link (or
// a file), or a link where a folder was. Such an entry is not skipped, as
// leaving it out would pass its contents off as absent.
bool changedUnderWalk(int error) noexcept;

// The refusal of a listing or search that met `displayPath` changed while
// it was being read.
std::string changedWhileReadingText(const std::string& displayPath);

// Opens the start of a walk, a real path, with no link on the way (`flags`
// as for openRealPath; O_DIRECTORY for a folder). An invalid descriptor
// means there is nothing to walk (the start is a file or cannot be read).
// Throws ToolFailure (changedWhileReadingText of `displayPath`) when a
// folder on the way has been swapped for a link or a file since the path
// was resolved, and PathNotFound when it is gone.
FileDescriptor openWalkStart(const std::string& realPath, int flags, const std::string& displayPath);

// The depth-first walk shared by the glob walk and the line search: names
// in name order, links neither visited nor entered, unreadable folders
// skipped, cancellation checked once per folder (core::CancelledError).
void walkBeneathStart(const std::string& start, int maxDepth, bool unlimited, bool skipIgnored,
                      const WalkVisitor& visit, const std::stop_token& stop);

}  // namespace corvane::files::detail
