#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/agent/model/agent_tool.h"
#include "corvane/agent/model/desktop_command.h"
#include "corvane/git/git_repository.h"
#include "corvane/git/github_account.h"

namespace corvane::agent {
class ToolContext;
}

namespace corvane::git {

// The JSON value of the git tools' answers: object members keep the order
// they were added in, and members whose value is absent are left out when
// the text is written (no comma, no key).
class JS {
 public:
  static JS string(std::string text);
  static JS integer(std::int64_t value);
  static JS boolean(bool value);
  static JS null();
  static JS absent();
  static JS maybe(const std::optional<std::string>& text);
  static JS maybe(const std::optional<bool>& flag);
  static JS array(std::vector<JS> items);
  static JS strings(const std::vector<std::string>& texts);
  static JS object(std::vector<std::pair<std::string, JS>> members);
  bool isAbsent() const noexcept { return kind_ == Kind::absent; }
  std::string write() const;
  void write(std::string& out) const;
  // One JSON string literal: \b \t \n \f \r \" \\ escaped, other controls
  // as \u00xx (lower case), everything else as it is ("/" and non-ASCII
  // included). Invalid UTF-8 bytes become U+FFFD.
  static void escapeString(std::string_view text, std::string& out);

 private:
  enum class Kind { string, integer, boolean, null, absent, array, object } kind_ = Kind::null;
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
  // The home folder whose .gitconfig names the user; the process user's
  // home when empty.
  std::optional<std::string> homeDirectory;
  // The signed-in account; when empty the tools ask the context's agent
  // host (GitHubAccountSource). Unusable accounts count as none.
  std::function<std::optional<GitHubAccount>()> account;
  // Sends the repository-creation request (headers in order, body); answers
  // the status and the body. The default uses HttpClient and follows no
  // redirect.
  std::function<std::pair<long, std::string>(const std::string& url,
                                             const std::vector<std::pair<std::string, std::string>>& headers,
                                             const std::string& body)>
      createRepositoryRequest;
  // How long the card waits for approval and how long the git work may run.
  std::chrono::seconds approvalTimeout{600};
  std::chrono::seconds runTimeout{300};
  // How long each local git call may run (GitRunner::localTimeLimit).
  std::chrono::milliseconds localTimeLimit = GitRunner::kLocalTimeLimit;
};

// The argument and path rules every git tool shares.
struct GitTools {
  // A text argument: absent or null gives none; another type, or a length
  // in characters outside [min, max], throws ToolFailure.
  static std::optional<std::string> stringArgument(const core::JSONValue& arguments, const std::string& key,
                                                   std::size_t min, std::size_t max);
};

// Path components with "." and empty pieces dropped and ".." folded (a
// leading ".." stays). The file system is not asked.
std::vector<std::string> normalizedComponents(std::string_view path);
// A workspace path (from the approved folder `root`) as a path relative to
// `repositoryRoot`: "" for the repository's top folder, none outside it.
std::optional<std::string> repositoryRelativePath(const std::string& root, const std::string& repositoryRoot,
                                                  std::string_view path);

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
