#include "corvane/git/git_tools.h"

#include <re2/re2.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <thread>

#include "corvane/agent/environment/approval_center.h"
#include "corvane/agent/environment/workspace_locks.h"
#include "corvane/agent/model/agent_event.h"
#include "corvane/agent/model/function_tool.h"
#include "corvane/agent/model/tool_failure.h"
#include "corvane/agent/environment/tool_context.h"
#include "corvane/core/cancellation.h"
#include "corvane/core/clock.h"
#include "corvane/core/http_client.h"
#include "corvane/core/uuid.h"
#include "corvane/git/remote_target.h"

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
JS JS::array(std::vector<JS> items) {
  JS j;
  j.kind_ = Kind::array;
  j.items_ = std::move(items);
  return j;
}
JS JS::object(std::vector<std::pair<std::string, JS>> members) {
  JS j;
  j.kind_ = Kind::object;
  j.members_ = std::move(members);
  return j;
}

std::string JS::write() const {
  switch (kind_) {
    case Kind::string: return JSONValue(text_).jsonString();
    case Kind::integer: return std::to_string(number_);
    case Kind::boolean: return flag_ ? "true" : "false";
    case Kind::null: return "null";
    case Kind::array: {
      std::string out = "[";
      for (std::size_t i = 0; i < items_.size(); ++i) out += (i > 0 ? "," : "") + items_[i].write();
      return out + "]";
    }
    case Kind::object: {
      std::string out = "{";
      for (std::size_t i = 0; i < members_.size(); ++i) {
        out += (i > 0 ? "," : "") + JSONValue(members_[i].first).jsonString() + ":" + members_[i].second.write();
      }
      return out + "}";
    }
  }
  return "null";
}

// ---- the command card

namespace {

std::int64_t nowMillis() { return core::toUnixMillis(core::Clock::system().now()); }

// Keeps the last `count` characters (code points) of a UTF-8 text.
std::string lastCharacters(const std::string& text, std::size_t count) {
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

std::string firstCharacters(const std::string& text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (seen++ == count) return text.substr(0, i);
    }
  }
  return text;
}

}  // namespace

DesktopCommand GitCommandCard::makeCommand(const ToolContext& context, const std::string& workspace,
                                           const std::string& command, const std::string& purpose,
                                           const std::vector<std::string>& notices,
                                           const std::vector<std::string>& details) {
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
  if (!notices.empty()) record["notices"] = JSONValue(notices);
  if (!details.empty()) {
    record["details"] = JSONValue(std::vector<std::string>(details.begin(), details.begin() + std::min<std::size_t>(50, details.size())));
  }
  return DesktopCommand::fromJSON(record);
}

void GitCommandCard::emitState(const DesktopCommand& command, const ToolContext& context) {
  context.emit(agent::AgentEvent::command(agent::CommandEvent::state(command)));
}

