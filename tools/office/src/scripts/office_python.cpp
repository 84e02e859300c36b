// Office scripts: the interpreter, the tool "run_office_python", and the
// run itself as a local command the user approves, inside the command
// sandbox when it works.

#include "corvane/office/scripts/office_python.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unicode/brkiter.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>

#include "corvane/agent/environment/approval_center.h"
#include "corvane/agent/environment/command_admin_policy.h"
#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/model/command_event.h"
#include "corvane/agent/model/desktop_command.h"
#include "corvane/agent/model/function_tool.h"
#include "corvane/commands/child_process.h"
#include "corvane/commands/command_sandbox.h"
#include "corvane/core/icu_strings.h"
#include "corvane/core/uuid.h"
#include "corvane/office/renderers/office_process.h"
#include "corvane/office/tools/work_folder_changes.h"
#include "corvane/office/tools_office_error.h"

namespace corvane::office {

// Turns one tool call into a Python run in the work folder and hands the model a JSON text with
// the outcome. The tool factory describes the interpreter it found; each call then checks its
// arguments, stores new code or locates an existing script, and builds a run request that goes
// through approval, launch and waiting. The interpreter and its libraries are looked up once and
// cached for the life of the process. Within a call the order matters: the work folder is captured
// before the script is written, and nothing is launched before approval. The command record is
// sent again at each change of status, so the user can follow the run.
extern const char* const kVelmoraLayoutsModule;

namespace {

namespace fs = std::filesystem;
using core::JSONValue;

// Counted in user-perceived characters, not bytes. The schema's maxLength repeats the number, so
// change both together.
constexpr std::size_t kMaxCodeCharacters = 400000;
// The two output limits work in sequence: the first 4,194,304 bytes are kept while the script
// runs, and the last 65,536 characters of those are reported.
constexpr std::size_t kMaxOutputBytes = 4u * 1024 * 1024;
constexpr std::size_t kMaxOutputCharacters = 65536;
const char* const kScriptName = "Geef een scriptnaam zoals maak_presentatie.py (letters, cijfers, _ - .).";
const char* const kScriptPath =
    "Gebruik een .py-pad in de werkmap met letters, cijfers, spaties, _ - . ( ), bijvoorbeeld /analyse.py.";
const char* const kDefaultPurpose = "Office-bestand maken met Python";
// Goes with a denied, cancelled or timed-out run, where a second attempt without the user would
// repeat what was just stopped.
const char* const kNoRetry = "Do not retry unless the user asks.";
// The sandbox keeps the network out and writes inside the work folder; it
// does not stop a script from starting programs, so nothing here says so.
const char* const kFix =
    "Fix the script (send the corrected code again with the same name) instead of patching the file; it runs "
    "without network and writes only inside the workspace.";
const char* const kFixUnsandboxed =
    "Fix the script (send the corrected code again with the same name) instead of patching the file.";

// The iterator keeps pointing at the caller's text, so that string must outlive it. Null means ICU
// could not create one, and each caller has its own fallback for that.
std::unique_ptr<icu::BreakIterator> characterIterator(const icu::UnicodeString& text) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !it) return nullptr;
  it->setText(text);
  return it;
}

// User-perceived characters of UTF-8 text.
std::size_t characterCount(const std::string& text) {
  const auto unicode = icu::UnicodeString::fromUTF8(text);
  auto it = characterIterator(unicode);
  // Without an iterator the count falls back to UTF-16 units, which can be higher: an e followed
  // by a combining accent is one character but two units.
  if (!it) return static_cast<std::size_t>(unicode.length());
  std::size_t count = 0;
  for (it->first(); it->next() != icu::BreakIterator::DONE;) ++count;
  return count;
}

// Steps over character boundaries, so a letter and its accent are not separated. For "abc" and 2
// the end moves 0, 1, 2 and gives "ab"; for 5 the iterator runs out first and the text comes back
// whole.
std::string firstCharacters(const std::string& text, std::size_t count) {
  const auto unicode = icu::UnicodeString::fromUTF8(text);
  auto it = characterIterator(unicode);
  if (!it) return text;
  std::int32_t end = it->first();
  for (std::size_t i = 0; i < count; ++i) {
    const std::int32_t next = it->next();
    if (next == icu::BreakIterator::DONE) return text;
    end = next;
  }
  return core::utf8String(unicode.tempSubString(0, end));
}

