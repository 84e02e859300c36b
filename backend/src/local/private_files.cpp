/*
 * Creates folders and files that only their owner can access, and reads files back whole. Both
 * file writers first put the complete, synced bytes in a temporary file in the same folder, then
 * give it its final name in one step: rename replaces an existing file, link refuses to. Neither
 * syncs the folder, so a caller that needs the new name to survive a power loss calls syncFolder
 * afterwards.
 */
#include "private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "corvane/backend/backend_error.h"

namespace corvane::backend::local {
namespace {

[[noreturn]] void failIo(const std::string& what, const std::filesystem::path& path, int error) {
  throw BackendError(BackendErrorCode::unavailable, what + " " + path.string() + ": " + std::strerror(error));
}

// Writes everything or throws; retries on EINTR.
void writeAll(int fd, core::ByteView bytes, const std::filesystem::path& path) {
  // A write may take fewer bytes than asked: if 100 are wanted and 60 go through, the next round
  // starts at offset 60 for the remaining 40.
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      failIo("cannot write", path, errno);
    }
    done += static_cast<std::size_t>(n);
  }
}

// A temporary file next to `file`, open for writing, mode 0600.
int openTemporarySibling(const std::filesystem::path& file, std::string& tempPath) {
  // For "secret.key" the template is ".secret.key.XXXXXX"; mkstemp replaces the X's in place, so
  // tempPath then holds the real name. Sharing the folder matters because rename and link cannot
  // cross file systems.
  tempPath = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(tempPath.data());
  if (fd < 0) failIo("cannot create a temporary file beside", file, errno);
  ::fchmod(fd, 0600);
  return fd;
}

// The bytes in a new private file beside `file`, synced to disk; its path.
std::string writtenTemporarySibling(const std::filesystem::path& file, core::ByteView bytes) {
  std::string temp;
  const int fd = openTemporarySibling(file, temp);
  try {
    writeAll(fd, bytes, file);
    if (::fsync(fd) != 0) failIo("cannot sync", file, errno);
  } catch (...) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
  ::close(fd);
  return temp;
}

}  // namespace

void createPrivateFolders(const std::filesystem::path& folder) {
  // Ends the recursion for relative paths: "a/b" leads to "a" and then to an empty parent.
  if (folder.empty()) return;
  std::error_code ignored;
  if (std::filesystem::is_directory(folder, ignored)) return;
  const auto parent = folder.parent_path();
  if (parent != folder) createPrivateFolders(parent);
  if (::mkdir(folder.c_str(), 0700) != 0) {
    const int error = errno;
    // Made by someone else in between: theirs to keep as it is.
    if (error == EEXIST && std::filesystem::is_directory(folder, ignored)) return;
    failIo("cannot create folder", folder, error);
  }
  // mkdir's mode passes through the umask; set the exact bits.
  if (::chmod(folder.c_str(), 0700) != 0) failIo("cannot make private", folder, errno);
}

void ensurePrivateFolder(const std::filesystem::path& folder) {
  createPrivateFolders(folder);
  struct stat info {};
  // lstat looks at the name itself, so a symbolic link to a folder, which is_directory above
  // accepts, is refused here.
  if (::lstat(folder.c_str(), &info) != 0) failIo("cannot inspect folder", folder, errno);
  if (!S_ISDIR(info.st_mode))
    throw BackendError(BackendErrorCode::unavailable, folder.string() + " is not a folder");
  if ((info.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
    failIo("cannot make private", folder, errno);
}

void writePrivateFileAtomically(const std::filesystem::path& file, core::ByteView bytes) {
  const std::string temp = writtenTemporarySibling(file, bytes);
  if (::rename(temp.c_str(), file.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    failIo("cannot replace", file, error);
  }
}

bool createPrivateFileExclusively(const std::filesystem::path& file, core::ByteView bytes) {
  const std::string temp = writtenTemporarySibling(file, bytes);
  // link() never replaces an existing name, so the complete file appears
  // under its name at once, and only one of two racing writers wins.
  const int linked = ::link(temp.c_str(), file.c_str());
  // Kept before unlink, which may overwrite errno and so hide the EEXIST that tells a lost race
  // from a real failure.
  const int error = errno;
  ::unlink(temp.c_str());
  if (linked == 0) return true;
  if (error == EEXIST) return false;
  failIo("cannot create", file, error);
}

void syncFolder(const std::filesystem::path& folder) noexcept {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

std::optional<core::Bytes> readWholeFile(const std::filesystem::path& file) {
  // With O_NOFOLLOW a symbolic link as the last part of the path makes open fail, which is
  // reported as an error and not as a missing file. An existing empty file gives empty bytes, not
  // nullopt.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    failIo("cannot open", file, errno);
  }
  core::Bytes out;
  std::uint8_t buffer[8192];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      failIo("cannot read", file, error);
    }
    if (n == 0) break;
    out.insert(out.end(), buffer, buffer + n);
  }
  ::close(fd);
  return out;
}

}  // namespace corvane::backend::local
