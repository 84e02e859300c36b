#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane/agent/runtime/account_scope.h"
#include "corvane/agent/runtime/checkpoint_record.h"
#include "corvane/agent/runtime/desktop_project.h"
#include "corvane/agent/runtime/local_document.h"
#include "corvane/agent/runtime/local_store_error.h"
#include "corvane/agent/runtime/stored_draft.h"
#include "corvane/agent/runtime/thread_state.h"
#include "corvane/agent/model/tool_call.h"
#include "corvane/agent/model/tool_kind.h"
#include "corvane/agent/model/uncertain_tool_call.h"
#include "corvane/core/bytes.h"
#include "corvane/core/clock.h"
#include "corvane/core/data_protection.h"
#include "corvane/core/json_value.h"
#include "corvane/core/sqlite_database.h"
#include "corvane/core/uuid.h"

namespace corvane::agent {

// The canonical path of an existing directory: a leading "~" expanded to the
// home folder, then resolved like realpath (absolute, symbolic links, "."
// and ".." resolved). Absent when it does not exist or is no directory.
std::optional<std::string> canonicalDirectoryPath(const std::string& path);

// The agent's local runtime database: everything a run must not lose between
// runs, crashes and restarts. One instance per process, shared by the
// runner, the tools and the screens. It has no lock of its own: every
// statement runs under the connection's lock, and operations whose
// statements must land together use one savepoint transaction.
//
// Sealed columns hold DataProtection boxes ("ZVK1..."); only the keyless
// in-memory store holds plain bytes. Errors: core::SQLiteError,
// core::DataProtectionError, DecodeError / core::JSONError, AgentError.
class RuntimeStore {
 public:
  static constexpr std::string_view kFileName = "desktop-runtime.sqlite";
  static constexpr std::string_view kSchemaStore = "runtime";

  // With a folder and a keyed protection: the file kFileName in `directory`
  // (0700 folder, 0600 file, WAL, secure_delete). Otherwise an in-memory
  // database. Throws when opening or migrating fails; nothing is kept.
  RuntimeStore(std::optional<std::filesystem::path> directory, core::DataProtection protection,
               const core::Clock& clock = core::Clock::system(),
               core::UuidSource& ids = core::UuidSource::random());
  ~RuntimeStore();
  RuntimeStore(const RuntimeStore&) = delete;
  RuntimeStore& operator=(const RuntimeStore&) = delete;

  // What the host keeps: the file store, or, when that cannot be opened, a
  // keyless in-memory store together with the reason, to be shown to the
  // user (nothing saved then survives the process).
  struct Opened {
    std::unique_ptr<RuntimeStore> store;
    std::optional<std::string> notice;  // set exactly when the fallback was taken
  };
  static Opened openForHost(const std::filesystem::path& directory,
                            core::DataProtection protection,
                            const core::Clock& clock = core::Clock::system(),
                            core::UuidSource& ids = core::UuidSource::random());
  // The fixed user text of the in-memory fallback.
  static const std::string& volatileNotice();

  // True when the store has no key (and therefore lives only in memory).
  bool isVolatile() const noexcept { return protection_.isKeyless(); }
  // True when the file holds data sealed under another key than the one the
  // store was opened with (the device key changed or was lost). Such rows
  // are left alone: they fail to open, but nothing deletes them for it.
  bool hasForeignKeyData() const;

  core::SQLiteDatabase& db() noexcept { return *db_; }
  const core::DataProtection& protection() const noexcept { return protection_; }
  const std::filesystem::path& path() const noexcept { return path_; }

  // Sealing of stored values (plain bytes on the keyless store).
  core::Bytes sealText(std::string_view text) const;
  // Keyed: opens and requires UTF-8 (else DataProtectionError corrupt).
  // Keyless: absent when the bytes are not UTF-8.
  std::optional<std::string> openText(const std::optional<core::Bytes>& data) const;
  core::Bytes sealEncoded(const core::JSONValue& value) const;
  std::optional<core::JSONValue> openDecoded(const std::optional<core::Bytes>& data) const;

