#include "renderers/render_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "corvane/office/tools_office_error.h"

namespace corvane::office::renderers {
namespace {

using files::FileDescriptor;

const char* const kRenderFolderLink = ".render is een symbolische koppeling; die wordt niet gebruikt.";
const char* const kRenderFolderOutside = "De rendermap verwijst buiten de werkmap.";

// Deeper than any output folder of ours; what lies below is left (and the
// folder then cannot be made anew, which the caller reports).
constexpr int kMaxDepth = 64;

[[noreturn]] void systemFailure(const std::string& what, int error) {
  throw ToolsOfficeError(what + ": " + std::strerror(error));
}

// A folder beneath `folder`, opened for reading its entries; an invalid
// descriptor when `name` is a link or no folder.
FileDescriptor openFolderAt(int folder, const char* name) {
  int fd;
  do {
    fd = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return FileDescriptor(fd);
}

void removeContents(int folder, int depth) {
  std::vector<std::string> names;
  {
    // fdopendir owns the descriptor it is given, so it gets a copy.
    FileDescriptor listing = openFolderAt(folder, ".");
    if (!listing.valid()) return;
    DIR* dir = ::fdopendir(listing.get());
    if (dir == nullptr) return;
    listing.release();
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  for (const auto& name : names) {
    if (::unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT) continue;
    if (depth >= kMaxDepth) continue;
    // A folder (unlinkat refuses it); opened without following a link, so a
    // folder swapped for a link in the meantime is not entered.
    if (const FileDescriptor child = openFolderAt(folder, name.c_str()); child.valid())
      removeContents(child.get(), depth + 1);
    ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
  }
}

// A new file `name` beneath `folder`, for writing (see writeFileAt).
FileDescriptor createFileAt(int folder, const std::string& name) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    ::unlinkat(folder, name.c_str(), 0);
    const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) return FileDescriptor(fd);
    if (errno != EEXIST && errno != EINTR) break;
  }
  return FileDescriptor();
}

bool writeAllTo(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

RenderFolder RenderFolder::open(const std::filesystem::path& root) {
  // The work folder itself is the one the user chose; only what lies in it
  // is opened without following links.
  const FileDescriptor base(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!base.valid()) systemFailure(root.filename().string(), errno);
  RenderFolder folder;
  for (int attempt = 0; attempt < 3; ++attempt) {
    folder.render_ = openFolderAt(base.get(), ".render");
    if (folder.render_.valid()) break;
    const int error = errno;
    if (error == ELOOP) throw ToolsOfficeError(kRenderFolderLink);
    if (error != ENOENT) systemFailure(".render", error);
    if (::mkdirat(base.get(), ".render", 0755) != 0 && errno != EEXIST) systemFailure(".render", errno);
  }
  if (!folder.render_.valid()) throw ToolsOfficeError(kRenderFolderLink);
  return folder;
}

void RenderFolder::replaceOutput(const std::string& name) {
  output_.reset();
  removeTreeAt(render_.get(), name);
  if (::mkdirat(render_.get(), name.c_str(), 0755) != 0) systemFailure(".render/" + name, errno);
  output_ = openFolderAt(render_.get(), name.c_str());
  // Swapped for something else between making and opening it.
  if (!output_.valid()) throw ToolsOfficeError(kRenderFolderOutside);
}

std::filesystem::path RenderFolder::outputPath() const {
  std::error_code ec;
  const auto path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(output_.get()), ec);
  if (ec) throw ToolsOfficeError(kRenderFolderOutside);
  return path;
}

void RenderFolder::write(const std::string& name, std::string_view bytes, const char* failure) const {
  if (!writeFileAt(output_.get(), name, bytes)) throw ToolsOfficeError(failure);
}

void RenderFolder::copyFrom(int source, const std::string& sourceName, const std::string& name) const {
  struct stat info {};
  if (::fstat(source, &info) != 0) systemFailure(sourceName, errno);
  if (!S_ISREG(info.st_mode)) systemFailure(sourceName, EINVAL);
  const FileDescriptor out = createFileAt(output_.get(), name);
  if (!out.valid()) systemFailure(".render/" + name, errno);
  std::vector<char> buffer(1 << 20);
  for (off_t offset = 0;;) {
    const ssize_t got = ::pread(source, buffer.data(), buffer.size(), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) systemFailure(sourceName, errno);
    offset += got;
    if (got == 0) break;
    if (!writeAllTo(out.get(), std::string_view(buffer.data(), static_cast<std::size_t>(got))))
      systemFailure(".render/" + name, errno);
  }
}

std::optional<std::string> readFileAt(int folder, const std::string& name) {
  const FileDescriptor file(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!file.valid()) return std::nullopt;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  std::string bytes;
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return bytes;
    bytes.append(buffer.data(), static_cast<std::size_t>(got));
  }
}

bool writeFileAt(int folder, const std::string& name, std::string_view bytes) {
  const FileDescriptor file = createFileAt(folder, name);
  return file.valid() && writeAllTo(file.get(), bytes);
}

bool removeTreeAt(int folder, const std::string& name) {
  if (::unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT) return true;
  if (const FileDescriptor child = openFolderAt(folder, name.c_str()); child.valid()) removeContents(child.get(), 1);
  return ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT;
}

}  // namespace corvane::office::renderers
