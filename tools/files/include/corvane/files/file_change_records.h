#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/agent/environment/file_change_operation.h"
#include "corvane/core/error.h"
#include "corvane/core/json_value.h"
#include "corvane/files/text_diff.h"

// The values in which journal contents, net changes and revert results
// travel from the review queries and the revert engine to the change review
// panel. Plain data: equality field by field, a hash consistent with it, and
// a JSON form that reads back exactly what it writes. Reading JSON throws
// agent::DecodeError.
namespace corvane::files {

using agent::FileChangeOperation;

enum class FileChangeStatus { pending, applied, failed };
std::string_view rawText(FileChangeStatus value) noexcept;
std::optional<FileChangeStatus> parseFileChangeStatus(std::string_view text) noexcept;

enum class RevertOutcome {
  reverted,
  trashed,
  recreated,
  kept,
  conflict,
  unavailable,
  skipped,
  failed,
  rolledBack,  // "rolled-back"
};
std::string_view rawText(RevertOutcome value) noexcept;
std::optional<RevertOutcome> parseRevertOutcome(std::string_view text) noexcept;

// One journal change without its texts.
struct FileChangeSummary {
  std::string id{};
  std::int64_t sequence = 0;
  std::string chatberichtId{};
  std::string path{};
  FileChangeOperation operation = FileChangeOperation::write;
  FileChangeStatus status = FileChangeStatus::pending;
  std::int64_t createdAt = 0;
  bool previewUnavailable = false;
  std::string workspace{};
  std::optional<std::int64_t> additions{};
  std::optional<std::int64_t> deletions{};

  core::JSONValue toJSON() const;
  static FileChangeSummary fromJSON(const core::JSONValue& value);
  std::size_t hash() const noexcept;
  friend bool operator==(const FileChangeSummary&, const FileChangeSummary&) = default;
};

// One journal change with its texts (absent and empty texts differ).
struct FileChangeRecord {
  std::string id{};
  std::int64_t sequence = 0;
  std::string chatberichtId{};
  std::string path{};
  FileChangeOperation operation = FileChangeOperation::write;
  FileChangeStatus status = FileChangeStatus::pending;
  std::int64_t createdAt = 0;
  bool previewUnavailable = false;
  std::string workspace{};
  std::optional<std::string> before{};
  std::optional<std::string> after{};

  core::JSONValue toJSON() const;
  static FileChangeRecord fromJSON(const core::JSONValue& value);
  std::size_t hash() const noexcept;
  friend bool operator==(const FileChangeRecord&, const FileChangeRecord&) = default;
};

// The position after the last change of a page (pages list newest first).
struct FileChangeCursor {
  std::int64_t createdAt = 0;
  std::string id{};
  std::optional<std::int64_t> sequence{};  // stands in when the row is gone

  core::JSONValue toJSON() const;
  static FileChangeCursor fromJSON(const core::JSONValue& value);
  std::size_t hash() const noexcept;
  friend bool operator==(const FileChangeCursor&, const FileChangeCursor&) = default;
};

// What one review covers: one turn, the whole chat, or the latest agent turn.
class FileChangeReviewScope {
 public:
  enum class Kind { turn, chat, lastTurn };

  static FileChangeReviewScope turn(std::string messageId) {
    return FileChangeReviewScope(Kind::turn, std::move(messageId));
  }
  static FileChangeReviewScope chat() { return FileChangeReviewScope(Kind::chat, {}); }
  static FileChangeReviewScope lastTurn() { return FileChangeReviewScope(Kind::lastTurn, {}); }

  Kind kind() const noexcept { return kind_; }
  // The turn's message id; empty for the other kinds.
  const std::string& messageId() const noexcept { return messageId_; }

  // {"turn": {"messageId": "…"}}, {"chat": {}} or {"lastTurn": {}}.
  core::JSONValue toJSON() const;
  static FileChangeReviewScope fromJSON(const core::JSONValue& value);
  std::size_t hash() const noexcept;
  friend bool operator==(const FileChangeReviewScope&, const FileChangeReviewScope&) = default;

 private:
  FileChangeReviewScope(Kind kind, std::string messageId)
      : kind_(kind), messageId_(std::move(messageId)) {}
  Kind kind_;
  std::string messageId_;
};

// The changes recorded under one message id.
struct FileChangeTurn {
  enum class Kind { agent, revert };

