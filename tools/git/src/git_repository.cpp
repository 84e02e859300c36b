#include "corvane/git/git_repository.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <pwd.h>
#include <unistd.h>

#include <re2/re2.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <set>

#include "corvane/agent/environment/workspace.h"
#include "corvane/agent/model/tool_failure.h"
#include "corvane/commands/child_process.h"
#include "corvane/core/cancellation.h"
#include "git_text.h"
#include "secret_patterns.h"

namespace corvane::git {

namespace fs = std::filesystem;

namespace {

std::string trimBreaks(const std::string& text, bool spacesToo) {
  const char* set = spacesToo ? " \t\r\n" : "\r\n";
  const auto first = text.find_first_not_of(set);
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(set);
  return text.substr(first, last - first + 1);
}

using detail::firstCharacters;

std::vector<std::string> split(const std::string& text, char separator, bool keepEmpty) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const auto at = text.find(separator, start);
    std::string piece = text.substr(start, at == std::string::npos ? std::string::npos : at - start);
    if (keepEmpty || !piece.empty()) out.push_back(std::move(piece));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return out;
}

using detail::lower;

using detail::realPath;

bool existsNoFollow(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// A file of the work tree as the diff and the secret check see it. It is
// opened beneath the top level one name at a time with no link followed
// (so neither a link nor a folder swapped for one leads elsewhere), without
// waiting (a pipe opens at once), and read only when it is a regular file,
// at most `cap` bytes.
struct WorkFile {
  // hardLinked: a regular file with other names, which may lie outside.
  enum class Kind { regular, missing, link, special, hardLinked } kind = Kind::missing;
  std::optional<std::string> bytes;  // a regular file of at most `cap` bytes
};

WorkFile readWorkFile(const std::string& root, const std::string& path, std::size_t cap) {
  const std::string full = root + "/" + path;
  const auto classify = [&]() -> WorkFile {
    struct stat st {};
    if (::lstat(full.c_str(), &st) != 0) return {WorkFile::Kind::missing, std::nullopt};
    if (S_ISLNK(st.st_mode)) return {WorkFile::Kind::link, std::nullopt};
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return {WorkFile::Kind::special, std::nullopt};
    // A folder on the way is a link when the real parent differs.
    const auto parent = fs::path(full).parent_path().string();
    if (realPath(parent) != parent) return {WorkFile::Kind::link, std::nullopt};
    return {WorkFile::Kind::missing, std::nullopt};  // not readable: no contents
  };
  std::optional<agent::Workspace::OpenFile> file;
  try {
    file.emplace(agent::Workspace::openBeneath(root, path, O_RDONLY | O_NONBLOCK | O_NOCTTY));
  } catch (const agent::ToolFailure&) {
    return classify();
  }
  struct stat st {};
  if (::fstat(file->fd(), &st) != 0) return {WorkFile::Kind::missing, std::nullopt};
  // A folder (a repository of its own inside this one) has no contents.
  if (S_ISDIR(st.st_mode)) return {WorkFile::Kind::missing, std::nullopt};
  if (!S_ISREG(st.st_mode)) return {WorkFile::Kind::special, std::nullopt};
  if (st.st_nlink > 1) return {WorkFile::Kind::hardLinked, std::nullopt};
  if (static_cast<std::uintmax_t>(st.st_size) > cap) return {WorkFile::Kind::regular, std::nullopt};
  std::string bytes;
  char buffer[65'536];
  for (;;) {
    const ssize_t n = ::read(file->fd(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {WorkFile::Kind::missing, std::nullopt};
    if (n == 0) break;
    // A file that grew past the limit while it was read is too large too.
    if (bytes.size() + static_cast<std::size_t>(n) > cap) return {WorkFile::Kind::regular, std::nullopt};
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return {WorkFile::Kind::regular, std::move(bytes)};
}

// Why a file of a kind the app's git neither shows nor saves is left out.
const char* skipReason(WorkFile::Kind kind) {
  if (kind == WorkFile::Kind::link) return GitRepository::kLinkReason;
  if (kind == WorkFile::Kind::hardLinked) return GitRepository::kHardLinkReason;
  return GitRepository::kSpecialFileReason;
}

std::string joinNul(const std::vector<std::string>& paths) {
  std::string out;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (i > 0) out.push_back('\0');
    out += paths[i];
  }
  return out;
}

std::string shortId(const std::optional<std::string>& id) { return id ? id->substr(0, 7) : std::string(); }

void checkStop(const std::stop_token& stop) {
  if (stop.stop_requested()) throw core::CancelledError();
}

}  // namespace

std::string_view rawText(FileState state) noexcept {
  switch (state) {
    case FileState::added: return "new";
    case FileState::modified: return "modified";
    case FileState::deleted: return "deleted";
  }
  return "modified";
}

Environment commitIdentityEnvironment(const std::string& name, const std::string& email) {
  return {{"GIT_AUTHOR_NAME", name}, {"GIT_COMMITTER_NAME", name}, {"GIT_AUTHOR_EMAIL", email},
          {"GIT_COMMITTER_EMAIL", email}};
}

// ---- calls

GitResult GitRepository::call(std::vector<std::string> arguments, std::stop_token stop,
                              std::vector<ConfigOption> extraOptions, Environment extraEnvironment,
                              std::optional<std::string> input, std::optional<fs::path> tokenFile,
                              ProcessRunner::StderrHandler onStderr) const {
  GitRunner::Call c;
  c.arguments = std::move(arguments);
  c.directory = root_;
  c.input = std::move(input);
  c.tokenFile = std::move(tokenFile);
  c.extraEnvironment = std::move(extraEnvironment);
  c.extraOptions = std::move(extraOptions);
  // Only clone, pull and push report progress: they are the calls that
  // reach the network, on a command card.
  c.network = static_cast<bool>(onStderr);
  c.onStderr = std::move(onStderr);
  auto result = runner_.run(c, stop);
  checkStop(stop);
  return result;
}

GitResult GitRepository::checked(std::vector<std::string> arguments, std::stop_token stop,
                                 std::vector<ConfigOption> extraOptions, Environment extraEnvironment,
                                 std::optional<std::string> input, std::optional<fs::path> tokenFile,
                                 ProcessRunner::StderrHandler onStderr) const {
  auto result = call(arguments, stop, std::move(extraOptions), std::move(extraEnvironment), std::move(input),
                     std::move(tokenFile), std::move(onStderr));
  if (result.status != 0) {
    throw GitCommandError(std::move(arguments), result.status, result.stderrText, result.stdoutText());
  }
  return result;
}

bool GitRepository::isInsideWorkspace(const std::optional<std::string>& path, const GitRunner& runner) {
  if (!path) return false;
  if (*path == runner.workspaceRoot) return true;
  const std::string prefix = runner.workspaceRoot == "/" ? "/" : runner.workspaceRoot + "/";
  return path->rfind(prefix, 0) == 0;
}

std::optional<GitRepository> GitRepository::open(const std::string& path, const GitRunner& runner,
                                                 std::stop_token stop) {
  fs::path p(path);
  while (!existsNoFollow(p.string()) && p != "/") {
    p = p.parent_path();
    if (p.empty()) p = "/";
  }
  const auto real = realPath(p.string());
  if (!real || !isInsideWorkspace(real, runner)) return std::nullopt;
  GitRepository probe(runner, *real);
  const auto result = probe.call({"rev-parse", "--show-toplevel", "--absolute-git-dir", "--git-common-dir"}, stop);
  if (result.status != 0) return std::nullopt;
  auto lines = split(result.stdoutText(), '\n', false);
  if (lines.size() < 3) return std::nullopt;
  if (lines[2].empty() || lines[2].front() != '/') lines[2] = *real + "/" + lines[2];
  std::optional<std::string> top;
  for (int i = 0; i < 3; ++i) {
    const auto resolved = realPath(lines[static_cast<std::size_t>(i)]);
    if (!resolved || !isInsideWorkspace(resolved, runner)) return std::nullopt;
    if (i == 0) top = resolved;
  }
  return GitRepository(runner, *top);
}

std::optional<std::string> GitRepository::currentBranch(std::stop_token stop) const {
  const auto r = call({"symbolic-ref", "--short", "-q", "HEAD"}, stop);
  const auto text = trimBreaks(r.stdoutText(), true);
  if (r.status != 0 || text.empty()) return std::nullopt;
  return text;
}

std::optional<std::string> GitRepository::resolveCommit(const std::string& revision, std::stop_token stop) const {
  const auto r = call({"rev-parse", "-q", "--verify", revision + "^{commit}"}, stop);
  const auto text = trimBreaks(r.stdoutText(), true);
  if (r.status != 0 || text.empty()) return std::nullopt;
  return text;
}

std::optional<std::string> GitRepository::configValue(const std::string& key, std::stop_token stop) const {
  const auto r = call({"config", "--get", key}, stop);
  const auto text = trimBreaks(r.stdoutText(), false);
  if (r.status != 0 || text.empty()) return std::nullopt;
  return text;
}

std::vector<GitRemote> GitRepository::remotes(std::stop_token stop) const {
  const auto r = call({"config", "--null", "--get-regexp", "^remote\\..*\\.url$"}, stop);
  std::vector<GitRemote> out;
  if (r.status != 0) return out;
  for (const auto& piece : split(r.stdoutText(), '\0', false)) {
    const auto nl = piece.find('\n');
    if (nl == std::string::npos) continue;
    const std::string key = piece.substr(0, nl);
    if (key.size() < 11) continue;
    out.push_back({key.substr(7, key.size() - 11), piece.substr(nl + 1)});
  }
  return out;
}

// ---- the project's own settings

std::vector<ConfigOption> GitRepository::checkProjectConfig(bool forMerge, std::stop_token stop) const {
  const auto r = call({"config", "--list", "--null", "--includes", "--show-origin"}, stop);
  if (r.status != 0) return {};
  static const std::set<std::string> remoteRefused{"pushurl", "uploadpack", "receivepack", "proxy", "vcs"};
  static const std::set<std::string> httpRefused{"sslcainfo", "sslcapath", "sslcert", "sslkey", "proxy",
                                                 "curloptresolve"};
  // Where a setting comes from: the runner's own options, or a file, which
  // must lie inside the approved folder. An include of a file elsewhere
  // (the user's own ~/.gitconfig, say) would apply the user's settings to
  // the project's git and could show them.
  const auto fromInside = [&](const std::string& origin) {
    if (origin == "command line:") return true;
    if (origin.rfind("file:", 0) != 0) return false;
    const std::string path = origin.substr(5);
    return isInsideWorkspace(realPath(!path.empty() && path.front() == '/' ? path : root_ + "/" + path), runner_);
  };
  // The names are kept as bytes, exactly as git lists them, so that the
  // settings below name the same drivers whatever their names hold.
  std::set<std::string> filters;
  std::set<std::string> diffDrivers;
  std::set<std::string> mergeDrivers;
  // With --show-origin every entry is its origin, then the key, a line
  // feed and the value.
  const auto pieces = split(r.stdoutBytes, '\0', false);
  for (std::size_t i = 0; i + 1 < pieces.size(); i += 2) {
    if (!fromInside(pieces[i])) {
      throw agent::ToolFailure("This project's git settings take values from a file outside the approved folder, "
                               "which the app's built-in git does not use for safety. "
                               "Remove that include from .git/config and try again.");
    }
    const std::string& piece = pieces[i + 1];
    const std::string key = piece.substr(0, piece.find('\n'));
    const auto parts = split(lower(key), '.', true);
    const std::size_t n = parts.size();
    const std::string& section = parts.front();
    const std::string& last = parts.back();
    bool refuse = false;
    if (section == "core") {
      refuse = last == "worktree";
    } else if (section == "remote") {
      refuse = n >= 3 && remoteRefused.count(last) > 0;
    } else if (section == "url") {
      refuse = last == "insteadof" || last == "pushinsteadof";
    } else if (section == "http") {
      refuse = n >= 3 || httpRefused.count(last) > 0;
    } else if (section == "merge") {
      if (n >= 3 && last == "driver") {
        if (forMerge) refuse = true;
        mergeDrivers.insert(key.substr(6, key.size() - 6 - last.size() - 1));
      }
    } else if (section == "filter") {
      if (n >= 3) filters.insert(key.substr(7, key.size() - 7 - last.size() - 1));
    } else if (section == "diff") {
      // A diff driver's program (textconv, an external command) runs on
      // the project's files; the diff commands pass --no-textconv and
      // --no-ext-diff, and the driver's commands are replaced below.
      if (n >= 3 && (last == "textconv" || last == "command")) {
        diffDrivers.insert(key.substr(5, key.size() - 5 - last.size() - 1));
      }
    }
    if (refuse) {
      // The key as listed, but never an address's user name or password
      // or a token (an insteadOf address may carry one).
      throw agent::ToolFailure("This project's git settings contain " + withoutSecrets(commands::validUTF8(key)) +
                               ", which the app's built-in git does not use for safety. "
                               "Remove that setting from .git/config and try again.");
    }
  }
  std::vector<ConfigOption> options;
  for (const auto& name : filters) {
    options.push_back({"filter." + name + ".clean", ""});
    options.push_back({"filter." + name + ".smudge", ""});
    options.push_back({"filter." + name + ".process", ""});
    options.push_back({"filter." + name + ".required", "false"});
  }
  // A converter that only copies its input, and a driver that always
  // reports a conflict: git keeps working, but nothing of the project runs.
  for (const auto& name : diffDrivers) {
    options.push_back({"diff." + name + ".textconv", "cat"});
    options.push_back({"diff." + name + ".command", "false"});
  }
  for (const auto& name : mergeDrivers) options.push_back({"merge." + name + ".driver", "false"});
  return options;
}

// ---- changes, history, status, differences

std::vector<GitFileChange> GitRepository::changes(const std::optional<std::vector<std::string>>& paths,
                                                  std::stop_token stop) const {
  auto overrides = checkProjectConfig(false, stop);
  std::vector<std::string> args{"status", "--porcelain=v1", "-z", "--untracked-files=all", "--no-renames",
                                "--ignore-submodules=all"};
  if (paths && !paths->empty()) {
    args.push_back("--");
    args.insert(args.end(), paths->begin(), paths->end());
  }
  const auto r = checked(args, stop, overrides, {{"GIT_OPTIONAL_LOCKS", "0"}});
  std::vector<std::string> order;
  std::map<std::string, std::pair<bool, bool>> marks;  // existed, staged
  for (const auto& piece : split(r.stdoutText(), '\0', false)) {
    if (piece.size() < 4) continue;
    const char x = piece[0];
    if (x == '!') continue;
    const std::string path = piece.substr(3);
    const bool existed = x != 'A' && x != '?';
    const bool staged = x != ' ' && x != '?';
    auto [it, inserted] = marks.try_emplace(path, existed, staged);
    if (inserted) {
      order.push_back(path);
    } else {
      it->second.first = it->second.first || existed;
      it->second.second = it->second.second || staged;
    }
  }
  std::vector<GitFileChange> out;
  for (const auto& path : order) {
    const auto& [existed, staged] = marks[path];
    FileState state = !existsNoFollow(root_ + "/" + path) ? FileState::deleted
                      : existed                           ? FileState::modified
                                                          : FileState::added;
    out.push_back({path, state, staged});
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const GitFileChange& a, const GitFileChange& b) { return pathPrecedes(a.path, b.path); });
  return out;
}

std::vector<GitVersion> GitRepository::history(int limit, std::stop_token stop) const {
  const auto r = call({"log", "-n", std::to_string(limit), "--no-show-signature", "--no-textconv", "--no-ext-diff",
                       "--format=%H%x00%an%x00%at%x00%B%x00%x1e"},
                      stop);
  std::vector<GitVersion> out;
  if (r.status != 0) return out;
  for (const auto& raw : split(r.stdoutText(), '\x1e', true)) {
    const auto fields = split(trimBreaks(raw, false), '\0', true);
    if (fields.size() < 4 || fields[0].size() < 7) continue;
    GitVersion v;
    v.id = fields[0].substr(0, 7);
    v.author = fields[1];
    std::string message = fields[3].substr(0, fields[3].find('\n'));
    v.message = firstCharacters(message, 200);
    std::int64_t seconds = 0;
    try {
      if (!fields[2].empty()) seconds = std::stoll(fields[2]);
    } catch (const std::exception&) {
      seconds = 0;
    }
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char buffer[40];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S.000Z", &tm);
    v.date = buffer;
    out.push_back(std::move(v));
  }
  return out;
}

GitStatusInfo GitRepository::statusInfo(int recent, std::stop_token stop) const {
  GitStatusInfo info;
  info.branch = currentBranch(stop);
  const auto list = remotes(stop);
  for (const auto& r : list) {
    if (r.name == "origin") {
      info.remote = r;
      break;
    }
  }
  if (!info.remote && !list.empty()) info.remote = list.front();
  const auto head = resolveCommit("HEAD", stop);
  if (head) {
    if (info.remote && info.branch) {
      const auto upstream = resolveCommit("refs/remotes/" + info.remote->name + "/" + *info.branch, stop);
      info.unpushed = !upstream || *upstream != *head;
    }
    info.recent = history(recent, stop);
  }
  info.changes = changes(std::nullopt, stop);
  return info;
}

std::optional<std::string> GitRepository::committedData(const std::string& path, std::stop_token stop) const {
  if (!resolveCommit("HEAD", stop)) return std::nullopt;
  // The stored blob as it is: no filter or converter of the project runs.
  const auto r = call({"cat-file", "blob", "HEAD:" + path}, stop);
  if (r.status != 0) return std::nullopt;
  return r.stdoutBytes;
}

std::vector<FileDiff> GitRepository::diff(const std::optional<std::string>& path, std::stop_token stop) const {
  const auto list = changes(path ? std::optional(std::vector<std::string>{*path}) : std::nullopt, stop);
  std::vector<FileDiff> out;
  for (const auto& change : list) {
    std::string oldSide;
    if (change.state != FileState::added) oldSide = committedData(change.path, stop).value_or("");
    std::string newSide;
    bool tooLarge = false;
    if (change.state != FileState::deleted) {
      const auto file = readWorkFile(root_, change.path, kDiffBytes);
      if (!path && file.kind != WorkFile::Kind::regular && file.kind != WorkFile::Kind::missing) {
        out.push_back({change.path, change.state, 0, 0, std::nullopt, std::nullopt, skipReason(file.kind)});
        continue;
      }
      if (file.kind == WorkFile::Kind::hardLinked) {
        throw agent::ToolFailure("The changes of " + commands::validUTF8(change.path) +
                                 " cannot be shown: it has other hard links, and another name of it may lie "
                                 "outside the folder.");
      }
      if (file.kind == WorkFile::Kind::link) {
        throw agent::ToolFailure("The changes of " + commands::validUTF8(change.path) +
                                 " cannot be shown: it is a link, and the app's git does not follow links.");
      }
      if (file.kind == WorkFile::Kind::special) {
        throw agent::ToolFailure("The changes of " + commands::validUTF8(change.path) +
                                 " cannot be shown: it is not a regular file.");
      }
      tooLarge = file.kind == WorkFile::Kind::regular && !file.bytes;
      newSide = file.bytes.value_or("");
    }
    FileDiff d{change.path, change.state, 0, 0, std::nullopt, std::nullopt, std::nullopt};
    if (tooLarge || oldSide.find('\0') != std::string::npos || newSide.find('\0') != std::string::npos ||
        oldSide.size() > kDiffBytes || newSide.size() > kDiffBytes) {
      d.binary = true;
    } else {
      const auto ld = lineDifference(commands::validUTF8(oldSide), commands::validUTF8(newSide));
      d.added = ld.added;
      d.removed = ld.removed;
      if (path) {
        std::string patch;
        for (std::size_t i = 0; i < ld.lines.size(); ++i) {
          if (i > 0) patch += "\n";
          patch += ld.lines[i];
        }
        if (patch.size() > 8000) {
          std::size_t cut = 8000;
          while (cut > 0 && (static_cast<unsigned char>(patch[cut]) & 0xC0) == 0x80) --cut;
          patch.resize(cut);
        }
        d.patch = std::move(patch);
      }
    }
    out.push_back(std::move(d));
  }
  return out;
}

// ---- saving a version

CommitOutcome GitRepository::commit(const std::string& message, const std::optional<std::vector<std::string>>& paths,
                                    const std::string& name, const std::string& email, std::stop_token stop) const {
  const auto list = changes(paths && !paths->empty() ? paths : std::nullopt, stop);
  const auto overrides = checkProjectConfig(false, stop);
  const bool hasHead = resolveCommit("HEAD", stop).has_value();
  CommitOutcome outcome;
  std::vector<std::string> deletions;
  std::vector<std::string> additions;
  std::vector<std::string> unstage;
  for (const auto& change : list) {
    if (change.state == FileState::deleted) {
      deletions.push_back(change.path);
      outcome.files.push_back(change);
      continue;
    }
    const auto file = readWorkFile(root_, change.path, kSecretScanBytes);
    const auto reason = file.kind == WorkFile::Kind::regular || file.kind == WorkFile::Kind::missing
                            ? secretReason(change.path, file.bytes)
                            : std::optional<std::string>(skipReason(file.kind));
    if (!reason) {
      additions.push_back(change.path);
      outcome.files.push_back(change);
    } else {
      outcome.skipped.push_back({change.path, *reason});
      if (change.staged) unstage.push_back(change.path);
    }
  }
  const std::vector<std::string> fromStdin{"--pathspec-from-file=-", "--pathspec-file-nul"};
  const auto with = [&](std::vector<std::string> a) {
    a.insert(a.end(), fromStdin.begin(), fromStdin.end());
    return a;
  };
  if (!deletions.empty()) checked(with({"rm", "--cached", "-q", "--ignore-unmatch"}), stop, overrides, {}, joinNul(deletions));
  if (!unstage.empty()) {
    call(hasHead ? with({"reset", "-q", "HEAD"}) : with({"rm", "--cached", "-q", "--ignore-unmatch"}), stop, overrides,
         {}, joinNul(unstage));
  }
  if (!additions.empty()) checked(with({"add"}), stop, overrides, {}, joinNul(additions));
  if (outcome.files.empty()) return outcome;
  checked({"commit", "-q", "--no-verify", "--cleanup=verbatim", "--allow-empty-message", "-F", "-"}, stop, overrides,
          commitIdentityEnvironment(name, email), message);
  outcome.committed = true;
  outcome.id = shortId(resolveCommit("HEAD", stop));
  return outcome;
}

// ---- branches and remotes

void GitRepository::checkBranchName(const std::string& name) {
  static const RE2 pattern("^[A-Za-z0-9][A-Za-z0-9._/-]{0,99}$");
  const bool endsLock = name.size() >= 5 && name.compare(name.size() - 5, 5, ".lock") == 0;
  if (!RE2::PartialMatch(name, pattern) || name.find("..") != std::string::npos || name.back() == '/' || endsLock) {
    throw agent::ToolFailure("Use a short branch name with letters, digits, - or _ (for example \"nieuwe-vragen\").");
  }
}

GitBranchList GitRepository::branches(std::stop_token stop) const {
  GitBranchList list;
  const auto r = checked({"for-each-ref", "--format=%(refname)", "refs/heads/"}, stop);
  for (auto& line : split(r.stdoutText(), '\n', false)) list.branches.push_back(line.size() > 11 ? line.substr(11) : "");
  list.current = currentBranch(stop);
  return list;
}

void GitRepository::createBranch(const std::string& name, std::stop_token stop) const {
  checkBranchName(name);
  auto options = checkProjectConfig(false, stop);
  options.push_back({"core.symlinks", "false"});
  checked({"checkout", "-q", "-b", name}, stop, options);
}

void GitRepository::switchBranch(const std::string& name, std::stop_token stop) const {
  checkBranchName(name);
  const auto list = changes(std::nullopt, stop);
  if (std::any_of(list.begin(), list.end(), [](const GitFileChange& c) { return c.state != FileState::added; })) {
    throw agent::ToolFailure("There are changes that are not saved in a version yet. Commit them first, then switch.");
  }
  auto options = checkProjectConfig(false, stop);
  options.push_back({"core.symlinks", "false"});
  checked({"switch", "-q", name}, stop, options);
}

RemoteTarget GitRepository::setRemote(const std::string& name, const std::string& url, bool allowFileRemotes,
                                      const std::string& sourceHost, std::stop_token stop) const {
  const auto target = RemoteTarget::parse(url, allowFileRemotes, sourceHost);
  static const RE2 namePattern("^[A-Za-z0-9._-]{1,50}$");
  if (!RE2::PartialMatch(name, namePattern)) throw agent::ToolFailure("Invalid remote name.");
  const auto list = remotes(stop);
  const auto count = std::count_if(list.begin(), list.end(), [&](const GitRemote& r) { return r.name == name; });
  if (count > 1) {
    // set-url refuses a remote with several addresses; they all give way
    // to the one address.
    checked({"config", "--replace-all", "remote." + name + ".url", target.url}, stop);
  } else {
    checked({"remote", count == 1 ? "set-url" : "add", name, target.url}, stop);
  }
  return target;
}

RemoteTarget GitRepository::remoteTarget(const std::string& name, bool allowFileRemotes, const std::string& sourceHost,
                                         std::stop_token stop) const {
  std::vector<std::string> addresses;
  for (const auto& r : remotes(stop)) {
    if (r.name == name) addresses.push_back(r.address);
  }
  if (addresses.empty()) {
    throw agent::ToolFailure("This project is not connected to an online repository yet (no remote \"" + name + "\").");
  }
  // A push goes to every address of the remote, while the user approves
  // the one shown: a second address would receive the project unseen.
  if (addresses.size() > 1) {
    throw agent::ToolFailure("The remote \"" + name + "\" of this project has more than one address. Connect it to one "
                             "online repository with git_set_remote, then try again.");
  }
  return RemoteTarget::parse(addresses.front(), allowFileRemotes, sourceHost);
}

std::vector<std::string> GitRepository::outgoingFiles(const std::string& remote, std::stop_token stop) const {
  const auto branch = currentBranch(stop);
  if (!branch) return {};
  const auto head = resolveCommit("HEAD", stop);
  if (!head) return {};
  const auto known = resolveCommit("refs/remotes/" + remote + "/" + *branch, stop);
  if (known && *known == *head) return {};
  const auto r = known ? checked({"diff", "--name-only", "-z", "--no-renames", "--no-ext-diff", "--no-textconv", *known,
                                  *head},
                                 stop)
                       : checked({"ls-tree", "-r", "-z", "--name-only", *head}, stop);
  return split(r.stdoutText(), '\0', false);
}

std::pair<std::string, std::string> GitRepository::commitIdentity(const std::optional<GitHubAccount>& account,
                                                                  const std::optional<std::string>& homeDirectory,
                                                                  std::stop_token stop) const {
  const auto name = configValue("user.name", stop);
  const auto email = configValue("user.email", stop);
  std::string home;
  std::string userName;
  std::vector<char> buffer(16'384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    if (found->pw_dir != nullptr) home = found->pw_dir;
    if (found->pw_name != nullptr) userName = found->pw_name;
  }
  if (homeDirectory) {
    home = *homeDirectory;
  } else if (home.empty()) {
    if (const char* env = std::getenv("HOME")) home = env;
  }
  if (userName.empty()) {
    if (const char* env = std::getenv("USER")) userName = env;
  }
  return resolveCommitIdentity(name, email, home.empty() ? GitIdentity{} : globalGitIdentity(home), account, userName);
}

// ---- pull and push

PullOutcome GitRepository::pull(const std::string& name, const std::string& email,
                                const std::optional<fs::path>& tokenFile, const ProcessRunner::StderrHandler& onStderr,
                                std::stop_token stop) const {
  const auto branch = currentBranch(stop);
  if (!branch) throw agent::ToolFailure("There is no current branch.");
  auto options = checkProjectConfig(true, stop);
  options.push_back({"core.symlinks", "false"});
  const auto before = resolveCommit("HEAD", stop);
  // --no-stat: the summary after a merge would run the project's diff
  // converters.
  const std::vector<std::string> args{"pull", "--no-rebase", "--no-edit", "--no-stat", "--no-recurse-submodules",
                                      "--no-verify", "origin", *branch};
  const auto r = call(args, stop, options, commitIdentityEnvironment(name, email), std::nullopt, tokenFile, onStderr);
  if (r.status != 0) {
    GitCommandError error(args, r.status, r.stderrText, r.stdoutText());
    if (resolveCommit("MERGE_HEAD", stop)) call({"merge", "--abort"}, stop, options);
    throw error;
  }
  PullOutcome outcome{*branch, std::nullopt, std::nullopt};
  if (before) outcome.before = before->substr(0, 7);
  if (const auto after = resolveCommit("HEAD", stop)) outcome.after = after->substr(0, 7);
  return outcome;
}

std::string GitRepository::push(const std::optional<fs::path>& tokenFile, const ProcessRunner::StderrHandler& onStderr,
                                std::stop_token stop) const {
  const auto branch = currentBranch(stop);
  if (!branch) throw agent::ToolFailure("There is no current branch.");
  if (!resolveCommit("HEAD", stop)) throw agent::ToolFailure("There is no version to push yet. Commit first.");
  const auto options = checkProjectConfig(false, stop);
  checked({"push", "--no-verify", "--no-recurse-submodules", "origin", "refs/heads/" + *branch + ":refs/heads/" + *branch},
          stop, options, {}, std::nullopt, tokenFile, onStderr);
  if (const auto head = resolveCommit("HEAD", stop)) call({"update-ref", "refs/remotes/origin/" + *branch, *head}, stop);
  return *branch;
}

// ---- init and clone

const std::string& GitRepository::defaultGitignore() {
  static const std::string text =
      "# Dependencies and build output\nnode_modules/\ndist/\nbuild/\n.vite/\n.next/\n__pycache__/\n.venv/\n\n"
      "# Secrets: never put these online\n.env\n.env.*\n!.env.example\n*.pem\n*.key\n*.p12\n*.pfx\n\n"
      "# System and app files\n.DS_Store\nThumbs.db\n.render/\n";
  return text;
}

bool GitRepository::initialize(const std::string& folder, const GitRunner& runner, std::stop_token stop) {
  fs::create_directories(folder);
  struct stat existing {};
  if (::lstat((folder + "/.git").c_str(), &existing) == 0 && !S_ISDIR(existing.st_mode)) {
    throw agent::ToolFailure(std::string(kGitLinkRefusal));
  }
  GitRepository at(runner, folder);
  at.checked({"init", "-q", "--initial-branch=main", "--template=", folder}, stop);
  const std::string path = folder + "/.gitignore";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    throw agent::ToolFailure(std::string("Could not write .gitignore: ") + std::strerror(errno));
  }
  const auto& text = defaultGitignore();
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  if (!ok) throw Error("could not write " + path);
  return true;
}

void GitRepository::clone(const std::string& url, const std::string& target, const GitRunner& runner,
                          const std::optional<fs::path>& tokenFile, const ProcessRunner::StderrHandler& onStderr,
                          std::stop_token stop) {
  struct stat st {};
  const bool existed = ::lstat(target.c_str(), &st) == 0;
  if (existed) {
    if (S_ISLNK(st.st_mode)) throw agent::ToolFailure("The target folder is a link. Choose another folder name.");
    std::error_code ec;
    const bool empty = S_ISDIR(st.st_mode) && fs::is_empty(target, ec) && !ec;
    if (!empty) {
      throw agent::ToolFailure("The target folder already exists and is not empty. Choose another folder name.");
    }
  }
  const auto cleanUp = [&] {
    std::error_code ec;
    if (existed) {
      fs::remove_all(target + "/.git", ec);
    } else {
      fs::remove_all(target, ec);
    }
  };
  try {
    const std::string parent = fs::path(target).parent_path().string();
    fs::create_directories(parent);
    GitRepository at(runner, parent);
    at.checked({"clone", "--single-branch", "--no-recurse-submodules", "--template=", "--", url, target}, stop,
               {{"core.symlinks", "false"}}, {}, std::nullopt, tokenFile, onStderr);
    GitRepository cloned(runner, target);
    cloned.call({"config", "core.symlinks", "false"}, stop);
  } catch (...) {
    cleanUp();
    throw;
  }
}

// ---- secret filters

std::optional<std::string> secretReason(const std::string& path, const std::optional<std::string>& content) {
  struct Patterns {
    RE2::Options insensitive;
    std::unique_ptr<RE2> env, ext, ssh, tools, json;
    Patterns() {
      insensitive.set_case_sensitive(false);
      insensitive.set_log_errors(false);
      // The exceptions for .env.example and friends are checked after the
      // match (RE2 has no look-ahead).
      env = std::make_unique<RE2>("(?:^|/)\\.env(\\.([^/]+))?$", insensitive);
      ext = std::make_unique<RE2>("\\.(pem|key|p12|pfx|jks|keystore|ppk)$", insensitive);
      ssh = std::make_unique<RE2>("(?:^|/)id_(rsa|dsa|ecdsa|ed25519)$");
      tools = std::make_unique<RE2>("(?:^|/)\\.(netrc|pypirc|npmrc|git-credentials)$");
      json = std::make_unique<RE2>("(?:^|/)[^/]*(service[-_]?account|credentials)[^/]*\\.json$", insensitive);
    }
  };
  static const Patterns patterns;
  std::string suffix;
  if (RE2::PartialMatch(path, *patterns.env, static_cast<void*>(nullptr), &suffix)) {
    // The whole name ignores case, so the exceptions do too: .env.EXAMPLE
    // is a template like .env.example.
    const auto s = lower(suffix);
    if (s != "example" && s != "sample" && s != "template") return "secret file name";
  }
  for (const RE2* re : {patterns.ext.get(), patterns.ssh.get(), patterns.tools.get(), patterns.json.get()}) {
    if (RE2::PartialMatch(path, *re)) return "secret file name";
  }
  if (!content) return std::nullopt;
  const std::string& bytes = *content;
  if (bytes.size() > GitRepository::kSecretScanBytes) return std::nullopt;
  if (bytes.substr(0, 8000).find('\0') != std::string::npos) return std::nullopt;
  constexpr std::size_t kWindow = 524'288;
  constexpr std::size_t kOverlap = 4'096;
  for (std::size_t k = 0;; ++k) {
    const std::size_t begin = k == 0 ? 0 : k * kWindow - kOverlap;
    const std::size_t end = std::min(bytes.size(), (k + 1) * kWindow);
    const std::string text = commands::validUTF8(std::string_view(bytes).substr(begin, end - begin));
    for (const auto& re : secretContentPatterns()) {
      if (RE2::PartialMatch(text, *re)) return "contains a password, key or token";
    }
    if (end >= bytes.size()) break;
  }
  return std::nullopt;
}

// ---- path order and line difference

bool pathPrecedes(std::string_view a, std::string_view b) {
  const auto parts = [](std::string_view p) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= p.size()) {
      const auto at = p.find('/', start);
      const auto piece = p.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
      if (!piece.empty()) out.push_back(piece);
      if (at == std::string_view::npos) break;
      start = at + 1;
    }
    return out;
  };
  const auto pa = parts(a);
  const auto pb = parts(b);
  for (std::size_t k = 0; k < pa.size(); ++k) {
    if (k >= pb.size()) return false;
    if (pa[k] == pb[k]) continue;
    return pa[k] < pb[k];  // string_view compares bytes as unsigned char
  }
  return pa.size() < pb.size();
}

