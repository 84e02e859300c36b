#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/bytes.h"
#include "corvane/files/root_policy.h"

namespace corvane::files::detail {

// Makes the beneath-opens take the no-follow component walk they use where
// the kernel has no openat2, so tests cover both paths.
void setOpenat2DisabledForTesting(bool disabled) noexcept;

// Called by every replacement right after its temporary file has its name
// (before the rename), so tests can end the process there.
void setAfterTemporaryNamedForTesting(void (*hook)()) noexcept;

// Opens `relative` (pieces separated by "/", no "." or "..") beneath the
// folder handle `dirfd`: no component may be a symbolic link and none may
// leave the folder. An empty relative path reopens the folder itself.
// Returns the descriptor, or -1 with errno set (ELOOP for a link, EXDEV for
// a piece that would climb out).
int openRelativeBeneath(int dirfd, std::string_view relative, int flags, mode_t mode = 0);

// Opens an absolute real path (a result of realPath or RootPolicy::check)
// with no symbolic link on the way: a folder on it swapped for a link since
// the path was resolved makes the open fail (ELOOP) instead of leading
// elsewhere. The same as -1 with errno for a relative path.
int openRealPath(std::string_view realPath, int flags, mode_t mode = 0);

// The folders `pieces` below the folder handle `root`, walked one at a time
// without following any link: each open resolves a single name, so the walk
// is linear in the depth. `existing` counts the leading pieces that are
// folders; `folder` is the deepest of them (O_PATH). `link` is set when the
// walk stopped at a symbolic link (or another non-folder), which callers
// resolve the slow way; an error other than a missing piece leaves `folder`
// invalid with errno set.
struct FolderWalk {
  int folderFd() const noexcept { return folder.get(); }
  FileDescriptor folder;
  std::size_t existing = 0;
  bool link = false;
};
FolderWalk walkFolders(int root, const std::vector<std::string>& pieces);

// Creates the missing folders `pieces[from...]` below `walk.folder` (0755),
// each through the handle of the one above, and moves `walk` down to the
// last. Throws ToolFailure worded with `prefix`; a link put in the way of a
// created folder is refused as outside the folder.
void createFolders(FolderWalk& walk, const std::vector<std::string>& pieces, const std::string& prefix);

// Replaces the regular file `name` of the open folder `folder` (or creates
// it when `existing` is null) with `bytes`: written to a temporary file in
// the same folder, synced, given the old file's mode and owner, renamed over
// the target and the folder synced, so a crash at any point leaves either
// the old or the new file. A temporary file that a crash left behind (one
// named ".corvane-<16 hex digits>.tmp" whose writer is gone) is removed by
// the next replacement in its folder. Refuses a file the caller may not
// write and one replaced since `existing` was taken. Throws ToolFailure
// worded with `prefix`.
void replaceFileContents(int folder, const std::string& name, core::ByteView bytes, const struct ::stat* existing,
                         const std::string& prefix);

}  // namespace corvane::files::detail
