#pragma once

// A file confined to the folders the user allowed, opened beneath the folder
// it lies in: once resolved it is read through this descriptor, never again
// by its path, so a link or folder swapped in after the check cannot lead
// the read elsewhere.

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "corvane/core/bytes.h"

namespace corvane::documents {

class AllowedFile {
 public:
  // Takes ownership of `descriptor`.
  AllowedFile(std::filesystem::path location, int descriptor, struct stat info);

  // The real location: every link resolved, "." and ".." removed.
  const std::filesystem::path& location() const noexcept { return location_; }
  std::string name() const { return location_.filename().string(); }
  int descriptor() const noexcept { return *descriptor_; }
  const struct stat& info() const noexcept { return info_; }
  bool isRegularFile() const noexcept { return S_ISREG(info_.st_mode); }

  // At most `limit` bytes from the start; throws agent::ToolFailure with the
  // system's text on a read error.
  core::Bytes read(std::size_t limit) const;

 private:
  std::filesystem::path location_;
  std::shared_ptr<int> descriptor_;  // closed with the last copy
  struct stat info_ {};
};

// Resolves `path` against the allowed folders and opens it beneath the one
// it lies in. Throws agent::ToolFailure: "Het bestand bestaat niet (meer): "
// + name + "." when nothing is there, "Bestandspad valt buiten de expliciet
// toegestane mappen." when its real location lies in none of the folders
// (or the open finds a link on the way).
AllowedFile openAllowedFile(const std::string& path, const std::vector<std::string>& allowedFolders);

}  // namespace corvane::documents