std::string GitCommandCard::cleanOutput(const std::string& chunk) {
  static const RE2 controls("\\x1B\\[[0-?]*[ -/]*[@-~]|\\x1B\\][^\\x07]*\\x07|\\x1B[@-Z\\\\-_]");
  std::string text = chunk;
  RE2::GlobalReplace(&text, controls, "");
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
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
  const auto cleaned = cleanOutput(chunk);
  if (cleaned.empty()) return;
  std::string id;
  {
    std::lock_guard lock(state.lock);
    state.command.output = lastCharacters(state.command.output + cleaned, 65'536);
    id = state.command.id;
  }
  context.emit(agent::AgentEvent::command(agent::CommandEvent::output(id, cleaned)));
}

std::string GitCommandCard::failureText(const std::exception& error) { return error.what(); }

std::string GitCommandCard::resultText(const DesktopCommand& command, const std::vector<std::pair<std::string, JS>>& extra) {
  std::vector<std::pair<std::string, JS>> members{
      {"status", JS::string(std::string(agent::rawText(command.status)))},
      {"output", JS::string(lastCharacters(command.output, 3000))}};
  members.insert(members.end(), extra.begin(), extra.end());
  if (command.status == CommandStatus::denied || command.status == CommandStatus::cancelled ||
      command.status == CommandStatus::timeout) {
    members.emplace_back("instruction", JS::string("Do not retry unless the user asks."));
  }
  return JS::object(std::move(members)).write();
}

// ---- the session and the tools

namespace {

struct Session {
  ToolContext& context;
  const GitToolOptions& options;
  GitRunner runner;
  std::string root;
  std::string lockKey;

  std::stop_token stop() const { return context.stopToken(); }

  // The real path of a workspace path.
  std::string resolve(const JSONValue& arguments, const char* key = "folder") const {
    std::string path = arguments.string(key).value_or("/");
    if (path.empty()) path = "/";
    if (path.front() != '/') path = "/" + path;
    try {
      const auto resolved = context.workspace()->resolve(path);
      return resolved.url.lexically_normal().string();
    } catch (const std::exception& e) {
      throw ToolFailure(e.what());
    }
  }

  GitRepository repository(const std::string& folder) const {
    auto repo = GitRepository::open(folder, runner, stop());
    if (!repo) throw ToolFailure("This folder has no version history yet. Use git_init first.");
    return *repo;
  }

  std::optional<GitHubAccount> account() const { return options.account ? options.account() : std::nullopt; }

  std::pair<std::string, std::string> identity(const GitRepository& repo) const {
    auto name = repo.configValue("user.name", stop());
    auto email = repo.configValue("user.email", stop());
    const auto acct = account();
    if (!name) name = acct ? acct->login : std::string("Corvane");
    if (!email) {
      email = acct ? (acct->id ? std::to_string(*acct->id) + "+" : std::string()) + acct->login +
                         "@users.noreply." + options.githubHost
                   : std::string("corvane@localhost");
    }
    return {*name, *email};
  }

  RemoteTarget checkAddress(const std::string& url) const {
    return RemoteTarget::parse(url, runner.allowFileProtocol, options.githubHost);
  }

  TokenFile credentialFile(const std::optional<RemoteTarget>& target) const {
    if (!target || !target->github) return {};
    const auto acct = account();
    if (!acct || acct->token.empty()) return {};
    return TokenFile(runner.support->writeTokenFile(acct->token));
  }

  using Operation = std::function<GitCommandCard::Outcome(const ProcessRunner::StderrHandler&, std::stop_token)>;

  DesktopCommand runOnline(const std::string& command, const std::string& purpose,
                           const std::optional<RemoteTarget>& target, bool isPublic,
                           const std::vector<std::string>& details, const Operation& operation) const {
    const auto& policy = context.commandPolicy();
    if (context.offline() || policy.offline) {
      throw ToolFailure("Online git actions are not available while the app is offline.");
    }
    if (!policy.enabled) throw ToolFailure("Online git actions are disabled because the administrator turned off local commands.");
    std::vector<std::string> notices;
    if (target && !target->github) notices.push_back("other_host");
    if (isPublic) notices.push_back("public_repository");
    const auto first = command.find_first_not_of(" \t\r\n");
    if (first == std::string::npos || command.size() > 8000 || command.find('\0') != std::string::npos) {
      throw ToolFailure("Invalid command or timeout.");
    }
    if (stop().stop_requested()) throw core::CancelledError();
    if (context.approvals() == nullptr) throw ToolFailure("Online git actions need the app's approval.");
    GitCommandCard::State state;
    state.command = GitCommandCard::makeCommand(context, context.workspace()->root().string(), command, purpose,
                                                notices, details);
    const std::string id = state.command.id;
    GitCommandCard::emitState(state.command, context);

    // The approval time-out: after it the request is answered "no".
    std::atomic<bool> timedOut{false};
    std::jthread watcher([&](std::stop_token watch) {
      std::mutex m;
      std::condition_variable_any cv;
      std::unique_lock lock(m);
      if (!cv.wait_for(lock, watch, options.approvalTimeout, [] { return false; }) && !watch.stop_requested()) {
        timedOut = true;
        context.approvals()->resolve(id, agent::ApprovalCenter::denial());
      }
    });
    const auto decision = context.approvals()->decision(id, stop());
    watcher.request_stop();
    watcher.join();
    const auto finish = [&](CommandStatus status) {
      std::lock_guard lock(state.lock);
      state.command.status = status;
      state.command.endedAt = nowMillis();
      GitCommandCard::emitState(state.command, context);
      return state.command;
    };
    if (!decision.approved || stop().stop_requested()) {
      return finish(stop().stop_requested() ? CommandStatus::cancelled
                    : timedOut             ? CommandStatus::timeout
                                           : CommandStatus::denied);
    }
    {
      std::lock_guard lock(state.lock);
      state.command.status = CommandStatus::queued;
      state.command.approval = DesktopCommand::Approval::user;
    }
    GitCommandCard::emitState(state.command, context);
    GitCommandCard::Outcome outcome;
    try {
      auto guard = agent::WorkspaceLocks::shared().acquire(lockKey, stop());
      outcome = execute(state, operation, target);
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
        GitCommandCard::appendOutput(outcome.message.empty() ? "Failed." : "\n" + outcome.message, state, context);
        break;
      default: break;
    }
    const CommandStatus final = outcome.kind == GitCommandCard::OutcomeKind::completed ? CommandStatus::completed
                                : outcome.kind == GitCommandCard::OutcomeKind::failed  ? CommandStatus::failed
                                : outcome.kind == GitCommandCard::OutcomeKind::timeout ? CommandStatus::timeout
                                                                                       : CommandStatus::cancelled;
    return finish(final);
  }

  GitCommandCard::Outcome execute(GitCommandCard::State& state, const Operation& operation,
                                  const std::optional<RemoteTarget>& target) const {
    using Kind = GitCommandCard::OutcomeKind;
    if (stop().stop_requested()) return {Kind::cancelled, {}};
    if (!fs::exists(root) || !context.workspace()) return {Kind::failed, "Workspace permission is no longer available."};
    try {
      context.prepareSideEffect();
    } catch (const core::CancelledError&) {
      return {Kind::cancelled, {}};
    } catch (const std::exception& e) {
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
    std::stop_callback forward(stop(), [&work] { work.request_stop(); });
    auto onOutput = [&state, this](const std::string& chunk) { GitCommandCard::appendOutput(chunk, state, context); };
    auto result = std::async(std::launch::async, [&]() -> GitCommandCard::Outcome {
      try {
        auto out = operation(onOutput, work.get_token());
        return work.stop_requested() ? GitCommandCard::Outcome{Kind::cancelled, {}} : out;
      } catch (const core::CancelledError&) {
        return {Kind::cancelled, {}};
      } catch (const std::exception& e) {
        if (work.stop_requested()) return {Kind::cancelled, {}};
        return {Kind::failed, gitFailureMessage(e, target, options.githubHost)};
      }
    });
    if (result.wait_for(options.runTimeout) == std::future_status::timeout) {
      work.request_stop();
      result.wait();
      return {Kind::timeout, {}};
    }
    return result.get();
  }
};

Session makeSession(ToolContext& context, const GitToolOptions& options) {
  if (!context.workspace()) throw ToolFailure("Version history needs an approved folder for this chat.");
  const auto installation = options.installation ? options.installation : GitInstallation::current();
  if (!installation) throw ToolFailure(GitInstallation::kMissingMessage);
  auto support = options.support ? options.support : GitSupportFolder::shared();
  if (!support) throw ToolFailure("Could not prepare a private folder for git.");
  std::error_code ec;
  const auto root = fs::canonical(context.workspace()->root(), ec);
  if (ec) throw ToolFailure("Workspace permission is no longer available.");
  GitRunner runner{*installation, support, root.string(), options.allowFileProtocol,
                   GitRunner::currentProcessEnvironment(), options.trustedCertificates};
  return Session{context, options, std::move(runner), root.string(), agent::WorkspaceLocks::keyFor(root)};
}

JS changeJS(const GitFileChange& c) {
  return JS::object({{"path", JS::string(c.path)}, {"state", JS::string(std::string(rawText(c.state)))},
                     {"staged", JS::boolean(c.staged)}});
}

std::string relativeTo(const std::string& root, const std::string& path) {
  if (path == root) return "";
  return path.substr(root.size() + 1);
}

template <class Body>
auto underLock(const Session& s, Body&& body) {
  auto guard = agent::WorkspaceLocks::shared().acquire(s.lockKey, s.stop());
  return body();
}

// The workspace path of a real path inside the approved folder.
std::string displayPath(const Session& s, const std::string& path) {
  if (path == s.root) return "/";
  return "/" + path.substr(s.root == "/" ? 1 : s.root.size() + 1);
}

JS githubValue(const std::optional<GitHubAccount>& account) {
  if (account && !account->login.empty()) return JS::object({{"connectedAs", JS::string(account->login)}});
  return JS::object({{"connected", JS::boolean(false)}});
}

std::string changeLine(const GitFileChange& c) { return std::string(rawText(c.state)) + ": " + c.path; }

std::string statusTool(Session& s, const JSONValue& a) {
  const auto folder = s.resolve(a);
  if (!fs::is_directory(folder)) throw ToolFailure("This folder does not exist: " + displayPath(s, folder));
  const auto repo = GitRepository::open(folder, s.runner, s.stop());
  const auto account = s.account();
  if (!repo) {
    return JS::object({{"folder", JS::string(displayPath(s, folder))},
                       {"repository", JS::boolean(false)},
                       {"github", githubValue(account)},
                       {"instruction", JS::string("No version history yet: git_init starts one.")}})
        .write();
  }
  const auto info = repo->statusInfo(5, s.stop());
  std::vector<JS> changes;
  for (std::size_t i = 0; i < info.changes.size() && i < 200; ++i) changes.push_back(JS::string(changeLine(info.changes[i])));
  std::vector<JS> recent;
  for (const auto& v : info.recent) {
    recent.push_back(JS::object({{"id", JS::string(v.id)}, {"message", JS::string(v.message)},
                                 {"author", JS::string(v.author)}, {"date", JS::string(v.date)}}));
  }
  std::vector<std::pair<std::string, JS>> m{{"folder", JS::string(displayPath(s, repo->root()))}};
  if (info.branch) m.emplace_back("branch", JS::string(*info.branch));
  m.emplace_back("unsavedChanges", JS::array(std::move(changes)));
  if (info.remote) m.emplace_back("remote", JS::string(info.remote->address));
  if (info.unpushed) m.emplace_back("notYetPushed", JS::boolean(*info.unpushed));
  m.emplace_back("recentVersions", JS::array(std::move(recent)));
  m.emplace_back("github", githubValue(account));
  return JS::object(std::move(m)).write();
}

std::string diffTool(Session& s, const JSONValue& a) {
  const auto repo = s.repository(s.resolve(a));
  std::optional<std::string> path;
  if (const auto asked = a.string("path")) {
    // A workspace path: leading slashes dropped, "." and ".." folded.
    std::vector<std::string> components;
    std::string rest = asked->substr(std::min(asked->size(), asked->find_first_not_of("/\\")));
    std::size_t start = 0;
    while (start <= rest.size()) {
      const auto at = rest.find('/', start);
      const std::string piece = rest.substr(start, at == std::string::npos ? std::string::npos : at - start);
      if (piece == "..") {
        if (!components.empty() && components.back() != "..") {
          components.pop_back();
        } else {
          components.push_back(piece);
        }
      } else if (!piece.empty() && piece != ".") {
        components.push_back(piece);
      }
      if (at == std::string::npos) break;
      start = at + 1;
    }
    const auto outside = JS::object({{"error", JS::string("The file must be inside the project.")}}).write();
    if (!components.empty() && components.front() == "..") return outside;
    std::string joined = s.root;
    for (const auto& c : components) joined += (joined == "/" ? "" : "/") + c;
    if (joined == repo.root() || joined.rfind(repo.root() + "/", 0) != 0) return outside;
    path = joined.substr(repo.root().size() + 1);
  }
  std::vector<JS> files;
  const auto diffs = repo.diff(path, s.stop());
  for (std::size_t i = 0; i < diffs.size() && i < 200; ++i) {
    const auto& d = diffs[i];
    std::vector<std::pair<std::string, JS>> m{{"path", JS::string(d.path)},
                                              {"state", JS::string(std::string(rawText(d.state)))},
                                              {"added", JS::integer(d.added)},
                                              {"removed", JS::integer(d.removed)}};
    if (d.binary) m.emplace_back("binary", JS::boolean(*d.binary));
    if (d.patch) m.emplace_back("patch", JS::string(*d.patch));
    files.push_back(JS::object(std::move(m)));
  }
  return JS::object({{"changes", JS::array(std::move(files))}}).write();
}

std::string initTool(Session& s, const JSONValue& a) {
  const auto folder = s.resolve(a);
  return underLock(s, [&] {
    if (const auto repo = GitRepository::open(folder, s.runner, s.stop())) {
      return JS::object({{"initialized", JS::boolean(false)}, {"message", JS::string("This folder already has a version history.")}}).write();
    }
    s.context.prepareSideEffect();
    const bool created = GitRepository::initialize(folder, s.runner, s.stop());
    return JS::object({{"initialized", JS::boolean(true)}, {"branch", JS::string("main")},
                       {"gitignoreCreated", JS::boolean(created)}})
        .write();
  });
}

std::string commitTool(Session& s, const JSONValue& a) {
  const auto message = a.string("message");
  if (!message || message->empty()) throw ToolFailure("Missing required argument 'message' (a string).");
  const auto repo = s.repository(s.resolve(a));
  std::optional<std::vector<std::string>> paths;
  if (const auto* list = a.member("paths"); list != nullptr && list->arrayValue() != nullptr) {
    paths.emplace();
    for (const auto& p : *list->arrayValue()) {
      if (p.stringValue() == nullptr) continue;
      const auto full = s.resolve(JSONValue::object({{"p", *p.stringValue()}}), "p");
      if (full.rfind(repo.root() + "/", 0) != 0) throw ToolFailure("The path is not inside this project: " + *p.stringValue());
      paths->push_back(relativeTo(repo.root(), full));
    }
  }
  return underLock(s, [&] {
    s.context.prepareSideEffect();
    const auto [name, email] = s.identity(repo);
    const auto outcome = repo.commit(*message, paths, name, email, s.stop());
    std::vector<JS> files;
    for (const auto& c : outcome.files) files.push_back(changeJS(c));
    std::vector<JS> skipped;
    for (const auto& k : outcome.skipped) {
      skipped.push_back(JS::object({{"path", JS::string(k.path)}, {"reason", JS::string(k.reason)}}));
    }
    std::vector<std::pair<std::string, JS>> m{{"committed", JS::boolean(outcome.committed)}};
    if (outcome.id) m.emplace_back("id", JS::string(*outcome.id));
    m.emplace_back("files", JS::array(std::move(files)));
    m.emplace_back("skipped", JS::array(std::move(skipped)));
    return JS::object(std::move(m)).write();
  });
}

std::string branchTool(Session& s, const JSONValue& a) {
  const auto repo = s.repository(s.resolve(a));
  const std::string action = a.string("action").value_or("list");
  const std::string name = a.string("name").value_or("");
  if (action != "list") {
    if (name.empty()) throw ToolFailure("Give the branch name (name).");
    underLock(s, [&] {
      s.context.prepareSideEffect();
      if (action == "create") {
        repo.createBranch(name, s.stop());
      } else if (action == "switch") {
        repo.switchBranch(name, s.stop());
      } else {
        throw ToolFailure("Unknown action; use list, create or switch.");
      }
      return 0;
    });
  }
  const auto list = repo.branches(s.stop());
  std::vector<JS> names;
  for (const auto& b : list.branches) names.push_back(JS::string(b));
  return JS::object({{"current", list.current ? JS::string(*list.current) : JS::null()},
                     {"branches", JS::array(std::move(names))}})
      .write();
}

std::string requiredPurpose(const JSONValue& a) {
  const auto purpose = a.string("purpose");
  if (!purpose || purpose->empty()) throw ToolFailure("Missing required argument 'purpose' (a string).");
  return *purpose;
}

GitCommandCard::Outcome completed() { return {GitCommandCard::OutcomeKind::completed, {}}; }

std::string setRemoteTool(Session& s, const JSONValue& a) {
  const auto url = a.string("url");
  if (!url) throw ToolFailure("Missing required argument 'url' (a string).");
  const auto repo = s.repository(s.resolve(a));
  const auto target = s.checkAddress(*url);
  if (target.github) {
    underLock(s, [&] {
      s.context.prepareSideEffect();
      repo.setOrigin(target.url, s.stop());
      return 0;
    });
    return JS::object({{"status", JS::string("completed")}, {"remote", JS::string("origin")}, {"url", JS::string(target.url)}}).write();
  }
  const auto card = s.runOnline("git remote set-url origin " + target.url, a.string("purpose").value_or(""), target,
                                false, {target.url}, [&](const ProcessRunner::StderrHandler&, std::stop_token stop) {
                                  repo.setOrigin(target.url, stop);
                                  return completed();
                                });
  return GitCommandCard::resultText(card, {{"remote", JS::string("origin")}, {"url", JS::string(target.url)}});
}

std::string cloneTool(Session& s, const JSONValue& a) {
  const auto url = a.string("url");
  if (!url) throw ToolFailure("Missing required argument 'url' (a string).");
  const auto purpose = requiredPurpose(a);
  const auto target = s.checkAddress(*url);
  std::string name = fs::path(target.url).filename().string();
  if (name.size() > 4 && name.substr(name.size() - 4) == ".git") name.resize(name.size() - 4);
  const std::string folderArg = a.string("folder").value_or("/" + name);
  const auto folder = s.resolve(JSONValue::object({{"folder", folderArg}}));
  if (folder == s.root) throw ToolFailure("Choose a new folder for the copy.");
  const std::string shown = "git clone " + target.url + " " + folderArg;
  const auto card = s.runOnline(shown, purpose, target, false, {target.url},
                                [&](const ProcessRunner::StderrHandler& onOutput, std::stop_token stop) {
                                  TokenFile token = s.credentialFile(target);
                                  GitRepository::clone(target.url, folder, s.runner, token.path(), onOutput, stop);
                                  return completed();
                                });
  return GitCommandCard::resultText(card, {{"folder", JS::string(folderArg)}});
}

std::optional<RemoteTarget> originTarget(const Session& s, const GitRepository& repo) {
  for (const auto& r : repo.remotes(s.stop())) {
    if (r.name == "origin") return s.checkAddress(r.address);
  }
  throw ToolFailure("This project is not connected to an online repository yet. Use git_set_remote first.");
}

std::string pullTool(Session& s, const JSONValue& a) {
  const auto purpose = requiredPurpose(a);
  const auto repo = s.repository(s.resolve(a));
  const auto target = originTarget(s, repo);
  const auto branch = repo.currentBranch(s.stop()).value_or("");
  std::optional<PullOutcome> pulled;
  const auto card = s.runOnline("git pull origin " + branch, purpose, target, false, {target->url},
                                [&](const ProcessRunner::StderrHandler& onOutput, std::stop_token stop) {
                                  TokenFile token = s.credentialFile(target);
                                  const auto [name, email] = s.identity(repo);
                                  pulled = repo.pull(name, email, token.path(), onOutput, stop);
                                  return completed();
                                });
  std::vector<std::pair<std::string, JS>> extra{{"branch", JS::string(branch)}};
  if (pulled) {
    extra.emplace_back("before", pulled->before ? JS::string(*pulled->before) : JS::null());
    extra.emplace_back("after", pulled->after ? JS::string(*pulled->after) : JS::null());
  }
  return GitCommandCard::resultText(card, extra);
}

std::string pushTool(Session& s, const JSONValue& a) {
  const auto purpose = requiredPurpose(a);
  const auto repo = s.repository(s.resolve(a));
  const auto target = originTarget(s, repo);
  const auto branch = repo.currentBranch(s.stop()).value_or("");
  const auto card = s.runOnline("git push origin " + branch, purpose, target, false, {target->url},
                                [&](const ProcessRunner::StderrHandler& onOutput, std::stop_token stop) {
                                  TokenFile token = s.credentialFile(target);
                                  repo.push(token.path(), onOutput, stop);
                                  return completed();
                                });
  return GitCommandCard::resultText(card, {{"branch", JS::string(branch)}, {"url", JS::string(target->url)}});
}

std::string createRepositoryTool(Session& s, const JSONValue& a) {
  const auto name = a.string("name");
  if (!name || name->empty()) throw ToolFailure("Missing required argument 'name' (a string).");
  static const RE2 valid("[A-Za-z0-9._-]{1,100}");
  if (!RE2::FullMatch(*name, valid)) throw ToolFailure("Use letters, digits, '.', '-' and '_' in the repository name.");
  const auto purpose = requiredPurpose(a);
  const auto account = s.account();
  if (!account) throw ToolFailure("Connect GitHub in the settings first.");
  const auto repo = s.repository(s.resolve(a));
  const bool isPrivate = a.flag("private").value_or(true);
  std::string createdUrl;
  const auto card = s.runOnline(
      "github create repository " + account->login + "/" + *name, purpose, RemoteTarget{"", s.options.githubHost, true},
      !isPrivate, {account->login + "/" + *name},
      [&](const ProcessRunner::StderrHandler& onOutput, std::stop_token stop) {
        JSONValue body = JSONValue::object({{"name", *name}, {"private", isPrivate}});
        if (const auto d = a.string("description")) body["description"] = *d;
        const auto [status, text] = s.options.createRepositoryRequest(s.options.githubApiBase + "/user/repos",
                                                                      account->token, body.jsonString());
        const auto answer = JSONValue::tryParse(text).value_or(JSONValue::object());
        if (status == 422) throw ToolFailure("A repository with this name already exists on GitHub.");
        if (status < 200 || status >= 300 || !answer.string("clone_url")) {
          throw ToolFailure("GitHub did not create the repository (HTTP " + std::to_string(status) + ").");
        }
        createdUrl = *answer.string("clone_url");
        const auto target = s.checkAddress(createdUrl);
        repo.setOrigin(createdUrl, stop);
        if (repo.resolveCommit("HEAD", stop)) {
          TokenFile token = s.credentialFile(target);
          repo.push(token.path(), onOutput, stop);
        }
        return completed();
      });
  return GitCommandCard::resultText(card, {{"url", JS::string(createdUrl)}});
}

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
  auto options = options_;
  if (!options.createRepositoryRequest) {
    options.createRepositoryRequest = [](const std::string& url, const std::string& token, const std::string& body) {
      static core::HttpClient client;
      core::HttpRequest request;
      request.method = "POST";
      request.url = url;
      request.body = body;
      request.timeout = std::chrono::seconds(60);
      request.headers = {{"Accept", "application/vnd.github+json"},
                         {"Authorization", "Bearer " + token},
                         {"X-GitHub-Api-Version", "2022-11-28"},
                         {"Content-Type", "application/json"}};
      const auto response = client.send(request);
      return std::pair<long, std::string>(response.status, response.body);
    };
  }
  const auto& offlineNames = offlineToolNames();
  std::vector<std::shared_ptr<const agent::AgentTool>> out;
  for (auto& row : rows) {
    if (offline && std::find(offlineNames.begin(), offlineNames.end(), row.name) == offlineNames.end()) continue;
    const Handler handler = row.handler;
    out.push_back(std::make_shared<agent::FunctionTool>(
        agent::ToolDefinition{row.name, row.description, std::move(row.parameters)}, row.kind,
        [options, handler](const JSONValue& arguments, ToolContext& context) {
          auto session = makeSession(context, options);
          return agent::ToolOutput::text(handler(session, arguments.isObject() ? arguments : JSONValue::object()));
        }));
  }
  return out;
}

}  // namespace corvane::git