  std::optional<std::string> setting(const std::string& key);
  void setSetting(const std::string& key, const std::optional<std::string>& value);

  std::int64_t nowMillis() const;

  // ---- Threads, checkpoints and retention -------------------------------

  // The expiry argument of openThread: nullopt keeps the stored expiry;
  // a held nullopt means "no expiry"; a held value is a time in ms.
  using ExpiryChange = std::optional<std::optional<std::int64_t>>;

  // Creates or refreshes the thread row; throws AgentError
  // recoveryUnavailable when an existing row belongs to another chat/account.
  void openThread(const std::string& thread, const ChatScope& chat, ExpiryChange expiresAt = {},
                  std::optional<std::int64_t> retentionDays = std::nullopt);
  // The checkpoint `id`, or the latest when absent.
  std::optional<CheckpointRecord> checkpoint(const std::string& thread,
                                             const std::optional<std::string>& id = std::nullopt);
  // As checkpoint(thread), for a run that works on the latest state itself:
  // the messages this store holds of it are moved into the record instead
  // of copied. Until the run gives them back, loads of the thread read them
  // from the file and saves on top of them trust the unchanged count by the
  // messages' ids.
  std::optional<CheckpointRecord> checkpointForRun(const std::string& thread);
  // The run's messages back, after its last save `checkpointID`: kept as
  // what the store saved when that is still its latest save of the thread
  // and they are its messages, id by id; otherwise dropped.
  void returnRunMessages(const std::string& thread, const std::string& checkpointID,
                         std::vector<AgentMessage>&& messages) noexcept;
  // Returns the new time-ordered (version-7 layout) checkpoint id.
  // `unchangedMessages`: how many leading messages of `state` the caller
  // knows to be those of `parent` as this store saved it (a run that only
  // appended since its last save passes that save's length). They are not
  // compared again, so a save costs what the step added, not the length of
  // the conversation; the messages after them are compared as always. A
  // count that does not fit the parent (longer than it, or the message at
  // its end has another id) is ignored.
  std::string saveCheckpoint(const std::string& thread, const std::optional<std::string>& parent,
                             const ThreadState& state, std::size_t unchangedMessages = 0);
  // Pins and prunes in one transaction.
  void pinCheckpoints(const std::string& thread, const std::optional<std::string>& input,
                      const std::optional<std::string>& output,
                      const std::vector<std::string>& retained);
  std::vector<std::string> threadIDs(const ChatScope& chat);
  // Deletes the thread when its latest checkpoint alone is damaged. A
  // checkpoint that fails because the store's key is not the key the data
  // was sealed with is not damage: the thread stays. Never throws.
  bool discardUnreadableThread(const std::string& thread) noexcept;

  struct ChatDataDeletion {
    std::vector<std::string> deleted;
    std::vector<std::string> expired;  // had a run in progress: expires_at = 0
  };
  // All chats' rows go in one transaction.
  ChatDataDeletion deleteChatData(const std::vector<std::string>& chatIds,
                                  const AccountScope& account,
                                  const std::set<std::string>& activeThreads);
  // Deletes expired threads, and with idleDays those not opened for that
  // long, except the active ones. The host runs it at start-up and daily.
  std::int64_t sweepThreads(const std::set<std::string>& active,
                            std::optional<std::int64_t> idleDays = std::nullopt);
  // (name, data URL) of the images attached in the latest checkpoint.
  std::vector<std::pair<std::string, std::string>> attachedImages(const std::string& thread);

  // Stores an image's data URL for the thread (kept if already there);
  // returns its hash, the part after "desktop-image:".
  std::string storeChatImage(const std::string& thread, const std::string& dataURL);
  std::optional<std::string> chatImage(const std::string& thread, const std::string& hash);

  // ---- Recoverable runs, run instructions and tool receipts -------------

  struct StoredToolResult {
    core::JSONValue content{};
    bool isError = false;
    bool endsRun = false;

    core::JSONValue toJSON() const;
    static StoredToolResult fromJSON(const core::JSONValue& value);  // throws DecodeError
    friend bool operator==(const StoredToolResult&, const StoredToolResult&) = default;
  };

