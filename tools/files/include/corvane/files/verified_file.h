#pragma once

#include <sys/stat.h>

#include <string>
#include <variant>

#include "corvane/core/bytes.h"
#include "corvane/core/error.h"
#include "corvane/files/root_policy.h"

namespace corvane::files {

enum class ReviewFailureCode {
  unavailable,  // the journal path cannot name a file of the folder
  conflict,     // not (or no longer) the journal's file, or unsafe to touch
};

// The failure of a revert's file checks; carries no user text.
class ReviewFailure : public TypedError<ReviewFailureCode> {
 public:
  explicit ReviewFailure(ReviewFailureCode code);
  static ReviewFailure unavailable() { return ReviewFailure(ReviewFailureCode::unavailable); }
  static ReviewFailure conflict() { return ReviewFailure(ReviewFailureCode::conflict); }
};

// Proves that a journal path (workspace root + "/a/b") still names the same
// single-linked regular file inside the approved folder, reached through no
// symbolic link, and that it is still that file right before a change.
class VerifiedFile {
 public:
  VerifiedFile() = delete;

  static constexpr std::size_t kContentLimit = 65'536;

  struct Expected {
    std::string host;      // root + "/" + components
    std::string expected;  // canonical folder + "/" + components
    RootPolicy policy;

    // Throws ReviewFailure unavailable for a malformed path or a folder
    // that is no longer approved.
    Expected(const std::string& root, const std::string& path);
  };

  struct Opened {
    FileDescriptor descriptor;
    std::string canonical;
    struct stat info {};
    core::Bytes current;
  };

  struct Missing {};
  // The file passed every check, or nothing at all is at the path.
  using Opening = std::variant<Opened, Missing>;

  // Opens read-write beneath the folder's handle, no link followed, no file
  // created. Throws ReviewFailure; only a returned Opened holds a descriptor.
  static Opening open(const std::string& root, const std::string& path);

  // Right before a change: the path still resolves to the opened file with
  // the same device, inode, size, modification and status-change times and a
  // single link. Throws ReviewFailure conflict otherwise. Does not close.
  static void confirm(const Opened& opened, const std::string& root, const std::string& path);
};

}  // namespace corvane::files
