// The command and local-server tools: definitions, argument checks,
// planning from the folder's settings, and results for the model.
#include "corvane/commands/command_tools.h"

#include "browser_page_tools.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <sstream>

#include "corvane/agent/environment/approval_center.h"
#include "corvane/agent/model/function_tool.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/agent/model/schema.h"
#include "corvane/agent/model/tool_arguments.h"
#include "corvane/agent/model/tool_failure.h"
#include "corvane/commands/command_rules.h"
#include "corvane/commands/command_settings_store.h"
#include "corvane/commands/static_server.h"

#include <limits.h>
#include <stdlib.h>

#include <filesystem>

namespace corvane::commands {

using agent::CommandStatus;
using agent::DesktopCommand;
using agent::FunctionTool;
using agent::Schema;
using agent::ToolContext;
using agent::ToolDefinition;
using agent::ToolFailure;
using agent::ToolKind;
using agent::ToolOutput;
using core::JSONValue;

namespace {

std::string decimal(std::int64_t n) { return std::to_string(n); }

// Fails with a message the model can act on, either for a missing value or for a wrong length. The
// length is in graphemes, so a letter with a combining accent counts as one. Numbers and booleans
// pass as text because stringArgument converts them.
std::string requireText(const std::string& name, const JSONValue& args, std::size_t minimum, std::size_t maximum) {
  const auto text = CommandTools::stringArgument(name, args);
  if (!text) throw ToolFailure("Missing required argument '" + name + "' (a string).");
  const std::size_t length = graphemeCount(*text);
  if (length < minimum || length > maximum) {
    throw ToolFailure("'" + name + "' must be " + decimal(static_cast<std::int64_t>(minimum)) + " to " +
                      decimal(static_cast<std::int64_t>(maximum)) + " characters long.");
  }
  return *text;
}

std::string workspacePath(const ToolContext& context) { return context.workspace()->root().string(); }

// Separates three cases for encodeResult and serverResult. A known code is returned as a number; a
// started, finished command without a code gives a JSON null, which stays in the result; a command
// that is still going, never started or is built in gives nullopt, and the key is left out.
std::optional<JSONValue> exitCodeValue(const DesktopCommand& c) {
  if (c.exitCode) return JSONValue(static_cast<double>(*c.exitCode));
  if (c.startedAt && !c.builtin && isFinal(c.status)) return JSONValue();
  return std::nullopt;
}

// An unset sandboxed flag counts as not sandboxed, so the key is absent then. When present, the
// object tells the model whether the network was open.
std::optional<JSONValue> sandboxValue(const DesktopCommand& c) {
  if (!c.sandboxed.value_or(false)) return std::nullopt;
  return JSONValue::object({{"network", c.network.value_or(false)}});
}

// Forwards command events to the tool call's context while the call lasts.
// A local server outlives its call (and the run's context); its later
// events reach only the manager's observer.
class EmitGate {
 public:
  explicit EmitGate(ToolContext& context) : shared_(std::make_shared<Shared>()) { shared_->context = &context; }
  // Taking the mutex makes the destructor wait for an event that is being forwarded at that
  // moment. Once it returns, no copy of the function can touch the context again.
  ~EmitGate() {
    std::lock_guard lock(shared_->mutex);
    shared_->context = nullptr;
  }
  EmitGate(const EmitGate&) = delete;
  EmitGate& operator=(const EmitGate&) = delete;

  // The returned function owns a share of the state rather than pointing at the gate, so the
  // manager may keep and call it after the gate is gone; the mutex is still alive and the null
  // context makes the call do nothing.
  CommandManager::EmitFunction function() const {
    return [shared = shared_](const agent::CommandEvent& event) {
      // The lock is held during emitEvent, not just for the null test, because otherwise the
      // context could end between the test and the call.
      std::lock_guard lock(shared->mutex);
      if (shared->context != nullptr) shared->context->emitEvent(agent::AgentEvent::command(event));
    };
  }

