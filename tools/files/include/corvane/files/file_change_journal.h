#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/agent/environment/file_change_operation.h"
#include "corvane/agent/environment/tool_services.h"
#include "corvane/agent/environment/workspace.h"

namespace corvane::agent {
class RuntimeStore;
class ToolContext;
}  // namespace corvane::agent

namespace corvane::core {
class UuidSource;
}

namespace corvane::files {

class RootPolicy;

// The change journal as the file tools see it: the agent's interface,
// which the tool services carry and the backend calls around a disk write
// or edit.
using FileChangeJournaling = agent::FileChangeJournaling;

// The captured text of a file at one moment. No text and an available
// preview means the file did not exist.
struct PreviewSnapshot {
  std::optional<std::string> text{};
  bool previewUnavailable = false;

  friend bool operator==(const PreviewSnapshot&, const PreviewSnapshot&) = default;
};

// The journal over the runtime store's `file_changes` table. One per local
// agent run; the store must outlive it. Holds no state beyond its fields, so
// several tool calls may journal at once (the connection serialises them).
class FileChangeJournal final : public FileChangeJournaling {
 public:
  // A side is captured only from a regular file of at most this many bytes
  // that holds no zero byte and is valid UTF-8.
  static constexpr std::size_t kPreviewLimit = 65'536;

  // Completes one pending row. Call it once; later calls do nothing. Never
  // throws: a failing update leaves the row pending.
  class Completion {
   public:
    Completion() = default;
    void operator()(bool succeeded) noexcept;
    // Keeps in the pending row the text the change is about to give the
    // file (when the journal could keep it as a side), so that the change
    // can still be undone if the process dies before the row is completed.
    // Never throws.
    void intend(std::string_view text) noexcept;
    const std::string& id() const noexcept { return id_; }
    const PreviewSnapshot& before() const noexcept { return before_; }

   private:
    friend class FileChangeJournal;
    agent::RuntimeStore* store_ = nullptr;
    std::string id_{};
    std::filesystem::path hostPath_{};
    std::shared_ptr<const RootPolicy> policy_{};
    PreviewSnapshot before_{};
    bool done_ = false;
  };

  // The fixed values of the rows of one change (or of one revert's file).
  struct Entry {
    agent::RuntimeStore* store = nullptr;
    std::string threadID{};
    std::string messageID{};
    std::string workspace{};  // host path of the folder the change belongs to
    std::optional<std::vector<std::string>> sourceIDs{};  // rows a revert restores
    core::UuidSource* ids = nullptr;                      // null: random ids

    // Writes the pending row (text before, committed before returning) and
    // returns its completion. `path` is relative to the workspace folder and
    // starts with "/". Throws core::CancelledError when `stop` is triggered
    // before the insert, and the store's errors (SQLiteError for a thread
    // without a `threads` row, sealing errors); then no row exists.
    Completion record(const std::string& path, const std::filesystem::path& hostPath,
                      const RootPolicy& policy, agent::FileChangeOperation operation,
                      std::stop_token stop = {}) const;
    // The same with the text before given: for a change that already
    // happened, seen by comparing a folder with an earlier snapshot of it.
    Completion record(const std::string& path, const std::filesystem::path& hostPath,
                      const RootPolicy& policy, agent::FileChangeOperation operation,
                      PreviewSnapshot before, std::stop_token stop = {}) const;
  };

  struct JournalBase {
    std::filesystem::path base;  // the work folder or the project folder
    std::string relativePath;    // "/" + pieces below it ("/" for the folder)

    friend bool operator==(const JournalBase&, const JournalBase&) = default;
  };

  // Without a thread id each call uses the thread of the context's chat.
  explicit FileChangeJournal(agent::RuntimeStore& store,
                             std::optional<std::string> threadID = std::nullopt,
                             core::UuidSource* ids = nullptr);

  std::int64_t journaled(const agent::Workspace& workspace, const std::filesystem::path& url,
                         std::string_view path, agent::FileChangeOperation operation,
                         const agent::ToolContext& context,
                         const Operation& perform) const override;

  // journaled(), with `perform` given the completion's intend().
  using IntendingOperation = std::function<std::int64_t(const std::function<void(std::string_view)>& intend)>;
  std::int64_t journaledIntending(const agent::Workspace& workspace, const std::filesystem::path& url,
                                  std::string_view path, agent::FileChangeOperation operation,
                                  const agent::ToolContext& context, const IntendingOperation& perform) const;

  // Journals a change someone else already made to the file at `url`
  // (virtual path `path`): one applied row with `before` as the text before
  // and the file's text now as the text after. Throws as journaled() does
  // before its operation would run.
  void recordMadeChange(const agent::Workspace& workspace, const std::filesystem::path& url, std::string_view path,
                        const PreviewSnapshot& before, const agent::ToolContext& context) const;

  // Whether a text can be kept as a side: at most kPreviewLimit bytes, no
  // zero byte, valid UTF-8.
  static bool keepable(std::string_view text) noexcept;

  // The file's text as the journal keeps it, read beneath the policy's
  // folder without following links. Never throws.
  static PreviewSnapshot snapshot(const std::filesystem::path& hostPath,
                                  const RootPolicy& policy) noexcept;

  // Which folder a virtual path belongs to: a known project folder under
  // "/project-folders/<name>/", otherwise the work folder.
  static JournalBase journalBase(const agent::Workspace& workspace, std::string_view path);

  agent::RuntimeStore& store() const noexcept { return *store_; }
  const std::optional<std::string>& threadID() const noexcept { return threadID_; }

 private:
  // The fixed values of a change the context's run makes beneath the folder.
  Entry entryFor(const RootPolicy& policy, const agent::ToolContext& context) const;

  agent::RuntimeStore* store_;
  std::optional<std::string> threadID_;
  core::UuidSource* ids_;
};

}  // namespace corvane::files
