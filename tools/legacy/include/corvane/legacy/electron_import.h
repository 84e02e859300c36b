#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/agent/runtime/account_scope.h"
#include "corvane/agent/runtime/checkpoint_record.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/core/bytes.h"
#include "corvane/core/data_protection.h"
#include "corvane/core/error.h"
#include "corvane/core/json_value.h"
#include "corvane/core/secret_store.h"
#include "corvane/core/sql_value.h"

struct sqlite3;

namespace corvane::legacy {

// The one-time import of the earlier desktop application's data (its agent
// database, recordings and key) into the runtime store and the recordings
// folder. The earlier files are only ever read: the database through a
// private copy, every file without following a link.

// ---- Errors -----------------------------------------------------------------

enum class ElectronImportErrorCode { keyRequired, corrupt, busy, volatileStore, invalidScope, insufficientSpace };

class ElectronImportError : public TypedError<ElectronImportErrorCode> {
 public:
  explicit ElectronImportError(ElectronImportErrorCode code, const std::string& detail = {});
};

enum class ElectronKeyErrorCode { keychain, noKeyFile, notFound, denied, invalidKeyFile };

class ElectronKeyError : public TypedError<ElectronKeyErrorCode> {
 public:
  explicit ElectronKeyError(ElectronKeyErrorCode code, std::int32_t status = 0);
  std::int32_t status() const noexcept { return status_; }

 private:
  std::int32_t status_ = 0;
};

// ---- Sources ----------------------------------------------------------------

struct ElectronImportSource {
  enum class Kind { brand, shared385 };

  std::filesystem::path profile;  // holds "local-runtime" and/or "recordings"
  Kind kind = Kind::brand;
  std::string projectId;

  std::filesystem::path databaseURL() const { return profile / "local-runtime" / "deep-agent-checkpoints.sqlite"; }
  std::filesystem::path recordingsURL() const { return profile / "recordings"; }
  std::filesystem::path keyFileURL() const { return profile / "ifaaugd-ahfx-tub"; }

  static std::string_view rawText(Kind kind) noexcept { return kind == Kind::brand ? "brand" : "shared385"; }

  friend bool operator==(const ElectronImportSource&, const ElectronImportSource&) = default;
};

// The earlier application's folder name of an edition and its product name.
inline constexpr std::string_view kSharedLegacyFolder = "velmora";
inline constexpr std::string_view kLegacyKeyFileName = "ifaaugd-ahfx-tub";

// Up to two sources, the edition's folder first, then the shared one. Each
// name is looked for in the given base folders in order (on Linux the
// configuration home, then the data home); the first plain directory that
// holds "local-runtime" or "recordings" counts. Never fails.
std::vector<ElectronImportSource> findSources(const std::vector<std::filesystem::path>& baseFolders,
                                              std::string_view brandFolder, const std::string& projectId);

// ---- Guarded file access ----------------------------------------------------

// A real directory (no link at the end, none anywhere in the path).
bool isPlainDirectory(const std::filesystem::path& path);

struct FileSignature {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
  friend bool operator==(const FileSignature&, const FileSignature&) = default;
};
// None when the path does not exist; corrupt unless a regular file with one link.
std::optional<FileSignature> fileSignature(const std::filesystem::path& path);
// The whole regular, single-link file of 1 to maxBytes bytes, opened without
// following a link; corrupt otherwise.
core::Bytes readRegularFile(const std::filesystem::path& path, std::size_t maxBytes);

// ---- Sealed values ("AES1:") ---------------------------------------------------

// Unsealed bytes come back unchanged; a sealed value without a key is
// keyRequired, a malformed one corrupt; a failing tag passes the cipher's
// error (recordings::EncryptedAudioError) on.
core::Bytes openLegacyValue(core::ByteView value, const std::optional<core::SymmetricKey>& key,
                            std::optional<core::ByteView> associatedData = std::nullopt);
std::string sealLegacyValue(core::ByteView value, const core::SymmetricKey& key, core::ByteView associatedData);
std::string openLegacyText(core::ByteView value, const std::optional<core::SymmetricKey>& key);
std::string stringRepairingUTF8(core::ByteView bytes);

// ---- The earlier application's key ------------------------------------------

namespace data_key {
// The keyring item of the earlier application's safe storage: service
// appName + " Safe Storage", account appName.
core::SecretItemId keyringItem(std::string_view appName);
// Throws ElectronKeyError.
core::Bytes keychainPassword(std::string_view appName, core::SecretStore& secrets);
core::SymmetricKey decryptKeyFile(core::ByteView file, core::ByteView password);
core::SymmetricKey parseKeyText(std::string_view text);
// The key file first (noKeyFile before the keyring is asked), then the
// keyring's password, then the key file opened with it.
core::SymmetricKey load(const std::filesystem::path& profile, std::string_view appName, core::SecretStore& secrets);
// The other direction, for fixtures and tests: the key file of a key.
core::Bytes encryptKeyFile(const core::SymmetricKey& key, core::ByteView password);
}  // namespace data_key

// PBKDF2 with HMAC-SHA1 (the earlier key file's derivation).
core::Bytes pbkdf2HmacSha1(core::ByteView password, core::ByteView salt, std::uint32_t iterations,
                           std::size_t length);

// ---- Snapshots --------------------------------------------------------------------

using SourceRow = std::map<std::string, core::SQLValue, std::less<>>;

// The bytes free for this user on the volume of a folder; none when unknown.
using FreeSpaceProvider = std::function<std::optional<std::uint64_t>(const std::filesystem::path& folder)>;
std::optional<std::uint64_t> freeSpaceOf(const std::filesystem::path& folder);

// What the free space must still hold after a snapshot is copied.
inline constexpr std::uint64_t kSnapshotSpareBytes = 256ull * 1024 * 1024;

// A private read-only copy of the earlier database (with its log folded in).
// The copy keeps the files' holes: only the bytes the files really hold on
// the disk are written, and those are checked against the free space of the
// work directory (with kSnapshotSpareBytes to spare) before anything is
// copied.
class ElectronSnapshot {
 public:
  // None when the database does not exist. Throws ElectronImportError
  // corrupt or busy, insufficientSpace (nothing copied), or a file-system
  // error. `freeSpace` overrides the free-space query.
  static std::unique_ptr<ElectronSnapshot> create(const std::filesystem::path& database,
                                                  const std::filesystem::path& workDirectory,
                                                  const FreeSpaceProvider& freeSpace = {});
  ~ElectronSnapshot();
  ElectronSnapshot(const ElectronSnapshot&) = delete;
  ElectronSnapshot& operator=(const ElectronSnapshot&) = delete;

