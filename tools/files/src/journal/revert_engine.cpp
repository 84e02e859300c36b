/*
 * Undoes recorded changes on disk, for a batch of files, a single change or one hunk. Each path
 * first reads the groups to learn which threads and workspaces are involved, marks those threads
 * active, takes the workspace locks, and then reads everything again before it decides. In a
 * batch, each file gets a plan that states what the file must hold now, and no file is written
 * until all plans exist. Writes are journalled under one batch id with the undone rows as sources,
 * which lets later reviews recognise them as reverts. If one write fails, the files already
 * changed are put back in reverse order.
 */
#include <algorithm>
#include <set>
#include <variant>

#include "corvane/agent/runner/active_runs.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/agent/environment/workspace_locks.h"
#include "corvane/files/file_change_review.h"
#include "corvane/files/mutation_flag.h"
#include "corvane/files/verified_file.h"

namespace corvane::files {

// The order of the enumerators is used as an index by appliedOutcome, so both have to change
// together.
struct FileChangeReview::Plan {
  enum class Kind { rewrite, trash, create };
  Kind kind = Kind::rewrite;
  std::string expected{};     // rewrite, trash: what the file must hold now
  std::string replacement{};  // rewrite, create: what is written
};

// One requested file on its way through a batch. A plan exists only if there is something to
// write; without one, outcome already holds the reason. done means the write returned normally,
// while mutated records that its flag was raised, which can be true even when the write threw.
struct FileChangeReview::Entry {
  std::string path{};
  std::vector<std::string> ids{};
  std::optional<NetGroup> group{};
  RevertOutcome outcome = RevertOutcome::skipped;
  std::optional<Plan> plan{};
  bool done = false;
  bool mutated = false;
};

namespace {

using Entries = std::vector<FileChangeReview::ReviewRow>;

// Marks threads active for the lifetime of the object.
class ActiveMarks {
 public:
  // Keeps its own set of threads, so the destructor ends exactly those that were begun. Without an
  // ActiveRuns object nothing is marked.
  ActiveMarks(agent::ActiveRuns* active, std::set<std::string> threads)
      : active_(active), threads_(std::move(threads)) {
    if (active_ != nullptr) {
      for (const auto& thread : threads_) active_->begin(thread);
    }
  }
  ~ActiveMarks() {
    if (active_ != nullptr) {
      for (const auto& thread : threads_) active_->end(thread);
    }
  }
  // A copy would call end a second time for each begin.
  ActiveMarks(const ActiveMarks&) = delete;
  ActiveMarks& operator=(const ActiveMarks&) = delete;

 private:
  agent::ActiveRuns* active_;
  std::set<std::string> threads_;
};

// The workspace locks of a batch, taken in the order given, released in
// reverse.
class NestedLocks {
 public:
  explicit NestedLocks(const std::vector<std::string>& keys) {
    for (const auto& key : keys) {
      guards_.push_back(agent::WorkspaceLocks::shared().acquire(std::filesystem::path(key)));
    }
  }
  // Emptied from the back by hand, because the language doesn't fix the order in which a vector
  // destroys its elements.
  ~NestedLocks() {
    while (!guards_.empty()) guards_.pop_back();
  }
  NestedLocks(const NestedLocks&) = delete;
  NestedLocks& operator=(const NestedLocks&) = delete;

 private:
  std::vector<agent::WorkspaceLocks::Guard> guards_;
};

// Maps 0, 1 and 2 to rewrite, trash and create. There is no range check, so kind must come from
// Plan::Kind.
RevertOutcome appliedOutcome(int kind) {
  static constexpr RevertOutcome kOutcomes[] = {RevertOutcome::reverted, RevertOutcome::trashed,
                                               RevertOutcome::recreated};
  return kOutcomes[kind];
}

// The exception has to be thrown again to learn its type. Only a ReviewFailure with the conflict
// code counts; other exceptions end up as failed.
bool isConflict(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const ReviewFailure& failure) {
    return failure.code() == ReviewFailureCode::conflict;
  } catch (...) {
    return false;
  }
}

}  // namespace