// The mirror of firstCharacters, walking back from the end. For "abcd" and 2 the start moves 4, 3,
// 2 and gives "cd"; a shorter text comes back unchanged.
std::string lastCharacters(const std::string& text, std::size_t count) {
  const auto unicode = icu::UnicodeString::fromUTF8(text);
  auto it = characterIterator(unicode);
  if (!it) return text;
  std::int32_t start = it->last();
  for (std::size_t i = 0; i < count; ++i) {
    const std::int32_t previous = it->previous();
    if (previous == icu::BreakIterator::DONE) return text;
    start = previous;
  }
  return core::utf8String(unicode.tempSubString(start));
}

// A whole-text match of an ICU pattern.
// The matcher keeps a reference to its input, so the text lives here.
bool icuMatches(const char* pattern, const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  const auto input = icu::UnicodeString::fromUTF8(text);
  icu::RegexMatcher matcher(icu::UnicodeString::fromUTF8(pattern), input, 0, status);
  if (U_FAILURE(status)) return false;
  const bool found = matcher.matches(status);
  // Matching itself can fail inside ICU, for instance when its stack limit is reached, so a failed
  // status counts as no match. A caller that validates a name therefore refuses it.
  return U_SUCCESS(status) && found;
}

// Looks for the pattern anywhere in the text, where icuMatches demands the whole text. A pattern
// that does not compile also gives false.
bool icuFinds(const char* pattern, const std::string& text, bool ignoreCase = false) {
  UErrorCode status = U_ZERO_ERROR;
  const auto input = icu::UnicodeString::fromUTF8(text);
  icu::RegexMatcher matcher(icu::UnicodeString::fromUTF8(pattern), input, ignoreCase ? UREGEX_CASE_INSENSITIVE : 0,
                            status);
  if (U_FAILURE(status)) return false;
  const bool found = matcher.find(status);
  return U_SUCCESS(status) && found;
}

bool executableFile(const std::string& path) {
  struct stat info {};
  // stat follows links, so a python3 that links to a versioned binary qualifies. The regular-file
  // test is needed because X_OK also succeeds on folders that may be entered.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string homeFolder() {
  const char* home = std::getenv("HOME");
  return home ? home : "/";
}

std::int64_t nowMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool sandboxWorks(const OfficeScriptOptions& options) {
  // A function supplied in the options replaces the real check; interpreterOf does the same for
  // the interpreter.
  return options.sandboxAvailable ? options.sandboxAvailable() : OfficeProcess::sandboxAvailable();
}

std::optional<std::string> interpreterOf(const OfficeScriptOptions& options) {
  return options.pythonInterpreter ? options.pythonInterpreter() : OfficePython::interpreter();
}

// The interpreter's version and the libraries it can import, for the tool
// description. Each library is tried on its own,
// so one that fails to import names itself only.
struct InterpreterFacts {
  // Stays "3" when the probe fails, so the description still reads "Python 3".
  std::string version = "3";
  std::vector<std::string> libraries;  // as the model knows them
  // Kept apart from the list because its absence adds a sentence to the tool description.
  bool pptx = false;
};

// Import name and the name the description gives it, in the order listed.
const std::vector<std::pair<std::string, std::string>>& knownLibraries() {
  // The first name is what Python imports and the probe prints; the second is what the model
  // reads. They can differ, as with PIL and Pillow.
  static const std::vector<std::pair<std::string, std::string>> list{
      {"docx", "python-docx"}, {"openpyxl", "openpyxl"}, {"pptx", "python-pptx"},     {"pandas", "pandas"},
      {"numpy", "numpy"},      {"matplotlib", "matplotlib"}, {"pypdf", "pypdf"}, {"reportlab", "reportlab"},
      {"PIL", "Pillow"}};
  return list;
}

InterpreterFacts probeFacts(const std::string& path);

// Asked once per interpreter for the life of the process: every turn builds
// its tool list, and the probe imports the libraries.
InterpreterFacts interpreterFacts(const std::string& path) {
  static std::mutex lock;
  static std::map<std::string, InterpreterFacts> known;
  {
    std::lock_guard guard(lock);
    if (const auto it = known.find(path); it != known.end()) return it->second;
  }
  // The probe can take up to 30 seconds, so it runs without the lock. Two first callers may both
  // probe; emplace then keeps the entry that arrived first, and both return that one.
  InterpreterFacts facts = probeFacts(path);
  std::lock_guard guard(lock);
  return known.emplace(path, std::move(facts)).first->second;
}

