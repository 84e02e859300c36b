// The tool "run_office_python": its arguments, the stored script, the run
// shown as a local command and its result for the model.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <unicode/brkiter.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "corvane/agent/environment/approval_center.h"
#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/model/function_tool.h"
#include "corvane/commands/child_process.h"
#include "corvane/core/uuid.h"
#include "corvane/office/renderers/office_process.h"
#include "corvane/office/scripts/office_python.h"
#include "corvane/office/scripts/office_sandbox.h"
#include "corvane/office/tools/office_document_check.h"
#include "corvane/office/tools/office_workspace.h"
#include "corvane/office/tools/work_folder_changes.h"
#include "corvane/office/tools_office_error.h"
#include "corvane/office/writers/document_block.h"

namespace corvane::office {

namespace fs = std::filesystem;
using agent::CommandStatus;
using agent::DesktopCommand;
using core::JSONValue;

namespace {

constexpr const char* kNoPython = "De Python van de app ontbreekt in deze installatie.";
constexpr const char* kNoWorkspace = "Er is geen actieve werkmap; kies eerst een map voor dit gesprek.";
constexpr const char* kBadName = "Geef een scriptnaam zoals maak_presentatie.py (letters, cijfers, _ - .).";
constexpr const char* kTooLong = "Het script is langer dan 400.000 tekens.";
constexpr const char* kLinkedScript = "Het script is een symbolische koppeling; die wordt niet overschreven.";
constexpr const char* kBadPath =
    "Gebruik een .py-pad in de werkmap met letters, cijfers, spaties, _ - . ( ), bijvoorbeeld /analyse.py.";
constexpr const char* kScriptsPrefix = "/.velmora/scripts/";

// True when the pattern covers the whole text; a partial match does not count. A pattern ICU
// cannot compile or a match that fails gives false, so the callers refuse the name or path.
bool fullMatch(const char* pattern, const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString subject = icu::UnicodeString::fromUTF8(text);
  icu::RegexMatcher matcher(icu::UnicodeString::fromUTF8(pattern), subject, 0, status);
  if (U_FAILURE(status)) return false;
  const bool hit = matcher.matches(status);
  return U_SUCCESS(status) && hit;
}

// The last `count` user-perceived characters of a text.
std::string graphemeSuffix(const std::string& text, std::size_t count) {
  // A user-perceived character takes at least one byte, so a text of at most count bytes needs no
  // cutting.
  if (text.size() <= count) return text;
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) return text.substr(text.size() - count);
  it->setText(u);
  // Walks back from the end one boundary at a time. With count 2 and the text "abcd" start goes 4,
  // 3, 2 and the result is "cd". DONE means there are fewer characters than asked, so the whole
  // text is returned.
  std::int32_t start = it->last();
  for (std::size_t n = 0; n < count; ++n) {
    const std::int32_t previous = it->previous();
    if (previous == icu::BreakIterator::DONE) return text;
    start = previous;
  }
  std::string out;
  u.tempSubString(start).toUTF8String(out);
  return out;
}

std::int64_t nowMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void emitState(agent::ToolContext& context, const DesktopCommand& record) {
  context.emit(agent::AgentEvent::command(agent::CommandEvent::state(record)));
}

// Removes the run's temporary folder however the run ends.
struct TemporaryFolder {
  // While this is empty the destructor removes nothing. The overload with an error code keeps a
  // failed removal from throwing out of the destructor.
  fs::path path;
  ~TemporaryFolder() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
};

// Journals what happened to the work folder since it was noted, however the
// call ends: the script file and everything the run wrote, changed or
// removed becomes reviewable and revertible like a file tool's write.
struct JournalGuard {
  agent::ToolContext& context;
  // Empty until the folder has been captured, so a call refused before that journals nothing.
  std::optional<WorkFolderChanges> before;
  ~JournalGuard() {
    if (!before) return;
    try {
      before->journal(context);
    } catch (const std::exception&) {
      // A journal that cannot be written does not undo what the run did.
    }
  }
};

// The output of a run: both streams on one buffer, the first 4 MiB kept.
struct Collector {
  std::mutex mutex;
  std::string bytes;
  bool timedOut = false;
};

}  // namespace

