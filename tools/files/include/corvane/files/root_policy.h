#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/bytes.h"
#include "corvane/core/error.h"
#include "corvane/core/secret_home_paths.h"

namespace corvane::files {

// The fixed refusals of the path rules. They reach the model unchanged.
namespace refusal {
inline constexpr std::string_view kFolderNoLongerApproved =
    "De gekozen werkmap is niet meer goedgekeurd. Kies de map opnieuw.";
inline constexpr std::string_view kOutsideAllowedFolders =
    "Bestandspad valt buiten de expliciet toegestane mappen.";
inline constexpr std::string_view kUseAbsolutePath =
    "Gebruik een absoluut pad binnen de actieve werkmap.";
inline constexpr std::string_view kStayInsideFolder = "Het pad moet binnen de actieve werkmap blijven.";
inline constexpr std::string_view kPatternOutsideFolder =
    "Zoekpatronen moeten binnen de actieve werkmap blijven.";
inline constexpr std::string_view kPatternTooComplex = "Zoekpatroon is te lang of te diep genest.";
inline constexpr std::string_view kWriteNoProgress = "File write made no progress.";
// A path that is or lies inside one of the home folder's secret-holding
// paths (core::secretHomePaths: keys, keyrings, tokens, browser profiles,
// the application's own data), even where the approved folder holds it.
inline constexpr std::string_view kSecretHomePath = core::kSecretHomePathRefusal;
}  // namespace refusal

// A path (or one of its folders) that does not exist. It has no text of its
// own: each caller words it. `what()` is the path.
class PathNotFound : public Error {
 public:
  explicit PathNotFound(std::string path) : Error(path), path_(std::move(path)) {}
  const std::string& path() const noexcept { return path_; }

 private:
  std::string path_;
};

// How every tool and command tells of a missing path: by the path as it
// was given to it, never by the place on this computer.
inline std::string notFoundText(std::string_view path) {
  return "ENOENT: no such file or directory, '" + std::string(path) + "'";
}

// An open file descriptor, closed when the object goes.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(FileDescriptor&& other) noexcept;
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const noexcept { return fd_; }
  bool valid() const noexcept { return fd_ >= 0; }
  void reset() noexcept;
  // Gives up ownership without closing.
  int release() noexcept {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

// The policy of one approved folder: the folder as approved (`base`, which
// may hold symbolic links) and its real path (`canonical`). Every path a
// file tool, the journal or a revert touches must resolve inside it. A plain
// value, built whenever an operation needs it, never cached: a folder that
// went away is refused at the next operation.
class RootPolicy {
 public:
  // Throws agent::ToolFailure (kFolderNoLongerApproved) when the folder no
  // longer resolves or is not a directory.
  explicit RootPolicy(const std::filesystem::path& root);

  const std::filesystem::path& base() const noexcept { return base_; }
  const std::string& canonical() const noexcept { return canonical_; }

  // True when a real path lies inside: equal to `canonical`, or below it
  // across a "/" boundary (so /work/other-folder is not inside /work/other).
  bool contains(std::string_view realPath) const noexcept;

  // The secret-holding home paths that lie strictly inside this folder
  // (core::secretPathsInside).
  const std::vector<std::string>& hidden() const noexcept { return hidden_; }

  // True when a real (or not yet existing, "." and ".." free) path is or
  // lies inside one of hidden(). check(), checkNearestExisting(),
  // resolveTarget(), openBeneath() and openParentBeneath() refuse such a
  // path with kSecretHomePath; tryOpenBeneath() fails it with EACCES;
  // listings and searches leave it out.
  bool hides(std::string_view realPath) const noexcept;

  // The real path of an absolute host path that lies inside. Throws
  // PathNotFound for a missing path, ToolFailure (kOutsideAllowedFolders)
  // for one outside, ToolFailure with the system's text otherwise.
  std::string check(const std::string& path) const;

  // For a path that may not exist yet: the nearest existing item on the way
  // up must lie inside. Throws ToolFailure.
  void checkNearestExisting(const std::string& path) const;

  // The real path of the item, or, when it does not exist, the real path of
  // its folder + "/" + its last component. The folder must exist and lie
  // inside.
  std::string resolveTarget(const std::string& path) const;

  // Opens a real path inside this folder beneath a handle of the folder, so
  // that no link swapped in after a check can lead the open elsewhere: no
  // component may be a symbolic link and none may climb out (openat2 with
  // RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS; a no-follow walk component by
  // component where openat2 is missing). `realPath` is a result of check()
  // or an equivalent resolution; a path outside is refused with
  // kOutsideAllowedFolders. On a failing open, throws a ToolFailure whose
  // message is the system's error text (errno is kept for the caller).
  FileDescriptor openBeneath(std::string_view realPath, int flags, mode_t mode = 0) const;

  // The same as openBeneath, but reports a failed open by returning an
  // invalid descriptor with errno set, for callers that word errors
  // themselves.
  FileDescriptor tryOpenBeneath(std::string_view realPath, int flags, mode_t mode = 0) const;

  // The folder holding the item at `realPath` (inside, not the folder
  // itself), opened as openBeneath opens (an O_PATH handle), and the item's
  // name in it. The last step of a change (unlinkat, renameat2, linkat,
  // mkdirat) acts on this handle, so a folder swapped for a link after the
  // check cannot redirect it. Throws as openBeneath does.
  struct Parent {
    FileDescriptor folder;
    std::string name;
  };
  Parent openParentBeneath(std::string_view realPath) const;

 private:
  std::filesystem::path base_;
  std::string canonical_;
  std::vector<std::string> hidden_;
};

// The real path (every link followed, "." and ".." removed; every piece must
// exist). Throws PathNotFound (ENOENT, ENOTDIR) with the path as passed in,
// ToolFailure with the system's text otherwise.
std::string realPath(const std::string& path);

// The components below the work folder of a path written by the model.
// `roots` are stripped first (the first that matches wins). Throws
// ToolFailure with kUseAbsolutePath or kStayInsideFolder.
std::vector<std::string> relativeComponents(std::string_view path, const std::vector<std::string>& roots);

// Bounds a glob pattern from the model. Throws ToolFailure with
// kPatternOutsideFolder or kPatternTooComplex.
void validateSearchPattern(std::string_view pattern);

// The deepest nesting of unescaped braces.
int braceDepth(std::string_view pattern);

// Positioned reads from offset 0 until `count` bytes or the end of the file.
// Throws ToolFailure with the system's text.
core::Bytes readAll(int descriptor, std::size_t count);

// Positioned writes from offset 0, then truncation to the written length and
// a sync. The space is reserved before the first byte is written, so a full
// disk is refused with the file untouched where the file system supports
// reservation. Throws ToolFailure.
void writeAll(int descriptor, core::ByteView bytes);

// The refusal of reading or writing a regular file that has other hard
// links: its other names may lie outside the folder. The tools put their
// own "Error ... file '<path>': " before it.
inline constexpr std::string_view kOtherHardLinks = "the file has other hard links.";
// The same refusal as a whole sentence in the Dutch of the office tools' and
// the work-folder documents' answers.
inline constexpr std::string_view kOtherHardLinksDutch =
    "Het bestand heeft nog andere harde koppelingen (een andere naam kan buiten de werkmap liggen); het wordt niet "
    "gelezen.";

// The system's text for an error number.
std::string systemErrorText(int error);

// Lengths in UTF-16 code units of UTF-8 text (invalid bytes count as one
// replacement character each).
std::size_t utf16Length(std::string_view text) noexcept;

}  // namespace corvane::files
