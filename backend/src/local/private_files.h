#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "corvane/core/bytes.h"

namespace corvane::backend::local {

// Creates `folder` (and parents) when missing and makes it 0700. Throws
// BackendError(unavailable) when that fails or when it is not a folder.
void ensurePrivateFolder(const std::filesystem::path& folder);

// Creates the missing folders of `folder`, outermost first, each 0700
// whatever the umask; folders that exist keep their mode.
void createPrivateFolders(const std::filesystem::path& folder);

// Writes `bytes` to `file` with mode 0600 so that readers see either the old
// or the new content: a temporary sibling is written, synced and renamed.
void writePrivateFileAtomically(const std::filesystem::path& file, core::ByteView bytes);

// Creates `file` with `bytes` (0600) only when it does not exist; returns
// false, leaving the existing file alone, when another writer won the race.
bool createPrivateFileExclusively(const std::filesystem::path& file, core::ByteView bytes);

// Syncs the folder's entries (best effort), so that a file linked into it,
// or removed from it, stays so after a power loss.
void syncFolder(const std::filesystem::path& folder) noexcept;

// The whole file, or nothing when it does not exist. Throws
// BackendError(unavailable) for other read errors.
std::optional<core::Bytes> readWholeFile(const std::filesystem::path& file);

}  // namespace corvane::backend::local
