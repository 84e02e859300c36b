/*
 * Brackets a file change with a row in file_changes: the text before is captured and a pending row
 * inserted, the change runs, and then the text after and the final status are written. An Entry
 * inserts the row and hands back a Completion, which is called once with the outcome and may be
 * told the intended text before that. If the row cannot be inserted, the change is not run; once
 * it is in, journal errors are swallowed so that the result of the change stands. Texts pass
 * through the store's sealText before they are bound to a statement.
 */
#include "corvane/files/file_change_journal.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <utility>

#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/agent/environment/tool_context.h"
#include "corvane/core/cancellation.h"
#include "corvane/core/json_value.h"
#include "corvane/core/unicode.h"
#include "corvane/core/uuid.h"
#include "corvane/files/root_policy.h"

namespace corvane::files {

namespace {

// The ten placeholders are filled by position in Entry::record, so the column order and that
// argument list must change together. The status is a literal here and takes no argument.
constexpr std::string_view kInsertRow =
    "INSERT INTO file_changes (id, thread_id, message_id, workspace, path, operation, status, "
    "created_at, before_text,\n"
    "  preview_unavailable, source_ids) VALUES (?, ?, ?, ?, ?, ?, 'pending', ?, ?, ?, ?)";
// The status test keeps an intended text from replacing what a completed row already holds.
constexpr std::string_view kIntendRow =
    "UPDATE file_changes SET after_text = ? WHERE id = ? AND status = 'pending'";
// Sets after_text even when the value is null, so what was found on disk at the end replaces any
// intended text.
constexpr std::string_view kCompleteRow =
    "UPDATE file_changes SET status = ?, after_text = ?, preview_unavailable = ? WHERE id = ?";

// Changes only A to Z, whatever the locale; other bytes, including those of multibyte characters,
// pass through unchanged.
std::string lowerCased(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return text;
}

// No list and an empty list both give a null column. A failure to encode does so too, so that it
// cannot stop the change being journaled.
std::optional<std::string> encodedSourceIDs(const std::optional<std::vector<std::string>>& ids) {
  if (!ids || ids->empty()) return std::nullopt;
  try {
    core::JSONValue::Array array;
    for (const auto& id : *ids) array.emplace_back(id);
    return core::JSONValue(std::move(array)).jsonString();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

// The store and the id source are borrowed, so they must outlive the journal; completions keep the
// store pointer as well. Without a threadID the one from each call's context is used, and a null
// ids means random UUIDs.
FileChangeJournal::FileChangeJournal(agent::RuntimeStore& store,
                                     std::optional<std::string> threadID, core::UuidSource* ids)
    : store_(&store), threadID_(std::move(threadID)), ids_(ids) {}

// Splits a workspace path into the host folder it lies under and the path relative to that. With a
// mount named app, /project-folders/app/src/a.txt gives the mount's folder and /src/a.txt. If no
// such mount exists, the workspace root is used and the path keeps all its pieces.
FileChangeJournal::JournalBase FileChangeJournal::journalBase(const agent::Workspace& workspace,
                                                              std::string_view path) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  // Empty pieces are dropped, so a//b/ joins to /a/b. The last piece has no slash after it: find
  // gives npos, min cuts that to the size, and start then passes the size and ends the loop. The
  // pieces are views into path.
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (end > start) pieces.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  const auto join = [&](std::size_t from) {
    std::string relative = "/";
    for (std::size_t i = from; i < pieces.size(); ++i) {
      if (i > from) relative += "/";
      relative += pieces[i];
    }
    return relative;
  };
  if (pieces.size() >= 2 && pieces[0] == "project-folders") {
    const auto mount = workspace.mounts().find(std::string(pieces[1]));
    if (mount != workspace.mounts().end()) return JournalBase{mount->second, join(2)};
  }
  return JournalBase{workspace.root(), join(0)};
}

// Tells three cases apart: a text, no file (no text, flag false) and a file whose text cannot be
// kept (no text, flag true). Unexpected exceptions count as the last case, which lets the noexcept
// completion call this.
PreviewSnapshot FileChangeJournal::snapshot(const std::filesystem::path& hostPath,
                                            const RootPolicy& policy) noexcept {
  const PreviewSnapshot missing{std::nullopt, false};
  const PreviewSnapshot unavailable{std::nullopt, true};
  try {
    std::string real;
    try {
      real = policy.check(hostPath.string());
    } catch (const PathNotFound&) {
      return missing;
    }
    // Beneath the folder's handle and without following any link, so a link
    // swapped in after the check cannot make the journal read elsewhere.
    FileDescriptor fd =
        policy.tryOpenBeneath(real, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    // The file can vanish between the check and the open, which then counts as missing too. errno
    // must be read before any other call can change it. O_NONBLOCK keeps the open from hanging on
    // a FIFO, which the regular file test below turns away.
    if (!fd.valid()) return errno == ENOENT ? missing : unavailable;
    struct stat status {};
    // A file with other hard links may be one outside the folder: its text
    // is not kept (a write to it is refused anyway).
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink > 1) return unavailable;
    // One byte more than the limit is asked for, so that a file of exactly kPreviewLimit bytes can
    // be told from a longer one without reading all of it.
    const core::Bytes bytes = readAll(fd.get(), kPreviewLimit + 1);
    if (bytes.size() > kPreviewLimit) return unavailable;
    // A zero byte is valid UTF-8, so the check further down would let it pass; it needs this test
    // of its own.
    if (std::find(bytes.begin(), bytes.end(), std::uint8_t{0}) != bytes.end()) return unavailable;
    std::string text = core::toString(bytes);
    if (!core::isValidUTF8(text)) return unavailable;
    return PreviewSnapshot{std::move(text), false};
  } catch (...) {
    return unavailable;
  }
}

// Reads the text before from disk at the moment of the call, so it must run before the file is
// changed.
FileChangeJournal::Completion FileChangeJournal::Entry::record(
    const std::string& path, const std::filesystem::path& hostPath, const RootPolicy& policy,
    agent::FileChangeOperation operation, std::stop_token stop) const {
  return record(path, hostPath, policy, operation, snapshot(hostPath, policy), std::move(stop));
}

// Cancellation is checked before the insert, so a cancelled call leaves no row. Errors from
// sealing or inserting reach the caller, who then gets no Completion and should not go on with the
// change.
FileChangeJournal::Completion FileChangeJournal::Entry::record(
    const std::string& path, const std::filesystem::path& hostPath, const RootPolicy& policy,
    agent::FileChangeOperation operation, PreviewSnapshot before, std::stop_token stop) const {
  core::throwIfCancelled(stop);

  const std::string id = lowerCased(ids != nullptr ? ids->next() : core::randomUuid());
  const std::optional<std::string> sources = encodedSourceIDs(sourceIDs);
  const std::int64_t createdAt = store->nowMillis();
  std::optional<core::Bytes> beforeText;
  if (before.text) beforeText = store->sealText(*before.text);

  store->db().execute(kInsertRow, {id, threadID, messageID, workspace, path,
                                   std::string(agent::rawText(operation)), createdAt, beforeText,
                                   std::int64_t{before.previewUnavailable ? 1 : 0}, sources});

  Completion completion;
  completion.store_ = store;
  completion.id_ = id;
  completion.hostPath_ = hostPath;
  // The completion gets its own copy because it may outlive the caller's policy object, and it
  // needs the policy to read the file again.
  completion.policy_ = std::make_shared<const RootPolicy>(policy);
  completion.before_ = std::move(before);
  return completion;
}

// Works at most once: done_ is set before the work, so a second call does nothing even if the
// first could not update the row. The file is read again after a failed change too, since part of
// it may have been written.
void FileChangeJournal::Completion::operator()(bool succeeded) noexcept {
  if (done_ || store_ == nullptr || !policy_) return;
  done_ = true;
  try {
    const PreviewSnapshot after = snapshot(hostPath_, *policy_);
    std::optional<core::Bytes> afterText;
    bool sealFailed = false;
    if (after.text) {
      try {
        afterText = store_->sealText(*after.text);
      } catch (...) {
        // The update still goes ahead without the text, so the row gets its final status and is
        // marked as having no preview.
        sealFailed = true;
      }
    }
    // One unusable side marks the whole row. A missing file is not unusable: deleting a file whose
    // text was readable gives 0 here, with a null after_text.
    const bool unavailable = before_.previewUnavailable || after.previewUnavailable || sealFailed;
    store_->db().execute(kCompleteRow, {std::string(succeeded ? "applied" : "failed"), afterText,
                                        std::int64_t{unavailable ? 1 : 0}, id_});
  } catch (...) {
    // The row stays pending; readers of the journal expect such rows.
  }
}

// Applies the same limits to a text in memory as snapshot does to a file, so an intended text is
// stored only if it could also be kept when read back.
bool FileChangeJournal::keepable(std::string_view text) noexcept {
  return text.size() <= kPreviewLimit && text.find('\0') == std::string_view::npos && core::isValidUTF8(text);
}

// Meant to be called before the bytes are written, so that a row left pending by a crash still
// tells what was to be written. A later call replaces the earlier text; after completion it does
// nothing.
void FileChangeJournal::Completion::intend(std::string_view text) noexcept {
  if (done_ || store_ == nullptr || !keepable(text)) return;
  try {
    store_->db().execute(kIntendRow, {store_->sealText(std::string(text)), id_});
  } catch (...) {
    // The row keeps no text after; only an undo after a crash is lost.
  }
}

// For operations that do not announce their text: the callback is dropped, so after_text stays
// null until the completion fills it.
std::int64_t FileChangeJournal::journaled(const agent::Workspace& workspace,
                                          const std::filesystem::path& url, std::string_view path,
                                          agent::FileChangeOperation operation,
                                          const agent::ToolContext& context,
                                          const Operation& perform) const {
  return journaledIntending(workspace, url, path, operation, context,
                            [&](const std::function<void(std::string_view)>&) { return perform(); });
}

std::int64_t FileChangeJournal::journaledIntending(const agent::Workspace& workspace,
                                                   const std::filesystem::path& url, std::string_view path,
                                                   agent::FileChangeOperation operation,
                                                   const agent::ToolContext& context,
                                                   const IntendingOperation& perform) const {
  core::throwIfCancelled(context.stopToken());
  const JournalBase base = journalBase(workspace, path);
  const RootPolicy policy(base.base);
  // The row must exist before perform runs. If this line throws, perform is never called.
  Completion complete = entryFor(policy, context).record(base.relativePath, url, policy, operation, context.stopToken());
  std::int64_t result = 0;
  try {
    // The callback refers to the local completion, so perform must not keep it beyond its own
    // return.
    result = perform([&](std::string_view text) { complete.intend(text); });
  } catch (...) {
    // The completion does not throw, so the exception rethrown below is the one from perform.
    complete(false);
    throw;
  }
  complete(true);
  return result;
}

// For a change that is already on disk. The caller passes the snapshot taken beforehand, since
// reading the file now would give the new text. The row is inserted and completed in one go, with
// the operation set to write.
void FileChangeJournal::recordMadeChange(const agent::Workspace& workspace, const std::filesystem::path& url,
                                         std::string_view path, const PreviewSnapshot& before,
                                         const agent::ToolContext& context) const {
  core::throwIfCancelled(context.stopToken());
  const JournalBase base = journalBase(workspace, path);
  const RootPolicy policy(base.base);
  entryFor(policy, context)
      .record(base.relativePath, url, policy, agent::FileChangeOperation::write, before, context.stopToken())(true);
}

// The journal's own threadID wins over the context's. The workspace stored is the policy's base,
// which for a path under a mount is the mount's folder and not the workspace root.
FileChangeJournal::Entry FileChangeJournal::entryFor(const RootPolicy& policy,
                                                     const agent::ToolContext& context) const {
  Entry entry;
  entry.store = store_;
  entry.threadID = threadID_ ? *threadID_ : context.scope().threadID();
  entry.messageID = context.chatberichtId();
  entry.workspace = policy.base().string();
  entry.ids = ids_;
  return entry;
}

}  // namespace corvane::files
