#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane/git/git_runner.h"
#include "corvane/git/github_account.h"
#include "corvane/git/remote_target.h"

namespace corvane::git {

enum class FileState { added, modified, deleted };  // raw "new", "modified", "deleted"
std::string_view rawText(FileState state) noexcept;

struct GitFileChange {
  std::string path;  // relative to the top level, "/" separated
  FileState state = FileState::modified;
  bool staged = false;
  friend bool operator==(const GitFileChange&, const GitFileChange&) = default;
};

struct FileDiff {
  std::string path;
  FileState state = FileState::modified;
  std::int64_t added = 0;
  std::int64_t removed = 0;
  std::optional<bool> binary;
  std::optional<std::string> patch;
  // Why the change is not shown (kLinkReason, kSpecialFileReason,
  // kHardLinkReason); no counts then.
  std::optional<std::string> notShown;
  friend bool operator==(const FileDiff&, const FileDiff&) = default;
};

struct GitVersion {
  std::string id;  // 7 characters
  std::string message;
  std::string author;
  std::string date;  // ISO 8601 UTC with milliseconds
  friend bool operator==(const GitVersion&, const GitVersion&) = default;
};

struct GitRemote {
  std::string name;
  std::string address;
  friend bool operator==(const GitRemote&, const GitRemote&) = default;
};

struct GitStatusInfo {
  std::optional<std::string> branch;
  std::vector<GitFileChange> changes;
  std::optional<GitRemote> remote;
  std::optional<bool> unpushed;
  std::vector<GitVersion> recent;
};

struct SkippedFile {
  std::string path;
  std::string reason;
  friend bool operator==(const SkippedFile&, const SkippedFile&) = default;
};

struct CommitOutcome {
  bool committed = false;
  std::optional<std::string> id;
  std::vector<GitFileChange> files;
  std::vector<SkippedFile> skipped;
};

struct PullOutcome {
  std::string branch;
  std::optional<std::string> before;
  std::optional<std::string> after;
};

struct GitBranchList {
  std::optional<std::string> current;
  std::vector<std::string> branches;
};

// One work tree inside the approved folder and the runner that drives git
// there. A value without open resources; every call starts its own git.
// Every operation takes the caller's stop token: a stop ends the running
// git (and its helpers) and the operation throws core::CancelledError.
class GitRepository {
 public:
  GitRepository(GitRunner runner, std::string root) : runner_(std::move(runner)), root_(std::move(root)) {}

  const GitRunner& runner() const noexcept { return runner_; }
  const std::string& root() const noexcept { return root_; }

  // The repository whose work tree holds `path` (its nearest existing
  // part), when the top level and both git folders lie inside the
  // workspace; none otherwise.
  static std::optional<GitRepository> open(const std::string& path, const GitRunner& runner,
                                           std::stop_token stop = {});
  static bool isInsideWorkspace(const std::optional<std::string>& path, const GitRunner& runner);

  std::optional<std::string> currentBranch(std::stop_token stop = {}) const;
  std::optional<std::string> resolveCommit(const std::string& revision, std::stop_token stop = {}) const;
  std::optional<std::string> configValue(const std::string& key, std::stop_token stop = {}) const;
  std::vector<GitRemote> remotes(std::stop_token stop = {}) const;
  std::vector<GitFileChange> changes(const std::optional<std::vector<std::string>>& paths,
                                     std::stop_token stop = {}) const;

  // Looks at the project's own settings before an operation: refuses keys
  // that would send git elsewhere or run a program of the project's
  // choosing (ToolFailure naming the key, addresses and tokens in it
  // hidden), refuses settings taken from a file outside the approved folder
  // (an include of the user's own configuration), and answers the settings
  // that switch off every content filter, diff converter and merge driver
  // the project names, whatever characters their names hold, for the
  // coming calls.
  std::vector<ConfigOption> checkProjectConfig(bool forMerge, std::stop_token stop = {}) const;

  std::vector<GitVersion> history(int limit, std::stop_token stop = {}) const;
  GitStatusInfo statusInfo(int recent, std::stop_token stop = {}) const;
  std::optional<std::string> committedData(const std::string& path, std::stop_token stop = {}) const;
  // The work tree side of each change is read beneath `root` without
  // following any link, and only from a regular file: a link or a pipe,
  // socket or device asked for as `path` is refused (ToolFailure naming
  // the file); among all changes it is listed with `notShown` set. At most kDiffBytes of a file are read; a larger one counts as
  // binary.
  std::vector<FileDiff> diff(const std::optional<std::string>& path, std::stop_token stop = {}) const;
  static constexpr std::size_t kDiffBytes = 1'048'576;

