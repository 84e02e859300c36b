#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "corvane/backend/backend_error.h"
#include "corvane/core/bytes.h"

namespace corvane::backend {

inline constexpr std::size_t kMaxObjectPathBytes = 1024;

// Throws BackendError(invalidPath) unless `path` is a relative object path of
// 1..1024 bytes of valid UTF-8: '/'-separated segments, none empty, "." or
// "..", no NUL, backslash or control characters, no leading '/'. The same
// rule holds for the local and the remote store, so a path that works in one
// works in the other.
void validateObjectPath(std::string_view path);
bool isValidObjectPath(std::string_view path) noexcept;

struct ObjectMetadata {
  std::string path;
  std::int64_t size = 0;
  std::string contentType;
  std::map<std::string, std::string> customMetadata;
  std::optional<std::chrono::system_clock::time_point> updated;
  friend bool operator==(const ObjectMetadata&, const ObjectMetadata&) = default;
};

struct UploadOptions {
  // Empty means "application/octet-stream".
  std::string contentType;
  std::map<std::string, std::string> customMetadata;
};

// Bytes done so far and the total (the total may be absent for downloads
// of unknown size). Called on the calling thread.
using TransferProgress = std::function<void(std::int64_t done, std::optional<std::int64_t> total)>;

// The object store of the backend (one bucket). Blocking; use from worker
// threads. A cancelled transfer throws BackendError(cancelled) and leaves no
// object (upload) or no partial target file (download) behind.
class ObjectStorage {
 public:
  virtual ~ObjectStorage() = default;

  virtual ObjectMetadata putFile(const std::string& objectPath, const std::filesystem::path& file,
                                 const UploadOptions& options = {},
                                 const TransferProgress& progress = {},
                                 std::stop_token stop = {}) = 0;
  virtual ObjectMetadata putBytes(const std::string& objectPath, core::ByteView bytes,
                                  const UploadOptions& options = {},
                                  std::stop_token stop = {}) = 0;
  // Writes the object to `file` (replacing it atomically); notFound when
  // there is no such object.
  virtual ObjectMetadata downloadToFile(const std::string& objectPath,
                                        const std::filesystem::path& file,
                                        const TransferProgress& progress = {},
                                        std::stop_token stop = {}) = 0;
  // notFound when there is no such object.
  virtual ObjectMetadata metadata(const std::string& objectPath, std::stop_token stop = {}) = 0;
  // Removing a missing object gives notFound.
  virtual void remove(const std::string& objectPath, std::stop_token stop = {}) = 0;
};

}  // namespace corvane::backend
