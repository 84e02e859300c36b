/*
 * Carries out whole-file writes and string-replacement edits, either on a virtual file held by the
 * tool context or on disk beneath a root policy. Both public operations turn the path into
 * components and a location, and finish at once when that location is virtual. Disk work runs
 * under the workspace lock for the policy's base, where performTracked resolves the host path,
 * goes through the journal if there is one, and calls the mutation. Failures inside that step come
 * back as error text, while cancellation keeps travelling as an exception.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "backend/file_opening.h"
#include "backend/open_beneath.h"
#include "backend/path_text.h"
#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/model/tool_failure.h"
#include "corvane/agent/environment/workspace_locks.h"
#include "corvane/core/cancellation.h"
#include "corvane/core/unicode.h"
#include "corvane/files/file_backend.h"
#include "corvane/files/file_change_journal.h"
#include "corvane/files/file_paths.h"

namespace corvane::files {

using agent::ToolFailure;

namespace {

// Returned as the error text in place of writing, so the caller learns which tool does accept the
// format.
constexpr std::string_view kWriteOfficePointer =
    "Gebruik create_local_document voor Office/PDF. write_file schrijft alleen tekst.";
constexpr std::string_view kEditOfficePointer =
    "Gebruik edit_local_document voor Word/PowerPoint; edit_file beschadigt binaire documenten.";

// Joins the root and the components as plain text and checks nothing, so callers must still pass
// the result to the policy. The slash test keeps a root of "/" with component "a" at "/a" rather
// than "//a". The canonical root must not be empty, because back() is called on it; with no
// components the root itself is returned.
std::string hostPathOf(const RootPolicy& policy, const std::vector<std::string>& components) {
  std::string host = policy.canonical();
  for (const auto& component : components) {
    if (host.back() != '/') host += '/';
    host += component;
  }
  return host;
}

}  // namespace

// Resolves a path that may not exist yet. An existing path is settled by policy.check alone;
// PathNotFound is the normal case for a new file and leads to the checks on its folders.
std::string FileBackend::writeTarget(const RootPolicy& policy, const std::vector<std::string>& components) {
  std::string host = hostPathOf(policy, components);
  try {
    policy.check(host);
  } catch (const PathNotFound&) {
    // The nearest existing folder is inside when a walk beneath the work
    // folder that follows no link reaches it: one open per name, where
    // resolving each ancestor's real path in turn grew with the square of
    // the depth. A path through a link inside is resolved as before.
    if (!components.empty()) {
      FileDescriptor root = policy.tryOpenBeneath(policy.canonical(), O_PATH | O_DIRECTORY);
      if (root.valid()) {
        // The last component is the file's own name, so it is left out: for a/b/c.txt only a and b
        // are walked. Taking end() - 1 relies on the non-empty test above.
        const std::vector<std::string> folders(components.begin(), components.end() - 1);
        const detail::FolderWalk walk = detail::walkFolders(root.get(), folders);
        if (!walk.link && walk.folder.valid()) {
          // No link on the way: the host path is the real one.
          if (policy.hides(host)) throw agent::ToolFailure(std::string(refusal::kSecretHomePath));
          return host;
        }
      }
    }
    // The nearest existing item on the way up, the file's own name and the
    // folders still to be made included.
    policy.checkNearestExisting(host);
  }
  return host;
}

// Unlike writeTarget, a missing file ends the operation here, since an edit needs existing text.
// The message shows the path as the caller gave it, not the host path.
std::string FileBackend::editTarget(const RootPolicy& policy, const std::vector<std::string>& components,
                                    const std::string& path) {
  std::string host = hostPathOf(policy, components);
  try {
    policy.check(host);
  } catch (const PathNotFound&) {
    throw ToolFailure("Error: File '" + path + "' not found");
  }
  return host;
}

// Runs one mutation and turns its outcome into a value or an error text. The target is resolved
// inside the try block, so a refused path becomes an ordinary error before prepareSideEffect or
// the mutation has run.
FileBackend::TrackedResult FileBackend::performTracked(const std::function<std::string()>& target,
                                                       agent::ToolContext& context,
                                                       agent::FileChangeOperation operation,
                                                       const std::string& virtualPath,
                                                       const std::function<int(const std::string&, const Intent&)>& mutate) {
  TrackedResult result;
  try {
    std::string host = target();
    const auto* journal = context.services().journal().get();
    // Only a FileChangeJournal supplies a working Intent, through which the mutation can announce
    // the new text. The other two branches pass an empty one, so a mutation must test it before
    // calling.
    if (const auto* own = dynamic_cast<const FileChangeJournal*>(journal); own != nullptr && context.workspace()) {
      std::int64_t value = own->journaledIntending(*context.workspace(), std::filesystem::path(host), virtualPath,
                                                   operation, context, [&](const Intent& intend) -> std::int64_t {
                                                     context.prepareSideEffect();
                                                     return mutate(host, intend);
                                                   });
      result.value = static_cast<int>(value);
    } else if (journal != nullptr && context.workspace()) {
      std::int64_t value = journal->journaled(*context.workspace(), std::filesystem::path(host), virtualPath,
                                              operation, context, [&]() -> std::int64_t {
                                                context.prepareSideEffect();
                                                return mutate(host, Intent());
                                              });
      result.value = static_cast<int>(value);
    } else {
      context.prepareSideEffect();
      result.value = mutate(host, Intent());
    }
  } catch (const ToolFailure& failure) {
    result.error = failure.message();
  } catch (const PathNotFound&) {
    // A missing path that reaches this handler is reported as outside the allowed folders.
    // editTarget and editOnDisk convert the PathNotFound from their own policy checks to a "not
    // found" message first.
    result.error = std::string(refusal::kOutsideAllowedFolders);
  } catch (const core::CancelledError&) {
    throw core::CancelledError();
  } catch (const std::exception& error) {
    // Once a stop is requested, an unrelated exception counts as cancellation, so it is not
    // reported as a failed write.
    if (context.stopToken().stop_requested()) throw core::CancelledError();
    result.error = error.what();
  }
  return result;
}

// Returns nothing on success and the error text otherwise. The virtual branch comes before the
// Office test, so that refusal applies only to files on disk.
std::optional<std::string> FileBackend::write(const std::string& path, const std::string& content,
                                              agent::ToolContext& context) {
  auto parts = components(path, context);
  Location where = location(parts, context);
  if (where.isVirtual()) {
    context.updateVirtualFile(where.virtualPath, [&](const std::string*) { return content; });
    return std::nullopt;
  }
  if (isOfficeDocument(path)) return std::string(kWriteOfficePointer);
  const RootPolicy& policy = *where.policy;
  const std::string virtualPathText = detail::joinedComponents(parts);
  // The target is resolved inside the lock too, so no other holder of the same base's lock can
  // change the folders between the path check and the write.
  TrackedResult tracked = agent::WorkspaceLocks::shared().withLock(
      policy.base(),
      [&] {
        return performTracked([&] { return writeTarget(policy, where.components); }, context,
                              agent::FileChangeOperation::write, virtualPathText,
                              [&](const std::string& host, const Intent& intend) {
                                // The new text is announced before the file changes, and only for
                                // extensions that are not in mediaTypes.
                                if (intend && mediaTypes().count(fileExtension(path)) == 0) intend(content);
                                writeFile(host, path, content, policy);
                                return 0;
                              });
      },
      context.stopToken());
  return tracked.error;
}

FileBackend::EditResult FileBackend::edit(const std::string& path, const std::string& oldString,
                                          const std::string& newString, bool replaceAll,
                                          agent::ToolContext& context) {
  auto parts = components(path, context);
  Location where = location(parts, context);
  EditResult result;
  if (where.isVirtual()) {
    // The callback reports through the captured result: a missing file or a failed match sets the
    // message and yields no new text.
    context.updateVirtualFile(where.virtualPath, [&](const std::string* current) -> std::optional<std::string> {
      if (current == nullptr) {
        result.kind = EditResult::Kind::failed;
        result.message = "Error: File '" + path + "' not found";
        return std::nullopt;
      }
      EditOutcome outcome = applyEdit(*current, oldString, newString, replaceAll);
      if (!outcome.edited) {
        result.kind = EditResult::Kind::failed;
        result.message = std::move(outcome.message);
        return std::nullopt;
      }
      result.kind = EditResult::Kind::replaced;
      result.replacements = outcome.replacements;
      return std::move(outcome.text);
    });
    return result;
  }
  if (isOfficeDocument(path)) {
    result.kind = EditResult::Kind::failed;
    result.message = std::string(kEditOfficePointer);
    return result;
  }
  const RootPolicy& policy = *where.policy;
  const std::string virtualPathText = detail::joinedComponents(parts);
  TrackedResult tracked = agent::WorkspaceLocks::shared().withLock(
      policy.base(),
      [&] {
        return performTracked([&] { return editTarget(policy, where.components, path); }, context,
                              agent::FileChangeOperation::edit, virtualPathText,
                              [&](const std::string& host, const Intent& intend) {
                                return editOnDisk(policy, host, path, oldString, newString, replaceAll, intend);
                              });
      },
      context.stopToken());
  if (tracked.error) {
    result.kind = EditResult::Kind::failed;
    result.message = std::move(*tracked.error);
  } else {
    result.kind = EditResult::Kind::replaced;
    result.replacements = tracked.value.value_or(0);
  }
  return result;
}

// Works in a fixed order: check the path, open, read, edit in memory, announce, then replace.
// Every refusal up to the announcement leaves the file untouched.
int FileBackend::editOnDisk(const RootPolicy& policy, const std::string& hostPath, const std::string& displayPath,
                            const std::string& oldString, const std::string& newString, bool replaceAll,
                            const Intent& intend) {
  const std::string notFound = "Error: File '" + displayPath + "' not found";
  const std::string prefix = "Error editing file '" + displayPath + "': ";
  std::string real;
  try {
    real = policy.check(hostPath);
  } catch (const PathNotFound&) {
    throw ToolFailure(notFound);
  }
  struct ::stat status {};
  if (::stat(real.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) throw ToolFailure(notFound);
  if (status.st_size > kMaxTextFileBytes) throw ToolFailure(prefix + "the file is larger than 50 MB.");

  // O_NOFOLLOW refuses a link as the last name, and O_NONBLOCK keeps the open from hanging if a
  // FIFO has taken the file's place since the stat.
  FileDescriptor fd = policy.tryOpenBeneath(real, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (!fd.valid()) {
    // Copied at once, because later calls may overwrite errno.
    int error = errno;
    if (error == EXDEV || error == ELOOP) throw ToolFailure(std::string(refusal::kOutsideAllowedFolders));
    throw ToolFailure(prefix + systemErrorText(error));
  }
  // The path may lead to another file by now, so the type is tested again on the open descriptor.
  // This status also identifies the file that was read when it is replaced below.
  struct ::stat opened {};
  if (::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) throw ToolFailure(notFound);
  // Replacing the file would leave its other hard links on the old text.
  if (opened.st_nlink > 1) throw ToolFailure(prefix + std::string(kOtherHardLinks));
  // Asking for one byte beyond the limit reveals a file that grew after the size test: a result of
  // limit + 1 bytes is refused, exactly the limit is accepted.
  core::Bytes bytes = readAll(fd.get(), static_cast<std::size_t>(kMaxTextFileBytes) + 1);
  if (static_cast<std::int64_t>(bytes.size()) > kMaxTextFileBytes)
    throw ToolFailure(prefix + "the file is larger than 50 MB.");
  // Only a view, so bytes must stay alive and unchanged until applyEdit is done.
  std::string_view text = core::charView(bytes);
  // Editing decoded text would rewrite every invalid byte; such a file is
  // refused instead and stays as it is.
  if (!core::isValidUTF8(text)) throw ToolFailure(prefix + "the file is not valid UTF-8 text.");
  EditOutcome outcome = applyEdit(text, oldString, newString, replaceAll);
  if (!outcome.edited) throw ToolFailure(outcome.message);
  // Announced only once the edit has succeeded, and before the disk is touched.
  if (intend) intend(outcome.text);
  // The edited text replaces the file as a whole (see writeFile), through
  // the handle of its folder; the file read must still be the one there.
  RootPolicy::Parent parent = policy.openParentBeneath(real);
  FileDescriptor folder(detail::openRelativeBeneath(parent.folder.get(), "", O_RDONLY | O_DIRECTORY));
  if (!folder.valid()) throw ToolFailure(prefix + systemErrorText(errno));
  detail::replaceFileContents(folder.get(), parent.name, core::byteView(outcome.text), &opened, prefix);
  return outcome.replacements;
}

}  // namespace corvane::files
