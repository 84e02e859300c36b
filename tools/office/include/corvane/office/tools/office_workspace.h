#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/office/tools/office_result_text.h"
#include "corvane/office/writers/office_image.h"

namespace corvane::agent {
class ToolContext;
class Workspace;
}  // namespace corvane::agent

namespace corvane::files {
class FileDescriptor;
}  // namespace corvane::files

namespace corvane::office {

// The view of the chat's work folder that every office tool goes through,
// made once per tool call. Paths are the model's absolute work-folder paths;
// every disk access opens its folder beneath the approved folder one name at
// a time without following a link, so a link swapped in after a check leads
// nowhere. No file is ever overwritten unless this chat created it, and a
// replaced file's previous version goes to the trash. Every refusal is a
// ToolsOfficeError with a fixed Dutch text.
class OfficeWorkspace {
 public:
  // Moves a replaced file to the trash; throws when it cannot.
  using Trash = std::function<void(const std::filesystem::path& url)>;

  static constexpr std::int64_t kMaxReadBytes = 52'428'800;
  static constexpr std::size_t kMaxImages = 20;

  // Throws when the context has no work folder.
  explicit OfficeWorkspace(agent::ToolContext& context, Trash trashOverride = {});

  agent::ToolContext& context() const noexcept { return context_; }
  const agent::Workspace& workspace() const;
  // The key of the work-folder lock every office write holds.
  const std::filesystem::path& root() const;

  // The host location of a path (checked for form and folder, not on disk).
  std::filesystem::path resolve(std::string_view path) const;
  // Where a new file at `path` may be written: its folder exists inside the
  // allowed folders and nothing (not even a dangling link) has the name.
  std::filesystem::path newFileURL(std::string_view path) const;
  // The real location of an existing regular file inside the allowed folders.
  std::filesystem::path existingFileURL(std::string_view path) const;
  // An existing file this chat created at `path` (to be replaced), or
  // nothing after the new-file checks passed.
  std::optional<std::filesystem::path> ownedFileURL(std::string_view path) const;

  // The chat's record of created files; database errors count as "no" and
  // are otherwise ignored: a written file stays written.
  bool wasCreatedInChat(const std::filesystem::path& url) const noexcept;
  void recordCreated(const std::filesystem::path& url) const noexcept;

  // Work-folder images of the Markdown ("![alt](/map/beeld.png)") embedded
  // as data URLs; at most 20.
  std::string inlineImages(std::string_view markdown) const;
  OfficeImage loadImage(std::string_view path, const std::optional<std::string>& description) const;

  // An existing regular file (a real location inside the folders) opened
  // for reading beneath its approved folder, following no link on the way
  // (a folder swapped for a link since `real` was resolved is refused as
  // outside). A file with other hard links is refused too: another name of
  // it may lie outside the folders.
  files::FileDescriptor openExisting(const std::filesystem::path& real) const;
  // An existing folder (a real location inside the folders) opened
  // (O_PATH) beneath its approved folder the same way; a link on the way is
  // refused as outside.
  files::FileDescriptor openFolder(const std::filesystem::path& realFolder) const;
  // The bytes of an existing regular file (a real location inside the
  // folders), read through openExisting's handle. Refuses a file over
  // `maxBytes` with `tooLarge`.
  std::string readFile(const std::filesystem::path& real, std::int64_t maxBytes, std::string_view tooLarge) const;
  // The size of the file, or nothing when it cannot be examined.
  std::optional<std::int64_t> fileSize(const std::filesystem::path& real) const;

  // Checks the bytes, then under the work-folder lock writes them as a new
  // file, records it as this chat's and returns the result text.
  std::string create(std::string_view path, std::string_view data, OfficeFileFormat format) const;
  // Writes the bytes beside `url` and puts them in its place by one rename,
  // the previous version in the trash. The caller holds the work-folder lock
  // and has checked the bytes (`note` is the check's summary).
  std::string replace(const std::filesystem::path& url, std::string_view path, std::string_view data,
                      std::string_view note, OfficeFileFormat format) const;
  // Writes a new file at a location newFileURL returned; never replaces
  // anything. Returns the number of bytes written.
  std::size_t writeNewFile(std::string_view data, const std::filesystem::path& url) const;

  // Runs `body` holding the work-folder lock.
  void withLock(const std::function<void()>& body) const;

 private:
  agent::ToolContext& context_;
  Trash trashOverride_;
};

// The C library's message for an error number.
std::string officeSystemErrorText(int error);

}  // namespace corvane::office