  // Throws ElectronImportError corrupt.
  std::vector<SourceRow> query(std::string_view sql, const std::vector<core::SQLValue>& params = {}) const;
  std::set<std::string> columns(std::string_view table) const;
  // The table check; an error counts as no table.
  bool hasTable(std::string_view table) const;
  void close();
  const std::filesystem::path& folder() const noexcept { return folder_; }

 private:
  ElectronSnapshot() = default;
  sqlite3* handle_ = nullptr;
  std::filesystem::path folder_;
};

struct SourceThread {
  std::string threadID;
  std::string chatID;
  std::optional<std::int64_t> expiresAt;
  std::int64_t lastAccessedAt = 0;
};

std::vector<SourceThread> sourceThreads(const ElectronSnapshot& snapshot, const agent::AccountScope& scope);

// ---- Checkpoint states ----------------------------------------------------------

struct DecodedCheckpoint {
  std::int64_t createdAt = 0;
  agent::ThreadState state;
};
// Throws ElectronImportError corrupt / keyRequired, the opener's and the
// JSON parser's errors.
DecodedCheckpoint decodeCheckpoint(const std::optional<std::string>& type, core::ByteView data,
                                   const std::optional<core::SymmetricKey>& key);
std::optional<agent::AgentMessage> legacyMessage(const core::JSONValue& element);
std::optional<std::int64_t> legacyTimestampMillis(std::string_view text);

// ---- The run --------------------------------------------------------------------------

struct ElectronImportProbe {
  std::int64_t threads = 0;
  std::int64_t offlineChats = 0;
  std::int64_t projects = 0;
  std::int64_t recordingFolders = 0;
  bool needsKey = false;

  bool hasData() const noexcept { return threads + offlineChats + projects + recordingFolders > 0; }
  friend bool operator==(const ElectronImportProbe&, const ElectronImportProbe&) = default;
};

struct ElectronImportResult {
  std::int64_t chats = 0;
  std::int64_t threads = 0;
  std::int64_t checkpoints = 0;
  std::int64_t offlineChats = 0;
  std::int64_t offlineMessages = 0;
  std::int64_t projects = 0;
  std::int64_t goals = 0;
  std::int64_t commandSettings = 0;
  std::int64_t commandRules = 0;
  std::int64_t fileChanges = 0;
  std::int64_t recordings = 0;
  std::int64_t skipped = 0;

