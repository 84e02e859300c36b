#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "corvane/agent/runtime/account_scope.h"
#include "corvane/core/sql_value.h"
#include "corvane/files/file_change_journal.h"
#include "corvane/files/file_change_records.h"
#include "corvane/files/text_diff.h"

namespace corvane::agent {
class ActiveRuns;
class RuntimeStore;
}  // namespace corvane::agent

namespace corvane::files {

class MutationFlag;

// The change review of one runtime store: which turns of a chat changed
// files, the net change of each file, and reverts of whole files or single
// hunks. Every query sees only changes of the given chat, of threads that
// have not expired, in folders approved at the moment of the query.
//
// Reverts hold the workspace lock of every folder they touch (ascending),
// mark the reverted threads active while they run, refuse files that are not
// in the state the journal recorded, change only descriptors whose identity
// they confirmed, journal their own rows under "revert:" + UUID and roll a
// failed batch back, last file first. Operations block; run them off the UI
// thread.
class FileChangeReview {
 public:
  // Moves a file to the user's trash; throws when it could not. Success
  // must mean the path has been taken away.
  using Trash = std::function<void(const std::filesystem::path&)>;

  static constexpr std::size_t kMaxRevertFiles = 1000;
  static constexpr std::size_t kMaxIdsPerFile = 10'000;
  static constexpr std::size_t kMaxTurns = 1000;
  static constexpr std::size_t kMaxScopeRows = 10'000;
  static constexpr std::size_t kPageSize = 100;

  // One journal row as the review sees it.
  struct ReviewRow {
    std::int64_t sequence = 0;
    std::string id{};
    std::string threadID{};
    std::string messageID{};
    std::string workspace{};
    std::string path{};
    std::string operation{};
    FileChangeStatus status = FileChangeStatus::pending;
    std::int64_t createdAt = 0;
    bool previewUnavailable = false;
    std::optional<std::vector<std::string>> sourceIDs{};

    friend bool operator==(const ReviewRow&, const ReviewRow&) = default;
  };

  // The changes of one file in a scope, oldest first, never empty, no
  // failed rows; and the revert rows that undid them afterwards.
  struct NetGroup {
    std::string workspace{};
    std::string path{};
    std::vector<ReviewRow> rows{};
    std::vector<ReviewRow> followingReverts{};

    static std::vector<NetGroup> group(const std::vector<ReviewRow>& rows);
    static std::vector<ReviewRow> revertsAfter(const std::vector<ReviewRow>& chain,
                                               const std::string& workspace,
                                               const std::string& path,
                                               const std::vector<ReviewRow>& rows);
    friend bool operator==(const NetGroup&, const NetGroup&) = default;
  };

  // The reads of one query call: the approved folders and the time as of
  // its start, and a cache of opened texts.
  class Reader {
   public:
    using Texts = std::pair<std::optional<std::string>, std::optional<std::string>>;

    Reader(agent::RuntimeStore& store, const agent::ChatScope& chat);

    const std::vector<std::string>& roots() const noexcept { return roots_; }
    std::vector<FileChangeTurn> turns();
    std::vector<ReviewRow> rows(const std::optional<std::vector<std::string>>& ids,
                                const std::optional<std::string>& messageId);
    std::vector<ReviewRow> following(const ReviewRow& row);
    Texts texts(const std::string& id);
    bool isContiguous(const std::vector<ReviewRow>& rows);

    // The change records of the chat, newest first (record query).
    std::vector<FileChangeRecord> records(const std::string& clause,
                                          const std::vector<core::SQLValue>& extra);

   private:
    agent::RuntimeStore& store_;
    std::vector<std::string> roots_;
    std::vector<core::SQLValue> parameters_;
    std::map<std::string, Texts> texts_;
  };

  // `active` may be null (no thread is marked); `ids` null for random ids.
  FileChangeReview(agent::RuntimeStore& store, agent::ActiveRuns* active, Trash trash,
                   core::UuidSource* ids = nullptr);

  // ---- Queries
  FileChangeReviewResult review(const FileChangeReviewScope& scope,
                                const agent::ChatScope& chat) const;
  // Throws FileChangeReviewError invalidRequest for 0 or more than 10,000
  // ids; none when the ids are not the successful changes of one file or it
  // has no net change.
  std::optional<NetFileChangeDetail> detail(const std::vector<std::string>& ids,
                                            const agent::ChatScope& chat) const;
  std::vector<FileChangeSummary> changes(const agent::ChatScope& chat,
                                         const std::optional<FileChangeCursor>& after) const;
  std::optional<FileChangeRecord> record(const std::string& id,
                                         const agent::ChatScope& chat) const;

  static std::optional<NetGroup> group(const std::vector<std::string>& ids, Reader& reader);
  static std::optional<NetFileChangeDetail> netChange(const NetGroup& group, Reader& reader);

  // ---- Reverts
  // One id list per file. Failures while applying become outcomes; only
  // invalid requests (FileChangeReviewError) and journal read errors throw.
  RevertResult revert(const agent::ChatScope& chat,
                      const std::vector<std::vector<std::string>>& changes, bool trashCreated,
                      bool skipConflicts) const;
  // Throws FileChangeReviewError: invalidRequest, unavailable, conflict.
  RevertResult revertHunk(const agent::ChatScope& chat, const std::vector<std::string>& ids,
                          const HunkReference& hunk) const;
  // Returns for reverted or recreated; throws FileChangeReviewError otherwise.
  void revertChange(const agent::ChatScope& chat, const std::string& id) const;

  // ---- Revert file operations (the root of every check is the journal
  // entry's workspace). They throw ReviewFailure for checks, the journal's
  // errors, write errors and the trash's own error; `flag` (may be null) is
  // raised whenever the disk may have changed.
  using ReplacementFor = std::function<std::string(const std::string& current)>;
  static void rewriteFile(const FileChangeJournal::Entry& journal, const std::string& path,
                          const ReplacementFor& replacementFor, MutationFlag* flag);
  static void rewriteFile(const FileChangeJournal::Entry& journal, const std::string& path,
                          const std::string& expected, const std::string& replacement,
                          MutationFlag* flag);
  static void createFile(const FileChangeJournal::Entry& journal, const std::string& path,
                         const std::string& content, MutationFlag* flag);
  static void trashFile(const FileChangeJournal::Entry& journal, const std::string& path,
                        const std::string& expected, MutationFlag* flag, const Trash& trash);

 private:
  struct Plan;
  struct Entry;

  std::vector<Entry> entries(const agent::ChatScope& chat,
                             const std::vector<std::vector<std::string>>& changes) const;
  RevertResult performRevert(const agent::ChatScope& chat,
                             const std::vector<std::vector<std::string>>& changes,
                             bool trashCreated, bool skipConflicts, const Trash& trash,
                             const std::string& batchId) const;
  RevertResult revertWith(const agent::ChatScope& chat,
                          const std::vector<std::vector<std::string>>& changes, bool trashCreated,
                          bool skipConflicts, const Trash& trash) const;
  void plan(Entry& entry, Reader& reader, bool trashCreated) const;
  FileChangeJournal::Entry journalEntry(const Entry& entry, const std::string& batchId) const;
  RevertOutcome rollBack(const Entry& entry, const FileChangeJournal::Entry& journal,
                         const Trash& trash) const noexcept;
  std::string newBatchId() const;

  agent::RuntimeStore* store_;
  agent::ActiveRuns* active_;
  Trash trash_;
  core::UuidSource* ids_;
};

}  // namespace corvane::files
