#pragma once

#include <filesystem>
#include <functional>

namespace corvane::history {

// Shows a file or folder in the desktop's file manager: selected in its
// folder through the file manager's D-Bus service (org.freedesktop.
// FileManager1 ShowItems); without that service, `openFolder` opens the
// folder it lies in. False when neither could: the caller tells the user.
bool revealInFileManager(const std::filesystem::path& path, const std::function<bool(const std::filesystem::path&)>& openFolder);

}  // namespace corvane::history