  friend bool operator==(const ElectronImportResult&, const ElectronImportResult&) = default;
};

class ElectronImporter {
 public:
  // Without a work directory: the folder of the runtime database (the
  // system's temporary folder for an in-memory store).
  ElectronImporter(agent::RuntimeStore& store, std::optional<std::filesystem::path> recordingsDirectory,
                   std::optional<core::SymmetricKey> recordingKey,
                   std::optional<std::filesystem::path> workDirectory = std::nullopt);

  bool hasImported(const ElectronImportSource& source, const agent::AccountScope& scope);
  std::optional<std::string> choice(const agent::AccountScope& scope);
  void setChoice(const std::optional<std::string>& choice, const agent::AccountScope& scope);
  // What the source holds for the scope. A probe that finds nothing is
  // recorded ("electron-import-checked.<importKey>", with the state of the
  // earlier files) and answers at once, without copying the database again,
  // while those files stay as they were; one that could not look (no room
  // for the copy, or the database changed meanwhile) records nothing.
  ElectronImportProbe probe(const ElectronImportSource& source, const agent::AccountScope& scope);
  // Whether the last probe found nothing and the earlier files are unchanged.
  bool checkedEmpty(const ElectronImportSource& source, const agent::AccountScope& scope);
  // Overrides the free-space query of the snapshots (tests).
  void setFreeSpace(FreeSpaceProvider freeSpace) { freeSpace_ = std::move(freeSpace); }
  // Throws ElectronImportError invalidScope / volatileStore (before any
  // earlier file is touched), the snapshot's errors, or the store's error
  // when the import record cannot be written.
  ElectronImportResult run(const ElectronImportSource& source, const agent::AccountScope& scope,
                           const std::optional<core::SymmetricKey>& key);

  static std::string importKey(const ElectronImportSource& source, const agent::AccountScope& scope);
  static std::string accountHash(const agent::AccountScope& scope);
  static std::string checkKey(const ElectronImportSource& source, const agent::AccountScope& scope);

  const std::optional<std::filesystem::path>& recordingsDirectory() const noexcept { return recordingsDirectory_; }
  const std::filesystem::path& workDirectory() const noexcept { return workDirectory_; }

  // The steps, in the order the run calls them.
  void importThreads(const ElectronSnapshot& s, const agent::AccountScope& scope,
                     const std::optional<core::SymmetricKey>& key, ElectronImportResult& result,
                     std::set<std::string>& chatIDs);
  void importOfflineChats(const ElectronSnapshot& s, const agent::AccountScope& scope,
                          const std::optional<core::SymmetricKey>& key, ElectronImportResult& result,
                          std::set<std::string>& chatIDs);
  void importProjects(const ElectronSnapshot& s, const agent::AccountScope& scope,
                      const std::optional<core::SymmetricKey>& key, ElectronImportResult& result);
  void importGoals(const ElectronSnapshot& s, const agent::AccountScope& scope,
                   const std::optional<core::SymmetricKey>& key, ElectronImportResult& result);
  void importCreatedFiles(const ElectronSnapshot& s, const agent::AccountScope& scope);
  void importCommandSettings(const ElectronSnapshot& s, const agent::AccountScope& scope,
                             const std::optional<core::SymmetricKey>& key, ElectronImportResult& result);
  void importRecordings(const ElectronImportSource& source, const agent::AccountScope& scope,
                        const std::optional<core::SymmetricKey>& key, ElectronImportResult& result);

 private:
  void recordImport(const ElectronImportSource& source, const agent::AccountScope& scope,
                    const ElectronImportResult& result);
  bool importOneRecording(const ElectronImportSource& source, const std::string& id,
                          const core::JSONValue& manifest, const std::optional<core::SymmetricKey>& key,
                          const std::string& env);

  agent::RuntimeStore& store_;
  std::optional<std::filesystem::path> recordingsDirectory_;
  std::optional<core::SymmetricKey> recordingKey_;
  std::filesystem::path workDirectory_;
  FreeSpaceProvider freeSpace_;
};

struct AudioConversion {
  std::uint32_t sampleRate = 0;
  std::uint64_t pcmBytes = 0;
};
// The earlier "audio.wav" (plain WAV or an encrypted recording file under
// the earlier key) into a new encrypted recording file under this
// application's key, piece by piece.
AudioConversion convertRecordingAudio(const std::filesystem::path& source,
                                      const std::optional<core::SymmetricKey>& sourceKey,
                                      const std::filesystem::path& destination,
                                      const core::SymmetricKey& destinationKey, const std::string& recordingID);

}  // namespace corvane::legacy
