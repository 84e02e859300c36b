/*
 * Sends a stored file to a user's external drive through backend functions and runs the browser
 * sign-in when the drive needs one. upload reports that need as DriveConnectRequired, carrying the
 * provider and scopes that authorize takes; authorize then starts the sign-in, opens the page and
 * polls until it is completed, failed, cancelled or out of time. It does not upload again itself.
 */
#include "files/drive_upload.h"

#include "corvane/backend/backend.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/query.h"
#include "corvane/core/cancellation.h"
#include "corvane/core/json_value.h"
#include "corvane/foundation/backend_callable.h"

namespace corvane::files {

namespace {

// Only a plain https page with a host goes to the browser.
bool secureAddress(const std::string& url) {
  constexpr std::string_view scheme = "https://";
  // Must be longer than the scheme, which is compared in lower case only.
  if (url.size() <= scheme.size() || url.compare(0, scheme.size(), scheme) != 0) return false;
  const std::string rest = url.substr(scheme.size());
  const auto end = rest.find_first_of("/?#");
  const std::string authority = rest.substr(0, end);
  // The host part ends at the first "/", "?" or "#". An "@" in it would put other text before the
  // real host, so such an address is refused.
  if (authority.empty() || authority.find('@') != std::string::npos) return false;
  for (const char c : url) {
    // The cast keeps bytes above 0x7F from counting as negative, and so as control characters,
    // where char is signed. Backslashes are refused because browsers may read them as slashes.
    if (static_cast<unsigned char>(c) <= 0x20 || c == '\\') return false;
  }
  return true;
}

}  // namespace

std::vector<DriveLink> DriveUpload::loadLinks(const std::string& uid, std::stop_token stop) const {
  auto links = foundation::readDriveLinks(backend_.database(), uid, stop);
  std::erase_if(links, [](const DriveLink& link) { return !foundation::driveLinkActive(link.data); });
  return links;
}

void DriveUpload::upload(const CloudFileItem& item, const std::string& linkId, std::stop_token stop) const {
  try {
    foundation::BackendCallable(gateway_, "uploadToExternalDrive", kUploadTimeoutSeconds)
        .call(core::JSONValue::object({{"fileId", item.id}, {"koppelingId", linkId}}), stop);
  } catch (const backend::FunctionsError& error) {
    const core::JSONValue& details = error.details();
    // The error text is a key; without a provider name in the details it ends as a plain failure.
    if (std::string_view(error.what()) == "EXTERNAL_DRIVE.CONNECT_REQUIRED" && details.isObject()) {
      if (const core::JSONValue* provider = details.member("provider"); provider && provider->isString()) {
        std::vector<std::string> scopes;
        bool allTexts = true;
        if (const core::JSONValue* list = details.member("scopes"); list && list->isArray()) {
          for (const auto& scope : *list->arrayValue()) {
            if (!scope.isString()) {
              allTexts = false;
              break;
            }
            scopes.push_back(*scope.stringValue());
          }
        } else {
          allTexts = false;
        }
        // All scopes or none: one entry that is not text empties the list, but the sign-in is
        // still asked for.
        if (!allTexts) scopes.clear();
        throw DriveConnectRequired(*provider->stringValue(), std::move(scopes));
      }
    }
    throw DriveUploadFailed();
  } catch (const DriveConnectRequired&) {
    throw;
  } catch (const std::exception&) {
    throw DriveUploadFailed();
  }
}

void DriveUpload::authorize(const std::string& provider, const std::vector<std::string>& scopes,
                            const std::optional<std::string>& microsoftTenantId, const SignIn& signIn,
                            std::stop_token stop) const {
  core::JSONValue::Array scopeList;
  for (const auto& scope : scopes) scopeList.emplace_back(scope);
  core::JSONValue request = core::JSONValue::object({{"provider", provider}, {"scopes", core::JSONValue(scopeList)}});
  if (provider == "Microsoft" && microsoftTenantId) {
    request = core::JSONValue::object(
        {{"provider", provider}, {"scopes", core::JSONValue(scopeList)}, {"microsoftTenantId", *microsoftTenantId}});
  }
  core::JSONValue started = foundation::BackendCallable(gateway_, "startConnectorOAuth").call(request, stop);
  // An answer of another kind becomes an empty object, so the checks below find no address and
  // fail in the usual way.
  if (!started.isObject()) started = core::JSONValue::object();
  const auto url = started.string("authorizationUrl");
  const auto attempt = started.string("attemptId");
  if (!url || !secureAddress(*url) || !attempt || attempt->empty()) throw DriveUploadFailed();
  if (signIn.openBrowser) signIn.openBrowser(*url);

  const auto now = [&signIn] { return signIn.now ? signIn.now() : std::chrono::steady_clock::now(); };
  const auto deadline = now() + kSignInLimit;
  // Waits before each question, so the first status is fetched one interval after the browser
  // opens. Without a pause function the loop ends as cancelled instead of polling without a break.
  while (now() < deadline) {
    const bool waited = signIn.pause ? signIn.pause(kPollInterval, stop) : false;
    if (!waited || stop.stop_requested()) throw core::CancelledError();
    if (signIn.cancelled && signIn.cancelled()) throw core::CancelledError();
    core::JSONValue status = foundation::BackendCallable(gateway_, "getConnectorOAuthStatus")
                                 .call(core::JSONValue::object({{"attemptId", *attempt}}), stop);
    if (!status.isObject()) status = core::JSONValue::object();
    // Failure is looked at before completion; when neither flag is true the loop goes on until the
    // deadline, which counts as a failure.
    if (status.flag("failed") == std::optional<bool>(true)) throw DriveUploadFailed();
    if (status.flag("completed") == std::optional<bool>(true)) return;
  }
  throw DriveUploadFailed();
}

}  // namespace corvane::files