OfficePython::RunEnvironment OfficePython::RunEnvironment::current() {
  RunEnvironment out;
  // An unset HOME becomes the root folder. An empty XDG_RUNTIME_DIR counts as unset, so no empty
  // path reaches the sandbox profile.
  const char* home = std::getenv("HOME");
  out.home = home != nullptr ? home : "/";
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0')
    out.runtimeDir = runtime;
  if (const char* lang = std::getenv("LANG")) out.lang = lang;
  return out;
}

// The limits tell the model what to send. runOfficePython() still checks the code length, while
// makeRun() brings the timeout into range and shortens the purpose instead of refusing them. Code
// is optional, because its absence selects a stored script.
const JSONValue& OfficePython::parameters() {
  static const JSONValue schema = JSONValue::object(
      {{"type", "object"},
       {"additionalProperties", false},
       {"required", JSONValue::array({"script"})},
       {"properties",
        JSONValue::object(
            {{"script", JSONValue::object({{"type", "string"},
                                           {"description",
                                            "With code: a file name such as maak_presentatie.py. Without code: the "
                                            "workspace path of an existing script, e.g. /analyse.py."}})},
             {"code", JSONValue::object(
                          {{"type", "string"},
                           {"maxLength", 400000},
                           {"description", "The whole script; it replaces the earlier version with this name."}})},
             {"purpose", JSONValue::object({{"type", "string"},
                                            {"maxLength", 200},
                                            {"description",
                                             "One short sentence in the user's language about what it makes, "
                                             "shown to the user."}})},
             {"timeoutSeconds", JSONValue::object({{"type", "integer"},
                                                   {"minimum", 1},
                                                   {"maximum", 300},
                                                   {"default", 180}})}})}});
  return schema;
}