// Runs one small script that prints the version and then the import name of each library that
// loads. Any failure leaves the default facts, and the caller caches those as well.
InterpreterFacts probeFacts(const std::string& path) {
  InterpreterFacts facts;
  // The user's own site-packages are kept out here and in the real run, so a library found by the
  // probe does not depend on them. No bytecode files are written either.
  const std::map<std::string, std::string> environment = {
      {"PATH", "/usr/bin:/bin"}, {"PYTHONNOUSERSITE", "1"}, {"PYTHONDONTWRITEBYTECODE", "1"}, {"HOME", homeFolder()}};
  // The generated loop reads for name in ('docx', 'openpyxl', ..., 'PIL', ): and Python accepts
  // the comma before the bracket.
  std::string script = "import sys\nprint('%d.%d' % sys.version_info[:2])\nfor name in (";
  for (const auto& [module, shown] : knownLibraries()) script += "'" + module + "', ";
  script +=
      "):\n"
      "    try:\n"
      "        __import__(name)\n"
      "        print(name)\n"
      "    except Exception:\n"
      "        pass\n";
  try {
    const auto result = commands::ChildProcess::run(path, {"-s", "-c", script}, environment, std::nullopt,
                                                    std::chrono::seconds(30));
    if (result.exitCode == 0 && !result.timedOut) {
      std::istringstream lines(result.stdoutText);
      std::string line;
      if (std::getline(lines, line) && !line.empty()) facts.version = line;
      std::vector<std::string> present;
      while (std::getline(lines, line)) present.push_back(line);
      // Walking the known list instead of the printed lines keeps its order and ignores anything a
      // library prints while loading. Printed lines "docx" and "PIL" become python-docx and
      // Pillow.
      for (const auto& [module, shown] : knownLibraries()) {
        if (std::find(present.begin(), present.end(), module) == present.end()) continue;
        facts.libraries.push_back(shown);
        if (module == "pptx") facts.pptx = true;
      }
    }
  } catch (const std::exception&) {
    // Nothing known: the description names no libraries.
  }
  return facts;
}

// Journals what changed in the work folder between start() and the end of
// the call. Without a journal nothing is noted.
struct ScriptChanges {
  // A reference, so this object must end before the context does.
  agent::ToolContext& context;
  // Empty until start() has captured the folder; the destructor then has nothing to compare and
  // does nothing.
  std::optional<WorkFolderChanges> before;

  // Must run before the call's first write to a script, or that write would already belong to the
  // captured state.
  void start() {
    if (context.services().journal() && context.workspace()) before = WorkFolderChanges::capture(*context.workspace());
  }
  // Doing this in the destructor covers returns and exceptions alike. Exceptions are caught inside
  // because one leaving a destructor would end the process.
  ~ScriptChanges() {
    if (!before) return;
    try {
      before->journal(context);
    } catch (const std::exception&) {
      // A journal that cannot be written undoes nothing the run did.
    }
  }
};

}  // namespace