std::vector<FileChangeReview::Entry> FileChangeReview::entries(
    const agent::ChatScope& chat, const std::vector<std::vector<std::string>>& changes) const {
  Reader reader(*store_, chat);
  std::vector<Entry> entries;
  entries.reserve(changes.size());
  for (const auto& ids : changes) {
    Entry entry;
    entry.ids = ids;
    entry.group = group(ids, reader);
    // Without a group there is no path to report. The entry stays in the batch as unavailable, so
    // results line up with the request.
    if (entry.group) {
      entry.path = entry.group->path;
    } else {
      entry.outcome = RevertOutcome::unavailable;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Needs an entry with a group. The sources are the ids of all rows in the group, and revertsAfter
// later matches them to find out what this write undid.
FileChangeJournal::Entry FileChangeReview::journalEntry(const Entry& entry,
                                                        const std::string& batchId) const {
  FileChangeJournal::Entry journal;
  journal.store = store_;
  journal.threadID = entry.group->rows.back().threadID;
  journal.messageID = batchId;
  journal.workspace = entry.group->workspace;
  std::vector<std::string> sources;
  for (const auto& row : entry.group->rows) sources.push_back(row.id);
  journal.sourceIDs = std::move(sources);
  journal.ids = ids_;
  return journal;
}

// Chooses either a plan or an outcome and writes nothing. The result holds only while the
// workspace is locked, since it depends on what the file contains now.
void FileChangeReview::plan(Entry& entry, Reader& reader, bool trashCreated) const {
  const auto detail = netChange(*entry.group, reader);
  if (!detail) {
    entry.outcome = RevertOutcome::skipped;
    return;
  }
  const NetFileChange& change = detail->change;
  // Tested before revertible, which is also false for a full revert; in the other order this case
  // would be reported as unavailable.
  if (change.reverted == NetFileChange::Reverted::full) {
    entry.outcome = RevertOutcome::conflict;
    return;
  }
  if (!change.revertible) {
    entry.outcome = RevertOutcome::unavailable;
    return;
  }
  // Undoing a creation means removing the file, which needs the caller's consent.
  if (change.kind == NetFileChange::Kind::created && !trashCreated) {
    entry.outcome = RevertOutcome::kept;
    return;
  }
  VerifiedFile::Opening opening;
  try {
    opening = VerifiedFile::open(entry.group->workspace, entry.group->path);
  } catch (const ReviewFailure& failure) {
    entry.outcome = failure.code() == ReviewFailureCode::unavailable ? RevertOutcome::unavailable
                                                                      : RevertOutcome::conflict;
    return;
  }
  // A missing file fits only a net deletion, which is undone by writing the old text. In the other
  // cases the file should exist, so someone else has removed it.
  if (std::holds_alternative<VerifiedFile::Missing>(opening)) {
    if (change.kind == NetFileChange::Kind::deleted && detail->before) {
      entry.plan = Plan{Plan::Kind::create, {}, *detail->before};
    } else {
      entry.outcome = RevertOutcome::conflict;
    }
    return;
  }
  const auto& opened = std::get<VerifiedFile::Opened>(opening);
  // The file must hold exactly the text the recorded history ends with. If that is "b" and the
  // file now holds "b2", rewriting it would lose the later edit. A file that exists although the
  // net change deleted it is a conflict for the same reason.
  if (change.kind == NetFileChange::Kind::deleted || !detail->after ||
      core::toString(opened.current) != *detail->after) {
    entry.outcome = RevertOutcome::conflict;
    return;
  }
  if (change.kind == NetFileChange::Kind::created) {
    entry.plan = Plan{Plan::Kind::trash, *detail->after, {}};
  } else {
    entry.plan = Plan{Plan::Kind::rewrite, *detail->after, detail->before.value_or("")};
  }
}

// Runs each plan backwards. A rewrite from "b" to "a" becomes one from "a" to "b", a trashed file
// is created again with its expected text, and a created file is trashed. The text that was
// written now serves as the expected one. Errors become the outcome failed, so one file can't stop
// the others from being rolled back.
RevertOutcome FileChangeReview::rollBack(const Entry& entry,
                                         const FileChangeJournal::Entry& journal,
                                         const Trash& trash) const noexcept {
  if (!entry.plan) return RevertOutcome::failed;
  try {
    const Plan& p = *entry.plan;
    switch (p.kind) {
      case Plan::Kind::rewrite:
        rewriteFile(journal, entry.path, p.replacement, p.expected, nullptr);
        break;
      case Plan::Kind::trash:
        createFile(journal, entry.path, p.expected, nullptr);
        break;
      case Plan::Kind::create:
        trashFile(journal, entry.path, p.replacement, nullptr, trash);
        break;
    }
    return RevertOutcome::rolledBack;
  } catch (...) {
    return RevertOutcome::failed;
  }
}

namespace {

// The three lists run in parallel and must have equal length. The batch id is given only when
// something may have been written.
RevertResult resultOf(bool applied, const std::vector<std::string>& paths,
                      const std::vector<std::vector<std::string>>& ids,
                      const std::vector<RevertOutcome>& outcomes, bool wrote,
                      const std::string& batchId) {
  RevertResult result;
  result.applied = applied;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    result.files.push_back(RevertResult::File{paths[i], ids[i], outcomes[i]});
  }
  if (wrote) result.batchId = batchId;
  return result;
}

}  // namespace

// Expects the caller to hold the locks of all workspaces involved. The groups are read again here
// because they may have changed while the caller waited for those locks.
RevertResult FileChangeReview::performRevert(const agent::ChatScope& chat,
                                             const std::vector<std::vector<std::string>>& changes,
                                             bool trashCreated, bool skipConflicts,
                                             const Trash& trash, const std::string& batchId) const {
  std::vector<Entry> batch = entries(chat, changes);
  Reader reader(*store_, chat);
  for (auto& entry : batch) {
    if (entry.group) plan(entry, reader, trashCreated);
  }

  const auto result = [&](bool applied) {
    std::vector<std::string> paths;
    std::vector<std::vector<std::string>> ids;
    std::vector<RevertOutcome> outcomes;
    bool wrote = false;
    for (const auto& entry : batch) {
      paths.push_back(entry.path);
      ids.push_back(entry.ids);
      outcomes.push_back(entry.outcome);
      // Rolled back and failed files count as written too, so the caller receives the batch id
      // even though the result isn't applied.
      wrote = wrote || entry.done || entry.mutated || entry.outcome == RevertOutcome::rolledBack ||
              entry.outcome == RevertOutcome::failed;
    }
    return resultOf(applied, paths, ids, outcomes, wrote, batchId);
  };

  const bool anyConflict = std::any_of(batch.begin(), batch.end(), [](const Entry& entry) {
    return entry.outcome == RevertOutcome::conflict;
  });
  // Stops before the first write, so a refused batch leaves the files as they were. With
  // skipConflicts, the conflicting entries have no plan and are passed over below.
  if (anyConflict && !skipConflicts) return result(false);

  bool failed = false;
  for (auto& entry : batch) {
    if (!entry.plan) continue;
    MutationFlag flag;
    const FileChangeJournal::Entry journal = journalEntry(entry, batchId);
    try {
      switch (entry.plan->kind) {
        case Plan::Kind::rewrite:
          rewriteFile(journal, entry.path, entry.plan->expected, entry.plan->replacement, &flag);
          break;
        case Plan::Kind::create:
          createFile(journal, entry.path, entry.plan->replacement, &flag);
          break;
        case Plan::Kind::trash:
          trashFile(journal, entry.path, entry.plan->expected, &flag, trash);
          break;
      }
      entry.outcome = appliedOutcome(static_cast<int>(entry.plan->kind));
      entry.done = true;
      entry.mutated = entry.mutated || flag.isRaised();
    } catch (...) {
      // A raised flag makes this entry take part in the rollback although it never became done.
      entry.mutated = entry.mutated || flag.isRaised();
      entry.outcome =
          isConflict(std::current_exception()) ? RevertOutcome::conflict : RevertOutcome::failed;
      failed = true;
      break;
    }
  }

  if (failed) {
    // Goes backwards, so the last write is undone first. With three planned files where the second
    // throws without a raised flag, the outcomes are rolledBack for the first, conflict or failed
    // for the second and skipped, the initial value, for the third.
    for (auto it = batch.rbegin(); it != batch.rend(); ++it) {
      if (it->done || it->mutated) {
        it->outcome = rollBack(*it, journalEntry(*it, batchId), trash);
      }
    }
    return result(false);
  }
  // A batch in which each file was skipped, kept or unavailable counts as not applied.
  const bool anyDone =
      std::any_of(batch.begin(), batch.end(), [](const Entry& entry) { return entry.done; });
  return result(anyDone);
}

RevertResult FileChangeReview::revertWith(const agent::ChatScope& chat,
                                          const std::vector<std::vector<std::string>>& changes,
                                          bool trashCreated, bool skipConflicts,
                                          const Trash& trash) const {
  // Checked before any thread is marked or lock taken. An empty batch, too many files, or a file
  // with no ids or too many of them is refused.
  if (changes.empty() || changes.size() > kMaxRevertFiles ||
      std::any_of(changes.begin(), changes.end(), [](const auto& ids) {
        return ids.empty() || ids.size() > kMaxIdsPerFile;
      })) {
    throw FileChangeReviewError(FileChangeReviewErrorCode::invalidRequest);
  }
  const std::vector<Entry> batch = entries(chat, changes);
  std::set<std::string> threads;
  // The fixed order keeps two batches from blocking each other: one that names B then A and one
  // that names A then B both lock A first.
  std::set<std::string> workspaces;  // ascending, plain byte order
  for (const auto& entry : batch) {
    if (!entry.group) continue;
    workspaces.insert(entry.group->workspace);
    for (const auto& row : entry.group->rows) threads.insert(row.threadID);
  }
  const std::string batchId = newBatchId();
  // Declared before the locks, so it is destroyed after them: the threads stay marked until the
  // last lock is released.
  const ActiveMarks marks(active_, threads);
  const NestedLocks locks(std::vector<std::string>(workspaces.begin(), workspaces.end()));
  return performRevert(chat, changes, trashCreated, skipConflicts, trash, batchId);
}

RevertResult FileChangeReview::revert(const agent::ChatScope& chat,
                                      const std::vector<std::vector<std::string>>& changes,
                                      bool trashCreated, bool skipConflicts) const {
  return revertWith(chat, changes, trashCreated, skipConflicts, trash_);
}

void FileChangeReview::revertChange(const agent::ChatScope& chat, const std::string& id) const {
  // With trashCreated false, undoing a creation already ends as kept. The refusing callback makes
  // sure that no other route of this call moves a file to the trash either.
  const Trash refuse = [](const std::filesystem::path&) { throw ReviewFailure::unavailable(); };
  const RevertResult result = revertWith(chat, {{id}}, false, false, refuse);
  const RevertOutcome outcome =
      result.files.empty() ? RevertOutcome::unavailable : result.files.front().outcome;
  switch (outcome) {
    case RevertOutcome::reverted:
    case RevertOutcome::recreated:
      return;
    case RevertOutcome::conflict:
      throw FileChangeReviewError(FileChangeReviewErrorCode::conflict);
    case RevertOutcome::failed:
      throw FileChangeReviewError(FileChangeReviewErrorCode::failed);
    // Includes kept and skipped, so a change that created a file, or one without net effect, is
    // reported as unavailable.
    default:
      throw FileChangeReviewError(FileChangeReviewErrorCode::unavailable);
  }
}

RevertResult FileChangeReview::revertHunk(const agent::ChatScope& chat,
                                          const std::vector<std::string>& ids,
                                          const HunkReference& hunk) const {
  if (ids.empty() || hunk.index < 0 || hunk.oldStart < 0 || hunk.oldLines < 0 ||
      hunk.newStart < 0 || hunk.newLines < 0) {
    throw FileChangeReviewError(FileChangeReviewErrorCode::invalidRequest);
  }
  std::optional<NetGroup> found;
  {
    // This first reading only serves to learn the threads and the workspace to lock. Its Reader is
    // dropped with the block, together with the texts it cached.
    Reader reader(*store_, chat);
    found = group(ids, reader);
  }
  if (!found) throw FileChangeReviewError(FileChangeReviewErrorCode::unavailable);
  std::set<std::string> threads;
  for (const auto& row : found->rows) threads.insert(row.threadID);
  const std::string batchId = newBatchId();
  const ActiveMarks marks(active_, threads);
  const NestedLocks locks({found->workspace});

  // A new Reader under the lock, so the decision rests on changes recorded up to now and not on
  // what was read before waiting.
  Reader reader(*store_, chat);
  const auto current = group(ids, reader);
  if (!current) throw FileChangeReviewError(FileChangeReviewErrorCode::unavailable);
  const auto detail = netChange(*current, reader);
  if (!detail) throw FileChangeReviewError(FileChangeReviewErrorCode::unavailable);
  if (detail->change.reverted == NetFileChange::Reverted::full) {
    throw FileChangeReviewError(FileChangeReviewErrorCode::conflict);
  }
  if (!detail->change.revertible) {
    throw FileChangeReviewError(FileChangeReviewErrorCode::unavailable);
  }
  // Only carries the group to journalEntry; no plan is made, since a hunk is applied to the text
  // the file holds at the moment of writing.
  Entry entry;
  entry.group = current;
  entry.path = current->path;
  try {
    rewriteFile(
        journalEntry(entry, batchId), current->path,
        [&](const std::string& text) {
          // The replacement is computed from the current text, so edits elsewhere in the file
          // needn't cause a refusal by themselves. When the hunk can't be undone in it, the
          // exception leaves rewriteFile before a new text has been supplied.
          auto replaced = TextDiff::revertHunk(hunk, text, detail->before, detail->after);
          if (!replaced) throw ReviewFailure::conflict();
          return std::move(*replaced);
        },
        nullptr);
  } catch (const ReviewFailure& failure) {
    throw FileChangeReviewError(failure.code() == ReviewFailureCode::unavailable
                                    ? FileChangeReviewErrorCode::unavailable
                                    : FileChangeReviewErrorCode::conflict);
  }
  RevertResult result;
  result.batchId = batchId;
  result.applied = true;
  result.files.push_back(RevertResult::File{current->path, ids, RevertOutcome::reverted});
  return result;
}

}  // namespace corvane::files