  // Files are read for the secret check as the diff reads them, at most
  // kSecretScanBytes (a larger file is judged by its name only); a link, a
  // file that is not a regular file and one with other hard links are left
  // out of the version with the reasons kLinkReason, kSpecialFileReason and
  // kHardLinkReason.
  CommitOutcome commit(const std::string& message, const std::optional<std::vector<std::string>>& paths,
                       const std::string& name, const std::string& email, std::stop_token stop = {}) const;
  static constexpr std::size_t kSecretScanBytes = 52'428'800;
  static constexpr const char* kLinkReason = "a link (the app's git does not follow or save links)";
  static constexpr const char* kSpecialFileReason = "not a regular file";
  static constexpr const char* kHardLinkReason =
      "a file with other hard links (another name of it may lie outside the folder)";
  // initialize's refusal of a ".git" that is a file or a link.
  static constexpr std::string_view kGitLinkRefusal =
      "This folder's .git is a file or a link that points to a repository elsewhere; the app starts no version "
      "history through it. Remove that .git first or choose another folder.";

  // The branch-name rule of create and switch: 1 to 100 characters from
  // letters, digits, ".", "_", "/" and "-", a letter or digit first, no
  // "..", not ending in "/" or ".lock". Throws ToolFailure.
  static void checkBranchName(const std::string& name);
  // The local branches in git's order and the current one (also unborn).
  GitBranchList branches(std::stop_token stop = {}) const;
  void createBranch(const std::string& name, std::stop_token stop = {}) const;
  // Refused while a tracked file is modified or deleted; new files travel.
  void switchBranch(const std::string& name, std::stop_token stop = {}) const;
  // Checks the address, then the name, and writes the normalised address
  // (set-url for a known remote, add otherwise).
  RemoteTarget setRemote(const std::string& name, const std::string& url, bool allowFileRemotes,
                         const std::string& sourceHost, std::stop_token stop = {}) const;
  // The checked address of a configured remote; ToolFailure when missing
  // or when the remote has more than one address (a push would reach all).
  RemoteTarget remoteTarget(const std::string& name, bool allowFileRemotes, const std::string& sourceHost,
                            std::stop_token stop = {}) const;
  // The files a push of the current branch would upload, judged against
  // the remote-tracking commit as last recorded (nothing is fetched).
  std::vector<std::string> outgoingFiles(const std::string& remote, std::stop_token stop = {}) const;
  // Name and address for a commit or merge: the project's own settings,
  // then the user's ~/.gitconfig, then the account, then the system user.
  std::pair<std::string, std::string> commitIdentity(const std::optional<GitHubAccount>& account,
                                                     const std::optional<std::string>& homeDirectory,
                                                     std::stop_token stop = {}) const;

  PullOutcome pull(const std::string& name, const std::string& email,
                   const std::optional<std::filesystem::path>& tokenFile,
                   const ProcessRunner::StderrHandler& onStderr, std::stop_token stop = {}) const;
  std::string push(const std::optional<std::filesystem::path>& tokenFile, const ProcessRunner::StderrHandler& onStderr,
                   std::stop_token stop = {}) const;

  // Creates the folder when needed, "git init" with branch main and no
  // templates, and a default .gitignore; true when this call wrote it.
  // Refuses (ToolFailure) a folder whose ".git" is a file or a link: git
  // would start or reinitialise the repository where that names, which
  // can be anywhere.
  static bool initialize(const std::string& folder, const GitRunner& runner, std::stop_token stop = {});
  static const std::string& defaultGitignore();
  static void clone(const std::string& url, const std::string& target, const GitRunner& runner,
                    const std::optional<std::filesystem::path>& tokenFile,
                    const ProcessRunner::StderrHandler& onStderr, std::stop_token stop = {});

 private:
  GitResult call(std::vector<std::string> arguments, std::stop_token stop,
                 std::vector<ConfigOption> extraOptions = {}, Environment extraEnvironment = {},
                 std::optional<std::string> input = std::nullopt,
                 std::optional<std::filesystem::path> tokenFile = std::nullopt,
                 ProcessRunner::StderrHandler onStderr = {}) const;
  // As call(), throwing GitCommandError for a failure status.
  GitResult checked(std::vector<std::string> arguments, std::stop_token stop,
                    std::vector<ConfigOption> extraOptions = {}, Environment extraEnvironment = {},
                    std::optional<std::string> input = std::nullopt,
                    std::optional<std::filesystem::path> tokenFile = std::nullopt,
                    ProcessRunner::StderrHandler onStderr = {}) const;

  GitRunner runner_;
  std::string root_;
};

// The author and committer variables of a commit.
Environment commitIdentityEnvironment(const std::string& name, const std::string& email);

// Why a file must not be saved in a version ("secret file name", "contains
// a password, key or token"), or none. `content` absent: unreadable.
std::optional<std::string> secretReason(const std::string& path, const std::optional<std::string>& content);

// Path order: component by component, bytes compared; a folder before what
// it holds.
bool pathPrecedes(std::string_view a, std::string_view b);

struct LineDifference {
  std::int64_t added = 0;
  std::int64_t removed = 0;
  std::vector<std::string> lines;  // "- old" / "+ new"
};
LineDifference lineDifference(std::string_view oldText, std::string_view newText);

}  // namespace corvane::git