  struct ReceiptCheck {
    enum class Kind { none, rerun, uncertain, stored };
    Kind kind = Kind::none;
    std::optional<StoredToolResult> result{};  // only for stored

    friend bool operator==(const ReceiptCheck&, const ReceiptCheck&) = default;
  };

  static constexpr std::string_view kUncertainOutcomeText =
      "The outcome of this tool call is unknown: the task was stopped or interrupted while it "
      "ran, and the user chose to resume anyway. It may or may not have taken effect. Verify the "
      "current state (for example by reading the affected files or listing the folder) before "
      "continuing, and do not repeat it blindly.";

  // Returns true when the recovered run had already completed. Its
  // statements run in one transaction. Throws AgentError recoveryUnavailable
  // or recoveryUncertain.
  bool beginRecoverableRun(const std::string& thread, const std::string& message,
                           const std::optional<std::string>& baseline, bool recover, bool resume,
                           const std::set<std::string>& accept);
  std::optional<std::string> recoverableRunStatus(const std::string& thread);
  void setRecoverableRunStatus(const std::string& thread, const std::string& status);
  // Status "finishing" in a commit of its own that need not reach the disk
  // before this returns: the run's final durable commit marks it complete.
  void markRunFinishing(const std::string& thread);
  bool hasUnfinishedRun(const std::string& messageID);

  std::string addRunInstruction(const std::string& thread, const std::string& message,
                                const std::string& text);
  std::vector<std::pair<std::string, std::string>> pendingInstructions(
      const std::string& thread, const std::string& message);
  void markInstructionsApplied(const std::vector<std::string>& ids);

  ReceiptCheck checkToolReceipt(const std::string& thread, const std::string& message,
                                const ToolCall& call);
  void startToolReceipt(const std::string& thread, const std::string& message,
                        const ToolCall& call, ToolKind kind);
  void markToolReceiptEffect(const std::string& thread, const std::string& message,
                             const std::string& callID);
  void discardReplayableReceipt(const std::string& thread, const std::string& message,
                                const std::string& callID);
  // The completing statement of a receipt, sealing included; no row
  // changes when the receipt is gone.
  void completeToolReceipt(const std::string& thread, const std::string& message,
                           const std::string& callID, const StoredToolResult& result);
  std::vector<UncertainToolCall> uncertainToolCalls(const std::string& thread,
                                                    const std::string& message);
  // Runs `writes` (receipts, checkpoints, run records) in one transaction
  // whose commit reaches the disk before this returns; a throw rolls all of
  // them back.
  void durably(const std::function<void()>& writes);

  // ["name", args] compact with sorted keys.
  static std::string toolFingerprint(const std::string& name, const core::JSONValue& args);
  // What the user sees of an uncertain call: invisible and control
  // characters escaped, at most 240 characters.
  static std::string argumentSummary(const core::JSONValue& args);

  // ---- Local command records ----------------------------------------------

  // The stored form of a command rule's tokens (command_rules.tokens): the
  // JSON array of texts, sealed.
  core::Bytes sealedTokenList(const std::vector<std::string>& tokens) const;
  // Throws DataProtectionError, JSONError, or DecodeError when the value is
  // not an array of texts.
  std::optional<std::vector<std::string>> openTokenList(const std::optional<core::Bytes>& data) const;

  // ---- Approved folders and projects ------------------------------------------

  static constexpr std::string_view kDefaultRootSetting = "default_root";
  static constexpr std::size_t kProjectNameLimit = 120;             // characters
  static constexpr std::size_t kProjectInstructionsLimit = 20'000;  // characters
  static constexpr std::size_t kProjectFolderLimit = 20;
  static constexpr std::int64_t kProjectChatLimit = 2000;

  // Approved folders in approval order; folders that vanished or are no
  // directory any more are deleted on the way and left out.
  std::vector<std::string> allowedRoots();
  // Canonicalises and approves; returns the canonical path. ProjectError
  // when it is no directory or the root of the disk.
  std::string approveRoot(const std::string& path);
  // Withdraws the approval; a default that named it moves to the oldest
  // remaining folder (or is cleared).
  void removeRoot(const std::string& path);
  // The stored default when still approved, else the oldest approval.
  std::optional<std::string> defaultRoot();
  // ProjectError unless `path` is exactly one of allowedRoots().
  void setDefaultRoot(const std::string& path);
  // The approved folder that is, or contains, the given folder.
  std::optional<std::string> approvedRoot(const std::string& containing);