namespace OfficePython {

// The interpreter passes when it executes the given import statements and exits with 0 within five
// seconds. A time-out, a signal or a failed import all count as unusable.
bool probeInterpreter(const std::string& path, const std::string& imports) {
  const std::map<std::string, std::string> environment = {
      {"PATH", "/usr/bin:/bin"}, {"PYTHONNOUSERSITE", "1"}, {"PYTHONDONTWRITEBYTECODE", "1"}, {"HOME", homeFolder()}};
  try {
    const auto result =
        commands::ChildProcess::run(path, {"-s", "-c", imports}, environment, std::nullopt, std::chrono::seconds(5));
    return !result.timedOut && !result.signaled && result.exitCode == 0;
  } catch (const std::exception&) {
    // An interpreter that cannot even be started is simply not usable, so the caller can go on to
    // report that none was found.
    return false;
  }
}

// The folder from the environment goes first and needs just an executable file; the system's
// Python must also pass the import probe.
std::optional<std::string> findInterpreter() {
  if (const char* override = std::getenv("VELMORA_PYTHON_DIR"); override && *override) {
    // With the variable set to /opt/v this looks for /opt/v/python/bin/python3. If that is not
    // executable, the search goes on with the system's Python.
    const std::string candidate = std::string(override) + "/python/bin/python3";
    if (executableFile(candidate)) return candidate;
  }
  // The system's Python from Debian's packages (python3-docx, python3-openpyxl).
  const std::string system = "/usr/bin/python3";
  if (executableFile(system) && probeInterpreter(system)) return system;
  return std::nullopt;
}

std::optional<std::string> interpreter() {
  // One answer for the life of the process; the lookup runs outside the lock.
  static std::mutex lock;
  // The outer optional says whether the lookup has been done, the inner one holds its answer. That
  // way "no interpreter" is remembered too and not looked up at every call.
  static std::optional<std::optional<std::string>> value;
  {
    std::lock_guard guard(lock);
    if (value) return *value;
  }
  auto found = findInterpreter();
  std::lock_guard guard(lock);
  value = found;
  return found;
}

// An interpreter and the administrator's permission are both required. Without a working sandbox,
// policy.enabled must be true as well.
bool isAvailable(const agent::CommandAdminPolicy& policy, const OfficeScriptOptions& options) {
  if (!interpreterOf(options)) return false;
  if (!policy.officePythonAllowed) return false;
  return sandboxWorks(options) || policy.enabled;
}

// Creates the two levels one at a time and checks each, so the second is not made beneath
// something that is no folder.
fs::path scriptsFolder(const fs::path& root) {
  fs::path folder = root;
  std::string relative;
  for (const char* name : {".velmora", "scripts"}) {
    folder /= name;
    relative += (relative.empty() ? "" : "/") + std::string(name);
    struct stat info {};
    // lstat does not follow links, so a link to a folder fails the S_ISDIR test below and is
    // refused.
    if (::lstat(folder.c_str(), &info) == 0) {
      if (!S_ISDIR(info.st_mode))
        throw ToolsOfficeError(relative + " is geen gewone map; de app schrijft daar geen script.");
      continue;
    }
    // EEXIST is accepted because another process may create the same folder between the lstat and
    // this call.
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
      throw std::system_error(errno, std::generic_category(), relative);
  }
  return folder;
}

// Gives the hint when the code mentions docx, has a contents heading as a complete quoted string,
// and makes no toc call or TOC field. A script with 'Inhoudsopgave' gets it; adding
// velmora_layouts.toc(doc, ...) takes it away.
std::optional<std::string> tocInstruction(const std::optional<std::string>& code) {
  if (!code) return std::nullopt;
  if (!icuFinds(R"(\bdocx\b)", *code)) return std::nullopt;
  if (!icuFinds(R"(['"](?:inhoudsopgave|inhoud|table of contents|contents)['"])", *code, true)) return std::nullopt;
  if (icuFinds(R"(\btoc\s*\(|TOC\s*\\)", *code)) return std::nullopt;
  return std::string(
      "This Word script types its own table of contents; page numbers typed by hand are wrong as soon as the text "
      "moves. Use velmora_layouts.toc(doc, \"Inhoudsopgave\") instead (a real Word field that fills itself in) and "
      "run the script again.");
}

// These limits tell the model what to send; runOfficePython applies them itself by refusing code
// that is too long, shortening the purpose and clamping the time-out.
const JSONValue& parameters() {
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
             {"code", JSONValue::object({{"type", "string"},
                                         {"maxLength", 400000},
                                         {"description", "The whole script; it replaces the earlier version with this name."}})},
             {"purpose",
              JSONValue::object({{"type", "string"},
                                 {"maxLength", 200},
                                 {"description",
                                  "One short sentence in the user's language about what it makes, shown to the user."}})},
             {"timeoutSeconds",
              JSONValue::object({{"type", "integer"}, {"minimum", 1}, {"maximum", 300}, {"default", 180}})}})}});
  return schema;
}

// An empty XDG_RUNTIME_DIR counts as not set. A missing LANG stays empty here and run() then uses
// nl_NL.UTF-8.
RunEnvironment RunEnvironment::current() {
  RunEnvironment out;
  out.home = homeFolder();
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0')
    out.runtimeDir = runtime;
  if (const char* lang = std::getenv("LANG")) out.lang = lang;
  return out;
}

