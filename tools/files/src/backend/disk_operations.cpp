#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <cstddef>
#include <cstring>
#include <ctime>

#include "backend/disk_walk.h"
#include "backend/open_beneath.h"
#include "backend/path_text.h"
#include "corvane/agent/model/tool_failure.h"
#include "corvane/core/base64.h"
#include "corvane/core/cancellation.h"
#include "corvane/core/secret_home_paths.h"
#include "corvane/core/uuid.h"
#include "corvane/files/file_backend.h"
#include "corvane/files/file_paths.h"

namespace corvane::files {

using agent::ToolFailure;

namespace {

bool isBase64Symbol(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

// Base64 payload of binary content, or nothing when it is not base64.
// Models break the text over lines or wrap it in other noise, so every
// character outside the alphabet is skipped (multi-byte line breaks such as
// U+2028 are all non-ASCII bytes) and the "=" fill is optional; fill followed
// by more data is still refused.
std::optional<core::Bytes> binaryContent(const std::string& content) {
  std::string_view payload = content;
  if (payload.substr(0, 5) == "data:") {
    auto comma = payload.find(',');
    payload = comma == std::string_view::npos ? std::string_view() : payload.substr(comma + 1);
  }
  std::string compact;
  compact.reserve(payload.size());
  bool filled = false;
  for (char c : payload) {
    if (c == '=') {
      filled = true;
    } else if (isBase64Symbol(c)) {
      if (filled) return std::nullopt;
      compact += c;
    }
  }
  return core::base64Decode(compact, core::Base64Alphabet::standard, core::Base64Padding::unpadded);
}

bool isInside(const std::string& canonical, const std::string& real) {
  if (canonical == "/") return !real.empty() && real.front() == '/';
  return real == canonical ||
         (real.size() > canonical.size() && real.compare(0, canonical.size(), canonical) == 0 &&
          real[canonical.size()] == '/');
}

}  // namespace

// ---- Writing

namespace {

constexpr std::string_view kTemporaryPrefix = ".corvane-";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kTemporaryIdLength = 16;

// A name for the temporary file in the target's folder: short (the
// target's own name may already be at the length limit) and hidden.
std::string temporaryName() {
  std::string id = core::randomUuid();
  id.erase(std::remove(id.begin(), id.end(), '-'), id.end());
  id.resize(kTemporaryIdLength);
  for (char& c : id) c = (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c;
  return std::string(kTemporaryPrefix) + id + std::string(kTemporarySuffix);
}

// Whether a name is exactly one temporaryName() gives, so that no name a
// user chose (".corvane-abc.tmp", other case, other length) is taken for one.
bool isTemporaryName(std::string_view name) noexcept {
  if (name.size() != kTemporaryPrefix.size() + kTemporaryIdLength + kTemporarySuffix.size()) return false;
  if (name.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix) return false;
  if (name.substr(name.size() - kTemporarySuffix.size()) != kTemporarySuffix) return false;
  for (char c : name.substr(kTemporaryPrefix.size(), kTemporaryIdLength))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// A temporary file is locked (flock, exclusive) by the replacement that
// writes it for as long as it is in use, from before it has a name (or,
// where it is created named, from just after). The lock goes with the
// process, so one that nobody holds belongs to a write that died before
// its rename.
enum class Lock { held, taken, unsupported };

Lock lockTemporary(int fd) noexcept {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Lock::taken;
  return errno == EWOULDBLOCK ? Lock::held : Lock::unsupported;
}

// Without a lock to take yet, a named temporary file exists empty for a
// moment: an empty one younger than this is left alone.
constexpr std::time_t kUnlockedGraceSeconds = 60;

std::atomic<void (*)()> gAfterTemporaryNamed{nullptr};

// Removes what writes killed between naming their temporary file and the
// rename left in the folder: files of the exact name pattern, regular,
// with one name, owned by this user, whose lock nobody holds. Never
// throws: what cannot be examined is left alone.
void sweepAbandonedTemporaries(int folder) noexcept {
  FileDescriptor listing(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listing.valid()) return;
  std::vector<std::string> names;
  alignas(8) char buffer[16 * 1024];
  for (;;) {
    const ssize_t got = ::getdents64(listing.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      dirent64 entry;
      std::memcpy(&entry, buffer + at, offsetof(dirent64, d_name));
      const std::string_view name(buffer + at + offsetof(dirent64, d_name));
      at += entry.d_reclen;
      if (isTemporaryName(name)) names.emplace_back(name);
    }
  }
  for (const auto& name : names) {
    struct ::stat named {};
    // The type from the name first, so nothing but a regular file is opened.
    if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)) continue;
    FileDescriptor fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())  // a file of the mode write-only
      fd = FileDescriptor(::openat(folder, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct ::stat opened {};
    if (!fd.valid() || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_nlink != 1 ||
        opened.st_uid != ::geteuid() || opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)
      continue;
    if (lockTemporary(fd.get()) != Lock::taken) continue;
    if (opened.st_size == 0 && ::time(nullptr) - opened.st_ctime < kUnlockedGraceSeconds) continue;
    // Still the file that was locked, under that name.
    struct ::stat now {};
    if (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != opened.st_dev ||
        now.st_ino != opened.st_ino)
      continue;
    ::unlinkat(folder, name.c_str(), 0);
  }
}

// The temporary file of a replacement: anonymous (O_TMPFILE) where the file
// system allows, so a crash while it is written leaves nothing behind, and
// named once it is linked in (or from the start where O_TMPFILE is missing).
// Removed again unless handed over by rename.
class TemporaryFile {
 public:
  TemporaryFile(int folder, bool anonymous) : folder_(folder) {
    if (anonymous) {
      fd_ = FileDescriptor(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644));
      if (fd_.valid()) {
        // Locked before it has a name, so no sweep ever finds it unlocked.
        lockTemporary(fd_.get());
        return;
      }
    }
    for (int attempt = 0; attempt < 16 && !fd_.valid(); ++attempt) {
      std::string name = temporaryName();
      fd_ = FileDescriptor(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
      if (!fd_.valid()) {
        if (errno != EEXIST) break;
        continue;
      }
      if (lockTemporary(fd_.get()) == Lock::held) {
        // A sweep took it in the moment before the lock: another name.
        ::unlinkat(folder, name.c_str(), 0);
        fd_.reset();
        continue;
      }
      name_ = std::move(name);
    }
  }
  ~TemporaryFile() {
    if (!name_.empty()) ::unlinkat(folder_, name_.c_str(), 0);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool valid() const noexcept { return fd_.valid(); }
  int fd() const noexcept { return fd_.get(); }

  // Gives an anonymous file its name in the folder; false when it cannot.
  bool link() {
    if (!name_.empty()) return true;
    const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
    for (int attempt = 0; attempt < 16; ++attempt) {
      std::string name = temporaryName();
      if (::linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        name_ = std::move(name);
        return true;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }

  // Renames it over `target`; afterwards it is the target's to keep.
  bool renameOver(const std::string& target) {
    if (::renameat(folder_, name_.c_str(), folder_, target.c_str()) != 0) return false;
    name_.clear();
    // The lock guarded the temporary name only; the file is the target now.
    ::flock(fd_.get(), LOCK_UN);
    return true;
  }

 private:
  int folder_;
  FileDescriptor fd_;
  std::string name_;
};

bool sameFile(const struct ::stat& a, const struct ::stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

void detail::setAfterTemporaryNamedForTesting(void (*hook)()) noexcept { gAfterTemporaryNamed = hook; }

detail::FolderWalk detail::walkFolders(int root, const std::vector<std::string>& pieces) {
  FolderWalk walk;
  walk.folder = FileDescriptor(::fcntl(root, F_DUPFD_CLOEXEC, 0));
  if (!walk.folder.valid()) return walk;
  for (const auto& piece : pieces) {
    int next = ::openat(walk.folder.get(), piece.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next >= 0) {
      walk.folder = FileDescriptor(next);
      ++walk.existing;
      continue;
    }
    if (errno == ENOENT) return walk;
    if (errno == ELOOP || errno == ENOTDIR) {
      walk.link = true;
      return walk;
    }
    walk.folder.reset();
    return walk;
  }
  return walk;
}

void detail::createFolders(FolderWalk& walk, const std::vector<std::string>& pieces, const std::string& prefix) {
  for (std::size_t i = walk.existing; i < pieces.size(); ++i) {
    if (::mkdirat(walk.folder.get(), pieces[i].c_str(), 0755) != 0 && errno != EEXIST)
      throw ToolFailure(prefix + systemErrorText(errno));
    int next = ::openat(walk.folder.get(), pieces[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      if (errno == ELOOP || errno == ENOTDIR) throw ToolFailure(std::string(refusal::kOutsideAllowedFolders));
      throw ToolFailure(prefix + systemErrorText(errno));
    }
    walk.folder = FileDescriptor(next);
    ++walk.existing;
  }
}

void detail::replaceFileContents(int folder, const std::string& name, core::ByteView bytes,
                                 const struct ::stat* existing, const std::string& prefix) {
  // A file the user may not write stays as it is, even though its folder
  // would let a new file take its name.
  if (existing != nullptr && ::faccessat(folder, name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
    throw ToolFailure(prefix + systemErrorText(errno));
  // What writes killed before their rename left here goes first.
  sweepAbandonedTemporaries(folder);
  for (bool anonymous : {true, false}) {
    TemporaryFile temporary(folder, anonymous);
    if (!temporary.valid()) throw ToolFailure(prefix + systemErrorText(errno));
    if (existing != nullptr) {
      // The new bytes keep the file's mode and owner.
      if (::fchmod(temporary.fd(), existing->st_mode & 07777) != 0) throw ToolFailure(prefix + systemErrorText(errno));
      struct ::stat made {};
      if (::fstat(temporary.fd(), &made) != 0) throw ToolFailure(prefix + systemErrorText(errno));
      if ((made.st_uid != existing->st_uid || made.st_gid != existing->st_gid) &&
          ::fchown(temporary.fd(), existing->st_uid, existing->st_gid) != 0)
        throw ToolFailure(prefix + "the file's owner cannot be kept.");
    }
    try {
      writeAll(temporary.fd(), bytes);
    } catch (const ToolFailure& failure) {
      throw ToolFailure(prefix + failure.message());
    }
    if (!temporary.link()) {
      // No /proc to name the anonymous file by: write a named one instead.
      if (anonymous) continue;
      throw ToolFailure(prefix + systemErrorText(errno));
    }
    if (auto hook = gAfterTemporaryNamed.load()) hook();
    if (existing != nullptr) {
      struct ::stat now {};
      if (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(now, *existing))
        throw ToolFailure(prefix + "the file changed while it was being written.");
    }
    if (!temporary.renameOver(name)) throw ToolFailure(prefix + systemErrorText(errno));
    // The rename itself is made durable with the folder.
    int result;
    do {
      result = ::fsync(folder);
    } while (result != 0 && errno == EINTR);
    return;
  }
}

namespace {

// The folder of a target whose path passes a link inside the work folder:
// the missing folders made below the real path of each one above, and the
// folder opened by its real path beneath the work folder's handle.
FileDescriptor resolvedFolder(const std::string& hostPath, const std::string& prefix, const RootPolicy& policy) {
  struct ::stat status {};
  std::vector<std::string> missing;
  std::string parent = detail::parentOf(hostPath);
  if (::lstat(parent.c_str(), &status) != 0) {
    std::string current = parent;
    while (current != policy.canonical() && current != "/" && !current.empty()) {
      missing.push_back(current);
      current = detail::parentOf(current);
      if (::lstat(current.c_str(), &status) == 0) break;
    }
  }
  for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
    std::string realAbove = realPath(detail::parentOf(*folder));
    if (!isInside(policy.canonical(), realAbove)) throw ToolFailure(std::string(refusal::kOutsideAllowedFolders));
    FileDescriptor at = policy.tryOpenBeneath(realAbove, O_PATH | O_DIRECTORY);
    if (!at.valid()) {
      int error = errno;
      if (error == EXDEV || error == ELOOP) throw ToolFailure(std::string(refusal::kOutsideAllowedFolders));
      throw ToolFailure(prefix + systemErrorText(error));
    }
    if (::mkdirat(at.get(), detail::lastComponent(*folder).c_str(), 0755) != 0 && errno != EEXIST)
      throw ToolFailure(prefix + systemErrorText(errno));
  }
  std::string realParent = policy.check(parent);
  FileDescriptor folder = policy.tryOpenBeneath(realParent, O_RDONLY | O_DIRECTORY);
  if (!folder.valid()) {
    int error = errno;
    if (error == EXDEV || error == ELOOP) throw ToolFailure(std::string(refusal::kOutsideAllowedFolders));
    throw ToolFailure(prefix + systemErrorText(error));
  }
  return folder;
}

}  // namespace

void FileBackend::writeFile(const std::string& hostPath, const std::string& displayPath,
                            const std::string& content, const RootPolicy& policy) {
  const std::string prefix = "Error writing file '" + displayPath + "': ";
  const std::string symlinkRefusal =
      "Cannot write to " + displayPath + " because it is a symlink. Symlinks are not allowed.";
  struct ::stat status {};
  if (::lstat(hostPath.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) throw ToolFailure(symlinkRefusal);

  core::Bytes bytes;
  if (mediaTypes().count(fileExtension(displayPath)) != 0) {
    auto decoded = binaryContent(content);
    if (!decoded) throw ToolFailure(prefix + "the content is not valid base64.");
    bytes = std::move(*decoded);
  } else {
    bytes = core::toBytes(content);
  }

  // The folders below the work folder, walked (and the missing ones made)
  // one name at a time through the handle of the one above, with no link
  // followed: linear in the depth, and a folder swapped for a link cannot
  // redirect the walk. Only a path through a link inside the folder takes
  // the resolving way below.
  std::vector<std::string> folders;
  if (!policy.contains(hostPath)) throw ToolFailure(std::string(refusal::kOutsideAllowedFolders));
  {
    std::string_view rest = std::string_view(hostPath).substr(policy.canonical() == "/" ? 1 : policy.canonical().size());
    for (std::size_t start = 0; start < rest.size();) {
      auto slash = rest.find('/', start);
      if (slash == std::string_view::npos) slash = rest.size();
      if (slash > start) folders.emplace_back(rest.substr(start, slash - start));
      start = slash + 1;
    }
  }
  if (folders.empty()) throw ToolFailure(prefix + "the target is not a regular file.");
  folders.pop_back();
  FileDescriptor root = policy.tryOpenBeneath(policy.canonical(), O_PATH | O_DIRECTORY);
  if (!root.valid()) throw ToolFailure(std::string(refusal::kFolderNoLongerApproved));
  detail::FolderWalk walk = detail::walkFolders(root.get(), folders);
  FileDescriptor folder;
  if (!walk.link) {
    if (!walk.folder.valid()) throw ToolFailure(prefix + systemErrorText(errno));
    detail::createFolders(walk, folders, prefix);
    folder = FileDescriptor(detail::openRelativeBeneath(walk.folderFd(), "", O_RDONLY | O_DIRECTORY));
    if (!folder.valid()) throw ToolFailure(prefix + systemErrorText(errno));
  } else {
    folder = resolvedFolder(hostPath, prefix, policy);
  }
  const std::string name = detail::lastComponent(hostPath);
  struct ::stat existing {};
  const bool exists = ::fstatat(folder.get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
  if (!exists && errno != ENOENT) throw ToolFailure(prefix + systemErrorText(errno));
  if (exists) {
    if (S_ISLNK(existing.st_mode)) throw ToolFailure(symlinkRefusal);
    if (!S_ISREG(existing.st_mode)) throw ToolFailure(prefix + "the target is not a regular file.");
    // Writing through a hard link would change the other names' file too,
    // which may lie outside the folder.
    if (existing.st_nlink > 1) throw ToolFailure(prefix + std::string(kOtherHardLinks));
  }
  // The new bytes go to a temporary file beside the target, synced, then
  // renamed over it: a crash leaves the old file or the new one, never a mix.
  detail::replaceFileContents(folder.get(), name, bytes, exists ? &existing : nullptr, prefix);
}

// ---- Exact-string replacement

FileBackend::EditOutcome FileBackend::applyEdit(std::string_view content, std::string_view oldString,
                                                std::string_view newString, bool replaceAll) {
  EditOutcome outcome;
  if (content.empty() && oldString.empty()) {
    outcome.edited = true;
    outcome.text = std::string(newString);
    outcome.replacements = 0;
    return outcome;
  }
  if (oldString.empty()) {
    outcome.message = "Error: oldString cannot be empty when file has content";
    return outcome;
  }
  // On well-formed UTF-8, occurrences of the code units of a well-formed
  // text are exactly its byte occurrences.
  std::vector<std::size_t> found;
  for (std::size_t at = content.find(oldString); at != std::string_view::npos;
       at = content.find(oldString, at + oldString.size()))
    found.push_back(at);
  if (found.empty()) {
    outcome.message = "Error: String not found in file: '" + std::string(oldString) + "'";
    return outcome;
  }
  if (found.size() > 1 && !replaceAll) {
    outcome.message = "Error: String '" + std::string(oldString) + "' has multiple occurrences (appears " +
                      std::to_string(found.size()) +
                      " times) in file. Use replace_all=True to replace all instances, or provide a more "
                      "specific string with surrounding context.";
    return outcome;
  }
  std::string text;
  text.reserve(content.size() + found.size() * newString.size());
  std::size_t from = 0;
  for (std::size_t at : found) {
    text.append(content.substr(from, at - from));
    text.append(newString);
    from = at + oldString.size();
  }
  text.append(content.substr(from));
  outcome.edited = true;
  outcome.text = std::move(text);
  outcome.replacements = static_cast<int>(found.size());
  return outcome;
}

// ---- Walks

bool detail::changedUnderWalk(int error) noexcept { return error == ELOOP || error == EXDEV || error == ENOTDIR; }

std::string detail::changedWhileReadingText(const std::string& displayPath) {
  return "'" + displayPath +
         "' changed while it was being read: a folder on its way was replaced by a symbolic link or a file. "
         "Try again.";
}

FileDescriptor detail::openWalkStart(const std::string& realPath, int flags, const std::string& displayPath) {
  const int raw = openRealPath(realPath, flags);
  if (raw >= 0) return FileDescriptor(raw);
  const int error = errno;
  if (error == ENOTDIR) {
    // A start that is a file has nothing to walk; a folder on its way that
    // became something else has changed.
    FileDescriptor probe(openRealPath(realPath, O_PATH));
    struct ::stat status {};
    if (probe.valid() && ::fstat(probe.get(), &status) == 0 && !S_ISLNK(status.st_mode) && !S_ISDIR(status.st_mode))
      return FileDescriptor();
  }
  if (changedUnderWalk(error)) throw ToolFailure(changedWhileReadingText(displayPath));
  if (error == ENOENT) throw PathNotFound(displayPath);
  return FileDescriptor();
}

std::vector<std::string> detail::hiddenBelowStart(const std::string& start) {
  std::vector<std::string> relative;
  for (const auto& path : core::secretPathsInside(start))
    relative.push_back(path.substr(start == "/" ? 1 : start.size() + 1));
  return relative;
}

bool detail::readFolderBeneath(int startFd, const std::string& relative, FolderEntries& into,
                               const std::vector<std::string>& hidden) {
  into.folder.reset();
  into.names.clear();
  const int raw = openRelativeBeneath(startFd, relative, O_RDONLY | O_DIRECTORY);
  if (raw < 0) return false;
  into.folder = FileDescriptor(raw);
  // The entries straight from the kernel: a directory stream would first
  // check the handle (a status and two fcntl calls per folder), which the
  // open with O_DIRECTORY already did.
  alignas(8) char buffer[32 * 1024];
  for (;;) {
    const ssize_t got = ::getdents64(raw, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      dirent64 entry;
      std::memcpy(&entry, buffer + at, offsetof(dirent64, d_name));
      const char* name = buffer + at + offsetof(dirent64, d_name);
      at += entry.d_reclen;
      std::string_view text(name);
      if (text == "." || text == "..") continue;
      into.names.emplace_back(text, entry.d_type);
    }
  }
  if (!hidden.empty()) {
    const std::string prefix = relative.empty() ? std::string() : relative + "/";
    std::erase_if(into.names, [&](const auto& entry) {
      const std::string path = prefix + entry.first;
      return std::find(hidden.begin(), hidden.end(), path) != hidden.end();
    });
  }
  std::sort(into.names.begin(), into.names.end(),
            [](const auto& a, const auto& b) { return nameOrderLess(a.first, b.first); });
  return true;
}

void detail::walkBeneathStart(const std::string& start, int maxDepth, bool unlimited, bool skipIgnored,
                              const WalkVisitor& visit, const std::stop_token& stop) {
  struct Entry {
    std::string host;
    std::string relative;
    int depth;
  };
  // The start is a real path: opened with no link on the way, so a folder
  // on it swapped for a link since it was resolved is not walked.
  int startRaw = detail::openRealPath(start, O_RDONLY | O_DIRECTORY);
  if (startRaw < 0) return;
  FileDescriptor startFd(startRaw);
  const std::vector<std::string> hidden = detail::hiddenBelowStart(start);
  std::vector<Entry> stack{{start, "", 0}};
  detail::FolderEntries folder;
  while (!stack.empty()) {
    Entry entry = std::move(stack.back());
    stack.pop_back();
    if (stop.stop_requested()) throw core::CancelledError();
    if (!detail::readFolderBeneath(startFd.get(), entry.relative, folder, hidden)) continue;
    const int dirFd = folder.fd();
    for (const auto& listed : folder.names) {
      const std::string& name = listed.first;
      struct ::stat status {};
      if (::fstatat(dirFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISLNK(status.st_mode)) continue;
      std::string host = entry.host == "/" ? "/" + name : entry.host + "/" + name;
      std::string relative = entry.relative.empty() ? name : entry.relative + "/" + name;
      visit(startFd.get(), host, relative, status);
      if (S_ISDIR(status.st_mode)) {
        int depth = entry.depth + 1;
        if (!unlimited && depth >= maxDepth) continue;
        if (skipIgnored && isIgnoredFolder(name)) continue;
        stack.push_back({std::move(host), std::move(relative), depth});
      }
    }
  }
}

void FileBackend::walk(const std::string& start, int maxDepth, bool unlimited, bool skipIgnored,
                       const Visitor& visit, std::stop_token stop) {
  detail::walkBeneathStart(
      start, maxDepth, unlimited, skipIgnored,
      [&](int, const std::string& host, const std::string& relative, const struct ::stat& status) {
        visit(host, relative, status);
      },
      stop);
}

namespace {

// The glob walk on a few threads: each folder is listed once through a
// handle opened beneath the start (no link on the way), its matching files
// kept with it, and its sub-folders handed to whichever thread is free. The
// caller's thread walks too; helpers start only when folders wait. The
// answer is put together in the order of the one-thread walk (a folder's
// files, then its sub-folders, the last name first), so it does not depend
// on timing. The helpers belong to this object: it joins them before it
// goes.
class ParallelGlob {
 public:
  struct Settings {
    int maxDepth;
    bool unlimited;
    bool skipIgnored;
    bool withSizes;
    const PathMatcher& matcher;
    const std::vector<std::string>& baseComponents;
    const std::optional<std::string>& mount;
  };

  ParallelGlob(int startFd, std::vector<std::string> hidden, const Settings& settings, std::stop_token stop)
      : startFd_(startFd),
        hidden_(std::move(hidden)),
        settings_(settings),
        stop_(std::move(stop)),
        maxHelpers_(std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMaxThreads) - 1) {}

  ~ParallelGlob() { finish(); }
  ParallelGlob(const ParallelGlob&) = delete;
  ParallelGlob& operator=(const ParallelGlob&) = delete;

  void run(std::vector<FileInfo>& into) {
    Folder root;
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(&root);
    }
    work();
    finish();
    if (failure_) std::rethrow_exception(failure_);
    // The one-thread walk's order: a folder's files, then its sub-folders.
    std::vector<const Folder*> stack{&root};
    while (!stack.empty()) {
      const Folder* folder = stack.back();
      stack.pop_back();
      into.insert(into.end(), std::make_move_iterator(folder->found.begin()),
                  std::make_move_iterator(folder->found.end()));
      for (auto it = folder->children.rbegin(); it != folder->children.rend(); ++it) stack.push_back(it->get());
    }
  }

 private:
  static constexpr std::size_t kMaxThreads = 8;

  struct Folder {
    std::string relative;
    int depth = 0;
    // Written by the thread that lists it; read once every thread is done.
    std::vector<FileInfo> found;
    std::vector<std::unique_ptr<Folder>> children;  // in the order the walk enters them
  };

  void finish() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    wake_.notify_all();
    // No helper is started once stopped_ is set.
    for (auto& helper : helpers_)
      if (helper.joinable()) helper.join();
  }

  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stopped_ || !tasks_.empty() || busy_ == 0; });
      if (stopped_ || tasks_.empty()) {
        wake_.notify_all();
        return;
      }
      Folder* folder = tasks_.front();
      tasks_.pop_front();
      ++busy_;
      lock.unlock();
      try {
        if (stop_.stop_requested()) throw core::CancelledError();
        list(*folder);
      } catch (...) {
        lock.lock();
        --busy_;
        if (!failure_) failure_ = std::current_exception();
        stopped_ = true;
        wake_.notify_all();
        return;
      }
      lock.lock();
      --busy_;
      // Depth first, like the one-thread walk.
      for (auto it = folder->children.rbegin(); it != folder->children.rend(); ++it) tasks_.push_front(it->get());
      const std::size_t waiting = tasks_.size();
      if (waiting > 1) wake_.notify_all();
      for (std::size_t more = waiting; more > 1 && !stopped_ && helpers_.size() < maxHelpers_; --more) {
        try {
          helpers_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
          break;  // no more threads to be had: the running ones do the rest
        }
      }
      if (tasks_.empty() && busy_ == 0) wake_.notify_all();
    }
  }

  void list(Folder& folder) {
    detail::FolderEntries listing;
    if (!detail::readFolderBeneath(startFd_, folder.relative, listing, hidden_)) {
      // Seen as a folder, now a link or a file: its files are not known.
      if (detail::changedUnderWalk(errno))
        throw ToolFailure(detail::changedWhileReadingText(
            projectDisplayPath(virtualPath(settings_.baseComponents, folder.relative), settings_.mount)));
      return;
    }
    const int dirFd = listing.fd();
    std::vector<std::string> folders;
    for (const auto& [name, reported] : listing.names) {
      unsigned char type = reported;
      struct ::stat status {};
      bool haveStatus = false;
      if (type == DT_UNKNOWN) {
        if (::fstatat(dirFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        haveStatus = true;
        type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISREG(status.st_mode) ? DT_REG : DT_LNK;
      }
      if (type != DT_DIR && type != DT_REG) continue;
      std::string relative = folder.relative.empty() ? name : folder.relative + "/" + name;
      if (type == DT_REG) {
        if (!settings_.matcher.matches(relative)) continue;
        std::int64_t size = 0;
        if (settings_.withSizes || haveStatus) {
          if (!haveStatus && ::fstatat(dirFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
          if (!S_ISREG(status.st_mode)) continue;
          size = settings_.withSizes ? static_cast<std::int64_t>(status.st_size) : 0;
        }
        folder.found.push_back(
            {projectDisplayPath(virtualPath(settings_.baseComponents, relative), settings_.mount), false, size});
        continue;
      }
      const int depth = folder.depth + 1;
      if (!settings_.unlimited && depth >= settings_.maxDepth) continue;
      if (settings_.skipIgnored && isIgnoredFolder(name)) continue;
      folders.push_back(std::move(relative));
    }
    // The one-thread walk keeps a stack: the last name is entered first.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
      auto child = std::make_unique<Folder>();
      child->relative = std::move(*it);
      child->depth = folder.depth + 1;
      folder.children.push_back(std::move(child));
    }
  }

  const int startFd_;
  // The start's secret-holding paths, left out of every folder read.
  const std::vector<std::string> hidden_;
  const Settings& settings_;
  std::stop_token stop_;
  const std::size_t maxHelpers_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Folder*> tasks_;
  std::size_t busy_ = 0;
  bool stopped_ = false;
  std::exception_ptr failure_;

  // Last, so the helpers are joined before anything they use goes.
  std::vector<std::thread> helpers_;
};

}  // namespace

void FileBackend::globOnDisk(const std::string& start, int maxDepth, bool unlimited, bool skipIgnored,
                             const PathMatcher& matcher, std::vector<FileInfo>& into,
                             const std::vector<std::string>& baseComponents,
                             const std::optional<std::string>& mount, std::stop_token stop,
                             bool withSizes) {
  // The walk of walkBeneathStart, but only matching files need a status (for
  // their size), and none when no size is asked for: the entry types the
  // folder listing reports spare a stat for every folder and every other
  // name. Where the file system reports no type the entry is stat'ed as
  // before. The start is a real path: opened with no link on the way, so a
  // folder on it swapped for a link since it was resolved is refused, not
  // walked (nor answered as empty).
  FileDescriptor startFd = detail::openWalkStart(start, O_RDONLY | O_DIRECTORY,
                                                 projectDisplayPath(virtualPath(baseComponents, ""), mount));
  if (!startFd.valid()) return;
  const ParallelGlob::Settings settings{maxDepth, unlimited, skipIgnored, withSizes, matcher, baseComponents, mount};
  ParallelGlob walk(startFd.get(), detail::hiddenBelowStart(start), settings, std::move(stop));
  walk.run(into);
}

}  // namespace corvane::files
