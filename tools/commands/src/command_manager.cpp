// The command manager: registration, approval, the work-folder lock, the
// launch (plain or sandboxed), output, limits, stopping, local servers and
// the folder-settings operations.
#include "corvane/commands/command_manager.h"

#include <limits.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "corvane/agent/environment/approval_center.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/agent/model/tool_failure.h"
#include "corvane/agent/environment/workspace_locks.h"
#include "corvane/commands/child_process.h"
#include "corvane/commands/command_rules.h"
#include "corvane/core/cancellation.h"
#include "corvane/core/uuid.h"

namespace corvane::commands {

using agent::CommandEvent;
using agent::CommandStatus;
using agent::DesktopCommand;
using namespace std::chrono_literals;

// ---- Signal -------------------------------------------------------------------

void Signal::fire() {
  {
    // The flag is set under the mutex so that a waiter cannot miss it between testing it and going
    // to sleep. It is never reset, so further calls do nothing.
    std::lock_guard lock(mutex_);
    if (fired_) return;
    fired_ = true;
  }
  changed_.notify_all();
}

// Returns true once fired, at once if that has already happened, and false if the stop token ends
// the wait first. With a default token it waits until fire is called.
bool Signal::wait(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  return changed_.wait(lock, stop, [this] { return fired_; });
}

bool Signal::fired() const {
  std::lock_guard lock(mutex_);
  return fired_;
}

// ---- One active command ---------------------------------------------------------

struct CommandManager::Active {
  std::string id;
  agent::ChatScope scope;
  agent::ApprovalCenter* approvals = nullptr;
  RememberFunction remember;
  // Fires when a server can be handed back to the caller: an address was seen, a built-in task
  // reported, the start limit passed, or the command ended.
  Signal ready;
  // Fires after the final status has been stored, so whoever wakes from it can read the finished
  // state.
  Signal ended;
  EmitFunction emit;
  // Ends the two waits that come before a start: the one for approval and the one for the work
  // folder's lock.
  std::stop_source cancelSource;

  // Recursive because helpers such as finish and appendOutput take it again while their caller
  // holds it. It guards the state and the flags below, and events are emitted while it is held,
  // which keeps them in order.
  std::recursive_mutex lock;
  DesktopCommand state;
  // The first cause for which the command was stopped. It takes precedence over the exit code when
  // the final status is chosen.
  std::optional<CommandStatus> reason;
  bool cancelled = false;
  // Set when a running server outlives the run call that started it; from then on the stop token
  // of that call no longer cancels it.
  bool detached = false;
  // Claims the approval: the user's answer, the timer and a cancel each set it, and a party that
  // finds it set leaves the outcome alone.
  bool decided = false;
  bool timedOutApproval = false;
  bool server = false;
  // Empty until a process or built-in task has been set up; stopCommand then only records the
  // cause.
  std::function<void(CommandStatus)> stopHandler;
  std::optional<std::string> tempDir;
  // Held until the command has ended: its release removes the command's
  // control group. Before `child`, so it goes after the tree.
  std::optional<CommandSandbox::Launch> sandbox;
  std::size_t outputBytes = 0;
  // One decoder for each stream, so a character split between two chunks of stdout is not mixed
  // with bytes from stderr.
  UTF8StreamDecoder decoders[2];

  std::unique_ptr<ChildProcess> child;
  // Threads last: they are joined before anything they use goes.
  std::jthread approvalTimer;
  std::jthread timeLimit;
  std::jthread waiter;
  std::jthread task;

