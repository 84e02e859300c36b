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

const std::string* textOf(const backend::DocumentData& data, const char* key) {
  const auto found = data.find(key);
  return found == data.end() ? nullptr : found->second.stringValue();
}

// Only a plain https page with a host goes to the browser.
bool secureAddress(const std::string& url) {
  constexpr std::string_view scheme = "https://";
  if (url.size() <= scheme.size() || url.compare(0, scheme.size(), scheme) != 0) return false;
  const std::string rest = url.substr(scheme.size());
  const auto end = rest.find_first_of("/?#");
  const std::string authority = rest.substr(0, end);
  if (authority.empty() || authority.find('@') != std::string::npos) return false;
  for (const char c : url) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == '\\') return false;
  }
  return true;
}

}  // namespace

std::string externalDriveTitleKey(const backend::DocumentData& data) {
  const std::string* type = textOf(data, "type");
  const std::string kind = type ? *type : std::string();
  if (kind == "google_drive") return "SETTINGS.EXTERNAL_DRIVE.TYPES.GOOGLE_DRIVE";
  if (kind == "gedeelde_drive") return "SETTINGS.EXTERNAL_DRIVE.TYPES.SHARED_DRIVE";
  if (kind == "sharepoint") return "SETTINGS.EXTERNAL_DRIVE.TYPES.SHAREPOINT";
  if (kind == "onedrive") return "SETTINGS.EXTERNAL_DRIVE.TYPES.ONEDRIVE";
  return "SETTINGS.EXTERNAL_DRIVE.TITLE";
}

std::optional<std::string> externalDriveFolder(const backend::DocumentData& data) {
  if (const std::string* path = textOf(data, "doelFolderPad")) return *path;
  if (const std::string* name = textOf(data, "doelFolderNaam")) return *name;
  return std::nullopt;
}

std::string externalDriveIcon(const backend::DocumentData& data) {
  const std::string* type = textOf(data, "type");
  const std::string kind = type ? *type : std::string();
  if (kind == "sharepoint") return "building.2";
  if (kind == "onedrive") return "cloud";
  if (kind == "gedeelde_drive") return "person.2";
  return "externaldrive.connected.to.line.below";
}

std::vector<DriveLink> DriveUpload::loadLinks(const std::string& uid, std::stop_token stop) const {
  const auto links = backend::CollectionPath::fromSegments({"accounts", uid, "externe-drive-koppelingen"});
  const auto snapshot = backend_.database().query(backend::Query(links).orderBy(backend::FieldPath("aangemaakt")),
                                                  backend::Source::defaultSource, stop);
  std::vector<DriveLink> out;
  for (const auto& document : snapshot.documents) {
    if (!document.exists()) continue;
    const backend::DocumentData& data = *document.data;
    const auto active = data.find("isActief");
    if (active == data.end() || active->second.boolValue() != std::optional<bool>(true)) continue;
    out.push_back({document.id(), data});
  }
  return out;
}

void DriveUpload::upload(const CloudFileItem& item, const std::string& linkId, std::stop_token stop) const {
  try {
    foundation::BackendCallable(gateway_, "uploadToExternalDrive", kUploadTimeoutSeconds)
        .call(core::JSONValue::object({{"fileId", item.id}, {"koppelingId", linkId}}), stop);
  } catch (const backend::FunctionsError& error) {
    const core::JSONValue& details = error.details();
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
  if (!started.isObject()) started = core::JSONValue::object();
  const auto url = started.string("authorizationUrl");
  const auto attempt = started.string("attemptId");
  if (!url || !secureAddress(*url) || !attempt || attempt->empty()) throw DriveUploadFailed();
  if (signIn.openBrowser) signIn.openBrowser(*url);

  const auto now = [&signIn] { return signIn.now ? signIn.now() : std::chrono::steady_clock::now(); };
  const auto deadline = now() + kSignInLimit;
  while (now() < deadline) {
    const bool waited = signIn.pause ? signIn.pause(kPollInterval, stop) : false;
    if (!waited || stop.stop_requested()) throw core::CancelledError();
    if (signIn.cancelled && signIn.cancelled()) throw core::CancelledError();
    core::JSONValue status = foundation::BackendCallable(gateway_, "getConnectorOAuthStatus")
                                 .call(core::JSONValue::object({{"attemptId", *attempt}}), stop);
    if (!status.isObject()) status = core::JSONValue::object();
    if (status.flag("failed") == std::optional<bool>(true)) throw DriveUploadFailed();
    if (status.flag("completed") == std::optional<bool>(true)) return;
  }
  throw DriveUploadFailed();
}

}  // namespace corvane::files
