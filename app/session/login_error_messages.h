#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/error.h"
#include "corvane/foundation/native_brand.h"

namespace corvane::foundation {
class SettingsStore;
}

namespace corvane::app::session {

// Loading a signed-in user's tenant, account or profile failed.
enum class AccountLoadFailureCase { tenantMissing, accountMissing, profileMissing };

class AccountLoadFailure : public TypedError<AccountLoadFailureCase> {
 public:
  explicit AccountLoadFailure(AccountLoadFailureCase failure);
};

// An error of the authentication client, with the cloud's numeric code
// (17009 wrong password, 17078 second factor required, ...), so the local
// and the remote client map to the same message.
class AuthError : public Error {
 public:
  AuthError(long code, const std::string& message) : Error(message), code_(code) {}
  long code() const noexcept { return code_; }

 private:
  long code_;
};

namespace auth_codes {
inline constexpr long kInvalidCredential = 17004;
inline constexpr long kUserDisabled = 17005;
inline constexpr long kInvalidEmail = 17008;
inline constexpr long kWrongPassword = 17009;
inline constexpr long kTooManyRequests = 17010;
inline constexpr long kUserNotFound = 17011;
inline constexpr long kNetworkError = 17020;
inline constexpr long kWeakPassword = 17026;
inline constexpr long kInvalidCustomToken = 17000;
inline constexpr long kEmailAlreadyInUse = 17007;
inline constexpr long kSecondFactorRequired = 17078;
inline constexpr long kKeychainError = 17995;
inline constexpr long kInternalError = 17999;
}  // namespace auth_codes

// What the messages depend on besides the error, so tests can give them.
struct LoginMessageEnvironment {
  foundation::NativeBrand brand = foundation::NativeBrand::current();
  // The language chosen in the application ("native.language"), if any.
  std::optional<std::string> storedLanguage;
  // The user's preferred system languages, best first ("nb_NO", "nl").
  std::vector<std::string> systemLanguages;

  // The current edition, the settings' choice and the process's locale.
  static LoginMessageEnvironment fromProcess(const foundation::SettingsStore* settings);
};

// The sentence for a failed sign-in step, translated; never empty.
std::string loginErrorMessage(const std::exception& error, const LoginMessageEnvironment& environment);
std::string loginErrorMessage(const std::exception_ptr& error, const LoginMessageEnvironment& environment);
// The Dutch sentence (a key of the "Login" table) before translation.
std::string loginErrorSentence(const std::exception& error, foundation::NativeBrand brand);
std::string accountLoadFailureSentence(AccountLoadFailureCase failure, foundation::NativeBrand brand);

// The language of the "Login" table: the stored choice when it is one of
// the supported codes (an unsupported stored code is ignored, not used), else
// the first supported system language ("nb"/"nn" -> "no"), else "nl".
std::string loginLanguageCode(const LoginMessageEnvironment& environment);
// The sentence in that language, or the Dutch sentence itself.
std::string loginText(std::string_view dutch, const LoginMessageEnvironment& environment);
std::string loginText(std::string_view dutch, std::string_view language);

}  // namespace corvane::app::session
