#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "corvane/backend/document_value.h"
#include "corvane/foundation/drive_links.h"
#include "files/cloud_file_item.h"

namespace corvane::backend {
class Backend;
}
namespace corvane::foundation {
class FunctionGateway;
}

namespace corvane::files {

// The links and what a row shows of them live with the settings' drive
// section; an upload offers the active ones.
using foundation::DriveLink;
using foundation::externalDriveFolderName;
using foundation::externalDriveIcon;
using foundation::externalDriveTitleKey;

// The backend asks for (new) permission of the connector behind a link.
class DriveConnectRequired : public std::runtime_error {
 public:
  DriveConnectRequired(std::string connector, std::vector<std::string> permissions)
      : std::runtime_error("EXTERNAL_DRIVE.CONNECT_REQUIRED"),
        provider(std::move(connector)),
        scopes(std::move(permissions)) {}
  std::string provider;
  std::vector<std::string> scopes;
};

// Any other failure of a drive upload or of the connector sign-in.
class DriveUploadFailed : public std::runtime_error {
 public:
  DriveUploadFailed() : std::runtime_error("drive upload failed") {}
};

// The backend calls of an upload to a linked drive and the connector's
// browser sign-in. Blocking: callers run it on a worker thread.
class DriveUpload {
 public:
  static constexpr double kUploadTimeoutSeconds = 330;
  static constexpr std::chrono::seconds kPollInterval{1};
  static constexpr std::chrono::seconds kSignInLimit{600};

  // How the sign-in waits and tells the time (tests script both), opens the
  // browser and learns that the user stopped waiting.
  struct SignIn {
    std::function<void(const std::string& url)> openBrowser;
    std::function<bool()> cancelled;
    // Waits; false when the wait was interrupted.
    std::function<bool(std::chrono::seconds, std::stop_token)> pause;
    std::function<std::chrono::steady_clock::time_point()> now;
  };

  DriveUpload(backend::Backend& backend, foundation::FunctionGateway& gateway) : backend_(backend), gateway_(gateway) {}

  // The active links of the user, oldest first. Throws the read's error.
  std::vector<DriveLink> loadLinks(const std::string& uid, std::stop_token stop = {}) const;
  // Sends one stored file to one link. Throws DriveConnectRequired or
  // DriveUploadFailed.
  void upload(const CloudFileItem& item, const std::string& linkId, std::stop_token stop = {}) const;
  // The connector sign-in in the browser, polled every second for at most
  // 600 seconds. Throws DriveUploadFailed, core::CancelledError (the user
  // stopped waiting) or a callable's error unchanged.
  void authorize(const std::string& provider, const std::vector<std::string>& scopes,
                 const std::optional<std::string>& microsoftTenantId, const SignIn& signIn,
                 std::stop_token stop = {}) const;

 private:
  backend::Backend& backend_;
  foundation::FunctionGateway& gateway_;
};

}  // namespace corvane::files