  // Runs before the members are destroyed. The waiter thread takes no stop token, so joining it
  // would last as long as the process does; killing the child first lets that join return.
  ~Active() {
    if (child) child->signal(SIGKILL);
    task.request_stop();
  }
};

namespace {

using Active = CommandManager::Active;

// The remaining statuses are final: such a command can no longer be cancelled or stopped and does
// not count as a running server.
bool isActiveStatus(CommandStatus s) {
  return s == CommandStatus::approval || s == CommandStatus::queued || s == CommandStatus::running;
}

std::int64_t nowMillis(core::Clock& clock) { return core::toUnixMillis(clock.now()); }

// Sends the whole state, not a change. The caller must hold the command's lock, or the copy could
// mix old and new fields.
void publish(Active& a) { a.emit(CommandEvent::state(a.state)); }

// Stores the final status and publishes it without waking anyone. A declined command needs no
// more, since execute returns before it waits on a signal.
void finish(Active& a, CommandStatus status, core::Clock& clock) {
  std::lock_guard lock(a.lock);
  a.state.status = status;
  a.state.endedAt = nowMillis(clock);
  publish(a);
}

// For endings where no worker thread will report the end. The status is stored before the signals
// fire, so a woken thread does not see a command that still looks active.
void endNow(Active& a, CommandStatus status, core::Clock& clock) {
  finish(a, status, clock);
  a.ready.fire();
  a.ended.fire();
}

// The first cause wins: a command stopped for too much output stays outputLimit even if its time
// runs out while it is ending. The handler is copied and called outside the lock, because output
// and exit handling need that lock while the command is being stopped.
void stopCommand(Active& a, CommandStatus cause) {
  std::function<void(CommandStatus)> handler;
  {
    std::lock_guard lock(a.lock);
    if (a.reason || !isActiveStatus(a.state.status)) return;
    a.reason = cause;
    handler = a.stopHandler;
  }
  if (handler) handler(cause);
}

// Built once and shared by later calls. The first branch takes strings closed by a terminator, the
// second short control sequences such as colours: ESC[31m matches with "31" as the number and "m"
// as the final letter.
const Pattern& escapePattern() {
  static const Pattern pattern(
      "[\\x{1B}\\x{9B}][\\[\\]()#;?]*(?:(?:(?:(?:;[-a-zA-Z\\d\\/#&.:=?%@~_]+)*|[a-zA-Z\\d]+(?:;[-a-zA-Z\\d\\/#&.:=?%@~_]*)*)?"
      "(?:\\x{07}|\\x{1B}\\x{5C}|\\x{9C}))|(?:(?:\\d{1,4}(?:;\\d{0,4})*)?[\\dA-PR-TZcf-ntqry=><~]))");
  return pattern;
}

std::string withoutEscapes(std::string text) {
  // A cheap search first, so that plain output skips the pattern. The two bytes C2 9B are the
  // UTF-8 form of U+009B, the one-character start of a control sequence.
  if (text.find('\x1B') != std::string::npos || text.find("\xC2\x9B") != std::string::npos) {
    text = escapePattern().removeAll(text);
  }
  return text;
}

// Keeps the newest part of the output. The byte size is compared first, so output within the limit
// is not touched.
void keepTail(std::string& output) {
  if (output.size() > CommandManager::kOutputTail) output = graphemeSuffix(output, CommandManager::kOutputTail);
}

// Output of a server is cut to its tail since it may run without end; other commands are already
// limited by bytes in launch. The event carries the whole new text even when the stored output is
// cut.
void appendOutput(Active& a, const std::string& raw) {
  std::lock_guard lock(a.lock);
  const std::string text = withoutEscapes(raw);
  a.state.output += text;
  if (a.server) keepTail(a.state.output);
  if (!text.empty()) a.emit(CommandEvent::output(a.id, text));
  // The stored output is searched rather than this chunk, since an address may arrive in two
  // pieces. Once one is found, later output does not replace it.
  if (a.server && !a.state.url) {
    if (auto url = LocalURL::fromOutput(a.state.output)) {
      a.state.url = std::move(url);
      a.ready.fire();
    }
  }
}

// For texts from the manager and from built-in tasks. It does not look for an address, because a
// built-in server reports its own through context.ready.
void appendMessage(Active& a, const std::string& raw) {
  std::lock_guard lock(a.lock);
  const std::string text = withoutEscapes(raw);
  if (text.empty()) return;
  a.state.output += text;
  keepTail(a.state.output);
  a.emit(CommandEvent::output(a.id, text));
}

void removeTemp(Active& a) {
  std::optional<std::string> dir;
  std::optional<CommandSandbox::Launch> sandbox;
  {
    // Both are swapped out under the lock, so a second call finds nothing to remove, and the slow
    // deletion runs without blocking others.
    std::lock_guard lock(a.lock);
    dir.swap(a.tempDir);
    sandbox.swap(a.sandbox);
  }
  // Released before the folder is deleted, so the command's control group is gone by then.
  sandbox.reset();
  if (dir) {
    // Cleaning up comes after the result is settled, so a file that cannot be removed does not
    // turn into an error.
    std::error_code ignored;
    std::filesystem::remove_all(*dir, ignored);
  }
}

// realpath needs an existing path; for others the text is only normalized, so links in it stay
// unresolved.
std::string realOrNormalized(const std::string& path) {
  char buffer[PATH_MAX];
  if (::realpath(path.c_str(), buffer) != nullptr) return buffer;
  return CommandRules::normalizedPath(path);
}

// Tries HOME from the given environment, then the user's entry in the password database, then the
// root folder.
std::string homeFolder(const Environment& env) {
  if (const auto it = env.find("HOME"); it != env.end()) return it->second;
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
  return "/";
}

// Reads this process's own TMPDIR, not the configured environment. An empty value counts as unset.
std::string temporaryDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n\v\f");
  // Text of nothing but whitespace has no first character to keep; returning here also keeps npos
  // out of the subtraction below.
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t\r\n\v\f") - first + 1);
}

}  // namespace

// ---- The manager ------------------------------------------------------------------

CommandManager::CommandManager(CommandManagerConfiguration configuration, core::Clock& clock)
    : configuration_(std::move(configuration)),
      clock_(clock),
      sandboxDetector_(configuration_.environment),
      searchPath_(configuration_.environment, configuration_.readLoginShellPath) {}

CommandManager::~CommandManager() {
  // Cancels everything first, since each watcher thread waits for its server to end and the joins
  // below would otherwise last as long as the servers run.
  shutdown();
  std::vector<std::jthread> watchers;
  {
    // The watchers take this mutex themselves before they finish. They are moved out so that
    // joining them does not happen while it is held, which would deadlock.
    std::lock_guard lock(mutex_);
    watchers.swap(serverWatchers_);
  }
  watchers.clear();  // joins: every server ends after the shutdown's stop
}

