#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::app::session {

// The wire rules of the browser sign-in hand-over, kept apart from the
// listener so they are tested byte for byte.
namespace browser_login {

// 32 random bytes, URL-safe Base64 without padding: 43 characters.
std::string randomToken();
// The PKCE S256 challenge of a verifier (43 characters).
std::string codeChallenge(std::string_view verifier);
// "https://host[:port]" for any host, "http://" only for localhost,
// 127.0.0.1 and ::1; path, query and fragment dropped. Absent when not
// acceptable.
std::optional<std::string> normalizedOrigin(std::string_view origin);
// Visits every byte; different lengths or an empty text are unequal.
bool constantTimeEquals(std::string_view a, std::string_view b) noexcept;
bool isValidCode(std::string_view code);
// origin + "/desktop-koppelen?port=..&state=..&challenge=..[&tenant=..][&secret=..]";
// a tenant key of blanks only adds no "tenant", an empty secret no "secret".
std::string signInPageURL(std::string_view origin, int port, std::string_view state, std::string_view challenge,
                          const std::optional<std::string>& tenant, std::string_view secret = {});

enum class Status { found, badRequest, notFound };
// The whole reply: status line and headers, no body.
std::string reply(Status status, std::string_view location = {});

// What one request asks of a pending wait.
struct Decision {
  Status status = Status::notFound;
  std::string location;           // for found
  std::optional<std::string> code;  // a valid code; absent with found = cancelled
  bool endsWait = false;
};
// `expectedState` is absent when no wait is pending.
Decision decide(std::string_view request, const std::optional<std::string>& expectedState, std::string_view origin);

// The first value of a query item, percent-decoded ("+" stays "+").
std::optional<std::string> queryItem(std::string_view query, std::string_view name);
std::string percentDecode(std::string_view text);
std::string percentEncodeQueryValue(std::string_view text);

}  // namespace browser_login
}  // namespace corvane::app::session