// Asks for approval where needed, prepares a temporary folder, launches, waits and reports.
// request.argv must hold at least the interpreter, since its first element is used unchecked.
// Denied and cancelled runs return without output.
OfficePythonResult run(const OfficePythonRun& request, agent::ToolContext& context, const RunEnvironment& own) {
  agent::DesktopCommand record;
  record.id = core::randomUuid();
  for (auto& c : record.id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  record.chatId = context.scope().chatId;
  record.chatberichtId = context.chatberichtId();
  record.command = request.command;
  record.purpose = request.purpose;
  record.workspace = request.workspace.string();
  record.timeoutSeconds = request.timeoutSeconds;
  record.status = agent::CommandStatus::approval;
  record.sandboxed = request.sandboxed;
  record.network = request.network;
  // Captures the record by reference, so each call sends its present state; set the fields first
  // and send afterwards.
  auto send = [&] { context.emitEvent(agent::AgentEvent::command(agent::CommandEvent::state(record))); };

  // An automatically approved run sends no approval state; the first event the user gets is
  // "running".
  if (request.autoApproval) {
    context.prepareSideEffect();
    record.approval = agent::DesktopCommand::Approval::sandboxAuto;
  } else {
    send();
    // Starts as a denial, so a context without an approval centre refuses the run.
    agent::ApprovalCenter::Decision decision = agent::ApprovalCenter::denial();
    if (context.approvals()) decision = context.approvals()->decision(record.id, context.stopToken());
    if (!decision.approved) {
      record.status = agent::CommandStatus::denied;
      // A denied run gets an end time but no start time, because no process was started.
      record.endedAt = nowMillis();
      send();
      return {"denied", std::nullopt, ""};
    }
    context.prepareSideEffect();
    record.approval = agent::DesktopCommand::Approval::user;
  }
  record.status = agent::CommandStatus::running;
  record.startedAt = nowMillis();
  send();

  // The run's own temporary folder, removed however the run ends.
  struct Temporary {
    // Declared before the child and the sandbox launch, so it is destroyed after them and the
    // folder is removed last.
    fs::path path;
    ~Temporary() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } temporary{OfficeProcess::makeWorkFolder()};
  const fs::path plots = temporary.path / "velmora-matplotlib";
  // The folder must exist before the launch: matplotlib gets it as its configuration folder and
  // the sandbox as its cache folder.
  fs::create_directories(plots);
  // Our helper module, importable by every script of the run.
  std::ofstream(temporary.path / "velmora_layouts.py") << kVelmoraLayoutsModule;

  // The request's variables come first, so the assignments below win when both name the same one.
  // PYTHONPATH is what makes the helper module importable.
  std::map<std::string, std::string> environment = request.environment;
  environment["MPLCONFIGDIR"] = plots.string();
  environment["TMPDIR"] = temporary.path.string();
  environment["HOME"] = own.home;
  environment["PATH"] = "/usr/bin:/bin:/usr/sbin:/sbin";
  environment["LANG"] = own.lang.value_or("nl_NL.UTF-8");
  environment["PYTHONPATH"] = temporary.path.string();

  std::string executable = request.argv.front();
  std::vector<std::string> arguments(request.argv.begin() + 1, request.argv.end());
  // Stays in scope until the run ends, because the spawned child is given the descriptors it
  // holds.
  std::optional<commands::CommandSandbox::Launch> launch;
  if (request.sandboxed) {
    commands::CommandSandbox::Options options;
    options.workspace = OfficeProcess::canonicalPath(request.workspace.string());
    options.tempDir = temporary.path.string();
    // Fixed to false here, whatever request.network says.
    options.network = false;
    options.cacheDir = plots.string();
    options.argv = request.argv;
    // The script starts no other program (a run from elsewhere that names
    // none may still start only its interpreter).
    options.execAllow = request.execAllow.empty() ? std::vector<std::string>{request.argv.front()} : request.execAllow;
    commands::Environment runtime;
    if (own.runtimeDir) runtime["XDG_RUNTIME_DIR"] = *own.runtimeDir;
    const auto hidden = commands::CommandSandbox::hiddenPaths(options.workspace, {}, own.home, runtime);
    launch = commands::CommandSandbox::launch(options, hidden);
    // The sandbox's own program now takes the interpreter's place; the original argv travels
    // inside the launch options.
    executable = launch->executable;
    arguments = launch->arguments;
  }

  // Output into one buffer of at most 4 MiB; the tree is killed on time-out
  // and on a stop of the call.
  std::mutex outputLock;
  // Declared before the child, like its lock, because the output callback writes here for as long
  // as the child delivers.
  std::string output;
  auto child = commands::ChildProcess::spawn(
      executable, arguments, environment, request.workspace.string(),
      [&](commands::ChildProcess::Stream, std::string_view chunk) {
        std::lock_guard guard(outputLock);
        // Takes just what still fits: with 4,194,300 bytes stored, a chunk of 10 adds 4. Later
        // chunks are dropped, but still received.
        if (output.size() < kMaxOutputBytes) output.append(chunk.substr(0, kMaxOutputBytes - output.size()));
      },
      launch ? launch->descriptors : std::vector<int>{});
  std::atomic<bool> timedOut{false};
  std::jthread timer([&](std::stop_token stop) {
    std::mutex waitLock;
    std::condition_variable_any wake;
    std::unique_lock guard(waitLock);
    // The predicate is never true, so the wait ends when the time is up or when a stop is
    // requested. A stop wakes it at once, so a script that finishes early does not sit out its
    // time-out.
    wake.wait_for(guard, stop, std::chrono::seconds(request.timeoutSeconds), [] { return false; });
    if (!stop.stop_requested()) {
      timedOut = true;
      child->signal(SIGKILL);
    }
  });
  // If the stop was requested before this line, the callback runs right here, so a stop during the
  // launch also kills the child.
  std::stop_callback onStop(context.stopToken(), [&] { child->signal(SIGKILL); });
  const auto exit = child->waitForExit(std::chrono::seconds(1));
  // The timer thread uses the child and sets timedOut, so it is stopped and joined before the
  // result is read.
  timer.request_stop();
  timer.join();

  // Checked before the time-out and exit code: a stop kills the child, which would otherwise be
  // reported as a failure.
  if (context.stopToken().stop_requested()) {
    record.status = agent::CommandStatus::cancelled;
    record.endedAt = nowMillis();
    send();
    return {"cancelled", std::nullopt, ""};
  }
  std::string printed;
  {
    std::lock_guard guard(outputLock);
    // The byte limit can cut a multi-byte character in two, so the bytes are made valid text
    // before characters are counted.
    printed = commands::validUTF8(output);
  }
  // The tail is kept because a Python traceback ends with the actual error.
  printed = lastCharacters(printed, kMaxOutputCharacters);
  // Follows the shell's convention: a script ended by signal 9 gets 128 + 9 = 137.
  const int code = exit.signaled ? 128 + exit.signal : exit.code;
  // The time-out is tested first, since the kill it causes leaves a non-zero code that would read
  // as "failed".
  const std::string status = timedOut ? "timeout" : code == 0 ? "completed" : "failed";
  record.status = timedOut ? agent::CommandStatus::timeout
                           : code == 0 ? agent::CommandStatus::completed : agent::CommandStatus::failed;
  record.output = printed;
  record.exitCode = code;
  record.endedAt = nowMillis();
  send();
  // On a time-out the caller gets no exit code, while the record sent above still holds one.
  return {status, timedOut ? std::nullopt : std::optional<std::int64_t>(code), printed};
}

}  // namespace OfficePython