void CommandManager::setObserver(Observer observer) {
  // run copies the observer when it starts, so a change reaches later commands but not those
  // already under way.
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

agent::SandboxInfo CommandManager::sandboxInfo() {
  // A configured override is returned as it is, without asking the detector.
  if (configuration_.sandboxOverride) return *configuration_.sandboxOverride;
  return sandboxDetector_.info();
}

// Checks the request, registers the command and blocks until it has ended or, for a server, until
// it is ready. The outcome is in the returned state; a refused request or a shutdown throws
// ToolFailure, and a stop requested beforehand throws CancelledError.
DesktopCommand CommandManager::run(const CommandRequest& request, const CommandRunPlan& plan,
                                   agent::ApprovalCenter& approvals, EmitFunction emit, PrepareFunction prepare,
                                   RememberFunction remember, bool server, std::optional<BuiltinTask> builtin,
                                   std::stop_token stop) {
  Observer observer;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) throw agent::ToolFailure("Local runtime is shutting down.");
    if (server) {
      int count = 0;
      // Servers that have ended but still await their watcher are not counted. The manager's mutex
      // is taken before the command's lock here and in the listing methods; the reverse order
      // elsewhere could deadlock.
      for (const auto& [id, a] : active_) {
        std::lock_guard commandLock(a->lock);
        if (a->state.server.value_or(false) && isActiveStatus(a->state.status)) ++count;
      }
      if (count >= kMaxServers) {
        throw agent::ToolFailure("At most " + std::to_string(kMaxServers) +
                                 " local servers can run at once. Stop one first.");
      }
    }
    observer = observer_;
  }
  // The length is counted in UTF-16 units, not bytes. A NUL is refused because it would cut off
  // the command where it is passed on as a C string. Timeouts of 1 and 300 seconds are both
  // allowed.
  if (trimmed(request.command).empty() || utf16Length(request.command) > CommandRules::kMaxCommandUnits ||
      request.command.find('\0') != std::string::npos || request.timeoutSeconds < 1 || request.timeoutSeconds > 300) {
    throw agent::ToolFailure("Invalid command or timeout.");
  }
  if (stop.stop_requested()) throw core::CancelledError();

  // Shared ownership, because a cancel call or a server's watcher may still hold the command after
  // it has left active_.
  auto a = std::make_shared<Active>();
  a->id = core::randomUuid();
  a->scope = request.scope;
  a->approvals = &approvals;
  a->remember = std::move(remember);
  a->server = server;
  a->emit = [emit = std::move(emit), observer, scope = request.scope](const CommandEvent& event) {
    if (emit) emit(event);
    if (observer) observer(scope, event);
  };
  // These fields are filled without the lock, since no other thread can reach the command until it
  // is put into active_.
  DesktopCommand& s = a->state;
  s.id = a->id;
  s.chatId = request.scope.chatId;
  s.chatberichtId = request.chatberichtId;
  s.command = request.command;
  s.workspace = request.workspace;
  s.timeoutSeconds = request.timeoutSeconds;
  s.status = plan.autoApproval ? CommandStatus::queued : CommandStatus::approval;
  s.purpose = request.purpose;
  s.notices = request.notices;
  s.details = request.details;
  s.fileMoves = request.fileMoves;
  s.sandboxed = plan.sandboxed;
  // What the user is told about network access: a file move uses none, a sandboxed command has
  // what the plan grants, and a plain command is not restricted.
  s.network = builtin && builtin->kind == DesktopCommand::Builtin::fileMove ? false
              : plan.sandboxed                                               ? plan.network
                                                                             : true;
  // Offers are stored only when the user is asked. applyRemember checks the answer against these
  // same fields, so a choice that was not offered is refused.
  if (!plan.autoApproval) {
    if (plan.ruleOptions && !plan.ruleOptions->empty()) s.ruleOptions = plan.ruleOptions;
    s.offerSandboxAuto = plan.offerSandboxAuto;
    if (plan.trustOffer && !builtin) s.trustOffer = plan.trustOffer;
  }
  s.offlineNetworkWarning = plan.offlineNetworkWarning;
  s.approval = plan.autoApproval;
  if (server) s.server = true;
  if (builtin) s.builtin = builtin->kind;
  {
    // Registered before the first event goes out, so that an answer to the published question
    // already finds the command by its id.
    std::lock_guard lock(mutex_);
    active_[a->id] = a;
  }
  {
    std::lock_guard lock(a->lock);
    publish(*a);
  }
  {
    // Forwards the caller's stop token to this command while execute runs. If stop was already
    // requested, the callback runs right here and execute finds the command cancelled. Leaving the
    // block ends the link, so a later stop does not reach a detached server.
    std::stop_callback onStop(stop, [this, &a] {
      bool detached = false;
      {
        std::lock_guard lock(a->lock);
        detached = a->detached;
      }
      if (!detached) cancelCommand(*a);
    });
    execute(*a, request, plan, prepare, server, std::move(builtin), stop);
  }
  DesktopCommand result;
  bool detached = false;
  {
    std::lock_guard lock(a->lock);
    result = a->state;
    detached = a->detached;
  }
  std::lock_guard lock(mutex_);
  if (detached) {
    // The watcher shares ownership of the server, waits for its end and then retires it. run
    // returns meanwhile with the state of the running server.
    serverWatchers_.emplace_back([this, a] {
      a->ended.wait();
      DesktopCommand ended;
      {
        std::lock_guard commandLock(a->lock);
        publish(*a);
        ended = a->state;
      }
      {
        // Leaving active_ and entering endedServers_ happen under one lock, so server() finds the
        // id in one place or the other. The map is cleared first: only the server retired last
        // stays available.
        std::lock_guard managerLock(mutex_);
        active_.erase(a->id);
        endedServers_.clear();
        endedServers_.emplace(a->id, std::make_pair(a->scope, ended));
      }
      removeTemp(*a);
    });
  } else {
    active_.erase(a->id);
  }
  return result;
}

