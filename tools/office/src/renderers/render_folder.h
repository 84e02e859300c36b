#pragma once

// The render folder ".render" of a work folder and the output folder of one
// document in it, held open by descriptor. A process in the work folder may
// swap either for a link at any moment, so after the folders are opened
// (one component at a time, no link followed) every file is made, written,
// read and removed by name beneath these descriptors, never by path.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/files/root_policy.h"

namespace corvane::office::renderers {

class RenderFolder {
 public:
  // Opens root/".render", making it when it is missing. Throws
  // ToolsOfficeError(".render is een symbolische koppeling; die wordt niet
  // gebruikt.") when it is a link, and one with the system's text when it
  // cannot be opened or made.
  static RenderFolder open(const std::filesystem::path& root);

  // Removes the output folder `name` with everything in it (a failure is
  // ignored; a link is removed itself, never what it points to), makes it
  // anew and holds it. Throws ToolsOfficeError when it cannot be made or
  // opened.
  void replaceOutput(const std::string& name);

  // The held output folder's real path, as the system knows the folder
  // itself (not by resolving a path again).
  std::filesystem::path outputPath() const;
  int outputDescriptor() const noexcept { return output_.get(); }

  // Files of the output folder, by name. `write` replaces what is there and
  // throws ToolsOfficeError(failure) when it cannot; `copyFrom` copies the
  // open regular file `source` (named `sourceName` in its failures) and
  // throws a ToolsOfficeError with the system's text.
  void write(const std::string& name, std::string_view bytes, const char* failure) const;
  void copyFrom(int source, const std::string& sourceName, const std::string& name) const;

 private:
  files::FileDescriptor render_;
  files::FileDescriptor output_;
};

// The whole file `name` beneath `folder`, or nothing when it cannot be read
// (a link is not followed).
std::optional<std::string> readFileAt(int folder, const std::string& name);

// Writes `bytes` as a new file `name` beneath `folder`. Whatever had the
// name is removed first and the file is made exclusively, so a name planted
// there (a link, or a hard link to a file elsewhere) is never written
// through. False when it cannot.
bool writeFileAt(int folder, const std::string& name, std::string_view bytes);

// Removes `name` beneath `folder`, and for a folder everything in it, down
// to a fixed depth. Never follows a link: a link is removed itself. Returns
// whether the name is gone.
bool removeTreeAt(int folder, const std::string& name);

}  // namespace corvane::office::renderers