// Accepts the arguments as an object or as a string of JSON. Unusable input is reported by
// throwing ToolsOfficeError; a run that was denied, failed or timed out is a normal result with
// its own status.
JSONValue runOfficePython(const JSONValue& given, agent::ToolContext& context, const OfficeScriptOptions& options) {
  JSONValue arguments = given;
  if (given.isString()) {
    if (auto parsed = JSONValue::tryParse(*given.stringValue())) arguments = std::move(*parsed);
  }
  const auto interpreter = interpreterOf(options);
  if (!interpreter) throw ToolsOfficeError("De Python van de app ontbreekt in deze installatie.");
  if (!context.workspace()) throw ToolsOfficeError("Er is geen actieve werkmap; kies eerst een map voor dit gesprek.");
  const fs::path root = context.workspace()->root();
  const JSONValue* scriptValue = arguments.member("script");
  if (!scriptValue || !scriptValue->isString()) throw ToolsOfficeError(kScriptName);
  const std::string script = *scriptValue->stringValue();
  const JSONValue* codeValue = arguments.member("code");
  std::optional<std::string> code;
  // An empty string still counts as code and stores an empty script. A value that is not a string
  // counts as no code, and script must then name an existing file.
  if (codeValue && codeValue->isString()) code = *codeValue->stringValue();

  // What the work folder holds before this call changes it: the stored
  // script and whatever the run writes, changes or removes go into the change
  // journal when the call ends, however it ends, so that they can be reviewed
  // and reverted like the file tools' writes (even a run nobody approved).
  ScriptChanges journal{context, std::nullopt};
  // Relative to the work folder and without a leading slash; the result adds the slash for the
  // model.
  std::string scriptPath;
  if (code) {
    if (characterCount(*code) > kMaxCodeCharacters) throw ToolsOfficeError("Het script is langer dan 400.000 tekens.");
    std::string name = script;
    // The result reports scripts under this prefix, so a model that sends that path back reaches
    // the same file: /.velmora/scripts/a.py becomes a.py.
    if (name.starts_with("/.velmora/scripts/")) name.erase(0, std::string("/.velmora/scripts/").size());
    // The pattern admits no slash, so the name cannot point to another folder.
    if (!icuMatches(R"([\p{L}\p{N}_.-]{1,80}\.py)", name)) throw ToolsOfficeError(kScriptName);
    const fs::path file = OfficePython::scriptsFolder(root) / name;
    struct stat info {};
    if (::lstat(file.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
      throw ToolsOfficeError("Het script is een symbolische koppeling; die wordt niet overschreven.");
    context.prepareSideEffect();
    // Has to come before the open below, because O_TRUNC empties the earlier version at once.
    journal.start();
    // Opened beneath the work folder with no link on the way or at the end:
    // a link put in the script's place after the check is refused too.
    const auto out = agent::Workspace::openBeneath(root, fs::path(".velmora") / "scripts" / name,
                                                   O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    // write may take part of the data: if 4,096 of 10,000 bytes go out, the next round continues
    // at offset 4,096. An interrupted call is repeated; any other failure ends the tool call.
    for (std::size_t done = 0; done < code->size();) {
      const auto n = ::write(out.fd(), code->data() + done, code->size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw std::system_error(errno, std::generic_category(), ".velmora/scripts/" + name);
      done += static_cast<std::size_t>(n);
    }
    scriptPath = ".velmora/scripts/" + name;
  } else {
    if (!icuMatches(R"(/(?:[\p{L}\p{N} _.()-]+/)*[\p{L}\p{N} _.()-]+\.py)", script)) throw ToolsOfficeError(kScriptPath);
    // The pattern allows dots, so ".." would pass as a folder name; each piece between slashes is
    // therefore checked separately.
    std::stringstream pieces(script);
    for (std::string piece; std::getline(pieces, piece, '/');)
      if (piece == ".." || piece == ".git") throw ToolsOfficeError(kScriptPath);
    // The leading slash is removed because joining an absolute path with / would replace root
    // instead of extending it.
    const fs::path file = root / script.substr(1);
    std::error_code error;
    if (!fs::is_regular_file(file, error)) throw ToolsOfficeError(script + " bestaat niet; geef de code mee in code.");
    // Links are followed, but the file must stay inside the work folder.
    if (!context.workspace()->virtualPath(OfficeProcess::canonicalPath(file.string())))
      throw ToolsOfficeError("Bestandspad valt buiten de expliciet toegestane mappen.");
    scriptPath = script.substr(1);
    journal.start();
  }
  // Asked once per call, so the launch, the network flag, the approval and the advice after a
  // failure rest on the same answer.
  const bool sandboxed = sandboxWorks(options);

  OfficePythonRun run;
  run.command = "velmora-python " + scriptPath;
  // The script path is relative, which works because run() starts the child in the work folder.
  run.argv = {*interpreter, "-s", scriptPath};
  {
    std::error_code ignored;
    const fs::path real = fs::canonical(*interpreter, ignored);
    // The interpreter is often a link, so both its given and its resolved path are allowed; the
    // set drops the second when they are equal. If resolving fails, the given path remains.
    std::set<std::string> allowed{*interpreter};
    if (!real.empty()) allowed.insert(real.string());
    run.execAllow.assign(allowed.begin(), allowed.end());
  }
  // Agg draws to memory, so matplotlib needs no display.
  run.environment = {{"PYTHONNOUSERSITE", "1"}, {"PYTHONDONTWRITEBYTECODE", "1"}, {"MPLBACKEND", "Agg"}};
  const JSONValue* purpose = arguments.member("purpose");
  run.purpose = firstCharacters(purpose && purpose->isString() ? *purpose->stringValue() : kDefaultPurpose, 200);
  std::int64_t timeout = 180;
  if (const JSONValue* value = arguments.member("timeoutSeconds"); value && value->isNumber()) {
    const double seconds = *value->numberValue();
    // Converting NaN, an infinity or a number outside the 64-bit range is undefined in C++, so
    // those keep 180. Fractions are cut off, then clamped: 90.7 gives 90, 0.5 gives 1 and 1000
    // gives 300.
    if (std::isfinite(seconds) && seconds > -9.2e18 && seconds < 9.2e18) timeout = static_cast<std::int64_t>(seconds);
  }
  run.timeoutSeconds = std::clamp<std::int64_t>(timeout, 1, 300);
  run.sandboxed = sandboxed;
  run.network = !sandboxed;
  const auto& policy = context.commandPolicy();
  // All three conditions must hold to skip the question; without a sandbox the user is asked for
  // every run.
  run.autoApproval = sandboxed && policy.managedCommands == "tenant" && policy.autoRunAllowed;
  run.workspace = root;

  // A function supplied in the options takes the place of the real run and must return the same
  // kind of result, since the code below reads just that.
  const OfficePythonResult result =
      options.pythonExecutor ? options.pythonExecutor(run, context) : OfficePython::run(run, context);

  // Stays empty for a completed run of an existing script, because the contents check needs code
  // sent with this call.
  std::optional<std::string> instruction;
  if (result.status == "denied" || result.status == "cancelled" || result.status == "timeout") instruction = kNoRetry;
  else if (result.status == "failed") instruction = sandboxed ? kFix : kFixUnsandboxed;
  else if (result.status == "completed") instruction = OfficePython::tocInstruction(code);
  // Text that can hold quotes or line breaks goes through jsonString for escaping. A successful
  // run gives {"status":"completed","exitCode":0,"output":"ok","script":"/.velmora/scripts/a.py"};
  // a denied one has null as its exit code.
  std::string text = "{\"status\":" + JSONValue(result.status).jsonString() + ",\"exitCode\":" +
                     (result.exitCode ? std::to_string(*result.exitCode) : std::string("null")) +
                     ",\"output\":" + JSONValue(result.output).jsonString() + ",\"script\":" +
                     JSONValue("/" + scriptPath).jsonString();
  if (instruction) text += ",\"instruction\":" + JSONValue(*instruction).jsonString();
  text += "}";
  // The model receives this as a string that contains JSON, not as a JSON object.
  return JSONValue(std::move(text));
}

// Builds the description for this computer, so the model learns which libraries load and whether
// runs are sandboxed.
std::shared_ptr<const agent::AgentTool> officePythonTool(OfficeScriptOptions options) {
  const auto interpreter = interpreterOf(options);
  // Without an interpreter the default facts apply: version "3", no libraries, and the sentence
  // about python-pptx.
  const InterpreterFacts facts = interpreter ? interpreterFacts(*interpreter) : InterpreterFacts{};
  const bool sandboxed = sandboxWorks(options);
  std::string libraries;
  // The trailing comma is intended, since the helper follows it: "python-docx, openpyxl, and the
  // velmora_layouts helper".
  for (const auto& name : facts.libraries) libraries += name + ", ";
  std::string description = "Run a Python script with the app's Python " + facts.version + " (" + libraries +
                            "and the velmora_layouts helper; help(velmora_layouts) lists it) in the active workspace";
  description += sandboxed ? ": without network, writing only inside the workspace, with the workspace as current "
                             "folder."
                           : ", with the workspace as current folder. There is no sandbox on this computer: the "
                             "user approves every run.";
  if (!facts.pptx) description += " python-pptx is not installed: make presentations another way.";
  description +=
      " With code, the script is saved as /.velmora/scripts/<script> (replacing your earlier version) and run; "
      "without code, script is the workspace path of an existing .py file. Use it for Office files with templates "
      "or charts and for analyses; never to install packages.";
  agent::ToolDefinition definition{"run_office_python", std::move(description), OfficePython::parameters()};
  // The options move into the callback, so they must not be used after this point. Each call
  // consults them again, including the sandbox check.
  return std::make_shared<agent::FunctionTool>(
      std::move(definition), agent::ToolKind::tracked,
      [options = std::move(options)](const JSONValue& arguments, agent::ToolContext& context) {
        return agent::ToolOutput{runOfficePython(arguments, context, options), false, false};
      });
}

}  // namespace corvane::office
