/*
 * Decides whether a downloaded file may be handed to the desktop to open, after taking away its
 * execute permission; a file that cannot be checked is refused.
 */
#include "corvane/core/downloaded_copy.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <string>
#include <string_view>

namespace corvane::core {

namespace {

namespace fs = std::filesystem;

// Types the desktop runs, installs or hands to an interpreter when opened.
constexpr std::array<std::string_view, 36> kRunningTypes{
    "desktop", "sh", "bash", "zsh", "csh", "ksh", "fish", "command", "tool", "run", "bin", "out",
    "appimage", "snap", "flatpak", "flatpakref", "flatpakrepo", "deb", "rpm", "py", "pyw", "pl", "rb", "php",
    "jar", "jnlp", "exe", "msi", "bat", "cmd", "com", "scr", "ps1", "vbs", "lnk", "url",
};

std::string lowerExtension(const fs::path& file) {
  std::string extension = file.extension().string();
  // Drops the dot to match the table, so "Setup.EXE" gives "exe". A name without an extension
  // stays empty and matches no entry.
  if (!extension.empty()) extension.erase(0, 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

}  // namespace

bool prepareDownloadedCopyToOpen(const fs::path& copy) {
  std::error_code error;
  if (!fs::is_regular_file(copy, error)) return false;
  // Comes before the checks on type and content, so a file refused by them has lost its execute
  // bits as well.
  fs::permissions(copy, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::remove, error);
  if (error) return false;
  const std::string extension = lowerExtension(copy);
  if (std::find(kRunningTypes.begin(), kRunningTypes.end(), extension) != kRunningTypes.end()) return false;
  std::ifstream in(copy, std::ios::binary);
  if (!in) return false;
  std::array<char, 4> start{};
  in.read(start.data(), start.size());
  // gcount keeps a file shorter than four bytes from being compared with the array's zero filling.
  const std::string_view head(start.data(), static_cast<std::size_t>(in.gcount()));
  return !head.starts_with("#!") && !head.starts_with("\x7f" "ELF");
}

}  // namespace corvane::core