// Returns root/.velmora/scripts, making missing levels one at a time, and throws when a level is
// something other than a folder. The root itself must exist, since mkdir makes no parents.
fs::path OfficePython::scriptsFolder(const fs::path& root) {
  fs::path current = root;
  std::string relative;
  for (const char* name : {".velmora", "scripts"}) {
    current /= name;
    relative += relative.empty() ? name : std::string("/") + name;
    struct ::stat status {};
    // lstat looks at the entry itself, so a symbolic link to a folder is refused instead of
    // leading the script elsewhere.
    if (::lstat(current.c_str(), &status) == 0) {
      if (S_ISDIR(status.st_mode)) continue;
      throw ToolsOfficeError(relative + " is geen gewone map; de app schrijft daar geen script.");
    }
    if (::mkdir(current.c_str(), 0755) != 0 && errno != EEXIST)
      throw std::system_error(errno, std::generic_category(), "mkdir " + current.string());
    // Whatever was made there in the meantime must be a folder too.
    if (::lstat(current.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
      throw ToolsOfficeError(relative + " is geen gewone map; de app schrijft daar geen script.");
  }
  return current;
}

// Turns the arguments into a description of the run without starting anything, so run() or another
// executor can carry it out. The script path is relative to root, which works because run() starts
// the child in that folder.
OfficePythonRun OfficePython::makeRun(const std::string& interpreter, const std::string& scriptPath,
                                      const JSONValue& arguments, bool sandboxed, const fs::path& root,
                                      const agent::CommandAdminPolicy& policy) {
  OfficePythonRun run;
  run.command = "velmora-python " + scriptPath;
  run.argv = {interpreter, "-s", scriptPath};
  // PYTHONNOUSERSITE extends the -s flag, which leaves out the user's own site-packages, to Python
  // processes that inherit this environment. PYTHONDONTWRITEBYTECODE prevents .pyc files on
  // import, and Agg lets matplotlib draw without a display.
  run.environment = {{"PYTHONNOUSERSITE", "1"}, {"PYTHONDONTWRITEBYTECODE", "1"}, {"MPLBACKEND", "Agg"}};
  // The bounds below lie just inside the 64-bit range, because casting a double outside it is
  // undefined. NaN, infinity and larger numbers leave the default in place; 2.9 becomes 2, and 0.5
  // becomes 0, which the clamp raises to 1.
  std::int64_t timeout = kDefaultTimeoutSeconds;
  if (const JSONValue* given = arguments.member("timeoutSeconds")) {
    if (const auto number = given->numberValue();
        number && std::isfinite(*number) && *number > -9.2e18 && *number < 9.2e18)
      timeout = static_cast<std::int64_t>(std::trunc(*number));
  }
  run.timeoutSeconds = std::clamp<std::int64_t>(timeout, 1, kMaxTimeoutSeconds);
  std::string purpose = kDefaultPurpose;
  if (const JSONValue* given = arguments.member("purpose"); given != nullptr && given->stringValue())
    purpose = *given->stringValue();
  run.purpose = graphemePrefix(purpose, kMaxPurposeCharacters);
  run.sandboxed = sandboxed;
  run.network = !sandboxed;
  // Without a sandbox the user always decides.
  run.autoApproval = sandboxed && policy.managedCommands == agent::CommandAdminPolicy::kTenantMode &&
                     policy.autoRunAllowed;
  run.workspace = root;
  return run;
}

// Asks for approval where needed, starts the child, collects its output and reports the stages
// through one record. argv must hold at least the program, as front() is read without a check.
// Denial, cancellation and timeout come back as results, not as exceptions.
OfficePythonResult OfficePython::run(const OfficePythonRun& run, agent::ToolContext& context,
                                     const RunEnvironment& environment) {
  DesktopCommand record;
  record.id = core::randomUuid();
  record.chatId = context.scope().chatId;
  record.chatberichtId = context.chatberichtId();
  record.command = run.command;
  record.purpose = run.purpose;
  record.workspace = run.workspace.string();
  record.timeoutSeconds = run.timeoutSeconds;
  record.status = CommandStatus::approval;
  record.sandboxed = run.sandboxed;
  record.network = run.network;

  // An automatically approved run is first shown as running. Otherwise the record is shown in the
  // approval state before the decision is asked under the same id, and without an approval center
  // the answer is a denial.
  if (run.autoApproval) {
    context.prepareSideEffect();
    record.approval = DesktopCommand::Approval::sandboxAuto;
  } else {
    emitState(context, record);
    const auto decision = context.approvals() != nullptr
                              ? context.approvals()->decision(record.id, context.stopToken())
                              : agent::ApprovalCenter::denial();
    if (!decision.approved) {
      record.status = CommandStatus::denied;
      record.endedAt = nowMilliseconds();
      emitState(context, record);
      return {"denied", std::nullopt, ""};
    }
    context.prepareSideEffect();
    record.approval = DesktopCommand::Approval::user;
  }
  record.status = CommandStatus::running;
  record.startedAt = nowMilliseconds();
  emitState(context, record);

  TemporaryFolder temp;
  // The guard holds the path before anything is put in the folder, so a throw in a later step
  // still removes it. Declared before the child, it is also destroyed after it.
  temp.path = OfficeProcess::makeWorkFolder();
  const fs::path matplotlib = temp.path / "velmora-matplotlib";
  const fs::path modules = temp.path / "velmora-python";
  fs::create_directories(matplotlib);
  fs::create_directories(modules);
  {
    // The helper module every script can import.
    const auto written = agent::Workspace::openBeneath(modules, "velmora_layouts.py",
                                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    const std::string& source = helperModule();
    // write may take only part of the data: if 6 of 10 bytes are taken, the next call offers the
    // last 4. A return of 0 counts as an error, since repeating it could go on forever.
    for (std::size_t done = 0; done < source.size();) {
      const auto n = ::write(written.fd(), source.data() + done, source.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw std::system_error(errno, std::generic_category(), "write velmora_layouts.py");
      done += static_cast<std::size_t>(n);
    }
  }

  // The assignments below replace entries of the same name from the run. PYTHONPATH makes
  // velmora_layouts importable. The matplotlib folder is also the sandbox's cache folder, so
  // MPLCONFIGDIR and profile.cache must keep naming the same place.
  std::map<std::string, std::string> variables = run.environment;
  variables["MPLCONFIGDIR"] = matplotlib.string();
  variables["TMPDIR"] = temp.path.string();
  variables["HOME"] = environment.home;
  variables["PATH"] = "/usr/bin:/bin:/usr/sbin:/sbin";
  variables["LANG"] = environment.lang.value_or("nl_NL.UTF-8");
  variables["PYTHONPATH"] = modules.string();

  std::string program = run.argv.front();
  std::vector<std::string> arguments(run.argv.begin() + 1, run.argv.end());
  std::optional<commands::CommandSandbox::Launch> launch;
  if (run.sandboxed) {
    OfficeSandbox::Profile profile;
    profile.workspace = run.workspace.string();
    profile.temp = temp.path.string();
    profile.cache = matplotlib.string();
    profile.home = environment.home;
    profile.runtimeDir = environment.runtimeDir;
    launch = OfficeSandbox::launch(run.argv, profile);
    program = launch->executable;
    arguments = launch->arguments;
  }

  // Declared before the child and the watchdog, because both use it by reference and locals are
  // destroyed in reverse order.
  Collector collector;
  auto child = commands::ChildProcess::spawn(
      program, arguments, variables, run.workspace.string(),
      [&collector](commands::ChildProcess::Stream, std::string_view chunk) {
        std::lock_guard lock(collector.mutex);
        // Output past the limit is dropped without an error. With 10 bytes of room a chunk of 100
        // adds its first 10, and a full buffer gives room 0.
        const std::size_t room = kMaxCollectedBytes - std::min(kMaxCollectedBytes, collector.bytes.size());
        collector.bytes.append(chunk.substr(0, std::min(room, chunk.size())));
      },
      launch ? launch->descriptors : std::vector<int>{});
  commands::ChildProcess* const process = child.get();
  // A stopped run, or one past its time, loses its whole process tree at once.
  std::stop_callback onStop(context.stopToken(), [process] { process->signal(SIGKILL); });
  // Runs beside the wait below until the time limit passes or run() asks it to stop after the
  // child's exit. The predicate is always false, so a spurious wake-up does not cut the limit
  // short.
  std::jthread watchdog([process, &collector, limit = std::chrono::seconds(run.timeoutSeconds)](std::stop_token watch) {
    std::mutex m;
    std::condition_variable_any never;
    std::unique_lock lock(m);
    if (never.wait_for(lock, watch, limit, [] { return false; })) return;
    // wait_for returns false for a stop as well as for a timeout; this check tells them apart, so
    // a run that ended in time is not marked as timed out.
    if (watch.stop_requested()) return;
    {
      // Without this flag the kill would look like a failed script with status 9.
      std::lock_guard guard(collector.mutex);
      collector.timedOut = true;
    }
    process->signal(SIGKILL);
  });
  const auto exit = child->waitForExit(std::chrono::milliseconds(1000));
  // The watchdog uses the raw process pointer, so it is joined before the child is destroyed.
  // After the join timedOut can no longer change.
  watchdog.request_stop();
  watchdog.join();
  child.reset();

  record.endedAt = nowMilliseconds();
  // A stop outranks a timeout and an exit code, and the output gathered so far is left out of the
  // record and the result.
  if (context.stopToken().stop_requested()) {
    record.status = CommandStatus::cancelled;
    emitState(context, record);
    return {"cancelled", std::nullopt, ""};
  }
  std::string bytes;
  bool timedOut = false;
  {
    std::lock_guard lock(collector.mutex);
    bytes = std::move(collector.bytes);
    timedOut = collector.timedOut;
  }
  // The byte limit may have cut a character in two, so the text is made valid UTF-8 before its
  // characters are counted. The end is kept, where Python prints the traceback of an uncaught
  // exception.
  const std::string output = graphemeSuffix(commands::validUTF8(bytes), kMaxOutputCharacters);
  // A child ended by a signal reports the signal number, so SIGSEGV gives 11 and counts as failed,
  // like any status other than 0.
  const std::int64_t status = exit.signaled ? exit.signal : exit.code;
  const std::string statusText = timedOut ? "timeout" : (status == 0 ? "completed" : "failed");
  record.status = timedOut ? CommandStatus::timeout : (status == 0 ? CommandStatus::completed : CommandStatus::failed);
  record.output = output;
  // On a timeout the record still carries the status of the ended child, while the returned result
  // has no exit code.
  record.exitCode = status;
  emitState(context, record);
  return {statusText, timedOut ? std::nullopt : std::optional<std::int64_t>(status), output};
}

std::string OfficePython::resultJSON(const OfficePythonResult& result, const std::string& scriptPath,
                                     const std::optional<std::string>& code, bool sandboxed) {
  std::optional<std::string> instruction;
  if (result.status == "denied" || result.status == "cancelled" || result.status == "timeout") {
    instruction = "Do not retry unless the user asks.";
  } else if (result.status == "failed") {
    // Only what holds for this run is said about it.
    instruction = sandboxed ? "Fix the script (send the corrected code again with the same name) instead of patching "
                              "the file; it runs without network and writes only inside the workspace."
                            : "Fix the script (send the corrected code again with the same name) instead of patching "
                              "the file.";
  } else if (result.status == "completed") {
    instruction = tocInstruction(code);
  }
  // The relative path gets its slash back: .velmora/scripts/a.py becomes /.velmora/scripts/a.py, a
  // form that a later call accepts with or without code.
  std::string text = "{\"status\":" + JSONValue(result.status).jsonString(false) + ",\"exitCode\":" +
                     (result.exitCode ? std::to_string(*result.exitCode) : std::string("null")) +
                     ",\"output\":" + JSONValue(result.output).jsonString(false) +
                     ",\"script\":" + JSONValue("/" + scriptPath).jsonString(false);
  if (instruction) text += ",\"instruction\":" + JSONValue(*instruction).jsonString(false);
  return text + "}";
}

// Checks the arguments, stores the script when code is given or looks it up when not, then builds
// the run, carries it out and reports it. Bad arguments throw ToolsOfficeError, whereas a script
// that fails comes back as a result.
std::string OfficePython::runOfficePython(const JSONValue& given, agent::ToolContext& context,
                                          const OfficeToolOptions& options) {
  JSONValue arguments = given;
  if (const std::string* text = given.stringValue()) {
    if (auto parsed = JSONValue::tryParse(*text)) arguments = std::move(*parsed);
  }
  const auto interpreterPath = options.pythonInterpreter ? options.pythonInterpreter() : interpreter();
  if (!interpreterPath) throw ToolsOfficeError(kNoPython);
  if (!context.workspace()) throw ToolsOfficeError(kNoWorkspace);
  const fs::path root = context.workspace()->root();
  const JSONValue* scriptValue = arguments.member("script");
  if (scriptValue == nullptr || scriptValue->stringValue() == nullptr) throw ToolsOfficeError(kBadName);
  const std::string script = *scriptValue->stringValue();
  const JSONValue* codeValue = arguments.member("code");
  // Code that is not a string counts as absent, while an empty string counts as code and stores an
  // empty script.
  std::optional<std::string> code;
  if (codeValue != nullptr && codeValue->stringValue() != nullptr) code = *codeValue->stringValue();

  // What the folder holds before anything of this call touches it, so the
  // stored script and whatever the run changes reach the change journal.
  JournalGuard journal{context, std::nullopt};
  std::string scriptPath;
  if (code) {
    // A text has at most as many characters as bytes, so the count is needed only when the byte
    // size is over the limit. A script of 300,000 times é takes 600,000 bytes and still passes the
    // limit of 400,000 characters.
    if (code->size() > kMaxCodeCharacters && graphemeCount(*code) > kMaxCodeCharacters)
      throw ToolsOfficeError(kTooLong);
    std::string name = script;
    if (name.starts_with(kScriptsPrefix)) name = name.substr(std::string_view(kScriptsPrefix).size());
    // The pattern allows no slash, so the script lands directly in the scripts folder.
    if (!fullMatch("[\\p{L}\\p{N}_.-]{1,80}\\.py", name)) throw ToolsOfficeError(kBadName);
    const fs::path folder = scriptsFolder(root);
    const fs::path file = folder / name;
    struct ::stat status {};
    if (::lstat(file.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) throw ToolsOfficeError(kLinkedScript);
    context.prepareSideEffect();
    // Captured before the open below, since O_TRUNC empties an earlier version of the script at
    // once.
    if (context.services().journal()) journal.before = WorkFolderChanges::capture(*context.workspace());
    // Opened beneath the work folder with no link on the way or at the end:
    // a link put in the script's place after the check is refused.
    const auto written = agent::Workspace::openBeneath(root, fs::path(".velmora") / "scripts" / name,
                                                       O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    for (std::size_t done = 0; done < code->size();) {
      const auto n = ::write(written.fd(), code->data() + done, code->size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw std::system_error(errno, std::generic_category(), "write " + file.string());
      done += static_cast<std::size_t>(n);
    }
    scriptPath = ".velmora/scripts/" + name;
  } else {
    // Slashes separate names of at least one character, so //a.py is refused. Names may contain
    // dots, which lets .. through the pattern; the loop below catches it.
    if (!fullMatch("/(?:[\\p{L}\\p{N} _.()-]+/)*[\\p{L}\\p{N} _.()-]+\\.py", script)) throw ToolsOfficeError(kBadPath);
    std::size_t start = 0;
    // Goes through the parts between slashes: /map/a.py gives an empty part, map and a.py. When no
    // slash is left, end becomes the size, so start passes it and the loop stops.
    while (start <= script.size()) {
      const auto end = std::min(script.find('/', start), script.size());
      const std::string part = script.substr(start, end - start);
      if (part == ".." || part == ".git") throw ToolsOfficeError(kBadPath);
      start = end + 1;
    }
    // The leading slash has to go, because appending an absolute path to root would replace root.
    const fs::path file = root / script.substr(1);
    std::error_code ec;
    if (!fs::exists(file, ec) || fs::is_directory(file, ec))
      throw ToolsOfficeError(script + " bestaat niet; geef de code mee in code.");
    OfficeWorkspace(context).existingFileURL(script);
    scriptPath = script.substr(1);
    if (context.services().journal()) journal.before = WorkFolderChanges::capture(*context.workspace());
  }

  // Asked once per call, so the run and the instruction in its result are based on the same
  // answer.
  const bool sandboxed = options.sandboxAvailable ? options.sandboxAvailable() : OfficeSandbox::isAvailable();
  const OfficePythonRun built = makeRun(*interpreterPath, scriptPath, arguments, sandboxed, root, context.commandPolicy());
  const OfficePythonResult result = options.pythonExecutor ? options.pythonExecutor(built, context) : run(built, context);
  return resultJSON(result, scriptPath, code, sandboxed);
}

std::shared_ptr<const agent::AgentTool> OfficePython::tool(const OfficeToolOptions& given) {
  // The lambda shares ownership of this copy, so the options outlive this call and the caller's
  // object.
  const auto options = std::make_shared<const OfficeToolOptions>(given);
  // The interpreter and sandbox are looked up here for the description; runOfficePython() looks
  // them up again. Without an interpreter the tool is still offered with empty capabilities, and a
  // call that finds none throws kNoPython.
  const auto path = options->pythonInterpreter ? options->pythonInterpreter() : interpreter();
  const bool sandboxed = options->sandboxAvailable ? options->sandboxAvailable() : OfficeSandbox::isAvailable();
  const Capabilities offered = path ? capabilities(*path) : Capabilities{};
  return std::make_shared<agent::FunctionTool>(
      agent::ToolDefinition{kToolName, description(offered, sandboxed), parameters()}, agent::ToolKind::tracked,
      [options](const JSONValue& arguments, agent::ToolContext& context) {
        return agent::ToolOutput::text(runOfficePython(arguments, context, *options));
      });
}

}  // namespace corvane::office
