#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <variant>

#include "backend/open_beneath.h"
#include "corvane/core/unicode.h"
#include "corvane/files/file_change_review.h"
#include "corvane/files/mutation_flag.h"
#include "corvane/files/root_policy.h"
#include "corvane/files/verified_file.h"

namespace corvane::files {

namespace {

void raise(MutationFlag* flag) {
  if (flag != nullptr) flag->raise();
}

bool nothingAt(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) != 0 && errno == ENOENT;
}

VerifiedFile::Opened openExisting(const std::string& root, const std::string& path) {
  auto opening = VerifiedFile::open(root, path);
  if (std::holds_alternative<VerifiedFile::Missing>(opening)) throw ReviewFailure::conflict();
  return std::move(std::get<VerifiedFile::Opened>(opening));
}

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

  const auto failureEnding = [&]() {
    if (nothingAt(canonical)) raise(flag);
    complete(false);
    opened.descriptor.reset();
  };

  std::string folder;
  std::string moved;
  try {
    VerifiedFile::confirm(opened, journal.workspace, path);
    std::string templ = parentOf(canonical) + "/.velmora-revert-XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr) throw ReviewFailure::conflict();
    folder = templ;
    moved = folder + "/" + lastComponent(canonical);
    if (::rename(canonical.c_str(), moved.c_str()) != 0) {
      ::rmdir(folder.c_str());
      throw ReviewFailure::conflict();
    }
    struct stat status {};
    const struct stat& info = opened.info;
    const bool same = ::lstat(moved.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
                      status.st_dev == info.st_dev && status.st_ino == info.st_ino &&
                      status.st_size == info.st_size &&
                      status.st_mtim.tv_sec == info.st_mtim.tv_sec &&
                      status.st_mtim.tv_nsec == info.st_mtim.tv_nsec && status.st_nlink == 1;
    if (!same) {
      // Something else was renamed away: put it back without overwriting.
      if (::link(moved.c_str(), canonical.c_str()) == 0) ::unlink(moved.c_str());
      ::rmdir(folder.c_str());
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
    if (::link(moved.c_str(), canonical.c_str()) == 0) ::unlink(moved.c_str());
    ::rmdir(folder.c_str());
    if (nothingAt(canonical)) raise(flag);
    complete(false);
    throw;
  }
  ::rmdir(folder.c_str());
  raise(flag);
  complete(true);
}

}  // namespace corvane::files
