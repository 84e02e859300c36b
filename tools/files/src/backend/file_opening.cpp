#include "backend/file_opening.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <optional>

#include "corvane/agent/model/tool_failure.h"
#include "corvane/files/file_paths.h"

namespace corvane::files {

using agent::ToolFailure;

namespace detail {

std::string joinedComponents(const std::vector<std::string>& components) {
  std::string out;
  for (const auto& c : components) {
    out += '/';
    out += c;
  }
  return out.empty() ? "/" : out;
}

std::vector<std::string> componentsUnder(std::string_view path, const std::filesystem::path* root) {
  std::vector<std::string> roots;
  if (root != nullptr) {
    std::string spelled = root->string();
    roots.push_back(spelled);
    try {
      std::string real = realPath(spelled);
      if (real != spelled) roots.push_back(real);
    } catch (const std::exception&) {
      // A root that does not resolve only loses its second spelling.
    }
  }
  return relativeComponents(path, roots);
}

FileBackend::Location locationUnder(const std::vector<std::string>& components, const std::filesystem::path& root,
                                    const std::map<std::string, std::filesystem::path>& mounts,
                                    NameEquivalence sameName) {
  using Location = FileBackend::Location;
  if (components.empty()) return Location::makeDisk(RootPolicy(root), {}, std::nullopt);
  const std::string& first = components.front();
  if (sameName(first, kLargeToolResultsRoot) || sameName(first, kConversationHistoryRoot))
    return Location::makeVirtual(joinedComponents(components));
  if (components.size() >= 2 && sameName(first, kProjectFoldersName)) {
    for (const auto& [name, url] : mounts) {
      if (sameName(name, components[1])) {
        return Location::makeDisk(RootPolicy(url), {components.begin() + 2, components.end()}, name);
      }
    }
    std::string list;
    for (const auto& [name, url] : mounts) {
      if (!list.empty()) list += ", ";
      list += "/project-folders/" + name + "/";
    }
    throw ToolFailure("Unknown project folder. Available: " + (list.empty() ? std::string("none") : list) + ".");
  }
  return Location::makeDisk(RootPolicy(root), components, std::nullopt);
}

// Resolved inside its folder, then opened through one handle beneath the
// folder with no link on the way (a folder swapped for a link after the
// check fails the open instead of leading outside), non-blocking (a FIFO
// swapped in cannot hang the call), a regular file with no other name
// (another name may lie outside).
FileDescriptor openForReading(const std::string& path, const FileBackend::Location& where, std::string& real,
                              struct ::stat& status) {
  const RootPolicy& policy = *where.policy;
  real = policy.check(where.hostPath());
  FileDescriptor fd = policy.tryOpenBeneath(real, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (!fd.valid()) {
    int error = errno;
    if (error == ENOENT || error == ENOTDIR) throw ToolFailure("File '" + path + "' not found");
    if (error == EXDEV || error == ELOOP) throw ToolFailure(std::string(refusal::kOutsideAllowedFolders));
    throw ToolFailure("Error reading file '" + path + "': " + systemErrorText(error));
  }
  if (::fstat(fd.get(), &status) != 0 || S_ISDIR(status.st_mode)) throw ToolFailure("File '" + path + "' not found");
  // A pipe, socket or device is there, but holds no file to read.
  if (!S_ISREG(status.st_mode)) throw ToolFailure("Error reading file '" + path + "': it is not a regular file.");
  if (status.st_nlink > 1) throw ToolFailure("Error reading file '" + path + "': " + std::string(kOtherHardLinks));
  return fd;
}

}  // namespace detail

namespace {

bool isASCII(std::string_view text) noexcept {
  return std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Two ASCII names are one name exactly when their bytes are equal:
// canonical equivalence leaves ASCII as it is.
bool sameASCIIName(std::string_view a, std::string_view b) { return a == b; }

std::string tooLargeText(const std::string& path) {
  return "Error reading file '" + path + "': the file is larger than 50 MB.";
}

}  // namespace

FileBackend::Location FileBackend::Location::makeVirtual(std::string path) {
  Location location;
  location.kind = Kind::virtualFile;
  location.virtualPath = std::move(path);
  return location;
}

FileBackend::Location FileBackend::Location::makeDisk(RootPolicy policy, std::vector<std::string> components,
                                                      std::optional<std::string> mount) {
  Location location;
  location.kind = Kind::disk;
  location.policy.emplace(std::move(policy));
  location.components = std::move(components);
  location.mount = std::move(mount);
  return location;
}

std::string FileBackend::Location::hostPath() const {
  std::string host = policy ? policy->canonical() : std::string();
  for (const auto& component : components) {
    if (host.empty() || host.back() != '/') host += '/';
    host += component;
  }
  return host;
}

std::optional<FileBackend::OpenedFile> FileBackend::openASCIIPath(const std::string& path,
                                                                 const std::filesystem::path& root) {
  if (!isASCII(path)) return std::nullopt;
  const std::map<std::string, std::filesystem::path> noMounts;
  Location where = detail::locationUnder(detail::componentsUnder(path, &root), root, noMounts, &sameASCIIName);
  // A run's virtual files live in its context; without one there are none.
  if (where.isVirtual()) throw ToolFailure("File '" + path + "' not found");
  std::string real;
  struct ::stat status {};
  FileDescriptor fd = detail::openForReading(path, where, real, status);
  if (status.st_size > kMaxTextFileBytes) throw ToolFailure(tooLargeText(path));
  return OpenedFile{std::move(fd), static_cast<std::size_t>(status.st_size)};
}

std::string FileBackend::readBytesAt(const std::string& path, const Location& where) {
  std::string real;
  struct ::stat status {};
  FileDescriptor fd = detail::openForReading(path, where, real, status);
  const std::string tooLarge = tooLargeText(path);
  if (status.st_size > kMaxTextFileBytes) throw ToolFailure(tooLarge);
  // Read straight into the text (one more byte than the status says, so
  // a file that grew is seen), not into bytes copied after.
  std::string text(static_cast<std::size_t>(status.st_size) + 1, '\0');
  std::size_t done = 0;
  for (;;) {
    if (done == text.size()) {
      if (text.size() > static_cast<std::size_t>(kMaxTextFileBytes)) throw ToolFailure(tooLarge);
      text.resize(std::min(text.size() * 2, static_cast<std::size_t>(kMaxTextFileBytes) + 1));
    }
    const ssize_t got = ::read(fd.get(), text.data() + done, text.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw ToolFailure("Error reading file '" + path + "': " + systemErrorText(errno));
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  if (done > static_cast<std::size_t>(kMaxTextFileBytes)) throw ToolFailure(tooLarge);
  text.resize(done);
  return text;
}

}  // namespace corvane::files
