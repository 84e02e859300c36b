#pragma once

#include <filesystem>
#include <memory>

#include "corvane/backend/object_storage.h"
#include "corvane/core/clock.h"
#include "corvane/core/sqlite_database.h"

namespace corvane::backend::local {

// Objects as files in one private folder. A file is named by the SHA-256 of
// its object path, so no object path — whatever it contains — can name a
// file outside the folder; the metadata lives in SQLite.
class LocalObjectStorage final : public ObjectStorage {
 public:
  LocalObjectStorage(std::filesystem::path folder, std::shared_ptr<core::SQLiteDatabase> sqlite,
                     core::Clock& clock);
  static const std::vector<std::string>& migrations();

  // Where the content of `objectPath` is kept (validated first).
  std::filesystem::path contentFile(const std::string& objectPath) const;

  ObjectMetadata putFile(const std::string& objectPath, const std::filesystem::path& file,
                         const UploadOptions& options, const TransferProgress& progress,
                         std::stop_token stop) override;
  ObjectMetadata putBytes(const std::string& objectPath, core::ByteView bytes, const UploadOptions& options,
                          std::stop_token stop) override;
  ObjectMetadata downloadToFile(const std::string& objectPath, const std::filesystem::path& file,
                                const TransferProgress& progress, std::stop_token stop) override;
  ObjectMetadata metadata(const std::string& objectPath, std::stop_token stop) override;
  void remove(const std::string& objectPath, std::stop_token stop) override;

 private:
  // Streams `read` chunks into a new object.
  template <class ReadChunk>
  ObjectMetadata store(const std::string& objectPath, const UploadOptions& options, std::int64_t total,
                       ReadChunk&& read, const TransferProgress& progress, const std::stop_token& stop);

  std::filesystem::path folder_;
  std::shared_ptr<core::SQLiteDatabase> sqlite_;
  core::Clock& clock_;
};

}  // namespace corvane::backend::local
