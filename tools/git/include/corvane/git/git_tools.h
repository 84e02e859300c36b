#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "corvane/agent/model/agent_tool.h"
#include "corvane/agent/model/desktop_command.h"
#include "corvane/git/git_repository.h"

namespace corvane::agent {
class ToolContext;
}

namespace corvane::git {

// The signed-in source-host account as the host hands it to the tools.
struct GitHubAccount {
  std::string token;
  std::string login;
  std::optional<std::int64_t> id;
  friend bool operator==(const GitHubAccount&, const GitHubAccount&) = default;
};

// A compact JSON writer that keeps keys in the order they were added.
class JS {
 public:
  static JS string(std::string text);
  static JS integer(std::int64_t value);
  static JS boolean(bool value);
  static JS null();
  static JS array(std::vector<JS> items);
  static JS object(std::vector<std::pair<std::string, JS>> members);
  std::string write() const;

 private:
  enum class Kind { string, integer, boolean, null, array, object } kind_ = Kind::null;
  std::string text_;
  std::int64_t number_ = 0;
  bool flag_ = false;
  std::vector<JS> items_;
  std::vector<std::pair<std::string, JS>> members_;
};

// The shared pieces of an online git command card.
class GitCommandCard {
 public:
  enum class OutcomeKind { failed, completed, cancelled, timeout };
  struct Outcome {
    OutcomeKind kind = OutcomeKind::completed;
    std::string message;  // for failed
  };
  struct State {
    std::mutex lock;
    agent::DesktopCommand command;
  };

  static agent::DesktopCommand makeCommand(const agent::ToolContext& context, const std::string& workspace,
                                           const std::string& command, const std::string& purpose,
                                           const std::vector<std::string>& notices,
                                           const std::vector<std::string>& details);
  static void emitState(const agent::DesktopCommand& command, const agent::ToolContext& context);
  // Cleans one chunk of git's progress (terminal controls removed, "\r"
  // made "\n"), appends it to the card (its last 65,536 characters kept)
  // and sends it as an output event.
  static void appendOutput(const std::string& chunk, State& state, const agent::ToolContext& context);
  static std::string cleanOutput(const std::string& chunk);
  static std::string failureText(const std::exception& error);
  // {"status", "output" (last 3000 characters), extra..., "instruction"}.
  static std::string resultText(const agent::DesktopCommand& command,
                                const std::vector<std::pair<std::string, JS>>& extra);
};

struct GitToolOptions {
  std::optional<GitInstallation> installation;            // GitInstallation::current() when empty
  std::shared_ptr<const GitSupportFolder> support;        // GitSupportFolder::shared() when empty
  bool allowFileProtocol = false;                         // local file remotes (tests, local mirrors)
  std::optional<std::filesystem::path> trustedCertificates;  // see GitRunner
  std::string githubHost = "github.com";                  // the source host's web host (host[:port])
  std::string githubApiBase = "https://api.github.com";   // its REST interface
  std::function<std::optional<GitHubAccount>()> account;  // the signed-in account, if any
  // Sends the repository-creation request; the default uses HttpClient.
  std::function<std::pair<long, std::string>(const std::string& url, const std::string& token,
                                             const std::string& body)>
      createRepositoryRequest;
  // How long the card waits for approval and how long the git work may run.
  std::chrono::seconds approvalTimeout{600};
  std::chrono::seconds runTimeout{300};
};

// The ten git tools; offline, only the five local ones.
class GitToolSet {
 public:
  explicit GitToolSet(GitToolOptions options) : options_(std::move(options)) {}
  static const std::vector<std::string>& offlineToolNames();
  std::vector<std::shared_ptr<const agent::AgentTool>> tools(bool offline) const;

 private:
  GitToolOptions options_;
};

}  // namespace corvane::git
