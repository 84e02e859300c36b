#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "composer/composer_files.h"
#include "corvane/backend/document_snapshot.h"

namespace corvane::backend {
class Backend;
}

namespace corvane::composer {

// The user's cloud file library, as the pickers list it. Blocking: called
// on worker threads. Throws corvane::Error when the list cannot be read.
class CloudFileLibrary {
 public:
  virtual ~CloudFileLibrary() = default;
  virtual std::vector<CloudFileRecord> files(std::stop_token stop) = 0;
};

// The "bestanden" records the signed-in user owns in the default database.
class BackendCloudFileLibrary : public CloudFileLibrary {
 public:
  static constexpr std::int64_t kLimit = 500;
  // `backend` must outlive this object.
  BackendCloudFileLibrary(backend::Backend& backend, std::string uid) : backend_(backend), uid_(std::move(uid)) {}
  std::vector<CloudFileRecord> files(std::stop_token stop) override;

 private:
  backend::Backend& backend_;
  std::string uid_;
};

// One "bestanden" record as a library file; none without a stored name or
// a storage folder.
std::optional<CloudFileRecord> readCloudFileRecord(const backend::DocumentSnapshot& snapshot);

}  // namespace corvane::composer