// Takes a command through approval, the folder's lock, the start and the wait. On return it has a
// final status, or it is a running server with detached set. Failures inside the lock become a
// status rather than an exception.
void CommandManager::execute(Active& a, const CommandRequest& request, const CommandRunPlan& plan,
                             const PrepareFunction& prepare, bool server, std::optional<BuiltinTask> builtin,
                             std::stop_token stop) {
  if (!plan.autoApproval) {
    const bool approved = waitForApproval(a, stop);
    std::lock_guard lock(a.lock);
    // Tested before the answer, because cancelling ends the approval wait as a decline; otherwise
    // a cancelled command would be reported as denied or timed out.
    if (a.cancelled || stop.stop_requested()) {
      finish(a, CommandStatus::cancelled, clock_);
      return;
    }
    if (!approved) {
      finish(a, a.timedOutApproval ? CommandStatus::timeout : CommandStatus::denied, clock_);
      return;
    }
    a.state.status = CommandStatus::queued;
    a.state.approval = DesktopCommand::Approval::user;
    publish(a);
  }
  const auto isCancelled = [&] {
    std::lock_guard lock(a.lock);
    return a.cancelled;
  };
  try {
    // An ordinary command keeps the folder's lock until it ends. A server keeps it only until it
    // is ready, so that later commands can work in the same folder while it runs.
    agent::WorkspaceLocks::shared().withLock(
        request.workspace,
        [&] {
          // The wait for the lock can be long and prepare can take time, so cancelling is tested
          // after each. endNow is needed instead of a plain return, since the code after the lock
          // waits on ended.
          if (isCancelled()) {
            endNow(a, CommandStatus::cancelled, clock_);
            return;
          }
          if (prepare) prepare();
          if (isCancelled()) {
            endNow(a, CommandStatus::cancelled, clock_);
            return;
          }
          if (builtin) {
            startBuiltin(a, std::move(*builtin), server, request.timeoutSeconds);
          } else {
            launch(a, request, plan, server);
          }
          (server ? a.ready : a.ended).wait();
        },
        a.cancelSource.get_token());
  } catch (const std::exception& e) {
    {
      // Reached when the wait for the lock, prepare or the start throws. The text goes into the
      // output, with a fixed sentence in place of an empty one.
      std::lock_guard lock(a.lock);
      const std::string text = e.what();
      a.state.output += text.empty() ? "Command failed." : text;
      keepTail(a.state.output);
    }
    finish(a, a.cancelled || stop.stop_requested() ? CommandStatus::cancelled : CommandStatus::failed, clock_);
    a.ready.fire();
    a.ended.fire();
    removeTemp(a);
    return;
  }
  {
    std::lock_guard lock(a.lock);
    // Only a server that is still running is detached. One that ended while starting goes on below
    // and is cleaned up like an ordinary command.
    if (server && a.state.status == CommandStatus::running) {
      a.detached = true;
      publish(a);
      return;
    }
  }
  a.ended.wait();
  {
    std::lock_guard lock(a.lock);
    publish(a);
  }
  removeTemp(a);
}

// ---- Approval ----------------------------------------------------------------------

bool CommandManager::waitForApproval(Active& a, std::stop_token stop) {
  // Stopping the run must also end the wait for an answer, so it is passed on to the token that
  // the approval wait listens to.
  std::stop_callback onStop(stop, [&a] { a.cancelSource.request_stop(); });
  const auto timeout = configuration_.approvalTimeout;
  // When the time is up, the timer claims the decision and then answers with a denial, which wakes
  // the wait below. If it is stopped early or someone else has decided, it leaves without
  // answering.
  a.approvalTimer = std::jthread([this, &a, timeout](std::stop_token timer) {
    if (!clock_.sleepFor(timeout, timer)) return;
    {
      std::lock_guard lock(a.lock);
      if (a.decided) return;
      a.decided = true;
      a.timedOutApproval = true;
    }
    a.approvals->resolve(a.id, agent::ApprovalCenter::denial());
  });
  const auto decision = a.approvals->decision(a.id, a.cancelSource.get_token());
  // resolveApproval claims the decision and handles the remember choice itself. An answer that
  // arrives with the decision unclaimed is handled here, so the choice is applied once.
  bool apply = false;
  {
    std::lock_guard lock(a.lock);
    if (!a.decided) {
      a.decided = true;
      apply = true;
    }
  }
  if (apply) applyRemember(a, decision.approved, decision.remember);
  // The timer may be about to take the command's lock and set timedOutApproval. It is joined
  // before the lock is taken, which avoids a deadlock and makes the flag final for the test below.
  a.approvalTimer.request_stop();
  a.approvalTimer.join();
  std::lock_guard lock(a.lock);
  return decision.approved && !a.cancelled && !a.timedOutApproval;
}

