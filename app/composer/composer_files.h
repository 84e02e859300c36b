#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/backend/document_value.h"

// How local and cloud files enter the composer: what a drop holds, what
// the attachment menu offers and how an attached file is previewed.
namespace corvane::composer {

// A file of the user's cloud library, as the pickers choose it.
// Plain values, equal when every field is (an absent creation time never
// equals a present one).
struct CloudFileRecord {
  std::string id;
  std::string file;    // stored file name, never empty
  std::string name;    // the name it was uploaded with, else the shown form of `file`
  std::string folder;  // storage folder ending with "/"
  std::string contentType = "application/octet-stream";
  bool isImage = false;
  bool generated = false;
  std::optional<backend::Timestamp> createdAt{};
  // The stored object: the folder immediately followed by the file.
  std::string storagePath() const { return folder + file; }
  friend bool operator==(const CloudFileRecord&, const CloudFileRecord&) = default;
};

// What was dropped, sorted: regular files that can be read are attached;
// folders and files that cannot be read (missing, no permission, not a
// regular file) are refused before an upload could fail on them.
struct DroppedFiles {
  std::vector<std::filesystem::path> files;
  std::size_t folders = 0;
  std::size_t unreadable = 0;
};
DroppedFiles sortDroppedFiles(const std::vector<std::filesystem::path>& paths);
inline constexpr std::string_view kDropFolderKey = "CHAT.INPUT.DROP_FOLDER_REFUSED";
inline constexpr std::string_view kDropUnreadableKey = "FILE.UNAVAILABLE";

// The attachment menu, in order: upload files, select existing files,
// manage files (only with attachments), process per file (not for a
// local model).
enum class MenuAction { uploadFiles, selectExisting, manageFiles, processPerFile };
struct MenuItem {
  MenuAction action;
  std::string titleKey;
  std::string symbol;
  friend bool operator==(const MenuItem&, const MenuItem&) = default;
};
std::vector<MenuItem> attachmentMenuItems(bool isLocalModel, std::size_t attachmentCount);

// Pasting into the input, first match wins: an offline chat takes nothing;
// a pending upload holds pastes back; closed mode refuses files and
// images (text still pastes); then file URLs, then the first image; else
// a refusal. Only pastes that offer files, or an image without text, are
// asked about: plain text always pastes as text.
enum class PasteAction { refuse, pasteText, attachFiles, attachImage };
struct PasteOutcome {
  PasteAction action = PasteAction::refuse;
  std::string noticeKey;  // with refuse
  friend bool operator==(const PasteOutcome&, const PasteOutcome&) = default;
};
struct PasteState {
  bool offline = false;
  bool uploadPending = false;
  bool uploadAllowed = true;
  bool hasFileUrls = false;
  bool hasImage = false;
};
PasteOutcome pasteOutcome(const PasteState& state);

// A stored file name as a local file name: its last component, none for
// an empty name or "." and "..".
std::optional<std::filesystem::path> localFileName(std::string_view storedName);

// How the in-app preview shows a file: pictures and text in the app, PDF
// through the PDF viewer, anything else with the desktop's handler.
enum class PreviewKind { image, text, pdf, external };
PreviewKind previewKind(const std::filesystem::path& file);
std::string_view previewKindName(PreviewKind kind);

}  // namespace corvane::composer
