// The office Python interpreter, what it offers, whether the script tool is
// offered, its description, and the table-of-contents check of a finished
// Word script.
#include "corvane/office/scripts/office_python.h"

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "corvane/commands/child_process.h"
#include "corvane/office/scripts/office_sandbox.h"

namespace corvane::office {

namespace {

bool executableFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

std::string homeFolder() {
  const char* home = std::getenv("HOME");
  return home != nullptr ? home : "/";
}

// A clean environment: nothing of the application's own reaches the child.
std::map<std::string, std::string> probeEnvironment() {
  return {{"PATH", "/usr/bin:/bin"}, {"PYTHONNOUSERSITE", "1"}, {"PYTHONDONTWRITEBYTECODE", "1"},
          {"HOME", homeFolder()}};
}

// The libraries the description names: import name and the name the model
// knows, in the order they are listed.
const std::vector<std::pair<std::string, std::string>>& libraries() {
  static const std::vector<std::pair<std::string, std::string>> list{
      {"pptx", "python-pptx"}, {"docx", "python-docx"}, {"openpyxl", "openpyxl"},   {"pandas", "pandas"},
      {"numpy", "numpy"},      {"matplotlib", "matplotlib"}, {"pypdf", "pypdf"}, {"PIL", "Pillow"},
      {"reportlab", "reportlab"}};
  return list;
}

// Whether an ICU pattern matches anywhere in the text.
bool found(const char* pattern, const std::string& text, uint32_t flags = 0) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString subject = icu::UnicodeString::fromUTF8(text);
  std::unique_ptr<icu::RegexMatcher> matcher(
      new icu::RegexMatcher(icu::UnicodeString::fromUTF8(pattern), subject, flags, status));
  if (U_FAILURE(status)) return false;
  const bool hit = matcher->find(status);
  return U_SUCCESS(status) && hit;
}

}  // namespace

OfficePython::InterpreterPlaces OfficePython::InterpreterPlaces::current() {
  InterpreterPlaces places;
  if (const char* dir = std::getenv("VELMORA_PYTHON_DIR"); dir != nullptr && *dir != '\0') places.overrideDir = dir;
  // Debian's python3 carries the document libraries as python3-* packages;
  // a local build in /usr/local comes first, as on the search path.
  places.machine = {"/usr/local/bin/python3", "/usr/bin/python3"};
  return places;
}

std::optional<std::string> OfficePython::findInterpreter(const InterpreterPlaces& places) {
  if (places.overrideDir) {
    // Formed as given: no separator added or removed.
    const std::string candidate = *places.overrideDir + "/python/bin/python3";
    if (executableFile(candidate)) return candidate;
  }
  for (const auto& candidate : places.machine) {
    if (executableFile(candidate) && probeInterpreter(candidate)) return candidate;
  }
  return std::nullopt;
}

bool OfficePython::probeInterpreter(const std::string& path) {
  try {
    const auto result = commands::ChildProcess::run(path, {"-s", "-c", "import docx, openpyxl"}, probeEnvironment(),
                                                    std::string("/"), std::chrono::seconds(5));
    return !result.timedOut && !result.signaled && result.exitCode == 0;
  } catch (const std::exception&) {
    return false;
  }
}

std::optional<std::string> OfficePython::interpreter() {
  // Looked up once: made on first use, never cleared; concurrent first
  // callers wait for the one lookup.
  static const std::optional<std::string> found = findInterpreter(InterpreterPlaces::current());
  return found;
}

OfficePython::Capabilities OfficePython::capabilities(const std::string& interpreter) {
  static std::mutex mutex;
  static std::map<std::string, Capabilities> cache;
  {
    std::lock_guard lock(mutex);
    if (const auto it = cache.find(interpreter); it != cache.end()) return it->second;
  }
  std::string script =
      "import sys\n"
      "print('%d.%d' % sys.version_info[:2])\n"
      "for name in (";
  for (const auto& [module, shown] : libraries()) script += "'" + module + "',";
  script +=
      "):\n"
      "    try:\n"
      "        __import__(name)\n"
      "        print(name)\n"
      "    except Exception:\n"
      "        pass\n";
  Capabilities out;
  try {
    const auto result = commands::ChildProcess::run(interpreter, {"-s", "-c", script}, probeEnvironment(),
                                                    std::string("/"), std::chrono::seconds(30));
    if (!result.timedOut && result.exitCode == 0) {
      std::istringstream lines(result.stdoutText);
      std::getline(lines, out.version);
      std::vector<std::string> present;
      for (std::string line; std::getline(lines, line);) present.push_back(line);
      for (const auto& [module, shown] : libraries()) {
        if (std::find(present.begin(), present.end(), module) == present.end()) continue;
        out.modules.push_back(shown);
        if (module == "pptx") out.presentations = true;
      }
    }
  } catch (const std::exception&) {
    // Nothing known: the description names no version and no libraries.
  }
  std::lock_guard lock(mutex);
  cache.emplace(interpreter, out);
  return out;
}

bool OfficePython::isAvailable(const agent::CommandAdminPolicy& policy, bool hasInterpreter, bool sandboxAvailable) {
  if (!hasInterpreter || !policy.officePythonAllowed) return false;
  return sandboxAvailable || policy.enabled;
}

bool OfficePython::isAvailable(const agent::CommandAdminPolicy& policy) {
  if (!interpreter() || !policy.officePythonAllowed) return false;
  return isAvailable(policy, true, OfficeSandbox::isAvailable());
}

std::string OfficePython::description(const Capabilities& capabilities, bool sandboxed) {
  std::string libraryList;
  for (const auto& name : capabilities.modules) libraryList += name + ", ";
  std::string text = "Run a Python script with the computer's Python";
  if (!capabilities.version.empty()) text += " " + capabilities.version;
  text += " (" + libraryList +
          "and the velmora_layouts helpers: toc for a real table of contents in Word, page numbers, column "
          "widths; help(velmora_layouts) lists them) in the active workspace, with the workspace as current folder";
  if (sandboxed) {
    text +=
        ", inside a sandbox: without network, writing only inside the workspace (not its .git) and its temporary "
        "folder, without access to the user's keys and passwords; programs it starts stay in the same sandbox.";
  } else {
    // No sandbox works on this computer: say so rather than promise one.
    text +=
        ". There is no sandbox on this computer: the script runs with the user's own rights and network access, so "
        "every run waits for the user's approval; write only inside the workspace.";
  }
  text +=
      " With code, the script is saved as /.velmora/scripts/<script> (replacing your earlier version) and run; "
      "without code, script is the workspace path of an existing .py file. Use it for Office files with templates "
      "or charts and for analyses; never to install packages.";
  if (!capabilities.presentations) {
    text += " python-pptx is not installed: make presentations with create_local_document, not with a script.";
  }
  return text;
}

std::optional<std::string> OfficePython::tocInstruction(const std::optional<std::string>& code) {
  if (!code) return std::nullopt;
  if (!found("\\bdocx\\b", *code)) return std::nullopt;
  if (!found("['\"](?:inhoudsopgave|inhoud|table of contents|contents)['\"]", *code, UREGEX_CASE_INSENSITIVE))
    return std::nullopt;
  if (found("\\btoc\\s*\\(|TOC\\s*\\\\", *code)) return std::nullopt;
  return std::string(
      "This Word script types its own table of contents; page numbers typed by hand are wrong as soon as the text "
      "moves. Use velmora_layouts.toc(doc, \"Inhoudsopgave\") instead (a real Word field that fills itself in) and "
      "run the script again.");
}

}  // namespace corvane::office