// Stores what the user chose to remember. False means that the choice was not offered, or came
// without approval or without a way to store it. The offers are copied first so that the callback
// runs outside the lock.
bool CommandManager::applyRemember(Active& a, bool approved, std::optional<agent::CommandRemember> remember) {
  std::optional<std::vector<agent::CommandRuleOption>> options;
  std::optional<bool> offerSandboxAuto;
  std::optional<DesktopCommand::TrustOffer> trustOffer;
  {
    std::lock_guard lock(a.lock);
    options = a.state.ruleOptions;
    offerSandboxAuto = a.state.offerSandboxAuto;
    trustOffer = a.state.trustOffer;
  }
  const auto call = [&](const CommandChoice& choice) {
    try {
      if (a.remember) a.remember(choice);
    } catch (...) {
      // A choice that cannot be stored does not change the decision.
    }
  };
  const bool trustAvailable = trustOffer == DesktopCommand::TrustOffer::available;
  if (remember) {
    switch (*remember) {
      case agent::CommandRemember::exact:
      case agent::CommandRemember::prefix: {
        const auto kind = *remember == agent::CommandRemember::exact ? agent::CommandRuleKind::exact
                                                                     : agent::CommandRuleKind::prefix;
        if (!approved || !options || !a.remember) return false;
        // The rule that is stored is the one offered with the question; the answer only names its
        // kind.
        const auto it = std::find_if(options->begin(), options->end(), [&](const auto& o) { return o.kind == kind; });
        if (it == options->end()) return false;
        call(CommandChoice{*it});
        break;
      }
      case agent::CommandRemember::sandboxAuto:
        // An offer that was left unset compares unequal to true and is refused like one that is
        // false.
        if (!approved || offerSandboxAuto != true || !a.remember) return false;
        call(CommandChoice{CommandChoice::SandboxAuto{}});
        break;
      case agent::CommandRemember::trustProject:
        if (!approved || !trustAvailable || !a.remember) return false;
        call(CommandChoice{CommandChoice::TrustProject{}});
        break;
    }
  }
  // An available trust offer that was not taken is recorded as asked, whether the command was
  // approved or declined. A refused choice has returned before this and records nothing.
  if (trustAvailable && remember != agent::CommandRemember::trustProject) call(CommandChoice{CommandChoice::TrustAsked{}});
  return true;
}

// Answers a waiting question. An id from another chat's scope gets the same false as an unknown
// id, and so does a question that has already been decided.
bool CommandManager::resolveApproval(const std::string& id, const agent::ChatScope& scope, bool approved,
                                     std::optional<agent::CommandRemember> remember) {
  std::shared_ptr<Active> a;
  {
    std::lock_guard lock(mutex_);
    const auto it = active_.find(id);
    if (it == active_.end() || !(it->second->scope == scope)) return false;
    a = it->second;
  }
  {
    std::lock_guard lock(a->lock);
    if (a->state.status != CommandStatus::approval || a->decided) return false;
    // Claimed before the choice is stored, so the timer does not decide in the meantime. If the
    // choice is refused, the claim is given back and the user can answer again.
    a->decided = true;
  }
  if (!applyRemember(*a, approved, remember)) {
    std::lock_guard lock(a->lock);
    a->decided = false;
    return false;
  }
  a->approvals->resolve(id, agent::ApprovalCenter::Decision{approved, remember});
  return true;
}

// ---- Launch ------------------------------------------------------------------------

Environment CommandManager::commandEnvironment(const CommandRequest& request, const CommandRunPlan& plan) {
  const bool node = CommandEnvironment::nodeBin(configuration_.nodeRoot).has_value();
  Environment env = CommandEnvironment::baseEnvironment(configuration_.environment, node, configuration_.nodeExecutable);
  // baseEnvironment drops an empty PATH, so a value found here has at least one character.
  const auto inherited = env.count("PATH") ? std::optional(env["PATH"]) : std::nullopt;
  env["PATH"] = searchPath_.resolve(inherited, configuration_.pythonRoot, configuration_.nodeRoot);
  if (const auto mpl = CommandEnvironment::matplotlibDirectory(plan.sandboxed, configuration_.pythonRoot,
                                                               temporaryDirectory())) {
    env["MPLCONFIGDIR"] = *mpl;
  }
  // Later layers win: the request may replace what was set above, and the plan comes last but may
  // set only the package script variables.
  for (const auto& [name, value] : request.environment) env[name] = value;
  if (plan.env) {
    for (const auto& [name, value] : *plan.env) {
      if (CommandEnvironment::packageScriptVariables().count(name)) env[name] = value;
    }
  }
  return env;
}

