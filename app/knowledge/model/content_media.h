#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <stop_token>
#include <string>

#include "corvane/backend/document_value.h"
#include "corvane/core/json_value.h"
#include "knowledge/model/content_item.h"

namespace corvane::backend {
class Backend;
}

namespace corvane::knowledge {

// Every refused or unusable media reference, missing or forbidden alike.
class ContentUnavailable : public std::runtime_error {
 public:
  ContentUnavailable() : std::runtime_error("FILE.UNAVAILABLE") {}
};
// A stored file name that is no plain file name.
class ContentInvalidName : public std::runtime_error {
 public:
  ContentInvalidName() : std::runtime_error("FILE.INVALID_NAME") {}
};

inline constexpr std::int64_t kMaxProtectedMediaBytes = 536870912;

// Turns the media references of content items into addresses the views can
// load: the object store's download address of public media ("openbaar/",
// "flamelink/media/"), or a private local copy of the tenant's protected
// documents ("tenantDocs/<tenant>/"), fetched through "getContentMedia" into
// its own folder under <temp>/native-content/<uuid>/ and removed with the
// object. Every call re-checks that the user who made it is still signed in.
// Blocking; safe from any thread.
class NativeContentMedia {
 public:
  struct Services {
    backend::Backend* backend = nullptr;  // "bestanden", the object store
    // Whether the user and sign-in tenant the window was opened for are still
    // the signed-in ones (session::ownerSignedInCheck); unset: nobody is.
    std::function<bool()> ownerSignedIn;
    // A callable function of region europe-west1 without a time-out of its own.
    std::function<core::JSONValue(const std::string& name, const core::JSONValue& payload, std::stop_token)> call;
    // Fetches an https address into `file`; returns the HTTP status. The
    // system's HTTP client when unset.
    std::function<int(const std::string& url, const std::filesystem::path& file, std::stop_token)> download;
    // Where "native-content/" lives; the system's temporary folder when empty.
    std::filesystem::path temporaryFolder;
  };

  NativeContentMedia(Services services, std::string tenant);
  ~NativeContentMedia();
  NativeContentMedia(const NativeContentMedia&) = delete;
  NativeContentMedia& operator=(const NativeContentMedia&) = delete;

  const std::string& tenant() const noexcept { return tenant_; }

  // A remote address ("https://", "file://" of the embedded store) or the
  // absolute path of a local copy. Throws ContentUnavailable or
  // ContentInvalidName; errors of the backend pass unchanged.
  std::string url(const std::string& mediaID, const NativeContentItem& item, std::stop_token stop = {});
  backend::DocumentData fileRecord(const std::string& mediaID, const NativeContentItem& item, std::stop_token stop = {});
  core::JSONValue authorizedMedia(const std::string& mediaID, const NativeContentItem& item, std::stop_token stop = {});
  std::filesystem::path localCopy(const std::string& mediaID, const NativeContentItem& item, std::stop_token stop = {});

  // The folders of local copies made so far.
  std::set<std::filesystem::path> localDirectories() const;

  // A file name made safe for the local file system (the part after the
  // last separator, reserved characters replaced by "_"); throws
  // ContentInvalidName when nothing usable is left.
  static std::string sanitizedFileName(std::string_view name);
  // The stored name unchanged, or ContentInvalidName when it is empty, ".",
  // "..", holds a separator or NUL, or is longer than 1024 bytes.
  static std::string validatedFileName(std::string_view name);

 private:
  void requireSameUser() const;
  std::filesystem::path download(const std::string& url, const std::string& fileName, std::int64_t size,
                                 std::stop_token stop);
  std::string key(const std::string& mediaID, const NativeContentItem& item) const;

  Services services_;
  const std::string tenant_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> cachedURLs_;
  std::set<std::string> localURLs_;  // keys whose address is a local copy
  std::map<std::string, backend::DocumentData> files_;
  std::set<std::filesystem::path> localDirectories_;
};

}  // namespace corvane::knowledge
