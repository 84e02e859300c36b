/*
 * Answers the composer's questions about files from outside: which dropped paths can be attached,
 * what the attachment menu offers, what a paste leads to and how a file is previewed. The
 * functions are independent, keep no state between calls and hand back plain values or text keys,
 * so showing a notice or starting an upload stays with the caller. Only the sorting of a drop
 * looks at the disk; the preview kind follows from the file name alone.
 */
#include "composer/composer_files.h"

#include <array>
#include <fstream>
#include <system_error>


namespace corvane::composer {

namespace {
// Opens the file rather than reading its permission bits, so whatever makes the open fail counts
// as unreadable.
bool readable(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return in.good();
}

// Folds ASCII letters only, independent of the locale, and keeps the dot: "Photo.JPG" gives
// ".jpg", the form previewKind compares with.
std::string lowerExtension(const std::filesystem::path& file) {
  auto extension = file.extension().string();
  for (auto& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return extension;
}
}  // namespace

DroppedFiles sortDroppedFiles(const std::vector<std::filesystem::path>& paths) {
  DroppedFiles out;
  for (const auto& path : paths) {
    std::error_code error;
    // Follows symbolic links: a link to a folder counts as a folder, a dangling one as unreadable.
    const auto status = std::filesystem::status(path, error);
    if (!error && std::filesystem::is_directory(status)) {
      ++out.folders;
    } else if (error || !std::filesystem::is_regular_file(status) || !readable(path)) {
      ++out.unreadable;
    } else {
      out.files.push_back(path);
    }
  }
  return out;
}

std::vector<MenuItem> attachmentMenuItems(bool isLocalModel, std::size_t attachmentCount) {
  std::vector<MenuItem> items{{MenuAction::uploadFiles, "CHAT.UPLOAD_FILES", "arrow.up.doc"},
                              {MenuAction::selectExisting, "CHAT.SELECT_EXISTING_FILES", "folder"}};
  if (attachmentCount > 0) items.push_back({MenuAction::manageFiles, "CHAT.MANAGE_FILES", "folder.badge.gearshape"});
  if (!isLocalModel) items.push_back({MenuAction::processPerFile, "CHAT.PROCESS_PER_FILE", "repeat"});
  return items;
}

PasteOutcome pasteOutcome(const PasteState& state) {
  if (state.offline) return {PasteAction::refuse, "OFFLINE_MODE.CLOUD_FEATURE_UNAVAILABLE"};
  if (state.uploadPending) return {PasteAction::refuse, "CHAT.INPUT.PASTE_WAIT_FOR_UPLOAD"};
  if (!state.uploadAllowed) {
    if (state.hasFileUrls || state.hasImage) return {PasteAction::refuse, "CHAT.INPUT.PASTE_FILES_NOT_ALLOWED"};
    return {PasteAction::pasteText, {}};
  }
  if (state.hasFileUrls) return {PasteAction::attachFiles, {}};
  if (state.hasImage) return {PasteAction::attachImage, {}};
  return {PasteAction::refuse, "CHAT.INPUT.PASTE_FILES_NOT_ALLOWED"};
}

// "a/b/report.pdf" gives "report.pdf", while "a/b/" has no last component and gives none.
std::optional<std::filesystem::path> localFileName(std::string_view storedName) {
  const auto name = std::filesystem::path(std::string(storedName)).filename();
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return name;
}

PreviewKind previewKind(const std::filesystem::path& file) {
  const auto extension = lowerExtension(file);
  // Formats QImage reads here; HEIC and the like go to the desktop.
  static constexpr std::array<std::string_view, 7> images{".jpg", ".jpeg", ".png", ".gif", ".bmp", ".webp", ".svg"};
  static constexpr std::array<std::string_view, 12> texts{".txt", ".md",   ".csv", ".json", ".log", ".xml",
                                                          ".yaml", ".yml", ".tsv", ".ini",  ".py",  ".html"};
  for (const auto e : images) {
    if (extension == e) return PreviewKind::image;
  }
  for (const auto e : texts) {
    if (extension == e) return PreviewKind::text;
  }
  if (extension == ".pdf") return PreviewKind::pdf;
  return PreviewKind::external;
}

std::string_view previewKindName(PreviewKind kind) {
  switch (kind) {
    case PreviewKind::image:
      return "image";
    case PreviewKind::text:
      return "text";
    case PreviewKind::pdf:
      return "pdf";
    case PreviewKind::external:
      // Shares the final return, which also answers for a value outside the enumerators.
      break;
  }
  return "external";
}

}  // namespace corvane::composer