// Returns as soon as the process runs; the output callback and the two threads started here carry
// it to its end. A failed spawn is turned into a status here, while other errors are left to
// execute.
void CommandManager::launch(Active& a, const CommandRequest& request, const CommandRunPlan& plan, bool server) {
  Environment env = commandEnvironment(request, plan);
  const std::string work = realOrNormalized(request.workspace);
  std::string program = "/bin/sh";
  std::vector<std::string> arguments;
  if (!request.argv) {
    arguments = {"-c", request.command};
  } else if (!request.argv->empty()) {
    // Given as a vector, the program is started without a shell: "git", "status" runs git with the
    // one argument "status", and quotes or wildcards in arguments are not interpreted.
    program = request.argv->front();
    arguments.assign(request.argv->begin() + 1, request.argv->end());
  }
  std::vector<int> pass;
  CommandSandbox::Launch sandboxed;
  if (plan.sandboxed) {
    // A plan that asks for the sandbox fails without one; the command does not fall back to
    // running plainly.
    if (!sandboxInfo().available) throw agent::ToolFailure("The command sandbox is not available on this computer.");
    const std::string temp = CommandSandbox::makeTemporaryFolder();
    {
      // Stored right after it is made, so that removeTemp finds the folder even if a later step
      // throws.
      std::lock_guard lock(a.lock);
      a.tempDir = temp;
    }
    const auto hidden = CommandSandbox::hiddenPaths(work, configuration_.appDataDirectories,
                                                    homeFolder(configuration_.environment), configuration_.environment);
    CommandSandbox::Options o;
    o.workspace = work;
    o.tempDir = temp;
    o.network = plan.network;
    o.command = request.command;
    o.localServer = server;
    if (env.count("MPLCONFIGDIR")) o.cacheDir = env["MPLCONFIGDIR"];
    o.argv = request.argv;
    // A program given by its argument vector may start only itself unless
    // the request names what it may start; a shell command anything.
    if (!request.execAllow.empty()) {
      o.execAllow = request.execAllow;
    } else if (request.argv && !request.argv->empty()) {
      o.execAllow = {request.argv->front()};
    }
    sandboxed = CommandSandbox::launch(o, hidden);
    // From here on the sandbox's own program is what gets spawned, with the descriptors it needs
    // passed along.
    program = sandboxed.executable;
    arguments = sandboxed.arguments;
    pass = sandboxed.descriptors;
    // Set after the request's variables were merged, so temporary files go to the command's own
    // folder whatever the request said. The matplotlib folder is replaced only if none was found.
    env["TMPDIR"] = env["TMP"] = env["TEMP"] = temp;
    if (!env.count("MPLCONFIGDIR")) env["MPLCONFIGDIR"] = temp + "/velmora-matplotlib";
    env["npm_config_cache"] = temp + "/npm-cache";
  }
  {
    // The last test before the process exists. Changing to running under the same lock and
    // publishing before the spawn puts that event ahead of the first output.
    std::lock_guard lock(a.lock);
    if (a.cancelled) {
      endNow(a, CommandStatus::cancelled, clock_);
      return;
    }
    a.state.status = CommandStatus::running;
    a.state.startedAt = nowMillis(clock_);
    publish(a);
  }
  // A plain pointer is enough, as the child and threads belong to the command and go with it. A
  // shared pointer kept inside its own members would hold the command alive for good.
  Active* const ap = &a;
  try {
    a.child = ChildProcess::spawn(
        program, arguments, env, work,
        [ap](ChildProcess::Stream stream, std::string_view chunk) {
          bool over = false;
          {
            std::lock_guard lock(ap->lock);
            std::string_view kept = chunk;
            // The limit counts raw bytes of both streams together. With 10 bytes left, a chunk of
            // 15 is cut to 10 and marks the command as over the limit; a chunk of exactly 10 does
            // not.
            if (!ap->server) {
              const std::size_t allowance =
                  ap->outputBytes >= kOutputByteLimit ? 0 : kOutputByteLimit - ap->outputBytes;
              if (chunk.size() > allowance) {
                kept = chunk.substr(0, allowance);
                over = true;
              }
              ap->outputBytes += kept.size();
            }
            appendOutput(*ap, ap->decoders[static_cast<int>(stream)].decode(kept));
          }
          // Called after the lock is released, so the stop handler does not run while this thread
          // holds it.
          if (over) stopCommand(*ap, CommandStatus::outputLimit);
        },
        pass);
  } catch (const SpawnError& e) {
    // No waiter thread exists yet, so the signals must be fired here; without them execute would
    // wait forever.
    appendMessage(a, e.what());
    endNow(a, CommandStatus::failed, clock_);
    return;
  }
  bool cancelled = false;
  {
    std::lock_guard lock(a.lock);
    if (plan.sandboxed) a.sandbox = std::move(sandboxed);
    a.stopHandler = [ap](CommandStatus) { ap->child->terminate(1s); };
    cancelled = a.cancelled;
  }
  if (cancelled) stopCommand(a, CommandStatus::cancelled);
  const auto limit = std::chrono::seconds(request.timeoutSeconds);
  // For a server the limit covers only the start: when it passes, the wait for readiness ends and
  // the server runs on. Other commands are stopped with the status timeout.
  a.timeLimit = std::jthread([this, ap, limit, server](std::stop_token st) {
    if (!clock_.sleepFor(limit, st)) return;
    if (server) {
      ap->ready.fire();
    } else {
      stopCommand(*ap, CommandStatus::timeout);
    }
  });
  a.waiter = std::jthread([this, ap] {
    const auto exit = ap->child->waitForExit(2s);
    // The process is gone, so the timer is told to stop sleeping.
    ap->timeLimit.request_stop();
    {
      std::lock_guard lock(ap->lock);
      // Bytes still pending belong to a character that the end of the stream cut off; they are
      // flushed before the final state is sent.
      for (auto& decoder : ap->decoders) {
        if (decoder.hasPending()) appendOutput(*ap, decoder.finish());
      }
      // A process ended by a signal has no exit code of its own, so the field is left empty.
      if (exit.signaled) {
        ap->state.exitCode.reset();
      } else {
        ap->state.exitCode = exit.code;
      }
      // The cause of a stop comes first: a command that exits with 0 after being told to stop for
      // its time limit is still reported as timeout, not as completed.
      const CommandStatus status = ap->reason ? *ap->reason
                                   : exit.signaled || exit.code != 0 ? CommandStatus::failed
                                                                     : CommandStatus::completed;
      finish(*ap, status, clock_);
    }
    // Fired last, so that execute and a server's watcher wake up to a stored status.
    ap->ready.fire();
    ap->ended.fire();
  });
}