  // The account's projects, sorted by name as a file manager sorts.
  std::vector<DesktopProject> desktopProjects(const AccountScope& scope);
  // Creates (no id) or updates (an existing id) a project. Every check runs
  // before anything is written (ProjectError); the write and the read-back
  // land together or not at all.
  DesktopProject saveProject(const std::optional<std::string>& id, const std::string& name,
                             const std::vector<std::string>& folders,
                             const std::string& primaryFolder, const std::string& instructions,
                             const AccountScope& scope);
  // True when a project was deleted; its chat links go with it.
  bool deleteProject(const std::string& id, const AccountScope& scope);
  // Moves the chat into the project, or out of any project (no id). An
  // unknown project leaves the chat in none and throws ProjectError; a
  // failing write leaves the chat where it was.
  void setProject(const std::optional<std::string>& projectID, const std::string& chatId,
                  const AccountScope& scope);
  std::optional<DesktopProject> project(const std::string& chatId, const AccountScope& scope);

  // ---- Offline chats and offline sessions ---------------------------------

  using LocalStoreError = agent::LocalStoreError;

  static constexpr std::size_t kLocalRecordLimit = 4'194'304;   // UTF-8 bytes of JSON
  static constexpr std::size_t kOfflineSessionLimit = 524'288;  // UTF-8 bytes of JSON
  static constexpr std::int64_t kLocalChatListLimit = 500;
  static constexpr std::int64_t kOfflineSessionMaxAgeMillis = 2'592'000'000;
  static constexpr std::int64_t kOfflineSessionFutureSkewMillis = 60'000;

  // The id must match ^[A-Za-z0-9_-]{1,128}$ and start with "offline-"
  // (LocalStoreError invalid); with `merge` the document's fields go over
  // the stored ones, without it they replace the whole document.
  void saveLocalChat(const AccountScope& scope, const std::string& id,
                     const LocalDocument& document, bool merge);
  // The stored object with "id", "createdAt" and "updatedAt" from the row.
  std::optional<core::JSONValue> localChatRecord(const AccountScope& scope, const std::string& id);
  std::optional<LocalDocument> localChatData(const AccountScope& scope, const std::string& id);
  // Most recently updated first; at most kLocalChatListLimit.
  std::vector<LocalDocument> localChats(const AccountScope& scope, std::int64_t limit);
  // Deletes the chat, its messages and its runtime data together; true when
  // a chat row was deleted.
  bool deleteLocalChat(const AccountScope& scope, const std::string& id,
                       const std::set<std::string>& activeThreads);
  // A stored message keeps its first chat; its chat moves to the top.
  void saveLocalMessage(const AccountScope& scope, const std::string& id,
                        const std::string& chatId, const LocalDocument& document, bool merge);
  // Merges `fields` into an existing message (LocalStoreError not_found).
  void updateLocalMessage(const AccountScope& scope, const std::string& id,
                          const LocalDocument& fields);
  void deleteLocalMessage(const AccountScope& scope, const std::string& id);
  // Oldest first, each with "id", "chatId" and "createdAt".
  std::vector<LocalDocument> localChatMessages(const AccountScope& scope, const std::string& chatId);

  // Stores the record (an object; anything else as {}) with "verifiedAt" = now.
  void saveOfflineSession(const std::string& uid, const std::optional<std::string>& tenant,
                          const std::string& environment, const core::JSONValue& record);
  // Absent unless verified within the last 30 days (and at most a minute
  // ahead of the clock).
  std::optional<core::JSONValue> offlineSession(const std::string& uid,
                                                const std::optional<std::string>& tenant,
                                                const std::string& environment);

  // ---- Composer drafts ----------------------------------------------------

