#pragma once

// Documents read on this computer, kept per account as sealed records in the
// folder "local-documents" of a base folder, with their chunk vectors, and
// composed into a document block for a question. Without a data key nothing
// reaches the disk: records and vectors stay in memory.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "corvane/agent/runtime/account_scope.h"
#include "corvane/core/bytes.h"
#include "corvane/core/clock.h"
#include "corvane/core/data_protection.h"
#include "corvane/core/json_value.h"
#include "corvane/documents/document_context_composer.h"
#include "corvane/documents/extraction.h"
#include "corvane/documents/local_retrieval.h"

namespace corvane::documents {

struct StoredLocalDocument {
  std::string id;
  agent::AccountScope scope;
  std::int64_t createdAt = 0;  // ms since 1970
  std::string fileName;
  std::string mimeType;
  LocalDocumentFormat format = LocalDocumentFormat::text;
  std::string text;
  int pageCount = 0;
  std::vector<std::string> warnings;
  LocalDocumentOCRInfo ocr;
  std::vector<int> visionPages;
  bool incomplete = false;
  std::optional<std::string> image;  // Base64 JPEG thumbnail
  std::optional<std::string> chatId;

  bool operator==(const StoredLocalDocument&) const = default;
  core::JSONValue toJSON() const;
  // Throws core::JSONError or DecodeError on a missing or mistyped field.
  static StoredLocalDocument fromJSON(const core::JSONValue& json);
};

struct LocalDocumentSummary {
  std::string id;
  std::int64_t createdAt = 0;
  std::string fileName;
  std::string mimeType;
  LocalDocumentFormat format = LocalDocumentFormat::text;
  int pageCount = 0;
  std::vector<std::string> warnings;
  LocalDocumentOCRInfo ocr;
  std::vector<int> visionPages;
  bool incomplete = false;
  std::int64_t chars = 0;  // UTF-16 length of the text
  bool hasImage = false;

  bool operator==(const LocalDocumentSummary&) const = default;
  static LocalDocumentSummary of(const StoredLocalDocument& record);
  core::JSONValue toJSON() const;
};

class LocalDocumentStore;

// The chunk vectors of stored documents, one sealed ".vectors" file per
// document beside its record, found by the text of a chunk. Refers to the
// store, which must outlive it.
class StoredVectorCache final : public ChunkVectorCache {
 public:
  explicit StoredVectorCache(const LocalDocumentStore& store) : store_(&store) {}
  std::map<std::string, Vector> vectors(const std::vector<LocalChunk>& chunks, const std::string& model) override;
  void store(const std::vector<std::pair<LocalChunk, Vector>>& pairs, const std::string& model) override;

 private:
  const LocalDocumentStore* store_;
};

class LocalDocumentStore {
 public:
  static constexpr int retentionDays = 90;

  // Purges expired files of an existing folder at once, so that documents
  // older than the retention are gone even when nothing new is saved.
  LocalDocumentStore(const std::filesystem::path& baseFolder, core::DataProtection protection,
                     core::Clock* clock = nullptr);

  const std::filesystem::path& directory() const noexcept { return directory_; }
  bool isMemoryOnly() const noexcept { return protection_.isKeyless(); }
  std::shared_ptr<StoredVectorCache> vectorCache() const { return std::make_shared<StoredVectorCache>(*this); }

  static bool isValidScope(const agent::AccountScope& scope);
  static bool isValidId(std::string_view id);

  // Extracts and stores. Throws LocalDocumentError ("Invalid scope.",
  // "X-File-Name is required.", "Empty file.", "Het document kon niet lokaal
  // worden opgeslagen."), the extraction's errors and sealing failures.
  LocalDocumentSummary save(const agent::AccountScope& scope, core::ByteView bytes, const std::string& fileName,
                            const std::optional<std::string>& mimeType, const std::optional<std::string>& chatId,
                            LocalDocumentExtractionOptions options);

  std::optional<std::pair<LocalDocumentSummary, std::string>> document(const std::string& id,
                                                                       const agent::AccountScope& scope) const;
  std::vector<StoredLocalDocument> list(const agent::AccountScope& scope) const;
  bool remove(const std::string& id, const agent::AccountScope& scope);
  int deleteAll(const agent::AccountScope& scope, const std::optional<std::vector<std::string>>& chatIds = {});
  int purgeExpired(core::Clock::SystemTime now, int days) const;

  // Throws core::CancelledError (from the ranking).
  LocalDocumentContext context(const agent::AccountScope& scope, const std::vector<std::string>& ids,
                               const std::string& question, ComposeOptions options, std::stop_token stop = {}) const;

  std::optional<StoredLocalDocument> load(const std::string& id, const agent::AccountScope& scope) const;
  // Sealed, through a temporary file of its own and an atomic rename.
  void writeSealed(core::ByteView bytes, const std::string& fileName) const;
  void removeFiles(const std::string& id) const;
  std::vector<std::string> fileNames() const;
  // Model -> text key -> vector.
  std::map<std::string, std::map<std::string, Vector>> loadVectors(const std::string& id) const;

 private:
  std::optional<core::Bytes> readBytes(const std::string& fileName) const;

  std::filesystem::path directory_;
  core::DataProtection protection_;
  core::Clock& clock_;
  mutable std::mutex mutex_;
  mutable std::map<std::string, core::Bytes> memory_;
};

}  // namespace corvane::documents