// Runs a function of this program on a thread instead of a process. It can only be asked to stop
// through context.stop, so a task that does not look at it runs to its end.
void CommandManager::startBuiltin(Active& a, BuiltinTask task, bool server, std::int64_t timeoutSeconds) {
  Active* const ap = &a;
  {
    std::lock_guard lock(a.lock);
    a.state.status = CommandStatus::running;
    a.state.startedAt = nowMillis(clock_);
    publish(a);
    a.stopHandler = [ap](CommandStatus) { ap->task.request_stop(); };
  }
  a.task = std::jthread([this, ap, run = std::move(task.run)](std::stop_token stop) {
    BuiltinTaskContext context;
    context.append = [ap](const std::string& text) { appendMessage(*ap, text); };
    // A built-in server calls this when it can take requests, with its address if it has one; that
    // lets run return.
    context.ready = [ap](const std::optional<std::string>& url) {
      {
        std::lock_guard lock(ap->lock);
        if (url) ap->state.url = *url;
      }
      ap->ready.fire();
    };
    context.stop = stop;
    std::optional<std::string> error;
    int code = 0;
    try {
      code = run(context);
    } catch (const core::CancelledError& e) {
      // An empty text or the bare word "cancelled" is shown as "Cancelled."; a more telling
      // message is kept as it is.
      error = *e.what() != '\0' && std::string_view(e.what()) != "cancelled" ? e.what() : "Cancelled.";
    } catch (const std::exception& e) {
      error = *e.what() != '\0' ? e.what() : "Failed.";
    }
    {
      std::lock_guard lock(ap->lock);
      // A thrown error is shown as output and leaves the exit code unset; a code is stored only
      // when the task returned one.
      if (error) {
        appendMessage(*ap, *error);
      } else {
        ap->state.exitCode = code;
      }
      // As with processes, the cause of a stop comes before the result. Otherwise an error or a
      // code other than 0 means failed.
      finish(*ap, ap->reason ? *ap->reason : error || code != 0 ? CommandStatus::failed : CommandStatus::completed,
             clock_);
    }
    ap->ready.fire();
    ap->ended.fire();
  });
  // A built-in server gets no limit, not even for its start: the wait lasts until it reports ready
  // or ends. For others a timer that runs out after the end does no harm, since stopCommand
  // ignores finished commands.
  if (!server) {
    const auto limit = std::chrono::seconds(timeoutSeconds);
    a.timeLimit = std::jthread([this, ap, limit](std::stop_token st) {
      if (clock_.sleepFor(limit, st)) stopCommand(*ap, CommandStatus::timeout);
    });
  }
  bool cancelled = false;
  {
    std::lock_guard lock(a.lock);
    cancelled = a.cancelled;
  }
  if (cancelled) stopCommand(a, CommandStatus::cancelled);
}

// ---- Cancelling, questions, shutdown -------------------------------------------------

void CommandManager::cancelCommand(Active& a) {
  bool waitingForApproval = false;
  {
    std::lock_guard lock(a.lock);
    a.cancelled = true;
    waitingForApproval = a.state.status == CommandStatus::approval;
    // Claims the open question, so a late answer is refused. execute then sets the status to
    // cancelled once its wait has ended.
    if (waitingForApproval) a.decided = true;
  }
  // Ends an approval wait (as a decline) and a wait for the folder's lock.
  a.cancelSource.request_stop();
  if (!waitingForApproval) stopCommand(a, CommandStatus::cancelled);
}

// True means that cancelling was requested, not that the command has ended. An unknown id, another
// scope or a finished command gives false.
bool CommandManager::cancel(const std::string& id, const agent::ChatScope& scope) {
  std::shared_ptr<Active> a;
  {
    std::lock_guard lock(mutex_);
    const auto it = active_.find(id);
    if (it == active_.end() || !(it->second->scope == scope)) return false;
    a = it->second;
  }
  {
    std::lock_guard lock(a->lock);
    if (!isActiveStatus(a->state.status)) return false;
  }
  cancelCommand(*a);
  return true;
}

std::vector<DesktopCommand> CommandManager::servers(const agent::ChatScope& scope) const {
  std::vector<DesktopCommand> out;
  std::lock_guard lock(mutex_);
  for (const auto& [id, a] : active_) {
    std::lock_guard commandLock(a->lock);
    // A server that has just ended stays in active_ until its watcher retires it; it is no longer
    // one of the running servers.
    if (a->scope == scope && a->state.server.value_or(false) && isActiveStatus(a->state.status)) {
      out.push_back(a->state);
    }
  }
  // Oldest first. A server without a start time counts as 0 and comes before the others; equal
  // times keep their order.
  std::stable_sort(out.begin(), out.end(), [](const auto& x, const auto& y) {
    return x.startedAt.value_or(0) < y.startedAt.value_or(0);
  });
  return out;
}

std::vector<std::pair<agent::ChatScope, DesktopCommand>> CommandManager::allServers() const {
  std::vector<std::pair<agent::ChatScope, DesktopCommand>> out;
  std::lock_guard lock(mutex_);
  for (const auto& [id, a] : active_) {
    std::lock_guard commandLock(a->lock);
    if (a->state.server.value_or(false) && isActiveStatus(a->state.status)) out.emplace_back(a->scope, a->state);
  }
  return out;
}

