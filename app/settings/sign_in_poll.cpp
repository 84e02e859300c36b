#include "settings/sign_in_poll.h"

#include <QUrl>

#include "corvane/foundation/cloud_only_callables.h"

namespace corvane::settings {

using core::JSONValue;

std::string_view settingsErrorTextKey(SettingsErrorCode code) noexcept {
  switch (code) {
    case SettingsErrorCode::access: return "SETTINGS.INTEGRATIONS.NO_ACCESS";
    case SettingsErrorCode::authorization: return "SETTINGS.INTEGRATIONS.RECONNECT_REQUIRED";
    case SettingsErrorCode::invalidServer: return "MCP.STORE.ERROR";
    case SettingsErrorCode::secret: return "MCP.DIALOG.API_KEY_REQUIRED";
    case SettingsErrorCode::cancelled: return "";
  }
  return "";
}

std::optional<std::string_view> backendFailureTextKey(const std::exception& error) noexcept {
  if (foundation::isCloudOnlyError(error)) return foundation::kNeedsCloudBackendKey;
  return std::nullopt;
}

std::optional<std::string> secureRemoteURL(std::string_view text) {
  const QUrl url(QString::fromUtf8(text.data(), static_cast<int>(text.size())).trimmed(), QUrl::StrictMode);
  if (!url.isValid() || url.scheme().toLower() != QLatin1String("https") || url.host().isEmpty() ||
      !url.userName().isEmpty() || !url.password().isEmpty() || url.hasFragment())
    return std::nullopt;
  return url.toString().toStdString();
}

JSONValue SignInPoll::authorize(bool connector, const JSONValue& payload, bool hasAccess, std::stop_token stop) const {
  if (!hasAccess) throw SettingsError(SettingsErrorCode::access);
  const JSONValue start = call(connector ? "startConnectorOAuth" : "startMcpOAuth", payload, stop);
  const auto page = secureRemoteURL(start.string("authorizationUrl").value_or(""));
  const auto attempt = start.string("attemptId");
  if (!page || !attempt || attempt->empty()) throw SettingsError(SettingsErrorCode::authorization);
  pending(page);
  const auto deadline = now() + kLimit;
  const auto end = [&] { pending(std::nullopt); };
  while (true) {
    if (now() >= deadline) {
      end();
      throw SettingsError(SettingsErrorCode::authorization);
    }
    if (!pause(kInterval, stop)) {
      end();
      throw SettingsError(SettingsErrorCode::cancelled);
    }
    if (cancelled && cancelled()) {
      end();
      throw SettingsError(SettingsErrorCode::cancelled);
    }
    JSONValue status;
    try {
      status = call(connector ? "getConnectorOAuthStatus" : "getMcpOAuthStatus",
                    JSONValue::object({{"attemptId", *attempt}}), stop);
    } catch (...) {
      end();
      throw;
    }
    if (status.flag("failed").value_or(false)) {
      end();
      throw SettingsError(SettingsErrorCode::authorization);
    }
    if (status.flag("completed").value_or(false)) {
      end();
      const JSONValue* server = start.member("server");
      return server != nullptr && server->isObject() ? *server : JSONValue::object();
    }
  }
}

}  // namespace corvane::settings
