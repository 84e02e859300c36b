/*
 * Gives the agent a set of git tools that work inside one approved workspace folder and answer in
 * JSON text. GitToolSet::tools pairs tool names and argument schemas with handlers; a call builds
 * a fresh Session, which resolves folders, finds the repository and carries the limits. Local
 * changes go through lockedChange: folder lock, approval check, side-effect preparation, then the
 * work. Actions that need the user's consent go through runOnline, which shows a card, waits for
 * the decision and then lets execute do the work on another thread under a time limit. Both
 * threads touch the card's state, so it is guarded by State::lock.
 */
#include "corvane/git/git_tools.h"

#include <re2/re2.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include <chrono>
#include <condition_variable>
#include <future>
#include <thread>

#include "corvane/agent/environment/agent_host.h"
#include "corvane/agent/environment/approval_center.h"
#include "corvane/agent/environment/workspace_locks.h"
#include "corvane/agent/model/agent_event.h"
#include "corvane/agent/model/function_tool.h"
#include "corvane/agent/model/tool_arguments.h"
#include "corvane/agent/model/tool_failure.h"
#include "corvane/agent/environment/tool_context.h"
#include "corvane/commands/command_rules.h"
#include "corvane/core/cancellation.h"
#include "corvane/core/clock.h"
#include "corvane/core/http_client.h"
#include "corvane/core/secret_home_paths.h"
#include "corvane/core/uuid.h"
#include "corvane/git/remote_target.h"
#include "git_text.h"

namespace corvane::git {

namespace fs = std::filesystem;
using agent::CommandStatus;
using agent::DesktopCommand;
using agent::ToolContext;
using agent::ToolFailure;
using core::JSONValue;

// ---- JS

JS JS::string(std::string text) {
  JS j;
  j.kind_ = Kind::string;
  j.text_ = std::move(text);
  return j;
}
JS JS::integer(std::int64_t value) {
  JS j;
  j.kind_ = Kind::integer;
  j.number_ = value;
  return j;
}
JS JS::boolean(bool value) {
  JS j;
  j.kind_ = Kind::boolean;
  j.flag_ = value;
  return j;
}
JS JS::null() { return JS{}; }
// Absent is not the same as null: an object drops a member whose value is absent, while null is
// written out. Inside an array, or as the whole value, absent has no key to drop and is written as
// null.
JS JS::absent() {
  JS j;
  j.kind_ = Kind::absent;
  return j;
}
// Lets an optional result go straight into an object literal: an empty optional makes its key
// disappear from the answer instead of showing as null.
JS JS::maybe(const std::optional<std::string>& text) { return text ? string(*text) : absent(); }
JS JS::maybe(const std::optional<bool>& flag) { return flag ? boolean(*flag) : absent(); }
JS JS::array(std::vector<JS> items) {
  JS j;
  j.kind_ = Kind::array;
  j.items_ = std::move(items);
  return j;
}
JS JS::strings(const std::vector<std::string>& texts) {
  std::vector<JS> items;
  items.reserve(texts.size());
  for (const auto& t : texts) items.push_back(string(t));
  return array(std::move(items));
}
JS JS::object(std::vector<std::pair<std::string, JS>> members) {
  JS j;
  j.kind_ = Kind::object;
  j.members_ = std::move(members);
  return j;
}

// Appends the text as a quoted JSON string that is valid UTF-8 whatever the input bytes are. ASCII
// goes through the switch below; bytes from 0x80 up are checked one sequence at a time, because
// command output and file names need not be valid UTF-8.
void JS::escapeString(std::string_view text, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      // Copy one well-formed UTF-8 sequence; a broken one becomes U+FFFD.
      const std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
      // The lead byte promises n bytes, so the length is checked before the continuation bytes are
      // read. A sequence cut off at the end of the text fails here. A lead of 0x80 to 0xC1 has n =
      // 0: it is a stray continuation byte or would start an overlong two-byte form.
      bool ok = n > 0 && i + n <= text.size();
      for (std::size_t k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
      // Three-byte forms have two forbidden ranges: E0 followed by less than A0 is an overlong
      // spelling of a shorter character, and ED followed by A0 or more encodes a UTF-16 surrogate.
      if (ok && n == 3) {
        const auto c1 = static_cast<unsigned char>(text[i + 1]);
        ok = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0);
      }
      // For four bytes, F0 followed by less than 90 is overlong, and F4 followed by 90 or more, or
      // a lead above F4, lies beyond U+10FFFF.
      if (ok && n == 4) {
        const auto c1 = static_cast<unsigned char>(text[i + 1]);
        ok = c <= 0xF4 && !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90);
      }
      if (ok) {
        out.append(text.substr(i, n));
        i += n;
      } else {
        // Steps one byte, not n, so that a good character right after a broken lead is kept. For
        // the bytes E2 82 41, E2 fails because 41 is no continuation, 82 then fails on its own,
        // and 41 is written as A: two replacement marks and one letter.
        out += "\xEF\xBF\xBD";
        ++i;
      }
      continue;
    }
    switch (c) {
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0xF]);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
    ++i;
  }
  out.push_back('"');
}

// Appends to one shared buffer and calls itself for nested values, so no intermediate strings are
// built. Object members come out in the order they were given, and a key given twice is written
// twice.
void JS::write(std::string& out) const {
  switch (kind_) {
    case Kind::string: escapeString(text_, out); return;
    case Kind::integer: out += std::to_string(number_); return;
    case Kind::boolean: out += flag_ ? "true" : "false"; return;
    case Kind::null:
    case Kind::absent: out += "null"; return;
    case Kind::array:
      out.push_back('[');
      for (std::size_t i = 0; i < items_.size(); ++i) {
        if (i > 0) out.push_back(',');
        items_[i].write(out);
      }
      out.push_back(']');
      return;
    case Kind::object: {
      out.push_back('{');
      bool first = true;
      for (const auto& [key, value] : members_) {
        // Skipped before the comma is written, and `first` is cleared only by a member that is
        // really written. Otherwise an absent first member would leave the object starting with a
        // comma.
        if (value.isAbsent()) continue;
        if (!first) out.push_back(',');
        first = false;
        escapeString(key, out);
        out.push_back(':');
        value.write(out);
      }
      out.push_back('}');
      return;
    }
  }
}

std::string JS::write() const {
  std::string out;
  write(out);
  return out;
}

// ---- the command card

namespace {

std::int64_t nowMillis() { return core::toUnixMillis(core::Clock::system().now()); }

// Keeps the last `count` characters (code points) of a UTF-8 text.
std::string lastCharacters(const std::string& text, std::size_t count) {
  // Walks back from the end and counts only bytes that start a character, so the cut never lands
  // inside one. With "aéb" and a count of 2, b is the first, the second byte of é is passed over,
  // its lead byte is the second, and "éb" is returned. The count must be at least 1; a text with
  // fewer characters comes back whole.
  std::size_t seen = 0;
  std::size_t i = text.size();
  while (i > 0) {
    --i;
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (++seen == count) return text.substr(i);
    }
  }
  return text;
}

using detail::firstCharacters;

}  // namespace

DesktopCommand GitCommandCard::makeCommand(const ToolContext& context, const std::string& workspace,
                                           const std::string& command, const std::string& purpose,
                                           const std::vector<std::string>& notices,
                                           const std::vector<std::string>& details) {
  // The card is built as a JSON record and read back by DesktopCommand::fromJSON, so the keys and
  // the status word must be ones that reader knows. It starts in the approval state with empty
  // output. The purpose is cut at 200 code points, while stringArgument counts graphemes, so a
  // purpose it accepted can still be shortened here.
  JSONValue record = JSONValue::object({
      {"id", core::randomUuid()},
      {"chatId", context.scope().chatId},
      {"chatberichtId", context.chatberichtId()},
      {"command", command},
      {"purpose", firstCharacters(purpose, 200)},
      {"workspace", workspace},
      {"timeoutSeconds", 300},
      {"status", "approval"},
      {"output", ""},
      {"sandboxed", false},
      {"network", true},
      {"builtin", "git"},
  });
  // The two lists are added only when they hold something, so a card without notices or details
  // has no such key at all.
  if (!notices.empty()) record["notices"] = JSONValue(notices);
  if (!details.empty()) {
    // A push of thousands of files would otherwise put every name on the
    // card; the first ones say enough.
    constexpr std::size_t kShownDetails = 50;
    record["details"] = JSONValue(std::vector<std::string>(
        details.begin(), details.begin() + static_cast<std::ptrdiff_t>(std::min(details.size(), kShownDetails))));
  }
  return DesktopCommand::fromJSON(record);
}

