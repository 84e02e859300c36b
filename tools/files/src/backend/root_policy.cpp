/*
 * Confines file access to one approved folder and supplies the descriptor, path and pattern
 * helpers around that. A policy resolves its folder once, then judges a path by its canonical
 * form: first whether it lies inside the folder, then whether it is a secret path. Opening is a
 * separate step that walks the path again from a handle of the folder, so the open methods expect
 * a real path such as check or resolveTarget returns. The low-level opens report through errno,
 * and the throwing methods turn that into a ToolFailure.
 */
#include "corvane/files/root_policy.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "backend/open_beneath.h"
#include "backend/path_text.h"
#include "corvane/agent/model/tool_failure.h"
#include "corvane/core/secret_home_paths.h"

namespace corvane::files {

using agent::ToolFailure;

namespace {

// Read both when a policy opens its folder and when a path below a handle is opened; atomic, so it
// can be flipped while other threads open files.
std::atomic<bool> gOpenat2Disabled{false};

// Compares whole components, not bare prefixes: with canonical /srv/app, the path /srv/apple
// shares eight characters but has an l at index 8 instead of a slash, so it is outside. The folder
// / needs its own case because it already ends in the slash the last test looks for.
bool insideCanonical(std::string_view canonical, std::string_view real) noexcept {
  if (canonical == "/") return !real.empty() && real.front() == '/';
  if (real == canonical) return true;
  return real.size() > canonical.size() && real.substr(0, canonical.size()) == canonical &&
         real[canonical.size()] == '/';
}

int openat2Call(int dirfd, const char* path, int flags, mode_t mode, std::uint64_t resolve) {
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags);
  // openat2 answers EINVAL for a nonzero mode on a plain read open, where openat would ignore it.
  how.mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? mode : 0;
  how.resolve = resolve;
  for (;;) {
    long fd = syscall(SYS_openat2, dirfd, path, &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    // EAGAIN means the kernel could not vouch for the lookup because of a concurrent rename or
    // mount, so it is tried again like an interrupted call.
    if (errno != EINTR && errno != EAGAIN) return -1;
  }
}

int openatRetry(int dirfd, const char* path, int flags, mode_t mode) {
  for (;;) {
    int fd = ::openat(dirfd, path, flags, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// The component walk for kernels without openat2: every folder is opened
// with O_NOFOLLOW beneath the previous one, and the last component too, so
// a link anywhere fails the open (ELOOP or ENOTDIR) instead of being
// followed.
int walkBeneath(int rootfd, const std::vector<std::string>& pieces, int flags, mode_t mode) {
  // The walk starts from a duplicate, so replacing `current` closes only descriptors made here and
  // leaves the caller's rootfd open.
  FileDescriptor current(::fcntl(rootfd, F_DUPFD_CLOEXEC, 0));
  if (!current.valid()) return -1;
  for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
    // O_PATH gives a handle that is enough for the next openat without needing read permission on
    // the folder.
    int next = openatRetry(current.get(), pieces[i].c_str(),
                           O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
    if (next < 0) return -1;
    current = FileDescriptor(next);
  }
  // back() needs at least one piece; openRelativeBeneath deals with the empty path before it comes
  // here. Only this last open gets the caller's flags and mode, so O_CREAT can make the final name
  // but no folder on the way.
  return openatRetry(current.get(), pieces.back().c_str(), flags | O_NOFOLLOW, mode);
}

}  // namespace

namespace detail {
void setOpenat2DisabledForTesting(bool disabled) noexcept { gOpenat2Disabled = disabled; }

// Splits the path itself so that both ways of opening see the same names: a//b/ becomes the pieces
// a and b for the walk and the string a/b for openat2.
int openRelativeBeneath(int dirfd, std::string_view relative, int flags, mode_t mode) {
  std::vector<std::string> pieces;
  std::string cleaned;
  for (std::size_t start = 0; start < relative.size();) {
    auto slash = relative.find('/', start);
    if (slash == std::string_view::npos) slash = relative.size();
    if (slash > start) {
      std::string piece(relative.substr(start, slash - start));
      // RESOLVE_BENEATH would allow a ".." that stays inside, and the component walk has no such
      // rule at all, so dot pieces are refused before either runs.
      if (piece == "." || piece == "..") {
        errno = EXDEV;
        return -1;
      }
      if (!cleaned.empty()) cleaned += '/';
      cleaned += piece;
      pieces.push_back(std::move(piece));
    }
    start = slash + 1;
  }
  // Both ways need a name, so the folder itself is reopened as "."; this is also how a policy
  // opens its own folder.
  if (pieces.empty()) return openatRetry(dirfd, ".", flags | O_CLOEXEC, mode);
  if (!gOpenat2Disabled.load()) {
    constexpr std::uint64_t kResolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    int fd = openat2Call(dirfd, cleaned.c_str(), flags | O_CLOEXEC, mode, kResolve);
    // Only ENOSYS leads on to the walk. Other errors, such as ELOOP for a link, are the final
    // answer.
    if (fd >= 0 || errno != ENOSYS) return fd;
  }
  return walkBeneath(dirfd, pieces, flags | O_CLOEXEC, mode);
}

int openRealPath(std::string_view realPath, int flags, mode_t mode) {
  if (realPath.empty() || realPath.front() != '/') {
    errno = EINVAL;
    return -1;
  }
  // The handle on / serves as the folder to stay beneath, which puts every component of the
  // absolute path under the no-link rule.
  FileDescriptor top(openatRetry(AT_FDCWD, "/", O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
  if (!top.valid()) return -1;
  return openRelativeBeneath(top.get(), realPath.substr(1), flags, mode);
}
}  // namespace detail

// ---- FileDescriptor

FileDescriptor::~FileDescriptor() { reset(); }

// The source is left at -1, so just one of the two objects closes the descriptor.
FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    reset();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

// errno survives the close because it is read after local handles are destroyed: tryOpenBeneath
// returns the outcome of its last open while its root handle is still waiting to be closed.
void FileDescriptor::reset() noexcept {
  if (fd_ >= 0) {
    int saved = errno;
    ::close(fd_);
    errno = saved;
  }
  fd_ = -1;
}

// ---- Free helpers

std::string systemErrorText(int error) {
  char buffer[256];
  // The GNU variant returns a pointer that may or may not be the buffer.
  const char* text = ::strerror_r(error, buffer, sizeof buffer);
  // The return type copies the text into a string before the local buffer goes away.
  return text;
}

// Counts the UTF-16 units without converting: a four-byte sequence becomes a surrogate pair and
// counts 2, a shorter one counts 1. A lead byte whose continuation bytes are absent or wrong
// counts 1 by itself and the scan resumes at the next byte, so a text cut off after F0 9F gives 2.
std::size_t utf16Length(std::string_view text) noexcept {
  std::size_t units = 0;
  std::size_t i = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  while (i < text.size()) {
    unsigned char b = bytes[i];
    std::size_t len = 1;
    if (b >= 0xF0 && b <= 0xF4) len = 4;
    else if (b >= 0xE0) len = 3;
    else if (b >= 0xC2 && b < 0xE0) len = 2;
    if (len > 1) {
      bool ok = i + len <= text.size();
      for (std::size_t k = 1; ok && k < len; ++k) ok = (bytes[i + k] & 0xC0) == 0x80;
      if (!ok) len = 1;
    }
    units += len == 4 ? 2 : 1;
    i += len;
  }
  return units;
}

std::string realPath(const std::string& path) {
  // With a null buffer realpath allocates its result with malloc, hence free as the deleter.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) {
    int error = errno;
    // Kept apart from other failures because resolveTarget and checkNearestExisting catch
    // PathNotFound to go on with the parent folder.
    if (error == ENOENT || error == ENOTDIR) throw PathNotFound(path);
    throw ToolFailure(systemErrorText(error));
  }
  return resolved.get();
}

// Takes a path in two spellings, below one of the roots or already relative to the folder with a
// leading slash: with root /srv/app, both /srv/app/src//a.txt and /src/a.txt give src and a.txt.
// The first root that matches is the one removed, and a root by itself gives no pieces.
std::vector<std::string> relativeComponents(std::string_view path, const std::vector<std::string>& roots) {
  std::string rest(path);
  for (const auto& root : roots) {
    if (root.empty() || root == "/") continue;
    if (rest == root) {
      rest = "/";
      break;
    }
    if (rest.size() > root.size() && rest.compare(0, root.size(), root) == 0 && rest[root.size()] == '/') {
      rest = rest.substr(root.size());
      break;
    }
  }
  if (rest.empty() || rest.front() != '/') throw ToolFailure(std::string(refusal::kUseAbsolutePath));
  for (char c : rest) {
    auto u = static_cast<unsigned char>(c);
    // Multi-byte UTF-8 never holds bytes below 0x80, so a byte test finds
    // exactly the scalars below U+0020 and U+007F.
    if (c == '\\' || u < 0x20 || u == 0x7F) throw ToolFailure(std::string(refusal::kUseAbsolutePath));
  }
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start <= rest.size()) {
    auto slash = rest.find('/', start);
    if (slash == std::string::npos) slash = rest.size();
    std::string piece = rest.substr(start, slash - start);
    start = slash + 1;
    if (piece.empty() || piece == ".") continue;
    if (piece == ".." || piece == "~") throw ToolFailure(std::string(refusal::kStayInsideFolder));
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

// Returns the deepest nesting, not the balance at the end: {a,{b,c}} gives 2. A closing brace
// without an opener leaves the depth at 0, so it cannot offset a later opener.
int braceDepth(std::string_view pattern) {
  int depth = 0;
  int maximum = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c == '\\') {
      // Skip the whole next scalar: its continuation bytes are never braces.
      ++i;
      continue;
    }
    if (c == '{') {
      ++depth;
      if (depth > maximum) maximum = depth;
    } else if (c == '}') {
      if (depth > 0) --depth;
    }
  }
  return maximum;
}

void validateSearchPattern(std::string_view pattern) {
  std::string slashed(pattern);
  for (char& c : slashed)
    if (c == '\\') c = '/';
  std::size_t start = 0;
  for (;;) {
    auto slash = slashed.find('/', start);
    std::string_view piece = std::string_view(slashed).substr(
        start, slash == std::string::npos ? std::string::npos : slash - start);
    if (piece == ".." || piece == "~") throw ToolFailure(std::string(refusal::kPatternOutsideFolder));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  if (utf16Length(pattern) > 512) throw ToolFailure(std::string(refusal::kPatternTooComplex));
  if (braceDepth(pattern) > 3) throw ToolFailure(std::string(refusal::kPatternTooComplex));
}

core::Bytes readAll(int descriptor, std::size_t count) {
  // Callers pass generous limits (tens of megabytes); a buffer of the limit
  // zeroed for every small file made searches crawl. The buffer starts at
  // the file's size (one more byte to see the end) and grows as bytes come.
  constexpr std::size_t kFirstChunk = 64 * 1024;
  std::size_t initial = std::min(count, kFirstChunk);
  // A 100-byte file under a larger limit gets 101 bytes: the first read brings 100, the second has
  // one byte of room and returns 0, so the buffer does not grow. The size is only a starting
  // point, since the loop reads on to the real end or the limit.
  struct ::stat status {};
  if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0)
    initial = std::min(count, static_cast<std::size_t>(status.st_size) + 1);
  core::Bytes buffer(initial);
  std::size_t offset = 0;
  while (offset < count) {
    // A full buffer of 101 bytes grows to 65536, then to 131072, and stops at `count`.
    if (offset == buffer.size()) buffer.resize(std::min(count, std::max(kFirstChunk, buffer.size() * 2)));
    // Reading by offset neither uses nor moves the descriptor's own position.
    ssize_t got =
        ::pread(descriptor, buffer.data() + offset, buffer.size() - offset, static_cast<off_t>(offset));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw ToolFailure(systemErrorText(errno));
    }
    if (got == 0) break;
    offset += static_cast<std::size_t>(got);
  }
  buffer.resize(offset);
  return buffer;
}

void writeAll(int descriptor, core::ByteView bytes) {
  // Reserve the blocks first: on a full disk this fails before any byte of
  // the file has changed. File systems without reservation go on as before.
  if (!bytes.empty()) {
    int result;
    do {
      result = ::fallocate(descriptor, 0, 0, static_cast<off_t>(bytes.size()));
    } while (result != 0 && errno == EINTR);
    if (result != 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
      throw ToolFailure(systemErrorText(errno));
  }
  std::size_t offset = 0;
  while (offset < bytes.size()) {
    ssize_t wrote = ::pwrite(descriptor, bytes.data() + offset, bytes.size() - offset, static_cast<off_t>(offset));
    if (wrote < 0) {
      if (errno == EINTR) continue;
      throw ToolFailure(systemErrorText(errno));
    }
    // A write of zero bytes leaves `offset` where it was, so going on could loop forever.
    if (wrote == 0) throw ToolFailure(std::string(refusal::kWriteNoProgress));
    offset += static_cast<std::size_t>(wrote);
  }
  // The cut comes after the writes: 40 bytes written over a 100-byte file would otherwise leave 60
  // old ones behind. The sync comes last so that it covers both the bytes and the new size.
  int result;
  do {
    result = ::ftruncate(descriptor, static_cast<off_t>(bytes.size()));
  } while (result != 0 && errno == EINTR);
  if (result != 0) throw ToolFailure(systemErrorText(errno));
  do {
    result = ::fsync(descriptor);
  } while (result != 0 && errno == EINTR);
  if (result != 0) throw ToolFailure(systemErrorText(errno));
}

// ---- RootPolicy

RootPolicy::RootPolicy(const std::filesystem::path& root) : base_(root) {
  std::string real;
  try {
    real = realPath(root.string());
  } catch (const std::exception&) {
    throw ToolFailure(std::string(refusal::kFolderNoLongerApproved));
  }
  struct ::stat status {};
  if (::stat(real.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
    throw ToolFailure(std::string(refusal::kFolderNoLongerApproved));
  // The secret paths are worked out from the canonical folder, so canonical_ has to be set first.
  canonical_ = std::move(real);
  hidden_ = core::secretPathsInside(canonical_);
}

bool RootPolicy::contains(std::string_view real) const noexcept { return insideCanonical(canonical_, real); }

bool RootPolicy::hides(std::string_view real) const noexcept { return core::isSecretPath(hidden_, real); }

// Resolves before judging, so a link inside the folder that points elsewhere is judged by its
// destination. A missing path throws PathNotFound.
std::string RootPolicy::check(const std::string& path) const {
  std::string real = realPath(path);
  if (!contains(real)) throw ToolFailure(std::string(refusal::kOutsideAllowedFolders));
  if (hides(real)) throw ToolFailure(std::string(refusal::kSecretHomePath));
  return real;
}

// Climbs until an item resolves: for /a/b/c.txt where only /a exists, `below` becomes /c.txt and
// then /b/c.txt. The joined /a/b/c.txt is tested too, since a secret path need not exist yet.
void RootPolicy::checkNearestExisting(const std::string& path) const {
  std::string p = path;
  // The part of `path` below the nearest existing item, which is about to
  // be made.
  std::string below;
  for (;;) {
    try {
      std::string real = realPath(p);
      if (!contains(real)) throw ToolFailure(std::string(refusal::kOutsideAllowedFolders));
      if (hides(real) || hides(real == "/" ? below : real + below))
        throw ToolFailure(std::string(refusal::kSecretHomePath));
      return;
    } catch (const PathNotFound&) {
      std::string q = detail::parentOf(p);
      // parentOf gives / for / and an empty string for a single relative name; without this stop
      // the climb would not end.
      if (q == p || q.empty()) throw ToolFailure(std::string(refusal::kOutsideAllowedFolders));
      below = "/" + detail::lastComponent(p) + below;
      p = std::move(q);
    }
  }
}

// A missing target is judged through its folder, which must exist: the second check runs in the
// handler, so its own PathNotFound reaches the caller. The new name is then joined to the folder's
// real path and tested for secrets by itself.
std::string RootPolicy::resolveTarget(const std::string& path) const {
  try {
    return check(path);
  } catch (const PathNotFound&) {
    std::string folder = check(detail::parentOf(path));
    std::string target = folder == "/" ? "/" + detail::lastComponent(path) : folder + "/" + detail::lastComponent(path);
    if (hides(target)) throw ToolFailure(std::string(refusal::kSecretHomePath));
    return target;
  }
}

// Reports a refusal as an invalid handle with errno set, EXDEV for a path outside the folder and
// EACCES for a hidden one.
FileDescriptor RootPolicy::tryOpenBeneath(std::string_view real, int flags, mode_t mode) const {
  if (!contains(real)) {
    errno = EXDEV;
    return FileDescriptor();
  }
  if (hides(real)) {
    errno = EACCES;
    return FileDescriptor();
  }
  // For folder /srv/app and path /srv/app/src/a.txt this leaves /src/a.txt, and the loop drops the
  // slash. The folder itself leaves nothing, which openRelativeBeneath takes as reopening it.
  std::string_view rest = real.substr(canonical_ == "/" ? 1 : canonical_.size());
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  // The folder itself is opened by its real path with no link on the way,
  // so a folder replaced by a link since the policy was made is refused.
  FileDescriptor root;
  if (!gOpenat2Disabled.load()) {
    root = FileDescriptor(openat2Call(AT_FDCWD, canonical_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0,
                                      RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS));
    if (!root.valid() && errno != ENOSYS) return FileDescriptor();
  }
  if (!root.valid()) {
    root = FileDescriptor(openatRetry(AT_FDCWD, canonical_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
    if (!root.valid()) return FileDescriptor();
  }
  return FileDescriptor(detail::openRelativeBeneath(root.get(), rest, flags, mode));
}

FileDescriptor RootPolicy::openBeneath(std::string_view real, int flags, mode_t mode) const {
  if (!contains(real)) throw ToolFailure(std::string(refusal::kOutsideAllowedFolders));
  if (hides(real)) throw ToolFailure(std::string(refusal::kSecretHomePath));
  FileDescriptor fd = tryOpenBeneath(real, flags, mode);
  if (!fd.valid()) {
    // Saved before the message is built and put back before the throw, so a handler can still tell
    // errors apart by errno.
    int error = errno;
    if (error == EXDEV) throw ToolFailure(std::string(refusal::kOutsideAllowedFolders));
    auto failure = ToolFailure(systemErrorText(error));
    errno = error;
    throw failure;
  }
  return fd;
}

RootPolicy::Parent RootPolicy::openParentBeneath(std::string_view real) const {
  // The policy's own folder is refused as well, because its parent lies outside.
  if (!contains(real) || real == canonical_) throw ToolFailure(std::string(refusal::kOutsideAllowedFolders));
  if (hides(real)) throw ToolFailure(std::string(refusal::kSecretHomePath));
  std::string path(real);
  Parent parent;
  parent.name = detail::lastComponent(path);
  // With the folder's handle and the bare name, a caller can use the *at calls, which keep to this
  // folder even if its path is renamed meanwhile.
  parent.folder = openBeneath(detail::parentOf(path), O_PATH | O_DIRECTORY);
  return parent;
}

}  // namespace corvane::files
