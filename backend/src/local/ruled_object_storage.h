#pragma once

#include "access_rules.h"
#include "corvane/backend/object_storage.h"

namespace corvane::backend::local {

// The object store of the embedded backend as its public interface gives
// it: every call goes to `inner` once the access rules allow the object for
// the signed-in caller (AccessRules::mayReachObject); a refused transfer,
// metadata, address or removal throws BackendError(permissionDenied) and
// touches nothing, and a listing leaves out what the caller may not read.
class RuledObjectStorage final : public ObjectStorage {
 public:
  // `inner` and `rules` must outlive this object.
  RuledObjectStorage(ObjectStorage& inner, AccessRules& rules) : inner_(inner), rules_(rules) {}

  ObjectMetadata putFile(const std::string& objectPath, const std::filesystem::path& file,
                         const UploadOptions& options, const TransferProgress& progress,
                         std::stop_token stop) override;
  ObjectMetadata putBytes(const std::string& objectPath, core::ByteView bytes, const UploadOptions& options,
                          std::stop_token stop) override;
  ObjectMetadata putBytes(const std::string& objectPath, core::ByteView bytes, const UploadOptions& options,
                          const TransferProgress& progress, std::stop_token stop) override;
  ObjectMetadata downloadToFile(const std::string& objectPath, const std::filesystem::path& file,
                                const TransferProgress& progress, std::stop_token stop) override;
  ObjectMetadata metadata(const std::string& objectPath, std::stop_token stop) override;
  void remove(const std::string& objectPath, std::stop_token stop) override;
  core::Bytes getBytes(const std::string& objectPath, std::int64_t maxBytes, std::stop_token stop) override;
  std::string downloadUrl(const std::string& objectPath, std::stop_token stop) override;
  ListResult list(const std::string& folder, const ListOptions& options, std::stop_token stop) override;

 private:
  void check(const std::string& objectPath, bool write);

  ObjectStorage& inner_;
  AccessRules& rules_;
};

}  // namespace corvane::backend::local