  static constexpr std::size_t kDraftTextLimit = 200'000;   // characters
  static constexpr std::size_t kDraftAttachmentLimit = 50;
  static constexpr std::size_t kDraftSealedLimit = 1'000'000;  // bytes
  static constexpr std::int64_t kDraftMaxAgeMillis = 604'800'000;
  static constexpr std::int64_t kDraftMaxCount = 100;

  // SHA-256 hex of the JSON array [uid, locale, environment, chatId or "new-chat"].
  static std::string draftKey(const AccountScope& scope, const std::optional<std::string>& chatId);
  // Stores (sealed), replaces, or for an empty draft deletes. Throws
  // DraftError "unavailable" on a volatile store and "too large" when even
  // without inline data the sealed draft exceeds kDraftSealedLimit.
  void saveDraft(const StoredDraft& draft, const std::string& key);
  std::optional<StoredDraft> loadDraft(const std::string& key);
  void pruneDrafts();

 private:
  // What the last checkpoint saved of a thread holds, by item key, so the
  // next one stores only what changed. Touched under checkpointsMutex_.
  struct SavedChain {
    std::string checkpointID;
    std::vector<AgentMessage> messages;
    // While a run works on the messages (checkpointForRun), only their ids.
    bool lent = false;
    std::vector<std::string> lentIDs;
    // The messages' item keys as runs [first, last], in message order.
    std::vector<std::pair<std::int64_t, std::int64_t>> messageKeys;
    std::map<std::string, std::string> files;
    std::map<std::string, std::int64_t> fileKeys;
    std::int64_t nextKey = 1;
  };

  std::string newCheckpointID() const;
  std::int64_t nextItemKey(const std::string& thread);
  std::optional<CheckpointRecord> loadCheckpoint(const std::string& thread,
                                                const std::optional<std::string>& id, bool lend);
  std::optional<ThreadState> heldState(const std::string& thread, const std::string& checkpointID,
                                       const core::JSONValue& form, bool lend);
  // The texts of the runs one load has opened, by first key: each is taken
  // once, so a run that holds messages and files opens once per load.
  using OpenedRuns = std::map<std::int64_t, std::vector<std::optional<std::string>>>;
  core::JSONValue loadItems(const std::string& thread, const core::JSONValue& keyRanges, OpenedRuns& opened);
  // The stored form of a run of `count` item texts with consecutive keys,
  // given packed: each text after its length in four bytes (little-endian).
  // A longer run is stored so, sealed as one; a run of one is its text sealed.
  core::Bytes sealItemRun(std::string_view packed, std::size_t count) const;
  // The `count` texts of a stored run; a run that does not hold that many is
  // a damaged checkpoint (DecodeError).
  std::vector<std::string> openItemRun(core::ByteView data, std::int64_t count) const;
  // How many of the keys first..last the thread's stored runs hold (its
  // checkpoints' own and the moved ones).
  std::int64_t storedItemCount(const std::string& thread, std::int64_t first, std::int64_t last);
  std::optional<std::vector<std::pair<std::int64_t, std::int64_t>>> referencedItemKeys(const std::string& thread,
                                                                                        bool pinnedOnly);
  // Before pruning: the items of the unpinned checkpoints that a pinned one
  // names move to checkpoint_item_runs.
  void keepNamedItemsOfPrunedCheckpoints(const std::string& thread);
  void collectUnreferencedItems(const std::string& thread);
  void forgetChain(const std::string& thread);
  void forgetAllChains();
  void reclaimFreePages() noexcept;
  std::optional<DesktopProject> projectFromRow(const core::SQLRow& row);
  void writeLocalMessage(const AccountScope& scope, const std::string& id,
                         const std::string& chatId, const LocalDocument& document, bool merge);
  bool keyOpensStoredData() const;
  void writeKeyCheck();

  core::DataProtection protection_;
  const core::Clock& clock_;
  core::UuidSource& ids_;
  std::filesystem::path path_;
  std::unique_ptr<core::SQLiteDatabase> db_;
  std::mutex checkpointsMutex_;
  std::map<std::string, SavedChain> chains_;
};

}  // namespace corvane::agent