  std::string messageId{};
  Kind kind = Kind::agent;
  std::int64_t firstAt = 0;
  std::int64_t lastAt = 0;
  std::int64_t changes = 0;
  std::int64_t files = 0;

  // revert exactly when the message id begins with "revert:".
  static Kind kindOf(std::string_view messageId) noexcept;

  core::JSONValue toJSON() const;
  static FileChangeTurn fromJSON(const core::JSONValue& value);
  std::size_t hash() const noexcept;
  friend bool operator==(const FileChangeTurn&, const FileChangeTurn&) = default;
};
std::string_view rawText(FileChangeTurn::Kind value) noexcept;
std::optional<FileChangeTurn::Kind> parseFileChangeTurnKind(std::string_view text) noexcept;

// The net change of one file over the rows of a scope.
struct NetFileChange {
  enum class Kind { created, modified, deleted };
  enum class Reverted { full, partial };

  std::vector<std::string> ids{};
  std::string path{};
  std::string workspace{};
  Kind kind = Kind::modified;
  std::optional<std::int64_t> additions{};
  std::optional<std::int64_t> deletions{};
  std::int64_t lastAt = 0;
  bool revertible = false;
  std::optional<Reverted> reverted{};

  core::JSONValue toJSON() const;
  static NetFileChange fromJSON(const core::JSONValue& value);
  std::size_t hash() const noexcept;
  friend bool operator==(const NetFileChange&, const NetFileChange&) = default;
};
std::string_view rawText(NetFileChange::Kind value) noexcept;
std::optional<NetFileChange::Kind> parseNetFileChangeKind(std::string_view text) noexcept;
std::string_view rawText(NetFileChange::Reverted value) noexcept;
std::optional<NetFileChange::Reverted> parseNetFileChangeReverted(std::string_view text) noexcept;

// One file's net change with its texts.
struct NetFileChangeDetail {
  NetFileChange change{};
  std::optional<std::string> before{};
  std::optional<std::string> after{};

  // The diff hunks from before to after (absent texts empty), 3 lines of
  // context, within the hunk budget; none when the budget ran out.
  // Computed on every call.
  std::optional<std::vector<DiffHunk>> hunks() const;

  core::JSONValue toJSON() const;
  static NetFileChangeDetail fromJSON(const core::JSONValue& value);
  std::size_t hash() const noexcept;
  friend bool operator==(const NetFileChangeDetail&, const NetFileChangeDetail&) = default;
};

// The answer to one review query.
struct FileChangeReviewResult {
  std::vector<FileChangeTurn> turns{};
  std::optional<std::string> messageId{};
  std::vector<NetFileChange> files{};
  bool truncated = false;

  core::JSONValue toJSON() const;
  static FileChangeReviewResult fromJSON(const core::JSONValue& value);
  std::size_t hash() const noexcept;
  friend bool operator==(const FileChangeReviewResult&, const FileChangeReviewResult&) = default;
};

// The result of one revert batch.
struct RevertResult {
  struct File {
    std::string path{};
    std::vector<std::string> ids{};
    RevertOutcome outcome = RevertOutcome::skipped;

    core::JSONValue toJSON() const;
    static File fromJSON(const core::JSONValue& value);
    friend bool operator==(const File&, const File&) = default;
  };

  std::optional<std::string> batchId{};  // "revert:" + lower-case UUID
  bool applied = false;
  std::vector<File> files{};

  core::JSONValue toJSON() const;
  static RevertResult fromJSON(const core::JSONValue& value);
  std::size_t hash() const noexcept;
  friend bool operator==(const RevertResult&, const RevertResult&) = default;
};

// The error of review and revert operations. It carries no text of its own;
// the panel words each case.
enum class FileChangeReviewErrorCode { invalidRequest, unavailable, conflict, failed };

class FileChangeReviewError : public TypedError<FileChangeReviewErrorCode> {
 public:
  explicit FileChangeReviewError(FileChangeReviewErrorCode code);
  friend bool operator==(const FileChangeReviewError& a, const FileChangeReviewError& b) noexcept {
    return a.code() == b.code();
  }
};

}  // namespace corvane::files