void GitCommandCard::emitState(const DesktopCommand& command, const ToolContext& context) {
  context.emitEvent(agent::AgentEvent::command(agent::CommandEvent::state(command)));
}

std::string GitCommandCard::cleanOutput(const std::string& chunk) {
  // Matches three kinds of terminal escape: ESC [ with parameters and a final letter, ESC ] up to
  // a BEL, and a two-character escape. For example, ESC[31m before a word and ESC[0m after it both
  // vanish and leave the word. The last class leaves out "[", so an unfinished ESC [ sequence is
  // not half removed. Being static, the pattern is compiled once.
  static const RE2 controls("\\x1B\\[[0-?]*[ -/]*[@-~]|\\x1B\\][^\\x07]*\\x07|\\x1B[@-Z\\\\-_]");
  std::string text = chunk;
  RE2::GlobalReplace(&text, controls, "");
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Progress output uses a lone carriage return to redraw a line; on the card each redraw
    // becomes a line of its own. A CR LF pair counts as one line break: "a\r\nb" becomes "a\nb",
    // because the LF is stepped over.
    if (text[i] == '\r') {
      out.push_back('\n');
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

void GitCommandCard::appendOutput(const std::string& chunk, State& state, const ToolContext& context) {
  // The card's output reaches the model too: no address's user
  // information, configuration value or token in it.
  const auto cleaned = withoutSecrets(cleanOutput(chunk));
  // A chunk made up of nothing but control codes leaves no text, so it changes no state and sends
  // no event.
  if (cleaned.empty()) return;
  std::string id;
  {
    // Appending is a read, a cut and a write of the same string, so all of it happens under the
    // lock. The id is copied out here so that the event below can be sent with the lock released.
    std::lock_guard lock(state.lock);
    // The card keeps only the last 65,536 characters, so a long run cannot grow it without bound.
    // The event carries just the new chunk, in full.
    state.command.output = lastCharacters(state.command.output + cleaned, 65'536);
    id = state.command.id;
  }
  context.emitEvent(agent::AgentEvent::command(agent::CommandEvent::output(id, cleaned)));
}

std::string GitCommandCard::failureText(const std::exception& error) { return error.what(); }

// Makes the tool's answer from a finished card: its status, the last 3000 characters of output,
// then the tool's own members in the order given. The end of the output is kept because a failure
// message is appended last.
std::string GitCommandCard::resultText(const DesktopCommand& command, const std::vector<std::pair<std::string, JS>>& extra) {
  std::vector<std::pair<std::string, JS>> members{
      {"status", JS::string(std::string(agent::rawText(command.status)))},
      {"output", JS::string(lastCharacters(command.output, 3000))}};
  members.insert(members.end(), extra.begin(), extra.end());
  // These three endings mean that the user said no, the run was stopped or time ran out, so the
  // model is told not to try again by itself. A failed action gets no such line, which leaves the
  // model free to correct its arguments.
  if (command.status == CommandStatus::denied || command.status == CommandStatus::cancelled ||
      command.status == CommandStatus::timeout) {
    members.emplace_back("instruction", JS::string("Do not retry unless the user asks."));
  }
  return JS::object(std::move(members)).write();
}

// ---- the session and the tools

std::optional<std::string> GitTools::stringArgument(const JSONValue& arguments, const std::string& key,
                                                    std::size_t min, std::size_t max) {
  // A missing key and an explicit null both give nullopt, so callers can use value_or for
  // defaults. An empty string is a real value: with min 0 it is returned as it is, and with min 1
  // it is refused as too short. A value of another type throws instead of being converted.
  const JSONValue* value = arguments.member(key);
  if (value == nullptr || value->isNull()) return std::nullopt;
  const std::string* text = value->stringValue();
  if (text == nullptr) throw ToolFailure("Invalid arguments: '" + key + "' must be a string.");
  // Length is counted in graphemes, the characters a user sees, so an accented letter or a joined
  // emoji counts as one however many bytes it takes.
  const std::size_t length = commands::graphemeCount(*text);
  if (length < min) {
    throw ToolFailure("Invalid arguments: '" + key + "' must contain at least " + std::to_string(min) + " character(s).");
  }
  if (length > max) {
    throw ToolFailure("Invalid arguments: '" + key + "' must contain at most " + std::to_string(max) + " character(s).");
  }
  return *text;
}

// Resolves "." and ".." purely in the text, without looking at the disk, so it also works for
// paths that do not exist yet. "/a/./b/../c" gives a, c. A ".." with nothing left to remove stays
// at the front: "/../x" gives "..", x. Callers read a leading ".." as a path that climbed out.
// Symbolic links are not followed here.
std::vector<std::string> normalizedComponents(std::string_view path) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // A start equal to the size is allowed on purpose: after a trailing slash the last piece is
  // empty, is not kept, and the missing next slash ends the loop.
  while (start <= path.size()) {
    const auto at = path.find('/', start);
    const std::string piece(path.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (piece == "..") {
      // Only a real name can be cancelled by "..". Removing an earlier ".." instead would make
      // "../../x" look like a plain x and hide the climb.
      if (!out.empty() && out.back() != "..") {
        out.pop_back();
      } else {
        out.push_back(piece);
      }
    } else if (!piece.empty() && piece != ".") {
      out.push_back(piece);
    }
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return out;
}

namespace {

// Tool paths such as /quiz are relative to the workspace, not to the disk, so leading slashes and
// backslashes go before the path is joined to a root. A path of nothing but slashes becomes empty
// and thus means the root itself.
std::string dropLeadingSlashes(std::string_view text) {
  const auto first = text.find_first_not_of("/\\");
  return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

// The counterpart of normalizedComponents: always an absolute path without a trailing slash, which
// the prefix comparisons rely on. No components at all means the top folder.
std::string joinComponents(const std::vector<std::string>& components) {
  std::string out;
  for (const auto& c : components) out += "/" + c;
  return out.empty() ? "/" : out;
}

// True when `path` is `root` or lies below it.
bool within(const std::string& path, const std::string& root) {
  if (path == root) return true;
  // The slash after the root makes this a comparison by folder and not by text: /work/ab is not
  // inside /work/a. The root "/" already ends in a slash; adding a second would make no normal
  // path match.
  return path.rfind(root == "/" ? std::string("/") : root + "/", 0) == 0;
}

using detail::realPath;

}  // namespace

// Turns a workspace path into one relative to the repository, by text alone. With root /w and
// repository /w/quiz, "/quiz/index.html" gives "index.html", "/quiz" gives an empty string for the
// repository itself, and "/other/a" gives nullopt. Callers must tell the empty string from
// nullopt: the first is a valid answer, the second means outside.
std::optional<std::string> repositoryRelativePath(const std::string& root, const std::string& repositoryRoot,
                                                  std::string_view path) {
  const auto components = normalizedComponents(root + "/" + dropLeadingSlashes(path));
  if (!components.empty() && components.front() == "..") return std::nullopt;
  const std::string joined = joinComponents(components);
  if (joined == repositoryRoot) return std::string();
  const std::string prefix = repositoryRoot == "/" ? std::string("/") : repositoryRoot + "/";
  if (joined.rfind(prefix, 0) != 0) return std::nullopt;
  return joined.substr(prefix.size());
}

namespace {

using Operation = std::function<GitCommandCard::Outcome(const ProcessRunner::StderrHandler&, std::stop_token)>;
using Prepare = std::function<void()>;

// One tool call's frame: the approved folder, the runner for it and the
// lock key under which changes to that folder run.
struct Session {
  // Both references must outlive the session. That holds because a session lives for one tool
  // call, while the context belongs to that call and the options to the tool's own function
  // object.
  ToolContext& context;
  const GitToolOptions& options;
  GitRunner runner;
  // The approved folder with its symbolic links already resolved. Comparing it with other realPath
  // results is only meaningful because both sides are in this form.
  std::string root;
  std::string lockKey;

  std::stop_token stop() const { return context.stopToken(); }
  const std::string& host() const { return options.githubHost; }

  // Shows a path as the user knows it, without where the workspace lies on disk: with root
  // /home/w, /home/w/quiz becomes /quiz. It cuts by length and does not compare, so the path must
  // be the root or lie below it. For the root "/" just the one slash is cut.
  std::string displayPath(const std::string& path) const {
    if (path == root) return "/";
    return "/" + path.substr(root == "/" ? 1 : root.size() + 1);
  }

  // A folder argument as an absolute path inside the approved folder (it
  // need not exist) and its workspace path.
  std::pair<std::string, std::string> resolveFolder(const std::string& folder) const {
    // This check is on the text only, so it works for a folder that is still to be created. A link
    // that leads out of the workspace is caught later, by realPath in repository() or by
    // checkInsideWorkspace.
    const auto components = normalizedComponents(root + "/" + dropLeadingSlashes(folder));
    if (!components.empty() && components.front() == "..") {
      throw ToolFailure("The folder must be inside the workspace, e.g. / or /quiz.");
    }
    const std::string path = joinComponents(components);
    if (!within(path, root)) throw ToolFailure("The folder must be inside the workspace, e.g. / or /quiz.");
    return {path, displayPath(path)};
  }

  // Finds the repository for an existing folder. With `required` false a missing repository is a
  // normal answer, which git_status reports; with true it throws, so the caller can use the result
  // without testing it.
  std::pair<std::optional<GitRepository>, std::string> repository(const std::string& folder, bool required) const {
    const auto [path, display] = resolveFolder(folder);
    // realPath fails for a missing folder and follows links for an existing one, so a link inside
    // the workspace that points elsewhere is refused too. Both cases get the same message. From
    // here on the resolved path is used, not the one that was typed.
    const auto real = realPath(path);
    if (!real || !within(*real, root)) throw ToolFailure("The folder " + display + " does not exist in the workspace.");
    // The home folder's secrets are no repository of the assistant's.
    if (core::isSecretPath(core::secretPathsInside(root), *real))
      throw ToolFailure(std::string(core::kSecretHomePathRefusal));
    auto repo = GitRepository::open(*real, runner, stop());
    if (!repo && required) throw ToolFailure(display + " has no version history yet. Start one with git_init.");
    return {std::move(repo), display};
  }

  GitRepository requiredRepository(const JSONValue& a) const {
    return *repository(GitTools::stringArgument(a, "folder", 0, 1000).value_or("/"), true).first;
  }

  // The approved folder is still approved and still the same folder.
  void checkWorkspaceApproved() const {
    // Run again just before a change, because waiting for a lock or for the user can take long and
    // the permission may be withdrawn meanwhile.
    const auto& workspace = context.workspace();
    std::error_code ec;
    if (!workspace || !fs::is_directory(workspace->root(), ec)) {
      throw ToolFailure("Workspace permission is no longer available.");
    }
    // The same path can come to point to another folder, for example when a link in it is
    // replaced. Resolving it again and comparing it with the root found at the start of the call
    // catches that.
    const auto real = realPath(workspace->root().string());
    if (!real || *real != root) throw ToolFailure("Workspace permission is no longer available.");
  }

  // The nearest existing part of `path` resolves inside the approved folder.
  void checkInsideWorkspace(const std::string& path) const {
    // For a path that may not exist yet, climbs to the nearest part that does and tests where that
    // really lies. If /w/a exists and /w/a/b/c is asked for, /w/a is resolved.
    std::string existing = path;
    struct stat st {};
    // lstat looks at a link itself, so a link with a missing target counts as existing. realPath
    // then fails on it and the path is refused; with stat the loop would climb past the link, and
    // a later write could follow it.
    while (existing != "/" && ::lstat(existing.c_str(), &st) != 0) {
      existing = fs::path(existing).parent_path().string();
      if (existing.empty()) existing = "/";
    }
    const auto real = realPath(existing);
    if (!real || !within(*real, root)) throw ToolFailure("Bestandspad valt buiten de expliciet toegestane mappen.");
    // Both forms are tested: the path as asked may name a protected place that does not exist yet,
    // and the resolved one may reach such a place through a link.
    if (core::isSecretPath(core::secretPathsInside(root), path) ||
        core::isSecretPath(core::secretPathsInside(root), *real))
      throw ToolFailure(std::string(core::kSecretHomePathRefusal));
  }

  // A change: the folder's lock, the approval check, the run's side-effect
  // preparation, then the body.
  template <class Body>
  auto lockedChange(Body&& body) const {
    // The order matters. The lock comes first because getting it may take time; the approval is
    // checked after that wait, and the side-effect preparation runs only once the change is really
    // about to happen. The guard lives until the body has returned, so the body's result is made
    // under the lock.
    auto guard = agent::WorkspaceLocks::shared().acquire(lockKey, stop());
    checkWorkspaceApproved();
    context.prepareSideEffect();
    return body();
  }

  // An account callback in the options takes full precedence: when it is set, the host is not
  // asked, even if the callback returns nothing. An account that is not usable counts as no
  // account, so callers need a single test.
  std::optional<GitHubAccount> githubAccount() const {
    std::optional<GitHubAccount> account;
    if (options.account) {
      account = options.account();
    } else if (auto* source = dynamic_cast<GitHubAccountSource*>(context.host().get())) {
      account = source->githubAccount();
    }
    if (account && !account->isUsable()) account.reset();
    return account;
  }

  // Puts only the login name in the answer. The token is part of the same account value and must
  // not reach the model.
  static JS githubValue(const std::optional<GitHubAccount>& account) {
    if (account) return JS::object({{"connectedAs", JS::string(account->login)}});
    return JS::object({{"connected", JS::boolean(false)}});
  }

  // Gives an empty token file for another host or when no account is connected. The git work then
  // runs without a token, which is what lets public repositories be cloned without signing in.
  TokenFile credentialFile(const RemoteTarget& target) const {
    if (!target.github) return {};
    const auto account = githubAccount();
    if (!account) return {};
    return TokenFile(runner.support->writeTokenFile(account->token));
  }

  // Clone, pull and push: the token only for the source host, removed when
  // the work ends; git's failures become one sentence for the user.
  template <class Work>
  void withToken(const RemoteTarget& target, Work&& work) const {
    TokenFile token = credentialFile(target);
    // Only a failed git command is turned into a message for the user; a cancellation or another
    // error passes through unchanged, so execute can still tell these apart. The token file is
    // removed before the new error is built.
    try {
      work(token.path());
    } catch (const GitCommandError& e) {
      token.remove();
      throw ToolFailure(gitFailureMessage(e, target, host()));
    }
  }

  // Either source is enough to refuse: the run itself being offline or the command policy. Online
  // handlers call this first, before they look up a repository or ask the user anything.
  void refuseOffline() const {
    if (context.offline() || context.commandPolicy().offline) {
      throw ToolFailure("Online git actions are not available while the app is offline.");
    }
  }

  // Takes an online action from card to final state and returns the finished card. Problems found
  // before the card exists are thrown; after that, a refusal, time-out, failure or cancellation is
  // reported as the card's status. The command text is only shown to the user and never run by
  // this method; `operation` does the real work.
  DesktopCommand runOnline(const std::string& command, const std::string& purpose,
                           const std::optional<RemoteTarget>& target, bool isPublic,
                           const std::vector<std::string>& details, const Prepare& prepare,
                           const Operation& operation) const {
    refuseOffline();
    if (!context.commandPolicy().enabled) {
      throw ToolFailure("Online git actions are disabled because the administrator turned off local commands.");
    }
    std::vector<std::string> notices;
    if (target && !target->github) notices.push_back("other_host");
    if (isPublic) notices.push_back("public_repository");
    const std::string workspace = context.workspace() ? context.workspace()->root().string() : root;
    // The text ends up on a card the user must judge, so a blank one, one over 8000 graphemes or
    // one with a NUL character is refused before the card is made.
    if (command.find_first_not_of(" \t\r\n") == std::string::npos || commands::graphemeCount(command) > 8000 ||
        command.find('\0') != std::string::npos) {
      throw ToolFailure("Invalid command or timeout.");
    }
    if (stop().stop_requested()) throw core::CancelledError();
    if (context.approvals() == nullptr) throw ToolFailure("Online git actions need the app's approval.");
    GitCommandCard::State state;
    state.command = GitCommandCard::makeCommand(context, workspace, command, purpose, notices, details);
    const std::string id = state.command.id;
    // The card must be sent before decision() is called below, since that call blocks until there
    // is an answer and the user can only answer a card that is visible.
    GitCommandCard::emitState(state.command, context);

    // The approval time-out: after it the request is answered "no".
    std::atomic<bool> timedOut{false};
    std::jthread watcher([&](std::stop_token watch) {
      std::mutex m;
      std::condition_variable_any cv;
      std::unique_lock lock(m);
      // The predicate is always false, so the wait ends in just two ways: the time ran out or the
      // watcher was told to stop. Both return false, which is why stop_requested is checked as
      // well. Without it, an answer given in time could be overruled by a late denial.
      if (!cv.wait_for(lock, watch, options.approvalTimeout, [] { return false; }) && !watch.stop_requested()) {
        timedOut = true;
        context.approvals()->resolve(id, agent::ApprovalCenter::denial());
      }
    });
    const auto decision = context.approvals()->decision(id, stop());
    // Joining the watcher makes `timedOut` final before it is read below. It also ends its use of
    // the local variables it captured by reference.
    watcher.request_stop();
    watcher.join();
    // Sets the end state and time and sends the card while still holding the lock, so that no
    // output can slip in between. This works because emitState takes no lock itself. The returned
    // copy is what the tool's answer is built from.
    const auto finish = [&](CommandStatus status) {
      std::lock_guard lock(state.lock);
      state.command.status = status;
      state.command.endedAt = nowMillis();
      GitCommandCard::emitState(state.command, context);
      return state.command;
    };
    // The order of the tests decides what is reported: a stopped run is cancelled even if the user
    // also answered, a denial made by the watcher is a time-out, and what remains is a real
    // refusal. An approval that arrives at the moment of the time-out still counts as approved.
    if (!decision.approved || stop().stop_requested()) {
      return finish(stop().stop_requested() ? CommandStatus::cancelled
                    : timedOut             ? CommandStatus::timeout
                                           : CommandStatus::denied);
    }
    {
      std::lock_guard lock(state.lock);
      // The card shows as queued because the folder lock may be held by another change. It becomes
      // running only in execute, after the lock and the checks.
      state.command.status = CommandStatus::queued;
      state.command.approval = DesktopCommand::Approval::user;
    }
    GitCommandCard::emitState(state.command, context);
    GitCommandCard::Outcome outcome;
    try {
      // The folder is locked only after the user has approved. Taking the lock earlier would hold
      // up other changes to the folder for as long as the card waits. Being stopped while waiting
      // for the lock ends as cancelled, like a stop during the work.
      auto guard = agent::WorkspaceLocks::shared().acquire(lockKey, stop());
      outcome = execute(state, prepare, operation);
    } catch (const core::CancelledError&) {
      outcome = {GitCommandCard::OutcomeKind::cancelled, {}};
    }
    switch (outcome.kind) {
      case GitCommandCard::OutcomeKind::completed: {
        std::lock_guard lock(state.lock);
        state.command.exitCode = 0;
        break;
      }
      case GitCommandCard::OutcomeKind::failed:
      {
        // Puts the failure text on a line of its own. If the output ends in "Receiving objects"
        // without a line break, one is added first; empty output or output that ends in a break
        // needs none.
        std::string separator;
        {
          // The lock is held just for this look and released before appendOutput is called,
          // because that method takes the same lock.
          std::lock_guard lock(state.lock);
          if (!state.command.output.empty() && state.command.output.back() != '\n') separator = "\n";
        }
        GitCommandCard::appendOutput(separator + (outcome.message.empty() ? "Failed." : outcome.message), state,
                                     context);
      }
        break;
      default: break;
    }
    const CommandStatus final = outcome.kind == GitCommandCard::OutcomeKind::completed ? CommandStatus::completed
                                : outcome.kind == GitCommandCard::OutcomeKind::failed  ? CommandStatus::failed
                                : outcome.kind == GitCommandCard::OutcomeKind::timeout ? CommandStatus::timeout
                                                                                       : CommandStatus::cancelled;
    return finish(final);
  }

  // Runs the approved work and always answers with an outcome for the errors it expects, never
  // with an exception from the work itself. The caller must already hold the folder lock.
  GitCommandCard::Outcome execute(GitCommandCard::State& state, const Prepare& prepare,
                                  const Operation& operation) const {
    using Kind = GitCommandCard::OutcomeKind;
    if (stop().stop_requested()) return {Kind::cancelled, {}};
    try {
      // Same order as in lockedChange: approval first, then the tool's own check, and the
      // side-effect preparation last, so that nothing is prepared for an action that is refused
      // after all.
      checkWorkspaceApproved();
      if (prepare) prepare();
      context.prepareSideEffect();
    } catch (const core::CancelledError&) {
      return {Kind::cancelled, {}};
    } catch (const std::exception& e) {
      // An error that appears while the run is being stopped is most likely a result of the stop,
      // so it is reported as cancelled and not as a failure.
      return {stop().stop_requested() ? Kind::cancelled : Kind::failed, e.what()};
    }
    {
      std::lock_guard lock(state.lock);
      state.command.status = CommandStatus::running;
      state.command.startedAt = nowMillis();
    }
    GitCommandCard::emitState(state.command, context);
    // The work and its time limit: whichever ends first wins; the run's own
    // stop reaches the work too.
    std::stop_source work;
    // The work listens to its own stop source, so it can be stopped either by the run or by the
    // time limit below. If the run was stopped already, the callback fires at once, before the
    // work starts.
    std::stop_callback forward(stop(), [&work] { work.request_stop(); });
    auto onOutput = [&state, this](const std::string& chunk) { GitCommandCard::appendOutput(chunk, state, context); };
    // launch::async forces a separate thread; a deferred task would not start until asked for its
    // result and the time limit could not work. The lambda turns exceptions into outcomes and uses
    // local variables by reference, so this method must not return before it has ended.
    auto result = std::async(std::launch::async, [&]() -> GitCommandCard::Outcome {
      try {
        auto out = operation(onOutput, work.get_token());
        // Work that comes back normally after a stop was requested is still reported as cancelled,
        // since it may have ended early.
        return work.stop_requested() ? GitCommandCard::Outcome{Kind::cancelled, {}} : out;
      } catch (const core::CancelledError&) {
        return {Kind::cancelled, {}};
      } catch (const std::exception& e) {
        if (work.stop_requested()) return {Kind::cancelled, {}};
        return {Kind::failed, e.what()};
      }
    });
    if (result.wait_for(options.runTimeout) == std::future_status::timeout) {
      work.request_stop();
      // After asking the work to stop, this waits for it to end, because it still uses `state` and
      // the other locals. The time limit thus asks for an end and does not force one: the total
      // time also depends on how fast the operation reacts. The outcome is a time-out even if the
      // work finished in the meantime.
      result.wait();
      return {Kind::timeout, {}};
    }
    return result.get();
  }
};

// Checks everything a tool needs before it starts: an approved folder, a git installation and a
// private support folder. A missing one throws a message meant for the user. An installation or
// support folder in the options wins over the shared one.
Session makeSession(ToolContext& context, const GitToolOptions& options) {
  if (!context.workspace()) throw ToolFailure("Version history needs an approved folder for this chat.");
  const auto installation = options.installation ? options.installation : GitInstallation::current();
  if (!installation) throw ToolFailure(GitInstallation::kMissingMessage);
  auto support = options.support ? options.support : GitSupportFolder::shared();
  if (!support) throw ToolFailure("Could not prepare a private folder for git.");
  const auto root = realPath(context.workspace()->root().string());
  if (!root) throw ToolFailure("Workspace permission is no longer available.");
  GitRunner runner{*installation, support, *root, options.allowFileProtocol, GitRunner::currentProcessEnvironment(),
                   options.trustedCertificates};
  runner.localTimeLimit = options.localTimeLimit;
  // The lock key comes from the resolved root, so two chats that reach one folder by different
  // links wait for the same lock.
  return Session{context, options, std::move(runner), *root, agent::WorkspaceLocks::keyFor(*root)};
}

// A value kept by an online action's work for the answer after the card.
template <class T>
struct Box {
  // The value is stored on the work's thread and read on the caller's, hence the lock. It stays
  // empty when the work failed before it had something to store.
  std::mutex lock;
  std::optional<T> stored;
  void put(T value) {
    std::lock_guard guard(lock);
    stored = std::move(value);
  }
  // Copies the value and leaves it in place, so a second call gives the same answer.
  std::optional<T> take() {
    std::lock_guard guard(lock);
    return stored;
  }
};

std::string changeLine(const GitFileChange& c) { return std::string(rawText(c.state)) + ": " + c.path; }

JS changeLines(const std::vector<GitFileChange>& changes) {
  std::vector<JS> lines;
  // At most 200 changes are listed to keep the answer short; the rest are left out without a mark.
  for (std::size_t i = 0; i < changes.size() && i < 200; ++i) lines.push_back(JS::string(changeLine(changes[i])));
  return JS::array(std::move(lines));
}

std::string folderArgument(const JSONValue& a) { return GitTools::stringArgument(a, "folder", 0, 1000).value_or("/"); }

// Missing and null give the "missing" message. An empty string does exist, so with min 1 it is
// refused earlier, by stringArgument, as too short.
std::string requiredString(const JSONValue& a, const std::string& key, std::size_t min, std::size_t max) {
  auto value = GitTools::stringArgument(a, key, min, max);
  if (!value) throw ToolFailure("Missing required argument '" + key + "' (a string).");
  return *value;
}

GitCommandCard::Outcome completed() { return {GitCommandCard::OutcomeKind::completed, {}}; }

std::string statusTool(Session& s, const JSONValue& a) {
  // A folder without a repository is a normal state to report, so it is not required here. The
  // answer then still tells whether GitHub is connected and names git_init as the next step.
  const auto [repo, display] = s.repository(folderArgument(a), false);
  const auto account = s.githubAccount();
  if (!repo) {
    return JS::object({{"folder", JS::string(display)},
                       {"repository", JS::boolean(false)},
                       {"github", Session::githubValue(account)},
                       {"instruction", JS::string("No version history yet: git_init starts one.")}})
        .write();
  }
  const auto info = repo->statusInfo(5, s.stop());
  std::vector<JS> recent;
  for (const auto& v : info.recent) {
    recent.push_back(JS::object({{"id", JS::string(v.id)}, {"message", JS::string(v.message)},
                                 {"author", JS::string(v.author)}, {"date", JS::string(v.date)}}));
  }
  return JS::object({{"folder", JS::string(s.displayPath(repo->root()))},
                     {"branch", JS::maybe(info.branch)},
                     {"unsavedChanges", changeLines(info.changes)},
                     {"remote", info.remote ? JS::string(shownAddress(info.remote->address)) : JS::absent()},
                     {"notYetPushed", JS::maybe(info.unpushed)},
                     {"recentVersions", JS::array(std::move(recent))},
                     {"github", Session::githubValue(account)}})
      .write();
}

std::string diffTool(Session& s, const JSONValue& a) {
  const auto repo = s.requiredRepository(a);
  std::optional<std::string> path;
  if (const auto asked = GitTools::stringArgument(a, "path", 0, 1000)) {
    const auto outside = JS::object({{"error", JS::string("The file must be inside the project.")}}).write();
    // The asked path is checked by itself before it is joined to the root. With root /w/app,
    // "../app/x" would otherwise come back to /w/app/x and pass; here its leading ".." is seen and
    // the path is refused.
    const auto components = normalizedComponents(dropLeadingSlashes(*asked));
    if (!components.empty() && components.front() == "..") return outside;
    std::string joined;
    for (const auto& c : components) joined += (joined.empty() ? "" : "/") + c;
    // The path is relative to the workspace but git needs it relative to the repository:
    // "quiz/a.txt" in a repository at /quiz becomes "a.txt". Without a path argument it stays
    // empty and the diff covers the whole project.
    path = repositoryRelativePath(s.root, repo.root(), joined);
    if (!path) return outside;
  }
  std::vector<JS> files;
  const auto diffs = repo.diff(path, s.stop());
  for (std::size_t i = 0; i < diffs.size() && i < 200; ++i) {
    const auto& d = diffs[i];
    // When the patch is held back, the answer gives the reason in place of the counts and the
    // text, so the model does not take the file for unchanged.
    if (d.notShown) {
      files.push_back(JS::object({{"path", JS::string(d.path)},
                                  {"state", JS::string(std::string(rawText(d.state)))},
                                  {"notShown", JS::string(*d.notShown)}}));
      continue;
    }
    files.push_back(JS::object({{"path", JS::string(d.path)},
                                {"state", JS::string(std::string(rawText(d.state)))},
                                {"added", JS::integer(d.added)},
                                {"removed", JS::integer(d.removed)},
                                {"binary", JS::maybe(d.binary)},
                                {"patch", JS::maybe(d.patch)}}));
  }
  return JS::object({{"changes", JS::array(std::move(files))}}).write();
}

std::string initTool(Session& s, const JSONValue& a) {
  // Uses resolveFolder and not repository(), because the folder to initialise need not exist yet.
  const auto [path, display] = s.resolveFolder(folderArgument(a));
  std::optional<GitRepository> existing;
  try {
    existing = GitRepository::open(path, s.runner, s.stop());
  } catch (const core::CancelledError&) {
    // A cancellation must pass before the general catch below, which would read it as "no
    // repository" and go on to create one in a stopped run.
    throw;
  } catch (const std::exception&) {
    // A failed lookup counts as no repository: the folder is initialised.
  }
  if (existing) {
    return JS::object({{"folder", JS::string(s.displayPath(existing->root()))}, {"alreadyExists", JS::boolean(true)}})
        .write();
  }
  const bool gitignoreCreated = s.lockedChange([&, &path = path] {
    // Checked under the lock and right before the write, so that a link placed in the path since
    // the call began is still noticed.
    s.checkInsideWorkspace(path);
    return GitRepository::initialize(path, s.runner, s.stop());
  });
  return JS::object({{"folder", JS::string(display)},
                     {"created", JS::boolean(true)},
                     {"gitignoreCreated", JS::boolean(gitignoreCreated)},
                     {"instruction", JS::string("Save the first version with git_commit.")}})
      .write();
}

std::string commitTool(Session& s, const JSONValue& a) {
  const auto repo = s.requiredRepository(a);
  const auto message = requiredString(a, "message", 1, 2000);
  std::optional<std::vector<std::string>> given;
  // No list, or null, means all changes and stays nullopt all the way to commit(). A list that is
  // given but empty remains an empty list, which is a different request.
  if (const JSONValue* list = a.member("paths"); list != nullptr && !list->isNull()) {
    given.emplace();
    if (const auto* items = list->arrayValue()) {
      for (const auto& item : *items) {
        if (const auto* text = item.stringValue()) given->push_back(*text);
      }
    }
  }
  std::optional<std::vector<std::string>> paths;
  if (given) {
    // The same limits as in the tool's schema, 200 entries of 1000 characters, are enforced here
    // before a path is resolved.
    if (given->size() > 200) throw ToolFailure("Invalid arguments: 'paths' has too many or too long entries.");
    for (const auto& p : *given) {
      if (commands::graphemeCount(p) > 1000) throw ToolFailure("Invalid arguments: 'paths' has too many or too long entries.");
    }
    paths.emplace();
    for (const auto& p : *given) {
      // One path outside the project stops the whole call before the lock is taken, so no partial
      // version is saved.
      auto relative = repositoryRelativePath(s.root, repo.root(), p);
      if (!relative) return JS::object({{"error", JS::string("Every file must be inside the project.")}}).write();
      paths->push_back(std::move(*relative));
    }
  }
  const auto account = s.githubAccount();
  // The name and address for the version are settled before the lock, and a connected GitHub
  // account is passed in as one possible source for them.
  const auto [name, email] = repo.commitIdentity(account, s.options.homeDirectory, s.stop());
  const auto outcome = s.lockedChange([&, &name = name, &email = email] {
    return repo.commit(message, paths, name, email, s.stop());
  });
  std::vector<std::pair<std::string, JS>> m{{"committed", JS::boolean(outcome.committed)},
                                            {"version", JS::maybe(outcome.id)},
                                            {"files", changeLines(outcome.files)}};
  if (!outcome.skipped.empty()) {
    std::vector<JS> leftOut;
    for (const auto& k : outcome.skipped) {
      leftOut.push_back(JS::object({{"path", JS::string(k.path)}, {"reason", JS::string(k.reason)}}));
    }
    m.emplace_back("leftOut", JS::array(std::move(leftOut)));
    // Picks the explanation for the user. A reason other than the three link and special-file
    // reasons counts as a likely secret. With one .env file and one link left out, the link makes
    // this false and the longer text, which names both causes, is used.
    const bool onlySecrets = std::all_of(outcome.skipped.begin(), outcome.skipped.end(), [](const SkippedFile& k) {
      return k.reason != GitRepository::kLinkReason && k.reason != GitRepository::kSpecialFileReason &&
             k.reason != GitRepository::kHardLinkReason;
    });
    m.emplace_back("instruction",
                   JS::string(onlySecrets ? "Tell the user these files were left out because they look like "
                                            "passwords or keys; they stay on this computer only."
                                          : "Tell the user these files were left out because they look like "
                                            "passwords or keys, or are links or other files that are not regular "
                                            "files, which the app's git does not save; they stay on this computer "
                                            "only."));
  } else if (!outcome.committed) {
    // Reached only when nothing was left out: with skipped files, saying that nothing changed
    // would be misleading.
    m.emplace_back("instruction", JS::string("Nothing changed since the last version."));
  }
  return JS::object(std::move(m)).write();
}

std::string branchResult(const Session& s, const GitRepository& repo, const std::optional<std::string>& instruction) {
  const auto list = repo.branches(s.stop());
  return JS::object({{"current", JS::maybe(list.current)},
                     {"branches", JS::strings(list.branches)},
                     {"instruction", JS::maybe(instruction)}})
      .write();
}

std::string branchTool(Session& s, const JSONValue& a) {
  const auto repo = s.requiredRepository(a);
  const std::string action = GitTools::stringArgument(a, "action", 0, 10).value_or("list");
  if (action != "list" && action != "create" && action != "switch") {
    throw ToolFailure("Invalid arguments: 'action' must be list, create or switch.");
  }
  if (action == "list") return branchResult(s, repo, std::nullopt);
  const auto name = GitTools::stringArgument(a, "name", 0, 100);
  // The name is optional in the schema because listing needs none, so its presence is checked
  // here, once the action is known to be create or switch.
  if (!name || name->empty()) return JS::object({{"error", JS::string("A branch name is needed.")}}).write();
  s.lockedChange([&] {
    if (action == "create") {
      repo.createBranch(*name, s.stop());
    } else {
      repo.switchBranch(*name, s.stop());
    }
    return 0;
  });
  return branchResult(s, repo, action == "create" ? std::optional<std::string>("The new branch is now active.")
                                                  : std::nullopt);
}

std::string setRemoteTool(Session& s, const JSONValue& a) {
  s.refuseOffline();
  const auto repo = s.requiredRepository(a);
  const auto url = requiredString(a, "url", 1, 2000);
  const auto purpose = GitTools::stringArgument(a, "purpose", 0, 200);
  const bool allowFile = s.options.allowFileProtocol;
  const auto target = RemoteTarget::parse(url, allowFile, s.host());
  // An address on the GitHub host only changes the repository's settings, so the folder lock is
  // enough and no card is shown. Another host goes through runOnline and needs the user's
  // approval.
  if (target.github) {
    s.lockedChange([&] { return repo.setRemote("origin", url, allowFile, s.host(), s.stop()); });
    return JS::object({{"remote", JS::string(target.url)}, {"github", JS::boolean(true)}}).write();
  }
  // runOnline makes the same policy check, but with a general message. This earlier one tells the
  // model that only servers other than the GitHub host are blocked.
  if (!s.context.commandPolicy().enabled) {
    throw ToolFailure("Connecting to servers other than " + s.host() +
                      " is disabled because the administrator turned off local commands.");
  }
  const auto card = s.runOnline("git remote add origin " + target.url,
                                purpose && !purpose->empty() ? *purpose : "Connect this project to " + target.host,
                                target, false, {}, {},
                                [&](const ProcessRunner::StderrHandler&, std::stop_token stop) {
                                  repo.setRemote("origin", url, allowFile, s.host(), stop);
                                  return completed();
                                });
  std::vector<std::pair<std::string, JS>> extra;
  if (card.status == CommandStatus::completed) {
    extra = {{"remote", JS::string(target.url)}, {"github", JS::boolean(false)}};
  }
  return GitCommandCard::resultText(card, extra);
}

// The folder a clone goes to when none is given: the address's last path
// piece without ".git", or "project".
std::string defaultCloneFolder(const std::string& url) {
  // For an address with the path /org/Quiz.GIT the pieces are org and Quiz.GIT, the ending is cut
  // and the result is /Quiz. An address with no slash after the host, or whose last piece is just
  // ".git", gives /project.
  const auto scheme = url.find("://");
  std::string path;
  if (scheme != std::string::npos) {
    const auto slash = url.find('/', scheme + 3);
    if (slash != std::string::npos) path = url.substr(slash);
  }
  std::string last;
  for (const auto& piece : normalizedComponents(path)) last = piece;
  if (const auto* pieces = &last; pieces->size() >= 4) {
    std::string tail = last.substr(last.size() - 4);
    // Only a copy of the last four characters is lowered, so the ending matches in upper or lower
    // case while the folder keeps its own spelling.
    for (auto& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (tail == ".git") last.resize(last.size() - 4);
  }
  return "/" + (last.empty() ? std::string("project") : last);
}

std::string cloneTool(Session& s, const JSONValue& a) {
  s.refuseOffline();
  const auto url = requiredString(a, "url", 1, 2000);
  const auto purpose = requiredString(a, "purpose", 1, 200);
  const auto target = RemoteTarget::parse(url, s.options.allowFileProtocol, s.host());
  auto folder = GitTools::stringArgument(a, "folder", 0, 1000);
  // An empty folder is treated like a missing one. Otherwise it would resolve to the workspace
  // root, which is refused below.
  if (!folder || folder->empty()) folder = defaultCloneFolder(target.url);
  const auto [path, display] = s.resolveFolder(*folder);
  if (path == s.root) return JS::object({{"error", JS::string("Clone into a new folder inside the workspace, e.g. /project.")}}).write();
  // Checked now so that the user is not asked about a clone that cannot go ahead, and again in the
  // prepare step after approval, because the folder may have changed while the card was waiting.
  s.checkInsideWorkspace(path);
  const auto card = s.runOnline("git clone " + target.url + " " + display, purpose, target, false, {},
                                [&, &path = path] { s.checkInsideWorkspace(path); },
                                [&, &path = path](const ProcessRunner::StderrHandler& onOutput, std::stop_token stop) {
                                  s.withToken(target, [&](const std::optional<fs::path>& token) {
                                    GitRepository::clone(target.url, path, s.runner, token, onOutput, stop);
                                  });
                                  return completed();
                                });
  std::vector<std::pair<std::string, JS>> extra;
  if (card.status == CommandStatus::completed) extra = {{"folder", JS::string(display)}};
  return GitCommandCard::resultText(card, extra);
}

std::string pullTool(Session& s, const JSONValue& a) {
  s.refuseOffline();
  const auto repo = s.requiredRepository(a);
  const auto purpose = requiredString(a, "purpose", 1, 200);
  // The address is read from the repository before the card is made, so the user sees where the
  // data will come from, and the same target decides whether a token is used.
  const auto target = repo.remoteTarget("origin", s.options.allowFileProtocol, s.host(), s.stop());
  const auto account = s.githubAccount();
  const auto [name, email] = repo.commitIdentity(account, s.options.homeDirectory, s.stop());
  Box<PullOutcome> box;
  const auto card = s.runOnline("git pull " + target.url, purpose, target, false, {}, {},
                                [&, &name = name, &email = email](const ProcessRunner::StderrHandler& onOutput,
                                                                  std::stop_token stop) {
                                  s.withToken(target, [&](const std::optional<fs::path>& token) {
                                    box.put(repo.pull(name, email, token, onOutput, stop));
                                  });
                                  return completed();
                                });
  std::vector<std::pair<std::string, JS>> extra;
  // Tests the box and not the card's status: the pull may have finished although the card ended as
  // cancelled or timed out, and the answer should still tell what it did. "changed" compares the
  // version before and after, so a pull with nothing new gives false.
  if (const auto pulled = box.take()) {
    extra = {{"branch", JS::string(pulled->branch)},
             {"changed", JS::boolean(pulled->before != pulled->after)},
             {"version", JS::maybe(pulled->after)}};
  }
  return GitCommandCard::resultText(card, extra);
}

std::string trimSpacesAndTabs(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string pushTool(Session& s, const JSONValue& a) {
  s.refuseOffline();
  const auto repo = s.requiredRepository(a);
  const auto purpose = requiredString(a, "purpose", 1, 200);
  const auto target = repo.remoteTarget("origin", s.options.allowFileProtocol, s.host(), s.stop());
  const auto branch = repo.currentBranch(s.stop());
  // These are the files the push would send. They go on the card as its details, so the user can
  // see what leaves the computer; makeCommand shows the first 50.
  const auto files = repo.outgoingFiles("origin", s.stop());
  // Without a current branch the command would end in a space, which the trim removes.
  const auto card = s.runOnline(trimSpacesAndTabs("git push " + target.url + " " + branch.value_or("")), purpose, target,
                                false, files, {},
                                [&](const ProcessRunner::StderrHandler& onOutput, std::stop_token stop) {
                                  s.withToken(target, [&](const std::optional<fs::path>& token) {
                                    repo.push(token, onOutput, stop);
                                  });
                                  return completed();
                                });
  std::vector<std::pair<std::string, JS>> extra;
  if (card.status == CommandStatus::completed) {
    extra = {{"pushed", JS::maybe(branch)}, {"remote", JS::string(target.url)}};
  }
  return GitCommandCard::resultText(card, extra);
}

struct CreatedRepository {
  std::string fullName;
  std::string htmlUrl;
  std::string cloneUrl;
  bool isPrivate = false;
};

// Creates the repository through the GitHub API and returns the server's answer. It is called from
// an approved action, so a thrown error ends up on the card as a failure.
CreatedRepository createOnSourceHost(const Session& s, const std::string& name, bool isPrivate,
                                     const std::optional<std::string>& description) {
  static const RE2 pattern("^[A-Za-z0-9._-]{1,100}$");
  // The pattern allows dots, so "." and ".." would pass it; they are refused separately because
  // they have a special meaning in a path.
  if (!RE2::PartialMatch(name, pattern) || name == "." || name == "..") {
    throw ToolFailure("Use a repository name with letters, digits, -, _ or . (for example \"rekenquiz\").");
  }
  const auto account = s.githubAccount();
  if (!account) {
    throw ToolFailure("GitHub is not connected. Ask the user to connect GitHub in the desktop settings (Settings > "
                      "Desktop > GitHub).");
  }
  // The paths are added with a leading slash, so trailing slashes are cut from the base to avoid a
  // double one.
  std::string base = s.options.githubApiBase;
  while (!base.empty() && base.back() == '/') base.pop_back();
  const std::vector<std::pair<std::string, std::string>> headers{{"Accept", "application/vnd.github+json"},
                                                                 {"Authorization", "Bearer " + account->token},
                                                                 {"Content-Type", "application/json"},
                                                                 {"X-GitHub-Api-Version", "2022-11-28"}};
  const auto body =
      JS::object({{"name", JS::string(name)},
                  {"private", JS::boolean(isPrivate)},
                  {"description", description && !description->empty()
                                      ? JS::string(commands::graphemePrefix(*description, 350))
                                      : JS::absent()}})
          .write();
  const auto [status, text] = s.options.createRepositoryRequest(base + "/user/repos", headers, body);
  // An answer that is not JSON, or is JSON but not an object, becomes an empty object. The lookups
  // below then find nothing and the status code alone decides which message is given.
  auto answer = JSONValue::tryParse(text).value_or(JSONValue::object());
  if (!answer.isObject()) answer = JSONValue::object();
  if (status == 422) {
    throw ToolFailure("A repository named \"" + name + "\" already exists on this GitHub account. Choose another name.");
  }
  if (status == 401 || status == 403) {
    throw ToolFailure("GitHub refused to create the repository. Connect GitHub again in the desktop settings.");
  }
  const auto cloneUrl = answer.string("clone_url");
  const auto htmlUrl = answer.string("html_url");
  // A success status without both addresses is not enough to go on with; it falls through to the
  // general error at the end.
  if (status >= 200 && status <= 299 && cloneUrl && htmlUrl) {
    std::optional<RemoteTarget> target;
    try {
      // The returned address becomes the project's remote and the next push sends the token there,
      // so it must parse and belong to the GitHub host. A parse failure leaves the target empty,
      // and the test below handles both cases with one message.
      target = RemoteTarget::parse(*cloneUrl, false, s.host());
    } catch (const ToolFailure&) {
    }
    if (!target || !target->github) throw ToolFailure("GitHub returned an unexpected repository address.");
    // When the answer lacks the flag, the repository is reported as not private, so the user is
    // never told it is private without the server saying so.
    return {answer.string("full_name").value_or(name), *htmlUrl, *cloneUrl, answer.flag("private").value_or(false)};
  }
  throw ToolFailure("GitHub could not create the repository (" + std::to_string(status) + ").");
}

std::string createRepositoryTool(Session& s, const JSONValue& a) {
  s.refuseOffline();
  const auto repo = s.requiredRepository(a);
  const auto name = requiredString(a, "name", 1, 100);
  const auto purpose = requiredString(a, "purpose", 1, 200);
  const auto description = GitTools::stringArgument(a, "description", 0, 350);
  // Private unless stated otherwise: leaving the argument out must not publish the user's work.
  const bool isPrivate = agent::boolArgument("private", a).value_or(true);
  // Checked before the card, so that the user is not asked to approve something that cannot work.
  // createOnSourceHost reads the account again, since it may have been disconnected during the
  // wait.
  const auto account = s.githubAccount();
  if (!account) {
    return JS::object({{"error", JS::string("GitHub is not connected.")},
                       {"instruction", JS::string("Ask the user to connect GitHub in Settings > Desktop > GitHub, then "
                                                  "try again.")}})
        .write();
  }
  Box<CreatedRepository> box;
  const auto files = repo.outgoingFiles("origin", s.stop());
  const std::string command = "GitHub: new " + std::string(isPrivate ? "private" : "public") + " repository " +
                              account->login + "/" + name + ", then git push";
  // There is no remote address yet, so no target is passed and no "other host" notice can appear.
  // A public repository does get its own notice, through the flag that follows.
  std::optional<RemoteTarget> noTarget;
  const auto card = s.runOnline(
      command, purpose, noTarget, !isPrivate, files, {},
      [&](const ProcessRunner::StderrHandler& onOutput, std::stop_token stop) {
        const auto created = createOnSourceHost(s, name, isPrivate, description);
        // Stored right after creation, before the remote is set and the push begins. If one of
        // those fails, the repository still exists online and the answer can name it.
        box.put(created);
        onOutput("Created " + created.htmlUrl + "\n");
        repo.setRemote("origin", created.cloneUrl, false, s.host(), stop);
        // A project without a saved version has nothing to push, so creating and connecting the
        // repository already completes the action.
        if (!repo.resolveCommit("HEAD", stop)) return completed();
        const auto target = RemoteTarget::parse(created.cloneUrl, false, s.host());
        s.withToken(target, [&](const std::optional<fs::path>& token) { repo.push(token, onOutput, stop); });
        return completed();
      });
  std::vector<std::pair<std::string, JS>> extra;
  if (const auto created = box.take()) {
    extra = {{"repository", JS::string(shownAddress(created->htmlUrl))},
             {"private", JS::boolean(created->isPrivate)},
             {"remote", JS::string(created->cloneUrl)}};
  }
  return GitCommandCard::resultText(card, extra);
}

// Unknown arguments are ruled out in each schema, and "required" is left out when it would be an
// empty list.
JSONValue objectSchema(JSONValue properties, const std::vector<std::string>& required) {
  JSONValue o = JSONValue::object({{"type", "object"}, {"properties", std::move(properties)}, {"additionalProperties", false}});
  if (!required.empty()) o["required"] = JSONValue(required);
  return o;
}

const JSONValue& folderProperty() {
  static const JSONValue p = JSONValue::object({{"type", "string"}, {"maxLength", 1000}, {"default", "/"},
                                                {"description", "Workspace path of the project folder, e.g. / or /quiz."}});
  return p;
}

const JSONValue& purposeProperty() {
  static const JSONValue p = JSONValue::object(
      {{"type", "string"}, {"minLength", 1}, {"maxLength", 200},
       {"description", "Required: one short sentence in the user's language saying what this does, shown on the "
                       "approval card (e.g. \"De quiz op GitHub zetten\")."}});
  return p;
}

}  // namespace

const std::vector<std::string>& GitToolSet::offlineToolNames() {
  // These names must match the rows in tools() letter for letter: a tool that is not listed here
  // disappears when the app is offline.
  static const std::vector<std::string> names{"git_status", "git_diff", "git_init", "git_commit", "git_branch"};
  return names;
}

std::vector<std::shared_ptr<const agent::AgentTool>> GitToolSet::tools(bool offline) const {
  using Handler = std::string (*)(Session&, const JSONValue&);
  struct Row {
    const char* name;
    agent::ToolKind kind;
    std::string description;
    JSONValue parameters;
    Handler handler;
  };
  const auto& folder = folderProperty();
  const auto& purpose = purposeProperty();
  const std::string host = options_.githubHost;
  const std::string example = exampleAddress(host);
  // Builds a string property and leaves out what does not apply: no description when it is null,
  // and no minLength when it is 0.
  const auto str = [](int maxLength, const char* description = nullptr, int minLength = 0) {
    JSONValue p = JSONValue::object({{"type", "string"}, {"maxLength", maxLength}});
    if (minLength > 0) p["minLength"] = minLength;
    if (description != nullptr) p["description"] = description;
    return p;
  };
  std::vector<Row> rows;
  rows.push_back({"git_status", agent::ToolKind::readOnly,
                  "Show the version history state of a project folder: branch, files changed since the last saved "
                  "version (commit), the latest versions, the online repository and whether there is something to "
                  "push, and whether GitHub is connected. Uses the app's built-in git; never run git through "
                  "run_local_command.",
                  objectSchema(JSONValue::object({{"folder", folder}}), {}), statusTool});
  rows.push_back({"git_diff", agent::ToolKind::readOnly,
                  "What changed since the last saved version: added/removed lines per file, or the changed lines of "
                  "one file (path).",
                  objectSchema(JSONValue::object({{"folder", folder},
                                                  {"path", str(1000, "Workspace path of one file, e.g. /quiz/index.html.")}}),
                               {}),
                  diffTool});
  rows.push_back({"git_init", agent::ToolKind::tracked,
                  "Start a version history (git repository, branch main) for a project folder. Adds a .gitignore that "
                  "keeps node_modules, build output and secrets such as .env out of the history.",
                  objectSchema(JSONValue::object({{"folder", folder}}), {}), initTool});
  JSONValue paths = JSONValue::object({{"type", "array"}, {"items", JSONValue::object({{"type", "string"}, {"maxLength", 1000}})},
                                       {"maxItems", 200},
                                       {"description", "Workspace paths of the files to include; all changes when omitted."}});
  rows.push_back({"git_commit", agent::ToolKind::tracked,
                  "Save a version (commit) of the project: all changed files, or only `paths`. Files that look like "
                  "secrets (.env, keys, tokens) are always left out. Write the message in the user's language, short "
                  "and concrete.",
                  objectSchema(JSONValue::object({{"folder", folder},
                                                  {"message", str(2000, "What changed, e.g. \"Vragen over breuken toegevoegd\".", 1)},
                                                  {"paths", paths}}),
                               {"message"}),
                  commitTool});
  rows.push_back({"git_branch", agent::ToolKind::tracked,
                  "List branches, create a branch (and switch to it) or switch to another branch. Switching needs all "
                  "changes saved first.",
                  objectSchema(JSONValue::object({{"folder", folder},
                                                  {"action", JSONValue::object({{"type", "string"},
                                                                                {"enum", JSONValue::array({"list", "create", "switch"})},
                                                                                {"default", "list"}})},
                                                  {"name", str(100)}}),
                               {}),
                  branchTool});
  rows.push_back({"git_set_remote", agent::ToolKind::tracked,
                  "Connect the project to an existing online repository (https address, e.g. " + example +
                      ") as \"origin\". An address outside " + host + " needs the user's approval.",
                  objectSchema(JSONValue::object({{"folder", folder}, {"url", str(2000, nullptr, 1)}, {"purpose", purpose}}),
                               {"url"}),
                  setRemoteTool});
  rows.push_back({"git_clone", agent::ToolKind::tracked,
                  "Download (clone) an online repository over https into a new folder of the workspace. The user "
                  "approves the address first. Public repositories work without sign-in; private GitHub repositories "
                  "need the GitHub connection.",
                  objectSchema(JSONValue::object({{"url", str(2000, ("https address, e.g. " + example).c_str(), 1)},
                                                  {"folder", str(1000, "New workspace folder, e.g. /project; defaults to the repository name.")},
                                                  {"purpose", purpose}}),
                               {"url", "purpose"}),
                  cloneTool});
  rows.push_back({"git_pull", agent::ToolKind::tracked,
                  "Get the latest versions from the online repository and combine them with this project. The user "
                  "approves first.",
                  objectSchema(JSONValue::object({{"folder", folder}, {"purpose", purpose}}), {"purpose"}), pullTool});
  rows.push_back({"git_push", agent::ToolKind::tracked,
                  "Put the saved versions (commits) of the current branch online in the connected repository. The user "
                  "approves the address first. Commit first; unsaved changes are not pushed.",
                  objectSchema(JSONValue::object({{"folder", folder}, {"purpose", purpose}}), {"purpose"}), pushTool});
  rows.push_back({"github_create_repository", agent::ToolKind::tracked,
                  "Create a new repository on the user's GitHub account (private unless the user asks for public), "
                  "connect the project to it and push the saved versions. Needs the GitHub connection; the user "
                  "approves first.",
                  objectSchema(JSONValue::object({{"folder", folder},
                                                  {"name", str(100, "Repository name, e.g. rekenquiz", 1)},
                                                  {"private", JSONValue::object({{"type", "boolean"}, {"default", true}})},
                                                  {"description", str(350)},
                                                  {"purpose", purpose}}),
                               {"name", "purpose"}),
                  createRepositoryTool});
  // A copy, so that the default request function can be filled in without changing the set. The
  // tools below each capture their own copy and keep working after this object is gone.
  auto options = options_;
  if (!options.createRepositoryRequest) {
    // HttpClient never follows a redirect, so the bearer token cannot
    // travel to another address.
    options.createRepositoryRequest = [](const std::string& url,
                                         const std::vector<std::pair<std::string, std::string>>& headers,
                                         const std::string& body) {
      // One client is created at the first request and shared by later ones.
      static core::HttpClient client;
      core::HttpRequest request;
      request.method = "POST";
      request.url = url;
      request.body = body;
      request.timeout = std::chrono::seconds(60);
      request.headers = headers;
      const auto response = client.send(request);
      return std::pair<long, std::string>(response.status, response.body);
    };
  }
  const auto& offlineNames = offlineToolNames();
  std::vector<std::shared_ptr<const agent::AgentTool>> out;
  for (auto& row : rows) {
    // Leaves the online tools out of the list while offline. Their handlers still test for this on
    // each call, because the app can go offline after the list was made.
    if (offline && std::find(offlineNames.begin(), offlineNames.end(), row.name) == offlineNames.end()) continue;
    const Handler handler = row.handler;
    out.push_back(std::make_shared<agent::FunctionTool>(
        agent::ToolDefinition{row.name, row.description, std::move(row.parameters)}, row.kind,
        [options, handler](const JSONValue& arguments, ToolContext& context) {
          // A new session for each call means that the folder permission, the git installation and
          // the resolved root are looked up afresh and never carried over from an earlier call.
          auto session = makeSession(context, options);
          // Arguments that are not an object are treated as an empty one, so the handlers can look
          // up keys freely and a required one is reported as missing.
          return agent::ToolOutput::text(handler(session, arguments.isObject() ? arguments : JSONValue::object()));
        }));
  }
  return out;
}

}  // namespace corvane::git