// Unlike the lists, this also returns a server that has ended: while it is still in active_, or as
// the one kept in endedServers_.
std::optional<DesktopCommand> CommandManager::server(const std::string& id, const agent::ChatScope& scope) const {
  std::lock_guard lock(mutex_);
  if (const auto it = active_.find(id); it != active_.end() && it->second->scope == scope) {
    std::lock_guard commandLock(it->second->lock);
    if (it->second->state.server.value_or(false)) return it->second->state;
  }
  if (const auto it = endedServers_.find(id); it != endedServers_.end() && it->second.first == scope) {
    return it->second.second;
  }
  return std::nullopt;
}

// Every registered command in whatever status, including those waiting for approval and those that
// have just ended.
std::vector<DesktopCommand> CommandManager::allCommands() const {
  std::vector<DesktopCommand> out;
  std::lock_guard lock(mutex_);
  for (const auto& [id, a] : active_) {
    std::lock_guard commandLock(a->lock);
    out.push_back(a->state);
  }
  return out;
}

void CommandManager::shutdown() {
  std::vector<std::shared_ptr<Active>> all;
  {
    // The flag makes later run calls fail. The commands are copied so that cancelling happens
    // without the manager's mutex, which the threads it wakes may need.
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (const auto& [id, a] : active_) all.push_back(a);
  }
  // Only requests the end and does not wait for it. The destructor calls this again, which is
  // harmless: a command with a recorded cause is not stopped twice.
  for (const auto& a : all) cancelCommand(*a);
}

// ---- Folder settings -------------------------------------------------------------------

std::string CommandManager::approvedWorkspace(const std::string& folder, agent::RuntimeStore& store) {
  // The folder is resolved to its canonical form and must equal an approved root: with "/work"
  // approved, "/work/app" is refused.
  const auto canonical = agent::canonicalDirectoryPath(folder);
  if (!canonical) throw CommandSettingsError::of(CommandSettingsError::Code::folderNotApproved);
  std::vector<std::string> roots;
  try {
    roots = store.allowedRoots();
  } catch (const std::exception&) {
    // A failure to read the roots is reported as a storage error, so it is not mistaken for a
    // folder that was not approved.
    throw CommandSettingsError::of(CommandSettingsError::Code::storage);
  }
  if (std::find(roots.begin(), roots.end(), *canonical) == roots.end()) {
    throw CommandSettingsError::of(CommandSettingsError::Code::folderNotApproved);
  }
  return *canonical;
}

namespace {

// Gives callers one kind of error: settings errors pass unchanged, and other standard exceptions
// become storage. The settings error is caught first so that its own code is not lost.
template <class Body>
auto settingsCall(Body&& body) -> decltype(body()) {
  try {
    return body();
  } catch (const CommandSettingsError&) {
    throw;
  } catch (const std::exception&) {
    throw CommandSettingsError::of(CommandSettingsError::Code::storage);
  }
}

void checkScope(const agent::AccountScope& scope) {
  if (!CommandSettingsStore::isValidScope(scope)) throw CommandSettingsError::of(CommandSettingsError::Code::invalidScope);
}

}  // namespace

CommandManager::FolderSettings CommandManager::folderSettings(const agent::AccountScope& scope,
                                                              const std::string& folder, agent::RuntimeStore& store) {
  checkScope(scope);
  const std::string workspace = approvedWorkspace(folder, store);
  auto settings = settingsCall([&] { return CommandSettingsStore(store).load(scope, workspace); });
  return {std::move(settings), sandboxInfo()};
}

CommandManager::FolderSettings CommandManager::updateFolderSettings(const agent::AccountScope& scope,
                                                                    const std::string& folder,
                                                                    const CommandSettingsPatch& patch,
                                                                    const agent::CommandAdminPolicy& policy,
                                                                    agent::RuntimeStore& store) {
  // All checks come before the write, so a refused patch leaves the stored settings as they were.
  checkScope(scope);
  const std::string workspace = approvedWorkspace(folder, store);
  const auto sandbox = sandboxInfo();
  // Only the modes that run commands without asking need the policy's consent, with this device's
  // own mode applied to it. Other patches skip this test.
  if (patch.mode == agent::CommandApprovalMode::trusted || patch.mode == agent::CommandApprovalMode::sandboxAuto) {
    if (!policy.applyingDeviceMode(configuration_.managedCommands).autoRunAllowed) {
      throw CommandSettingsError::of(CommandSettingsError::Code::automaticNotAllowed);
    }
  }
  // Trusted mode works without a sandbox, but sandboxAuto cannot be chosen where there is none.
  if (patch.mode == agent::CommandApprovalMode::sandboxAuto && !sandbox.available) {
    throw CommandSettingsError::of(CommandSettingsError::Code::noSandbox);
  }
  auto settings = settingsCall([&] { return CommandSettingsStore(store).update(scope, workspace, patch); });
  return {std::move(settings), sandbox};
}

CommandManager::FolderSettings CommandManager::deleteFolderRule(const agent::AccountScope& scope,
                                                                const std::string& folder, const std::string& id,
                                                                agent::RuntimeStore& store) {
  checkScope(scope);
  const std::string workspace = approvedWorkspace(folder, store);
  const bool deleted = settingsCall([&] { return CommandSettingsStore(store).deleteRule(scope, workspace, id); });
  // Deleting an unknown rule is an error rather than a silent success. After a real deletion the
  // settings are loaded again, so the caller gets them without the rule.
  if (!deleted) throw CommandSettingsError::of(CommandSettingsError::Code::ruleNotFound);
  auto settings = settingsCall([&] { return CommandSettingsStore(store).load(scope, workspace); });
  return {std::move(settings), sandboxInfo()};
}

}  // namespace corvane::commands
