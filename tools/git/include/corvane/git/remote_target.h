#pragma once

#include <exception>
#include <optional>
#include <string>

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

// The words for a failed online git action: known git failures become a
// sentence that says what to do; anything else is git's own text, trimmed
// and cut to 1000 characters. A ToolFailure's message is kept as it is.
std::string gitFailureMessage(const std::exception& error, const std::optional<RemoteTarget>& target,
                              const std::string& sourceHost);

}  // namespace corvane::git
