/*
 * Moves one file or folder into a trash folder by renaming it, and writes beside it a record of
 * its former path and deletion time. A path given to trashItem is split into an open handle on its
 * parent folder and a bare name; trashEntry does the rest on that handle. It picks the trash
 * folder by file system, makes sure the folders exist, claims a record name, then renames the item
 * to match. The record comes before the rename, so each failure after that point has to remove it
 * again.
 */
#include "corvane/files/trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "corvane/core/clock.h"
#include "corvane/files/root_policy.h"

namespace corvane::files {

namespace {

[[noreturn]] void failFor(const std::filesystem::path& item, int error) {
  throw TrashError("Cannot move " + item.string() + " to the trash: " + systemErrorText(error));
}

// A folder of the trash: created 0700 when missing; an existing entry must
// be a real folder (never a link planted by someone else).
void ensureFolder(const std::filesystem::path& folder, const std::filesystem::path& item) {
  if (::mkdir(folder.c_str(), 0700) == 0) return;
  // errno is copied before lstat can overwrite it. lstat does not follow a link, so a link in this
  // place ends in ENOTDIR even when it points to a folder.
  int error = errno;
  struct ::stat status {};
  if (error != EEXIST || ::lstat(folder.c_str(), &status) != 0) failFor(item, error);
  if (!S_ISDIR(status.st_mode)) failFor(item, ENOTDIR);
}

void ensureFolders(const std::filesystem::path& folder, const std::filesystem::path& item) {
  std::error_code ignored;
  // An error here can be ignored: if the parent is still missing, the mkdir in ensureFolder fails
  // and reports it.
  std::filesystem::create_directories(folder.parent_path(), ignored);
  ensureFolder(folder, item);
  ensureFolder(folder / "files", item);
  ensureFolder(folder / "info", item);
}

std::string deletionDate(const core::Clock& clock) {
  std::time_t now = std::chrono::system_clock::to_time_t(clock.now());
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return std::string(text, length);
}

// The mount's top folder: the highest ancestor on the item's device.
std::filesystem::path topFolder(const std::filesystem::path& item, dev_t device) {
  std::filesystem::path top = item.parent_path();
  // With a mount at /mnt/usb, the item /mnt/usb/a/b.txt starts at /mnt/usb/a, climbs to /mnt/usb,
  // and stops there because /mnt is on another device. At "/" no relative path is left, which ends
  // the loop.
  while (top.has_relative_path()) {
    std::filesystem::path up = top.parent_path();
    struct ::stat status {};
    if (::stat(up.c_str(), &status) != 0 || status.st_dev != device) break;
    top = up;
  }
  return top;
}

bool writeAllTo(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // A write may take fewer bytes than asked, so the loop goes on from what was done and retries
    // when a signal interrupts it.
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return ::fsync(fd) == 0;
}

}  // namespace

FreedesktopTrash::FreedesktopTrash(std::optional<std::filesystem::path> dataHome, const core::Clock* clock)
    : dataHome_(std::move(dataHome)), clock_(clock) {}

std::filesystem::path FreedesktopTrash::homeTrash() const {
  if (dataHome_) return *dataHome_ / "Trash";
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is passed over in favour of the folder under HOME.
  if (xdg != nullptr && xdg[0] == '/') return std::filesystem::path(xdg) / "Trash";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home != nullptr ? home : "/") / ".local" / "share" / "Trash";
}

// Works on bytes, not characters: a space becomes %20 and the two UTF-8 bytes of "é" become
// %C3%A9. Slashes stay, so the path keeps its structure.
std::string FreedesktopTrash::percentEncoded(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  static constexpr std::string_view kUnreserved = "-_.!~*'()/";
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    auto b = static_cast<unsigned char>(c);
    bool keep = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                kUnreserved.find(c) != std::string_view::npos;
    if (keep) {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0x0F];
    }
  }
  return out;
}

