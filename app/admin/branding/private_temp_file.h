#pragma once

#include <filesystem>
#include <string_view>

#include "corvane/core/bytes.h"

namespace corvane::app::admin {

// A file of the user's private temporary folder (foundation's
// privateTemporaryRoot, never the shared /tmp) named `prefix`, a new UUID in
// upper case, "." and `extension`, written atomically and readable by the
// user only. Throws std::filesystem::filesystem_error when it cannot be
// written (nothing is left behind).
std::filesystem::path writePrivateTempFile(std::string_view prefix, std::string_view extension, core::ByteView bytes);

// Removes the file; a file that is gone or cannot be removed is skipped.
void removeQuietly(const std::filesystem::path& file) noexcept;

}  // namespace corvane::app::admin
