#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::git {

// A checked online-repository address: https only (file addresses when
// allowed), no credentials, no query or fragment.
struct RemoteTarget {
  std::string url;   // normalised
  std::string host;  // lower case; empty for a file address
  bool github = false;  // the host (with a port other than 443) is the source host

  // `sourceHost` is the source host's domain ("github.com", or host:port).
  // Throws agent::ToolFailure with the user's message.
  static RemoteTarget parse(const std::string& address, bool allowFileRemotes, const std::string& sourceHost);

  friend bool operator==(const RemoteTarget&, const RemoteTarget&) = default;
};

// The example address shown in messages and tool descriptions.
std::string exampleAddress(const std::string& sourceHost);

// An address as the git tools show it (to the model, on a card, in the
// log): without the user name and password a configured address may carry
// and without its query and fragment ("https://user:token@host/x?t=1#f"
// becomes "https://host/x", "user:pw@host:path" becomes "host:path").
std::string shownAddress(std::string_view address);

// Text from git (its error output and progress, a configuration key) as the
// git tools pass it on: every address in it as shownAddress shows it, a configuration value that git quotes when it complains about it
// replaced by "…", and whatever has the shape of an access token or a
// private key replaced by "[hidden]".
std::string withoutSecrets(std::string_view text);

// The words for a failed online git action: known git failures become a
// sentence that says what to do; anything else is git's own text, trimmed
// and cut to 1000 characters. A ToolFailure's message is kept as it is.
std::string gitFailureMessage(const std::exception& error, const std::optional<RemoteTarget>& target,
                              const std::string& sourceHost);

}  // namespace corvane::git
