#pragma once

#include <cstdint>
#include <string>

namespace corvane::files {

// One entry of a listing or a glob result. `path` is the virtual path the
// model uses (folders of a listing end with "/"). `size` is bytes for disk
// entries, UTF-16 code units for virtual files and 0 for folders.
struct FileInfo {
  std::string path;
  bool isDirectory = false;
  std::int64_t size = 0;

  friend bool operator==(const FileInfo&, const FileInfo&) = default;
};

// One matching line of a search: the file's virtual path, the line number
// counted from 1, and the whole line without its line break.
struct GrepMatch {
  std::string path;
  int line = 0;
  std::string text;

  friend bool operator==(const GrepMatch&, const GrepMatch&) = default;
};

}  // namespace corvane::files
