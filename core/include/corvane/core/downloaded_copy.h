#pragma once

#include <filesystem>

namespace corvane::core {

// Whether a copy of a file downloaded from another user's upload (a file of
// the file manager, an assistant's attachment, a chat's stored file) may
// be handed to the desktop's handler for its type, the one rule of every
// place that opens such a copy. The handler would run a program, a script
// or a launcher as the uploader chose: a copy whose name ends in a type
// that runs or installs something (".desktop", ".sh", ".AppImage", ".exe",
// ".jar", ...; any letter case) or whose first bytes make it a program
// ("#!", an ELF header) is refused. Every copy first loses its execute
// bits, so no handler that looks at the mode runs it either. False too
// when the copy cannot be read.
bool prepareDownloadedCopyToOpen(const std::filesystem::path& copy);

}  // namespace corvane::core
