#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include "corvane/core/error.h"
#include "corvane/core/http_client.h"

namespace corvane::app {

// The package a manifest check described.
struct UpdateRelease {
  std::string url;
  std::string sha512;  // 128 lower-case hexadecimal digits
  std::optional<std::int64_t> size;

  friend bool operator==(const UpdateRelease&, const UpdateRelease&) = default;
};

// The download job was cancelled (the update card's cancel button).
class UpdateCancelled : public Error {
 public:
  UpdateCancelled() : Error("cancelled") {}
};

struct UpdateDownloadOptions {
  // The package folder "desktop-app-update-<uuid>" is made (0700) in here.
  std::filesystem::path temporaryRoot = std::filesystem::temp_directory_path();
  // More bytes than this fail the download as soon as they arrive.
  std::int64_t maximumSize = 1073741824;
  std::chrono::milliseconds timeout{1'800'000};
  // Fraction received, when the total is known; called on the worker thread.
  std::function<void(double)> onProgress;
};

// Streams the package into a new private folder while hashing it (SHA-512),
// refuses redirects (curl does not follow them here; a 3xx fails the status
// test), an answer other than 200, more than the maximum size, and a digest
// other than the release's. A digest mismatch removes the folder; any other
// failure leaves the partial file. Returns the verified file. Throws
// core::UpdateError with the user's message, UpdateCancelled, or
// core::HttpError for transport failures.
std::filesystem::path downloadUpdatePackage(core::HttpClient& http, const UpdateRelease& release,
                                            const UpdateDownloadOptions& options, std::stop_token stop);

}  // namespace corvane::app
