#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace corvane::git {

// The source host's no-reply mail domain and the local one for commits made
// without any configured identity or account.
inline constexpr const char* kGitHubNoReplyDomain = "users.noreply.github.com";
inline constexpr const char* kLocalNoReplyDomain = "users.noreply.localhost";

// The signed-in source-host account as the host hands it to the tools.
struct GitHubAccount {
  std::string token;
  std::string login;
  std::optional<std::int64_t> id;

  // A token of 1 to 511 characters and a login of 1 to 39 letters, digits
  // or hyphens; other accounts count as not signed in.
  bool isUsable() const;
  // "<id>+<login>@<domain>", or "<login>@<domain>" without an id.
  std::string noReplyEmail(const std::string& domain = kGitHubNoReplyDomain) const;

  friend bool operator==(const GitHubAccount&, const GitHubAccount&) = default;
};

// The account asked for through the agent host: a host that can answer it
// implements this next to agent::AgentHost.
class GitHubAccountSource {
 public:
  virtual ~GitHubAccountSource() = default;
  virtual std::optional<GitHubAccount> githubAccount() = 0;
};

struct GitIdentity {
  std::optional<std::string> name;
  std::optional<std::string> email;
  friend bool operator==(const GitIdentity&, const GitIdentity&) = default;
};

// The [user] name and email of `<home>/.gitconfig`, read as text: no git
// runs and no include is followed. Both absent when the file is unreadable.
GitIdentity globalGitIdentity(const std::string& homeDirectory);

// Author and committer of the tools' commits: the project's settings, then
// the user's global ones, then the account (login, no-reply address), then
// the system user (name, "<user>@<local no-reply domain>"). Empty values
// count as not given.
std::pair<std::string, std::string> resolveCommitIdentity(const std::optional<std::string>& repositoryName,
                                                          const std::optional<std::string>& repositoryEmail,
                                                          const GitIdentity& global,
                                                          const std::optional<GitHubAccount>& account,
                                                          const std::string& systemUserName);

}  // namespace corvane::git
