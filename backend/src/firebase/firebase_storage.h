#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "corvane/backend/backend.h"
#include "corvane/backend/object_storage.h"
#include "corvane/core/http_client.h"

namespace corvane::backend::firebase {

class FirebaseAuth;

// Objects of one bucket over the Storage REST protocol: small uploads in one
// multipart request, larger files through a resumable session sent in chunks
// (progress after each, cancel between and during them).
class FirebaseStorage final : public ObjectStorage {
 public:
  FirebaseStorage(core::HttpClient& http, const FirebaseConfig& firebase, FirebaseAuth& auth,
                  std::size_t resumableThreshold, std::size_t chunkSize);

  ObjectMetadata putFile(const std::string& objectPath, const std::filesystem::path& file,
                         const UploadOptions& options = {}, const TransferProgress& progress = {},
                         std::stop_token stop = {}) override;
  ObjectMetadata putBytes(const std::string& objectPath, core::ByteView bytes,
                          const UploadOptions& options = {}, std::stop_token stop = {}) override;
  ObjectMetadata downloadToFile(const std::string& objectPath, const std::filesystem::path& file,
                                const TransferProgress& progress = {}, std::stop_token stop = {}) override;
  // Above the resumable threshold through a resumable session in chunks,
  // with progress after each.
  ObjectMetadata putBytes(const std::string& objectPath, core::ByteView bytes, const UploadOptions& options,
                          const TransferProgress& progress, std::stop_token stop = {}) override;
  std::string downloadUrl(const std::string& objectPath, std::stop_token stop) override;
  ListResult list(const std::string& folder, const ListOptions& options, std::stop_token stop) override;
  ObjectMetadata metadata(const std::string& objectPath, std::stop_token stop = {}) override;
  void remove(const std::string& objectPath, std::stop_token stop = {}) override;

 private:
  std::string bucketUrl() const;
  std::string objectUrl(const std::string& objectPath) const;
  core::HttpRequest request(std::string method, std::string url, std::stop_token stop);
  ObjectMetadata multipart(const std::string& objectPath, std::string_view bytes,
                           const UploadOptions& options, std::stop_token stop);
  // Fills the buffer with the next `length` bytes of the upload; false when
  // the source cannot give them.
  using ReadChunk = std::function<bool(char* buffer, std::size_t length)>;
  // `source` names what is read, for errors.
  ObjectMetadata resumable(const std::string& objectPath, std::uint64_t size, const ReadChunk& read,
                           const std::string& source, const UploadOptions& options,
                           const TransferProgress& progress, std::stop_token stop);

  core::HttpClient& http_;
  FirebaseConfig firebase_;
  FirebaseAuth& auth_;
  std::size_t resumableThreshold_;
  std::size_t chunkSize_;
};

// Object metadata from the REST resource {"name", "size", "contentType",
// "updated", "metadata"}.
ObjectMetadata decodeObjectMetadata(const core::JSONValue& resource);

}  // namespace corvane::backend::firebase
