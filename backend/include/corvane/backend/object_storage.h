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
#include <vector>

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

// One level of the store under a folder: the objects directly inside it and
// the sub-folders holding more (paths ending in '/'), each in path order.
struct ListResult {
  std::vector<std::string> items;
  std::vector<std::string> prefixes;
  // Present while there is more: pass it as ListOptions::pageToken.
  std::optional<std::string> nextPageToken;
};

struct ListOptions {
  // Items and prefixes per answer (1..1000); all when absent.
  std::optional<int> maxResults;
  std::optional<std::string> pageToken;
};

// One level of `paths` (every object path of the store, any order) under
// `folder`, paged as `options` says; the local store lists through it.
// BackendError(invalidArgument) for a bad maxResults.
ListResult listLevel(const std::vector<std::string>& paths, const std::string& folder, const ListOptions& options);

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

  // putBytes that reports the bytes sent (at least once, at the total).
  virtual ObjectMetadata putBytes(const std::string& objectPath, core::ByteView bytes, const UploadOptions& options,
                                  const TransferProgress& progress, std::stop_token stop = {});
  // The object's bytes; resourceExhausted (and nothing kept) when it is
  // larger than `maxBytes`, notFound when there is no such object.
  virtual core::Bytes getBytes(const std::string& objectPath, std::int64_t maxBytes, std::stop_token stop = {});
  // A URL that reads the object without signing in; notFound when there
  // is no such object, failedPrecondition when the store gives none.
  virtual std::string downloadUrl(const std::string& objectPath, std::stop_token stop = {});
  // The level under `folder` ("" for the top, else an object path naming
  // a folder, without the trailing '/').
  virtual ListResult list(const std::string& folder, const ListOptions& options = {}, std::stop_token stop = {});
};

}  // namespace corvane::backend