LineDifference lineDifference(std::string_view oldText, std::string_view newText) {
  const auto lines = [](std::string_view t) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
      // A carriage return and a line feed are one character that is not a
      // line feed.
      if (t[i] == '\n' && !(i > 0 && t[i - 1] == '\r')) {
        out.push_back(t.substr(start, i + 1 - start));
        start = i + 1;
      }
    }
    if (start < t.size()) out.push_back(t.substr(start));
    return out;
  };
  const auto a = lines(oldText);
  const auto b = lines(newText);
  const int n = static_cast<int>(a.size());
  const int m = static_cast<int>(b.size());
  // Myers' greedy shortest edit script, keeping each round's frontier for
  // the walk back.
  const int max = n + m;
  std::vector<int> v(static_cast<std::size_t>(2 * max + 2), 0);
  std::vector<std::vector<int>> trace;
  const auto at = [&](int k) -> int& { return v[static_cast<std::size_t>(k + max + 1)]; };
  int dFound = 0;
  for (int d = 0; d <= max; ++d) {
    trace.push_back(v);
    bool done = false;
    for (int k = -d; k <= d; k += 2) {
      int x = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? at(k + 1) : at(k - 1) + 1;
      int y = x - k;
      while (x < n && y < m && a[static_cast<std::size_t>(x)] == b[static_cast<std::size_t>(y)]) ++x, ++y;
      at(k) = x;
      if (x >= n && y >= m) {
        done = true;
        break;
      }
    }
    if (done) {
      dFound = d;
      break;
    }
  }
  std::vector<bool> removed(static_cast<std::size_t>(n), false);
  std::vector<bool> inserted(static_cast<std::size_t>(m), false);
  int x = n;
  int y = m;
  for (int d = dFound; d > 0; --d) {
    const auto& pv = trace[static_cast<std::size_t>(d)];
    const auto pat = [&](int k) { return pv[static_cast<std::size_t>(k + max + 1)]; };
    const int k = x - y;
    const bool down = k == -d || (k != d && pat(k - 1) < pat(k + 1));
    const int prevK = down ? k + 1 : k - 1;
    const int prevX = pat(prevK);
    const int prevY = prevX - prevK;
    while (x > prevX && y > prevY) --x, --y;
    if (down) {
      inserted[static_cast<std::size_t>(prevY)] = true;
    } else {
      removed[static_cast<std::size_t>(prevX)] = true;
    }
    x = prevX;
    y = prevY;
  }
  LineDifference out;
  const auto strip = [](std::string_view line) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    return std::string(line);
  };
  int i = 0;
  int j = 0;
  for (;;) {
    while (i < n && removed[static_cast<std::size_t>(i)]) {
      out.lines.push_back("- " + strip(a[static_cast<std::size_t>(i)]));
      ++out.removed;
      ++i;
    }
    if (i >= n && j >= m) break;
    if (j < m && inserted[static_cast<std::size_t>(j)]) {
      out.lines.push_back("+ " + strip(b[static_cast<std::size_t>(j)]));
      ++out.added;
      ++j;
      continue;
    }
    ++i;
    ++j;
  }
  return out;
}

}  // namespace corvane::git
