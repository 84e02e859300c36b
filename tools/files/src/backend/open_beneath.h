#pragma once

#include <sys/types.h>

#include <string_view>

namespace corvane::files::detail {

// Makes the beneath-opens take the no-follow component walk they use where
// the kernel has no openat2, so tests cover both paths.
void setOpenat2DisabledForTesting(bool disabled) noexcept;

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

}  // namespace corvane::files::detail