 private:
  struct Shared {
    std::mutex mutex;
    ToolContext* context = nullptr;
  };
  std::shared_ptr<Shared> shared_;
};

struct Callbacks {
  CommandManager::EmitFunction emit;
  CommandManager::PrepareFunction prepare;
  CommandManager::RememberFunction remember;
};

// Only emit may be called after the tool call has ended. The prepare and remember functions hold
// the context by reference, so they are valid only while the call is running. The workspace is
// copied into both.
Callbacks callbacks(ToolContext& context, const std::string& workspace, const EmitGate& gate) {
  Callbacks c;
  c.emit = gate.function();
  c.prepare = [&context, workspace] {
    // The permission is checked again when the command is about to start, since it can be
    // withdrawn while an approval is waiting. It comes before prepareSideEffect so that a refused
    // command does not announce a side effect.
    CommandTools::checkWorkspacePermission(workspace, *context.store());
    context.prepareSideEffect();
  };
  c.remember = [&context, workspace](const CommandChoice& choice) {
    CommandSettingsStore(*context.store()).remember(choice, context.scope().account, workspace);
  };
  return c;
}

// The timeout has two uses: runLocalCommand passes its time limit, while startLocalServer passes
// how long to wait for the server to become ready.
CommandRequest baseRequest(const ToolContext& context, const std::string& command, std::int64_t timeout,
                           const std::string& purpose) {
  CommandRequest r;
  r.scope = context.scope();
  r.chatberichtId = context.chatberichtId();
  r.workspace = workspacePath(context);
  r.command = command;
  r.timeoutSeconds = timeout;
  r.purpose = graphemePrefix(purpose, 200);
  return r;
}

// Must run before anything that uses the workspace, store or approvals, because the code after it
// dereferences them without another test. The administrator's switch is tested first, so its
// message wins when both conditions fail.
void requireCommandsAllowed(const ToolContext& context) {
  if (!context.commandPolicy().enabled) throw ToolFailure("Local commands are disabled by the administrator.");
  if (!context.workspace() || context.store() == nullptr || context.approvals() == nullptr) {
    throw ToolFailure("No local folder has been approved for this chat.");
  }
}

// Checks the arguments, plans the run from the folder's settings, lets the manager ask for
// approval and run it, and then picks a hint for the model from the outcome. Invalid arguments
// throw before a plan is made or the user is asked.
ToolOutput runLocalCommand(CommandManager& manager, const JSONValue& args, ToolContext& context) {
  requireCommandsAllowed(context);
  const std::string command = requireText("command", args, 1, 8000);
  const std::string purpose = requireText("purpose", args, 1, 200);
  const auto timeout = CommandTools::integerArgument("timeoutSeconds", args, 1, 300, 120);
  const std::string workspace = workspacePath(context);
  const auto plan = CommandTools::planCommand(command, workspace, context, manager);
  // The gate has to stay in scope until run returns, because its destructor cuts the link to the
  // context.
  const EmitGate gate(context);
  const auto cb = callbacks(context, workspace, gate);
  const DesktopCommand r = manager.run(baseRequest(context, command, timeout, purpose), plan, *context.approvals(),
                                       cb.emit, cb.prepare, cb.remember, false, std::nullopt, context.stopToken());
  std::optional<JSONValue> instruction;
  // This case must come before the general timeout case below. A command that timed out after
  // printing a local address was a server, and the useful advice is to use the other tool rather
  // than not to retry.
  if (r.status == CommandStatus::timeout && LocalURL::fromOutput(r.output)) {
    instruction = JSONValue(
        "This was a development server: it was stopped at the time limit. Start it with start_local_server instead.");
  } else if (r.status == CommandStatus::denied || r.status == CommandStatus::cancelled ||
             r.status == CommandStatus::timeout) {
    // Here the user or a limit ended the command, so a second try by the model would only repeat
    // the question or the wait.
    instruction = JSONValue("Do not retry this command unless the user asks.");
  } else if (r.sandboxed.value_or(false) && r.status == CommandStatus::failed) {
    // The hint names the limits that applied to this run; the part about the network is added only
    // when the network was off. A successful command gets no instruction, and encodeResult then
    // drops the key.
    instruction = JSONValue(std::string("The command ran in a sandbox (writes only inside the workspace, never .git") +
                            (r.network.value_or(false) ? "" : ", no network") +
                            "). If it failed for that reason, tell the user instead of working around it.");
  }
  return CommandTools::encodeResult({{"status", JSONValue(std::string(rawText(r.status)))},
                                     {"exitCode", exitCodeValue(r)},
                                     {"output", JSONValue(r.output)},
                                     {"sandbox", sandboxValue(r)},
                                     {"instruction", instruction}});
}

// Follows the same path as runLocalCommand, but passes true for the server flag of run, so a
// running status is a normal outcome here. The server then continues after this function has
// returned.
ToolOutput startLocalServer(CommandManager& manager, const JSONValue& args, ToolContext& context) {
  requireCommandsAllowed(context);
  const std::string command = requireText("command", args, 1, 8000);
  const std::string purpose = requireText("purpose", args, 1, 200);
  const auto ready = CommandTools::integerArgument("readySeconds", args, 5, 300, 60);
  const std::string workspace = workspacePath(context);
  auto plan = CommandTools::planCommand(command, workspace, context, manager);
  // Only the combination of sandbox and closed network is changed. A plan without a sandbox, or
  // with the network already open, keeps its automatic approval and its rule options.
  if (plan.sandboxed && !plan.network) {
    // A server in a sandbox without network listens inside its own network
    // namespace, where the browser cannot reach it. There is no loopback-only
    // form here, so the user is asked to allow the network for this one
    // server, exactly as for a command that needs the network.
    plan.network = true;
    plan.networkRequested = true;
    // The earlier automatic approval was decided for a run without network, so it cannot stand for
    // this wider one. The rule options go too, so that a saved rule does not come out of this
    // special request.
    plan.autoApproval.reset();
    plan.ruleOptions.reset();
  }
  const EmitGate gate(context);
  const auto cb = callbacks(context, workspace, gate);
  const DesktopCommand r = manager.run(baseRequest(context, command, ready, purpose), plan, *context.approvals(),
                                       cb.emit, cb.prepare, cb.remember, true, std::nullopt, context.stopToken());
  JSONValue result = CommandTools::serverResult(r);
  std::string instruction;
  // Running with an address and running without one need different next steps: opening the page,
  // or looking at the output again later.
  if (r.status == CommandStatus::running) {
    instruction = r.url ? "The server runs until it is stopped. Show it with open_in_browser and fix the errors it reports."
                        : "The server runs but printed no local address yet; check its output with check_local_server.";
  } else if (r.status == CommandStatus::denied || r.status == CommandStatus::cancelled ||
             r.status == CommandStatus::timeout) {
    instruction = "Do not retry unless the user asks.";
  } else {
    // Reached for the remaining statuses, such as a server that failed or exited during the wait,
    // where the output holds the explanation.
    instruction = "The server did not keep running; read the output.";
  }
  result["instruction"] = instruction;
  return ToolOutput::text(result.jsonString(false));
}

std::string requireId(const JSONValue& args) { return requireText("id", args, 1, 200); }

// Treats the folder as relative to the root even when it starts with a slash. With root /work,
// "/quiz" becomes /work/quiz, and "/" or an empty text becomes /work itself. This step works on
// text only; links are resolved later, in serveFolder's prepare step.
std::string resolveFolder(const std::string& root, const std::string& folder) {
  const auto first = folder.find_first_not_of("/\\");
  const std::string rest = first == std::string::npos ? "" : folder.substr(first);
  const std::string joined = rest.empty() ? root : (root.back() == '/' ? root + rest : root + "/" + rest);
  const std::string normalized = CommandRules::normalizedPath(joined);
  // The closing slash matters: for root /work it lets /work/quiz through but refuses /work2, which
  // a bare prefix test would accept.
  const std::string prefix = root.back() == '/' ? root : root + "/";
  if (normalized != root && normalized.compare(0, prefix.size(), prefix) != 0) {
    throw ToolFailure("The folder must be inside the workspace, e.g. / or /quiz.");
  }
  return normalized;
}

// Resolves links and needs the path to exist; a missing or unreadable path gives nullopt instead
// of an exception.
std::optional<std::string> realPathOf(const std::string& path) {
  char buffer[PATH_MAX];
  if (::realpath(path.c_str(), buffer) == nullptr) return std::nullopt;
  return std::string(buffer);
}

// Runs the app's own web server as a built-in task of the command manager, so it gets the same id,
// status, output and stop handling as a server started by a command.
ToolOutput serveFolder(CommandManager& manager, const JSONValue& args, ToolContext& context) {
  // Serving runs no program: the administrator's switch for local commands
  // does not apply to it.
  if (!context.workspace() || context.store() == nullptr || context.approvals() == nullptr) {
    throw ToolFailure("No local folder has been approved for this chat.");
  }
  // A missing folder, or a value that is not text, a number or a boolean, means the whole
  // workspace.
  const std::string folder = CommandTools::stringArgument("folder", args).value_or("/");
  if (graphemeCount(folder) > 1000) throw ToolFailure("'folder' must be 0 to 1000 characters long.");
  const bool liveReload = agent::boolArgument("liveReload", args).value_or(true);
  const std::string root = workspacePath(context);
  const std::string resolved = resolveFolder(root, folder);

  CommandRequest request;
  request.scope = context.scope();
  request.chatberichtId = context.chatberichtId();
  request.workspace = root;
  request.command = "serve_folder " + folder;
  request.timeoutSeconds = 30;
  // These checks run when the task is about to start, on the state of the disk at that time. The
  // folder must exist, be a directory and lie inside the workspace after links are resolved.
  // prepareSideEffect comes last, so a failed check leaves it uncalled.
  const auto prepare = [&context, root, resolved, folder] {
    CommandTools::checkWorkspacePermission(root, *context.store());
    const auto realFolder = realPathOf(resolved);
    const auto realRoot = realPathOf(root);
    bool present = realFolder && realRoot;
    // Both sides are compared as real paths, because the root itself may be reached through a
    // link. A link inside the workspace that leads to a folder outside it therefore counts as not
    // present. Serving the root needs no prefix test, as the two paths are equal.
    if (present && *realFolder != *realRoot) {
      const std::string prefix = realRoot->back() == '/' ? *realRoot : *realRoot + "/";
      present = realFolder->compare(0, prefix.size(), prefix) == 0;
    }
    if (present) present = std::filesystem::is_directory(*realFolder);
    if (!present) throw ToolFailure("The folder " + folder + " does not exist in the workspace.");
    context.prepareSideEffect();
  };
  BuiltinTask task;
  task.kind = DesktopCommand::Builtin::staticServer;
  // The task goes on after serveFolder has returned, so it copies the folder, the path and the
  // reload flag and must not capture the tool's context.
  task.run = [resolved, liveReload, folder](BuiltinTaskContext& c) {
    // The log callback refers to the task context, which is valid because the server is stopped
    // before this function returns.
    auto server = StaticServer::start(resolved, liveReload, [&c](const std::string& line) { c.append(line + "\n"); });
    c.append("Serving " + folder + " at " + server->url() + (liveReload ? " (reloads when a file changes)" : "") + "\n");
    // The address is reported before the wait, since the wait lasts until a stop is requested and
    // the caller needs the address to get its result.
    c.ready(server->url());
    server->wait(c.stop);
    server->stop();
    return 0;
  };
  const EmitGate gate(context);
  // There is no remember function because serving a folder produces no command rule or folder
  // setting to save. The true marks it as a server, as in startLocalServer.
  const DesktopCommand r = manager.run(request, CommandRunPlan::builtinDefault(), *context.approvals(), gate.function(), prepare,
                                       nullptr, true, std::move(task), context.stopToken());
  JSONValue result = CommandTools::serverResult(r);
  // The success text needs both a running status and an address; a task that runs but has no
  // address yet gets the failure text.
  result["instruction"] =
      r.status == CommandStatus::running && r.url
          ? "The folder is served until it is stopped. Show it with open_in_browser and fix the errors it reports; open "
            "pages reload when files change."
          : "The folder could not be served; read the output.";
  return ToolOutput::text(result.jsonString(false));
}

// The lookup includes the scope, so an id from elsewhere is answered like an unknown one. That
// answer is a normal result with an error key, not a thrown failure.
ToolOutput checkLocalServer(CommandManager& manager, const JSONValue& args, ToolContext& context) {
  const std::string id = requireId(args);
  const auto found = manager.server(id, context.scope());
  if (!found) return CommandTools::encodeResult({{"error", JSONValue("No local server with this id in this chat.")}});
  return ToolOutput::text(CommandTools::serverResult(*found).jsonString(false));
}

// The lookup comes first so that an id that is not a server in this scope never reaches cancel. If
// cancel itself returns false, for instance because there is nothing left to stop, the model gets
// the same refusal.
ToolOutput stopLocalServer(CommandManager& manager, const JSONValue& args, ToolContext& context) {
  const std::string id = requireId(args);
  const auto refused = CommandTools::encodeResult(
      {{"stopped", JSONValue(false)}, {"error", JSONValue("No running local server with this id in this chat.")}});
  if (!manager.server(id, context.scope())) return refused;
  if (!manager.cancel(id, context.scope())) return refused;
  return CommandTools::encodeResult({{"stopped", JSONValue(true)}});
}

// Describes the range to the model but does not enforce it. The handler repeats the numbers in its
// integerArgument call, so both places must change together: timeoutSeconds is 1, 300, 120 here
// and in runLocalCommand.
JSONValue integerSchema(std::int64_t minimum, std::int64_t maximum, std::int64_t fallback,
                        std::optional<std::string> description = std::nullopt) {
  JSONValue schema = JSONValue::object({{"type", "integer"},
                                        {"minimum", static_cast<double>(minimum)},
                                        {"maximum", static_cast<double>(maximum)},
                                        {"default", static_cast<double>(fallback)}});
  if (description) schema["description"] = *description;
  return schema;
}

using Body = std::function<ToolOutput(CommandManager&, const JSONValue&, ToolContext&)>;

// Adapts a handler that also needs the manager to the two-argument form FunctionTool calls. The
// manager is captured by reference, so it must outlive every tool made here.
std::shared_ptr<const agent::AgentTool> tool(CommandManager& manager, std::string name, std::string description,
                                             JSONValue parameters, ToolKind kind, Body body) {
  return std::make_shared<FunctionTool>(ToolDefinition{std::move(name), std::move(description), std::move(parameters)},
                                        kind, [&manager, body = std::move(body)](const JSONValue& a, ToolContext& c) {
                                          return body(manager, a, c);
                                        });
}

}  // namespace

// Accepts values that a model sent with the wrong type: true becomes "true" and 3.0 becomes "3".
// Null, arrays and objects give nullopt, the same as a missing key or arguments that are not an
// object.
std::optional<std::string> CommandTools::stringArgument(const std::string& name, const JSONValue& arguments) {
  const JSONValue* v = arguments.isObject() ? arguments.member(name) : nullptr;
  if (v == nullptr) return std::nullopt;
  if (const auto* s = v->stringValue()) return *s;
  if (const auto b = v->boolValue()) return *b ? "true" : "false";
  if (const auto n = v->numberValue()) {
    // The bound keeps the cast within the range of int64 and within the whole numbers a double
    // holds exactly. Larger or fractional numbers take the stream path below.
    if (std::isfinite(*n) && *n == std::trunc(*n) && std::fabs(*n) < 1e15) return std::to_string(static_cast<std::int64_t>(*n));
    std::ostringstream out;
    // The classic locale fixes the decimal point as a dot whatever the process locale is.
    // Seventeen digits are enough to read the same double back, at the price of forms such as
    // 0.10000000000000001 for 0.1.
    out.imbue(std::locale::classic());
    out.precision(17);
    out << *n;
    return out.str();
  }
  return std::nullopt;
}

// Returns the fallback only for a missing or null value; a wrong value throws instead of being
// clamped. With a range of 1 to 300, 45, 45.0 and "45" all give 45, while 2.5, 0, 301 and "45s"
// fail.
std::int64_t CommandTools::integerArgument(const std::string& name, const JSONValue& arguments, std::int64_t minimum,
                                           std::int64_t maximum, std::int64_t fallback) {
  const JSONValue* v = arguments.isObject() ? arguments.member(name) : nullptr;
  if (v == nullptr || v->isNull()) return fallback;
  const ToolFailure failure("'" + name + "' must be a whole number from " + decimal(minimum) + " to " + decimal(maximum) +
                            ".");
  std::optional<double> number = v->numberValue();
  if (!number) {
    const auto text = stringArgument(name, arguments);
    // Space at either end is refused by hand because the stream would skip leading space without
    // complaint.
    if (!text || text->empty() || std::isspace(static_cast<unsigned char>(text->front())) ||
        std::isspace(static_cast<unsigned char>(text->back()))) {
      throw failure;
    }
    std::istringstream in(*text);
    in.imbue(std::locale::classic());
    double parsed = 0;
    in >> parsed;
    // The number must use up the whole text. For "45s" the stream reads 45 and the next character
    // is s, not the end, so the value is refused.
    if (!in || in.peek() != std::char_traits<char>::eof()) throw failure;
    number = parsed;
  }
  // The test for finite values comes first, and the range is compared as doubles, so the cast
  // below only sees a whole number that fits.
  if (!std::isfinite(*number) || *number != std::round(*number) || *number < static_cast<double>(minimum) ||
      *number > static_cast<double>(maximum)) {
    throw failure;
  }
  return static_cast<std::int64_t>(*number);
}

// Combines the folder's saved settings, the administrator's policy and the available sandbox into
// a plan. Nothing is run or asked here. The one loaded copy of the settings serves both planning
// steps, so they cannot disagree.
CommandRunPlan CommandTools::planCommand(const std::string& command, const std::string& workspace,
                                         ToolContext& context, CommandManager& manager) {
  const CommandSettingsStore store(*context.store());
  const auto settings = store.load(context.scope().account, workspace);
  const auto sandbox = manager.sandboxInfo();
  agent::CommandAdminPolicy policy = context.commandPolicy();
  // The policy is a local copy, so the change stays within this plan. Either source can switch
  // offline on, and neither can switch off what the other has set.
  policy.offline = policy.offline || context.offline();
  return CommandPlanning::applyTrustOffer(CommandPlanning::plan(command, settings, policy, sandbox), settings, policy,
                                          sandbox, manager.configuration().managedCommands);
}

// Throws unless the workspace is still an allowed root and its path is still its own canonical
// form. The second test refuses a folder whose path has since come to resolve to another place.
void CommandTools::checkWorkspacePermission(const std::string& workspace, agent::RuntimeStore& store) {
  std::vector<std::string> roots;
  try {
    roots = store.allowedRoots();
  } catch (const std::exception&) {
  }
  const auto canonical = agent::canonicalDirectoryPath(workspace);
  if (std::find(roots.begin(), roots.end(), workspace) == roots.end() || canonical != workspace) {
    throw ToolFailure("Workspace permission is no longer available.");
  }
}

// The common answer of the three server tools that report a state, so the model sees the same keys
// each time. The address, exit code and sandbox appear only when they are known.
JSONValue CommandTools::serverResult(const DesktopCommand& c) {
  JSONValue out = JSONValue::object({{"id", c.id},
                                     {"status", std::string(rawText(c.status))},
                                     {"output", graphemeSuffix(c.output, 4000)}});
  if (c.url) out["url"] = *c.url;
  if (const auto code = exitCodeValue(c)) out["exitCode"] = *code;
  if (const auto sandbox = sandboxValue(c)) out["sandbox"] = *sandbox;
  return out;
}

// An empty optional leaves its key out, while a JSON null is written as null; exitCodeValue relies
// on that difference.
ToolOutput CommandTools::encodeResult(const std::map<std::string, std::optional<JSONValue>>& result) {
  JSONValue out = JSONValue::object();
  for (const auto& [key, value] : result) {
    if (value) out[key] = *value;
  }
  return ToolOutput::text(out.jsonString(false));
}

// Builds the tools that run or serve something, plus the one that shows a local page. The
// descriptions tell the model which tool to choose and mention the others by name, so renaming a
// tool means updating these texts and the instructions in the handlers as well.
CommandTools::ToolList CommandTools::commandTools(CommandManager& manager) {
  ToolList tools;
  tools.push_back(tool(
      manager, "run_local_command",
      "Run a shell command or test in the approved local workspace. Depending on the user's folder settings it needs "
      "approval of the exact command, matches a rule the user saved, or runs automatically inside an OS sandbox "
      "(writes only inside the workspace, network usually off). Harmless commands (mkdir, ls, cat, grep, node --version) run in the sandbox without "
      "asking; prefer the file tools for reading and writing files. Package installs and downloads (npm install, pip "
      "install, curl) ask the user to allow network for that one command unless the folder allows package installs; "
      "run them as their own command so the rest stays offline. For git use the git_* tools, never git here. Live "
      "output is shown in the desktop. No interactive stdin. Never use it for development servers or watchers (npm "
      "run dev, vite, next dev, serve): use start_local_server; other background jobs are not supported. Never claim "
      "a command ran if it was denied, cancelled or failed. Edits through commands are not captured by the text-edit "
      "restore history.",
      Schema::object(
          {{"command", Schema::string("Exact shell command shown to the user. Prefer one simple command without pipes "
                                      "or chaining so saved rules can match.")},
           {"purpose",
            Schema::string("Required: one short sentence in the user's language saying what this does and why, for "
                           "someone who does not read code (e.g. \"De presentatie maken vanuit het sjabloon\"). Shown "
                           "above the command on the approval card.")},
           {"timeoutSeconds", integerSchema(1, 300, 120)}},
          {"command", "purpose"}),
      ToolKind::tracked, runLocalCommand));
  // The schema has readySeconds where the command tool has timeoutSeconds: it limits the wait for
  // an address, not the life of the server. The range 5 to 300 with 60 as default is repeated in
  // startLocalServer.
  tools.push_back(tool(
      manager, "start_local_server",
      "Start a long-running local development server (for example `npm run dev`) in the approved workspace. Same "
      "approval and sandbox rules as run_local_command; inside the sandbox it may listen on this computer only. "
      "Returns once the server prints its local address (or after readySeconds) while the server keeps running after "
      "your turn. For plain HTML/CSS/JS without a build step use serve_folder instead (no approval, no Node or "
      "Python). Install dependencies first with run_local_command. Keep the server on this computer (localhost, the "
      "default): never add --host 0.0.0.0 or similar. Do not start a second server for the same project; check or "
      "stop the existing one.",
      Schema::object(
          {{"command", Schema::string("Exact shell command shown to the user, e.g. `npm run dev`.")},
           {"purpose", Schema::string("Required: one short sentence in the user's language saying what this starts, "
                                      "shown on the approval card (e.g. \"De quiz-app starten om hem te bekijken\").")},
           {"readySeconds", integerSchema(5, 300, 60, "How long to wait for the server to print its address.")}},
          {"command", "purpose"}),
      ToolKind::tracked, startLocalServer));
  // No field is required, as the handler fills in "/" and true. The defaults and the limit of 1000
  // characters shown here have to stay equal to those in serveFolder.
  tools.push_back(tool(
      manager, "serve_folder",
      "Serve a folder with plain HTML, CSS and JavaScript (an index.html, no build step) from the workspace on this "
      "computer with the app's built-in web server: no Node.js or Python needed and no approval. Returns a local "
      "address for open_in_browser; with liveReload (default) open pages reload when you change a file. Use "
      "start_local_server instead for projects with a package.json dev script (Vite, React). Stop it with "
      "stop_local_server. Hidden files (.git, .env) are never served.",
      Schema::object({{"folder", JSONValue::object({{"type", "string"},
                                                    {"maxLength", 1000.0},
                                                    {"default", "/"},
                                                    {"description", "Workspace path of the folder with index.html, e.g. / or /quiz."}})},
                      {"liveReload", JSONValue::object({{"type", "boolean"}, {"default", true}})}}),
      ToolKind::tracked, serveFolder));
  // Marked read-only because it only looks up the server's state; starting and stopping are
  // tracked.
  tools.push_back(tool(manager, "check_local_server",
                       "Read the status, address and latest output of a local server started in this chat, e.g. to "
                       "see build errors after editing files.",
                       Schema::object({{"id", Schema::string("The id returned by start_local_server.")}}, {"id"}),
                       ToolKind::readOnly, checkLocalServer));
  tools.push_back(tool(manager, "stop_local_server", "Stop a local server started in this chat (also one from serve_folder).",
                       Schema::object({{"id", JSONValue::object({{"type", "string"}, {"minLength", 1.0}})}}, {"id"}),
                       ToolKind::tracked, stopLocalServer));
  // The lambda drops the manager, which the page functions do not take, so that the handler fits
  // the common Body form.
  tools.push_back(tool(
      manager, "open_in_browser",
      "Show a local page (http://localhost:\u2026) in the built-in browser panel of the desktop app, next to the chat. "
      "Use it to show the user the result of a local server. It waits for the page to load (a few seconds) and "
      "reports its title, uncaught exceptions and console errors; open it again after a fix to check.",
      Schema::object({{"url", JSONValue::object({{"type", "string"}, {"minLength", 1.0}, {"maxLength", 2000.0}})}}, {"url"}),
      ToolKind::readOnly, [](CommandManager&, const JSONValue& a, ToolContext& c) { return browser::openInBrowser(a, c); }));
  return tools;
}

namespace {

// The limit is a double because JSON numbers are stored that way here. Like the other schemas it
// informs the model; it does not check a value.
JSONValue limitedString(double maxLength, std::optional<std::string> description = std::nullopt) {
  JSONValue schema = JSONValue::object({{"type", "string"}, {"maxLength", maxLength}});
  if (description) schema["description"] = *description;
  return schema;
}

// Describes one entry of the actions array for use_browser_page as an object with five optional
// keys, one for each kind of step. None is marked as required, since any of them can stand alone;
// the rule that a step has exactly one is given in the description.
JSONValue stepSchema() {
  // No field is required, because an element can be found by its text or by a selector. The index
  // counts from 0, so 1 means the second match.
  JSONValue click = Schema::object(
      {{"text", limitedString(500, "Visible text of a button, link or label, its aria-label or value (case-insensitive; "
                                   "exact match first, then contains).")},
       {"selector", limitedString(500, "CSS selector, e.g. \"#solve\" or \"canvas\".")},
       {"index", JSONValue::object({{"type", "integer"},
                                    {"minimum", 0.0},
                                    {"maximum", 999.0},
                                    {"description", "Which match when several elements match (0 = the first, default)."}})}});
  // Only the text is required. Without a selector or label it goes to the field that has the
  // focus, which allows a click step followed by a type step.
  JSONValue type = Schema::object(
      {{"text", limitedString(1000, "Text to type; \"\\n\" presses Enter.")},
       {"selector", limitedString(500)},
       {"label", limitedString(500, "Label, placeholder or aria-label of the field.")},
       {"clear", Schema::boolean("Replace what is in the field (default: add to it).")}},
      {"text"});
  type["description"] =
      "Type into an input or textarea (found by selector or label and clicked); without either, into the focused field.";
  JSONValue press = Schema::object(
      {{"key", JSONValue::object({{"type", "string"},
                                  {"minLength", 1.0},
                                  {"maxLength", 40.0},
                                  {"description", "A key: \"Enter\", \"Escape\", \"Tab\", \"ArrowLeft\", \" \" (space), "
                                                  "\"p\", or with modifiers \"Shift+U\", \"Control+Enter\"."}})}},
      {"key"});
  // At most 5000 milliseconds for one step; with the limit of 20 steps, the schema allows waits of
  // up to 100 seconds in one call.
  JSONValue wait = Schema::object({{"ms", JSONValue::object({{"type", "number"}, {"minimum", 0.0}, {"maximum", 5000.0}})}},
                                  {"ms"});
  JSONValue scroll = Schema::object(
      {{"y", JSONValue::object({{"type", "number"},
                                {"minimum", -100000.0},
                                {"maximum", 100000.0},
                                {"description", "Pixels down (negative: up)."}})}},
      {"y"});
  JSONValue step = Schema::object(
      {{"click", click}, {"type", type}, {"press", press}, {"wait", wait}, {"scroll", scroll}});
  step["description"] = "Exactly one of click, type, press, wait or scroll.";
  return step;
}

}  // namespace

// The two tools for the page that is open in the browser panel. Looking at it is marked read-only.
// Acting on it is marked unknown, as a click can set off whatever the page does.
CommandTools::ToolList CommandTools::browserPageTools(CommandManager& manager) {
  ToolList tools;
  tools.push_back(tool(
      manager, "view_browser_page",
      "Look at the page the user has open in the built-in browser panel of the desktop app: its address, title, "
      "visible text (up to 20,000 characters), recent console errors and, with includeScreenshot, a screenshot. Use it "
      "when the user asks you to look at the page or what is wrong with it (\"kijk mee\"), e.g. after open_in_browser "
      "for a local project. Local pages (localhost) need no approval; for other sites the user approves first. It only "
      "reads; to click, type or press keys on a local page, use use_browser_page.",
      Schema::object({{"includeScreenshot", Schema::boolean("Also attach a screenshot of the visible page (default true).")}}),
      ToolKind::readOnly, browser::viewBrowserPage));
  // The steps work on the page in its present state, so their order matters and the run ends at
  // the first failure. Screenshots are off by default here and on by default for
  // view_browser_page.
  tools.push_back(tool(
      manager, "use_browser_page",
      "Use the local page (localhost) in the built-in browser like a user: click buttons and links, type into fields, "
      "press keys (games, keyboard shortcuts), wait and scroll; clicks and keys are real input events, so canvas and "
      "Three.js apps react. Returns per step whether it worked, the page text after the steps, and the uncaught "
      "exceptions, console errors and failed requests that appeared during the steps. Use it after open_in_browser to "
      "test the interactions the user asked for. It acts on the page as it is (no reload). Example: "
      "{\"actions\":[{\"click\":{\"text\":\"Scramble\"}},{\"wait\":{\"ms\":500}},{\"click\":{\"text\":\"Solve\"}}]}. Only "
      "pages on this computer; other sites are refused.",
      Schema::object({{"actions", JSONValue::object({{"type", "array"},
                                                     {"items", stepSchema()},
                                                     {"minItems", 1.0},
                                                     {"maxItems", 20.0},
                                                     {"description", "The steps, in order. The run stops at the first step that fails."}})},
                      {"includeScreenshot", Schema::boolean("Also attach a screenshot of the page after the steps (default false).")}},
                     {"actions"}),
      ToolKind::unknown, [](CommandManager&, const JSONValue& a, ToolContext& c) { return browser::useBrowserPage(a, c); }));
  return tools;
}

// The command tools come first and the page tools after them. The second list is a temporary that
// lives until the loop ends, so its entries can be moved out.
CommandTools::ToolList CommandTools::allTools(CommandManager& manager) {
  ToolList tools = commandTools(manager);
  for (auto& t : browserPageTools(manager)) tools.push_back(std::move(t));
  return tools;
}

}  // namespace corvane::commands