void FreedesktopTrash::trashItem(const std::filesystem::path& url) {
  const std::filesystem::path item = url.lexically_normal();
  // A path ending in a slash, such as /a/b/, has no file name after normalising and is refused.
  if (!item.is_absolute() || !item.has_filename()) failFor(url, EINVAL);
  FileDescriptor folder(::open(item.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) failFor(item, errno);
  trashEntry(folder.get(), item.filename().string(), item);
}

// The entry acted on is `name` within `folder`; `url` supplies the recorded path and the error
// text, so both must describe the same item.
void FreedesktopTrash::trashEntry(int folder, const std::string& name, const std::filesystem::path& url) {
  const std::filesystem::path item = url.lexically_normal();
  if (!item.is_absolute() || name.empty() || name == "." || name == ".." ||
      name.find('/') != std::string::npos)
    failFor(url, EINVAL);
  struct ::stat status {};
  // A link is examined as itself, so its own device decides which trash it goes to, not its
  // target's.
  if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) failFor(item, errno);

  std::filesystem::path trash = homeTrash();
  std::string recordedPath = item.string();
  std::error_code ignored;
  std::filesystem::create_directories(trash.parent_path(), ignored);
  struct ::stat home {};
  // The trash folder may not exist yet, so its parent, created just above, stands in for it in the
  // device comparison.
  if (::stat(trash.parent_path().c_str(), &home) != 0) failFor(item, errno);
  if (home.st_dev != status.st_dev) {
    // A rename cannot cross file systems: the item's own mount keeps it.
    std::filesystem::path top = topFolder(item, status.st_dev);
    trash = top / (".Trash-" + std::to_string(::getuid()));
    // For /mnt/usb/a/b.txt under the top folder /mnt/usb this records a/b.txt.
    recordedPath = item.lexically_relative(top).string();
  }
  ensureFolders(trash, item);
  FileDescriptor files(::open((trash / "files").c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  FileDescriptor infos(::open((trash / "info").c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!files.valid() || !infos.valid()) failFor(item, errno);

  const std::filesystem::path named(name);
  const std::string stem = named.stem().string();
  const std::string extension = named.extension().string();
  const std::string record = "[Trash Info]\nPath=" + percentEncoded(recordedPath) +
                             "\nDeletionDate=" + deletionDate(clock_ != nullptr ? *clock_ : core::Clock::system()) + "\n";
  for (int n = 1; n < 10'000; ++n) {
    // The number goes before the last extension: report.txt is followed by report.2.txt, and
    // a.tar.gz by a.tar.2.gz. A name such as .profile has no extension and becomes .profile.2.
    std::string candidate = n == 1 ? name : stem + "." + std::to_string(n) + extension;
    const std::string info = candidate + ".trashinfo";
    // The record is claimed first (exclusive create): two trashings never
    // pick the same name.
    int fd = ::openat(infos.get(), info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      failFor(item, errno);
    }
    bool written = writeAllTo(fd, record);
    // Saved at once, since close and unlinkat may change errno.
    int writeError = errno;
    ::close(fd);
    if (!written) {
      ::unlinkat(infos.get(), info.c_str(), 0);
      failFor(item, writeError);
    }
    struct ::stat existing {};
    if (::fstatat(files.get(), candidate.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
      // An orphan without a record: leave it and its fresh record alone.
      ::unlinkat(infos.get(), info.c_str(), 0);
      continue;
    }
    // Never replaces an entry that appeared since the check.
    int rc = ::renameat2(folder, name.c_str(), files.get(), candidate.c_str(), RENAME_NOREPLACE);
    // ENOSYS or EINVAL can mean that the flag is not supported, so a plain rename is tried. EINVAL
    // also results from moving a folder into its own subtree, and then the second call fails as
    // well.
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) rc = ::renameat(folder, name.c_str(), files.get(), candidate.c_str());
    if (rc != 0) {
      int error = errno;
      ::unlinkat(infos.get(), info.c_str(), 0);
      // The name was taken after the check above; its record is gone again and the next number is
      // tried.
      if (error == EEXIST) continue;
      failFor(item, error);
    }
    return;
  }
  failFor(item, EEXIST);
}

}  // namespace corvane::files
