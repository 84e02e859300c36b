/*
 * Changes one workspace file at a time to undo an earlier change: replaces its text, creates it,
 * or moves it to the trash. Each operation checks the disk first and throws a conflict when it is
 * not as expected, then opens a journal record, acts, and closes the record with complete(true) or
 * complete(false). The optional flag tells the caller that the disk was, or may have been,
 * changed: it is raised before complete(true), and also after failures whose effects remain.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <variant>

#include "backend/open_beneath.h"
#include "corvane/core/unicode.h"
#include "corvane/core/uuid.h"
#include "corvane/files/file_change_review.h"
#include "corvane/files/mutation_flag.h"
#include "corvane/files/root_policy.h"
#include "corvane/files/verified_file.h"

namespace corvane::files {

namespace {

void raise(MutationFlag* flag) {
  if (flag != nullptr) flag->raise();
}

// True only when the name is known to be gone. lstat does not follow links, so a dangling link
// still counts as something, and other errors, such as a denied folder, give false.
bool nothingAt(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) != 0 && errno == ENOENT;
}

VerifiedFile::Opened openExisting(const std::string& root, const std::string& path) {
  auto opening = VerifiedFile::open(root, path);
  if (std::holds_alternative<VerifiedFile::Missing>(opening)) throw ReviewFailure::conflict();
  return std::move(std::get<VerifiedFile::Opened>(opening));
}

// Needs a path with a slash: "/w/a.txt" gives "/w", and "/a.txt" gives "/", where cutting at the
// slash would give an empty string.
std::string parentOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string lastComponent(const std::string& path) {
  return path.substr(path.find_last_of('/') + 1);
}

}  // namespace

void FileChangeReview::rewriteFile(const FileChangeJournal::Entry& journal,
                                   const std::string& path, const ReplacementFor& replacementFor,
                                   MutationFlag* flag) {
  VerifiedFile::Opened opened = openExisting(journal.workspace, path);
  const std::string current = core::toString(opened.current);
  if (!core::isValidUTF8(current)) throw ReviewFailure::conflict();
  const std::string replacement = replacementFor(current);
  const VerifiedFile::Expected location(journal.workspace, path);
  auto complete = journal.record(path, opened.canonical, location.policy,
                                 agent::FileChangeOperation::edit);
  try {
    // Time has passed in the callback and the journal since the file was opened, so it is
    // confirmed again right before the write.
    VerifiedFile::confirm(opened, journal.workspace, path);
  } catch (...) {
    complete(false);
    throw;
  }
  try {
    // The text replaces the file whole, as the agent's writes do (a synced
    // temporary file renamed over it through its folder's handle): a failure
    // or a crash leaves the file as it was.
    RootPolicy::Parent parent = location.policy.openParentBeneath(opened.canonical);
    FileDescriptor folder(detail::openRelativeBeneath(parent.folder.get(), "", O_RDONLY | O_DIRECTORY));
    if (!folder.valid()) throw ReviewFailure::conflict();
    detail::replaceFileContents(folder.get(), parent.name, core::byteView(replacement), &opened.info, "");
  } catch (...) {
    complete(false);
    throw;
  }
  raise(flag);
  complete(true);
}

void FileChangeReview::rewriteFile(const FileChangeJournal::Entry& journal,
                                   const std::string& path, const std::string& expected,
                                   const std::string& replacement, MutationFlag* flag) {
  rewriteFile(
      journal, path,
      [&](const std::string& current) {
        // The comparison runs inside the callback, on the very text that was opened, so a stale
        // `expected` stops before a record is made.
        if (current != expected) throw ReviewFailure::conflict();
        return replacement;
      },
      flag);
}

void FileChangeReview::createFile(const FileChangeJournal::Entry& journal,
                                  const std::string& path, const std::string& content,
                                  MutationFlag* flag) {
  const VerifiedFile::Expected location(journal.workspace, path);
  std::string resolved;
  try {
    resolved = location.policy.resolveTarget(location.host);
  } catch (const std::exception&) {
    throw ReviewFailure::conflict();
  }
  if (resolved != location.expected) throw ReviewFailure::conflict();
  auto complete =
      journal.record(path, resolved, location.policy, agent::FileChangeOperation::write);
  FileDescriptor fd;
  try {
    // O_EXCL fails if anything already has the name, a dangling link included, so nothing is
    // overwritten. A throw leaves fd invalid, which the check below turns into the same conflict.
    fd = location.policy.tryOpenBeneath(
        resolved, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  } catch (...) {
  }
  if (!fd.valid()) {
    complete(false);
    throw ReviewFailure::conflict();
  }
  try {
    writeAll(fd.get(), core::byteView(content));
  } catch (...) {
    // A half-written file is removed only if the path still leads to the inode created here, whose
    // identity is read while the handle is open. If it may remain, the flag goes up; after a
    // successful unlink it stays down.
    struct stat identity {};
    const bool known = ::fstat(fd.get(), &identity) == 0;
    fd.reset();
    struct stat now {};
    if (known && ::lstat(resolved.c_str(), &now) == 0 && now.st_dev == identity.st_dev &&
        now.st_ino == identity.st_ino) {
      if (::unlink(resolved.c_str()) != 0) raise(flag);
    } else {
      raise(flag);
    }
    complete(false);
    throw;
  }
  fd.reset();
  raise(flag);
  complete(true);
}

void FileChangeReview::trashFile(const FileChangeJournal::Entry& journal,
                                 const std::string& path, const std::string& expected,
                                 MutationFlag* flag, const Trash& trash) {
  VerifiedFile::Opened opened = openExisting(journal.workspace, path);
  if (core::toString(opened.current) != expected) throw ReviewFailure::conflict();
  const VerifiedFile::Expected location(journal.workspace, path);
  auto complete = journal.record(path, opened.canonical, location.policy,
                                 agent::FileChangeOperation::trash);
  const std::string& canonical = opened.canonical;

  // Shared ending for failures before the trash is called. The flag goes up only if the name is
  // now empty, as when the file could not be put back.
  const auto failureEnding = [&]() {
    if (nothingAt(canonical)) raise(flag);
    complete(false);
    opened.descriptor.reset();
  };

  // Every step acts on the handle of the file's folder, opened beneath the
  // work folder with no link on the way: first the file is renamed into a
  // fresh private folder beside it, then that is handed to the trash.
  const std::string name = lastComponent(canonical);
  RootPolicy::Parent parent;
  FileDescriptor holder;
  std::string holderName;
  std::string moved;
  // linkat fails when the name has been taken again, where a rename would overwrite the newcomer.
  // The file then stays in the holder, and removeHolder, which can remove only an empty folder,
  // leaves it there.
  const auto putBack = [&] {
    if (::linkat(holder.get(), name.c_str(), parent.folder.get(), name.c_str(), 0) == 0)
      ::unlinkat(holder.get(), name.c_str(), 0);
  };
  const auto removeHolder = [&] {
    if (!holderName.empty()) ::unlinkat(parent.folder.get(), holderName.c_str(), AT_REMOVEDIR);
  };
  try {
    VerifiedFile::confirm(opened, journal.workspace, path);
    try {
      parent = location.policy.openParentBeneath(canonical);
    } catch (const std::exception&) {
      throw ReviewFailure::conflict();
    }
    // Only a name collision is worth another try; other errors, such as a read-only folder, end
    // the loop with holderName empty.
    for (int attempt = 0; attempt < 16 && holderName.empty(); ++attempt) {
      std::string candidate = ".corvane-revert-" + core::randomUuid().substr(0, 8);
      if (::mkdirat(parent.folder.get(), candidate.c_str(), 0700) == 0) holderName = std::move(candidate);
      else if (errno != EEXIST) break;
    }
    if (holderName.empty()) throw ReviewFailure::conflict();
    holder = FileDescriptor(
        ::openat(parent.folder.get(), holderName.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!holder.valid()) {
      removeHolder();
      throw ReviewFailure::conflict();
    }
    if (::renameat(parent.folder.get(), name.c_str(), holder.get(), name.c_str()) != 0) {
      removeHolder();
      throw ReviewFailure::conflict();
    }
    moved = parentOf(canonical) + "/" + holderName + "/" + name;
    struct stat status {};
    const struct stat& info = opened.info;
    // The rename went by name, so another process may have swapped the file after confirm. What
    // arrived must be the opened inode, with the same size and modification time and no second
    // hard link.
    const bool same = ::fstatat(holder.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                      S_ISREG(status.st_mode) && status.st_dev == info.st_dev &&
                      status.st_ino == info.st_ino && status.st_size == info.st_size &&
                      status.st_mtim.tv_sec == info.st_mtim.tv_sec &&
                      status.st_mtim.tv_nsec == info.st_mtim.tv_nsec && status.st_nlink == 1;
    if (!same) {
      // Something else was renamed away: put it back without overwriting.
      putBack();
      removeHolder();
      throw ReviewFailure::conflict();
    }
  } catch (...) {
    failureEnding();
    throw;
  }

  opened.descriptor.reset();
  try {
    trash(std::filesystem::path(moved));
  } catch (...) {
    // The file goes back first, since the holder can be removed only when empty. If the trash had
    // already taken the file, the link fails, the name stays empty and the flag goes up.
    putBack();
    removeHolder();
    if (nothingAt(canonical)) raise(flag);
    complete(false);
    throw;
  }
  removeHolder();
  raise(flag);
  complete(true);
}

}  // namespace corvane::files
