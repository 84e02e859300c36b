#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "corvane/backend/object_storage.h"
#include "corvane/core/clock.h"
#include "corvane/core/sqlite_database.h"

namespace corvane::backend::local {

// Objects as files in one private folder, metadata in SQLite. A content file
// is named by the SHA-256 of its object path plus a fresh random part, so no
// object path — whatever it contains — can name a file outside the folder,
// and an upload never writes over content that metadata still names.
//
// Crash safety, with any number of processes on the folder:
//  - an upload writes a locked temporary file, then (holding the file's
//    write lock) renames it to its new name and commits the metadata that
//    names it; the content it replaced is removed only after that commit;
//  - a delete commits first and removes the content afterwards;
//  - opening sweeps, under the write lock, content no metadata names and
//    temporary files whose writer is gone (their lock is free);
//  - a download checks the size and SHA-256 kept in the metadata.
class LocalObjectStorage final : public ObjectStorage {
 public:
  // `sqlite` is a connection of this store's own: its transactions must not
  // take in statements of other users of the file.
  LocalObjectStorage(std::filesystem::path folder, std::shared_ptr<core::SQLiteDatabase> sqlite,
                     core::Clock& clock);
  static const std::vector<std::string>& migrations();

  ObjectMetadata putFile(const std::string& objectPath, const std::filesystem::path& file,
                         const UploadOptions& options, const TransferProgress& progress,
                         std::stop_token stop) override;
  ObjectMetadata putBytes(const std::string& objectPath, core::ByteView bytes, const UploadOptions& options,
                          std::stop_token stop) override;
  ObjectMetadata downloadToFile(const std::string& objectPath, const std::filesystem::path& file,
                                const TransferProgress& progress, std::stop_token stop) override;
  // Written in 64 KiB chunks, with progress after each.
  ObjectMetadata putBytes(const std::string& objectPath, core::ByteView bytes, const UploadOptions& options,
                          const TransferProgress& progress, std::stop_token stop) override;
  std::string downloadUrl(const std::string& objectPath, std::stop_token stop) override;
  ListResult list(const std::string& folder, const ListOptions& options, std::stop_token stop) override;
  ObjectMetadata metadata(const std::string& objectPath, std::stop_token stop) override;
  void remove(const std::string& objectPath, std::stop_token stop) override;

  // Removes content files no metadata names and abandoned temporary files;
  // the number removed.
  std::size_t sweep();

 private:
  struct Stored {
    ObjectMetadata metadata;
    std::filesystem::path content;
    std::optional<std::string> sha256;
  };
  template <class ReadChunk>
  ObjectMetadata store(const std::string& objectPath, const UploadOptions& options, std::int64_t total,
                       ReadChunk&& read, const TransferProgress& progress, const std::stop_token& stop);
  std::optional<Stored> find(const std::string& objectPath);
  // Runs `body` inside BEGIN IMMEDIATE on this store's connection.
  template <class F>
  void writeTransaction(F&& body);

  std::filesystem::path folder_;
  std::shared_ptr<core::SQLiteDatabase> sqlite_;
  core::Clock& clock_;
  // Keeps a transaction's statements together on the connection.
  std::mutex mutex_;
};

}  // namespace corvane::backend::local
