/*
 * Builds one ordered list of absolute folders when an ExecutableLocator is constructed, then uses
 * it both to find a bare program name and to form the PATH for a launched child. The list starts
 * with the environment's PATH, goes on to package manager, Node version and per-user tool folders,
 * and ends with the system folders. The folder list is fixed at construction, while locate looks
 * at the disk on each call. A failed lookup becomes a message for the user in runtimeAvailability,
 * which also serves presets by way of their command.
 */
#include "corvane/integrations/mcp/executable_locator.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include "corvane/integrations/mcp/mcp_presets.h"

namespace corvane::integrations {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Numeric text order: runs of digits compare by value, so v20.10.0 follows
// v20.9.1.
int numericCompare(const std::string& a, const std::string& b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      std::size_t ei = i, ej = j;
      while (ei < a.size() && isDigit(a[ei])) ++ei;
      while (ej < b.size() && isDigit(b[ej])) ++ej;
      // Comparing stripped runs by length and then as text gives the numeric order without
      // converting, so a long run cannot overflow. For "v20.10.0" against "v20.9.1" the runs "20"
      // tie, then "10" is longer than "9" and the result is 1.
      std::string_view da(a.data() + i, ei - i), db(b.data() + j, ej - j);
      while (da.size() > 1 && da.front() == '0') da.remove_prefix(1);
      while (db.size() > 1 && db.front() == '0') db.remove_prefix(1);
      if (da.size() != db.size()) return da.size() < db.size() ? -1 : 1;
      if (const int c = da.compare(db); c != 0) return c < 0 ? -1 : 1;
      i = ei;
      j = ej;
    } else {
      if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
      ++i;
      ++j;
    }
  }
  // One text is a prefix of the other here, and the longer one sorts later: "v20" comes before
  // "v20.1".
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

std::string trimmed(const std::string& text) {
  constexpr std::string_view space = " \t\n\r\v\f";
  const auto first = text.find_first_not_of(space);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

bool isExecutableFile(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  // The status follows symbolic links, so a link to a program counts and a dangling one does not.
  // Folders are ruled out first because they usually pass the X_OK test as well.
  if (error || !std::filesystem::exists(status) || std::filesystem::is_directory(status)) return false;
  return ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::vector<std::string> ExecutableLocator::nodeVersionDirectories(const std::map<std::string, std::string>& environment,
                                                                   const std::filesystem::path& home) {
  const auto nvm = environment.find("NVM_DIR");
  const std::filesystem::path root = nvm != environment.end() ? std::filesystem::path(nvm->second) : home / ".nvm";
  const std::filesystem::path versions = root / "versions" / "node";
  std::vector<std::string> names;
  std::error_code error;
  // A missing versions folder sets the error, so the loop is skipped and the list stays empty
  // instead of an exception leaving the constructor.
  for (std::filesystem::directory_iterator it(versions, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!name.empty() && name.front() == 'v') names.push_back(name);
  }
  std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return numericCompare(a, b) > 0; });
  if (std::ifstream alias(root / "alias" / "default"); alias) {
    std::stringstream text;
    text << alias.rdbuf();
    std::string wanted = trimmed(text.str());
    if (wanted.empty() || wanted.front() != 'v') wanted = "v" + wanted;
    const auto match = std::find_if(names.begin(), names.end(), [&](const std::string& name) {
      // The added dot keeps "v2" from matching "v20.1.0". The names are sorted newest first, so
      // the match found is the newest within the wanted line.
      return name == wanted || name.rfind(wanted + ".", 0) == 0;
    });
    // Moves the match to the front and keeps the order of the rest: v22, v20, v18 with v20 wanted
    // becomes v20, v22, v18.
    if (match != names.end()) std::rotate(names.begin(), match, match + 1);
  }
  std::vector<std::string> out;
  for (const auto& name : names) out.push_back((versions / name / "bin").string());
  return out;
}

ExecutableLocator::ExecutableLocator(const std::map<std::string, std::string>& environment,
                                     const std::filesystem::path& home) {
  std::vector<std::string> candidates;
  if (const auto path = environment.find("PATH"); path != environment.end()) {
    std::stringstream pieces(path->second);
    for (std::string piece; std::getline(pieces, piece, ':');) candidates.push_back(piece);
  }
  for (const char* fixed : {"/opt/homebrew/bin", "/opt/homebrew/sbin", "/usr/local/bin"}) candidates.emplace_back(fixed);
  for (auto& folder : nodeVersionDirectories(environment, home)) candidates.push_back(std::move(folder));
  for (const char* tool : {".volta/bin", ".asdf/shims", ".local/bin", ".cargo/bin", ".bun/bin"})
    candidates.push_back((home / tool).string());
  for (const char* fixed : {"/usr/bin", "/bin", "/usr/sbin", "/sbin"}) candidates.emplace_back(fixed);
  std::set<std::string> seen;
  // Empty and relative pieces are dropped, so a lookup does not depend on the working directory. A
  // repeated folder keeps its first and therefore strongest place.
  for (auto& candidate : candidates)
    if (!candidate.empty() && candidate.front() == '/' && seen.insert(candidate).second)
      directories_.push_back(std::move(candidate));
}

std::optional<std::filesystem::path> ExecutableLocator::locate(const std::string& program) const {
  if (program.empty()) return std::nullopt;
  // A name with a slash is a path and is not searched for; a relative one is taken from the
  // process's working directory.
  if (program.find('/') != std::string::npos) {
    if (isExecutableFile(program)) return std::filesystem::path(program);
    return std::nullopt;
  }
  for (const auto& folder : directories_) {
    const std::filesystem::path candidate = std::filesystem::path(folder) / program;
    if (isExecutableFile(candidate)) return candidate;
  }
  return std::nullopt;
}

std::string ExecutableLocator::searchPath(const std::optional<std::filesystem::path>& executable) const {
  std::vector<std::string> folders;
  std::string own;
  if (executable) {
    // The program's own folder goes first, so a script such as npx finds the node installed beside
    // it. For "/b/npx" with folders "/a" and "/b" the result is "/b:/a".
    own = executable->parent_path().string();
    folders.push_back(own);
  }
  for (const auto& folder : directories_)
    if (!executable || folder != own) folders.push_back(folder);
  std::string out;
  for (const auto& folder : folders) {
    if (!out.empty()) out += ':';
    out += folder;
  }
  return out;
}

MCPRuntimeAvailability runtimeAvailability(const ExecutableLocator& locator, const std::string& command) {
  MCPRuntimeAvailability availability{command, locator.locate(command), std::nullopt};
  // The message is set exactly when the executable is missing, and LocalMCPManager::startChecked
  // dereferences it on that promise.
  if (availability.executable) return availability;
  if (command == "npx")
    availability.message =
        "npx is niet gevonden op deze computer. Installeer Node.js en npm (bijvoorbeeld met: sudo apt install nodejs "
        "npm) en probeer het opnieuw.";
  else if (command == "uvx")
    availability.message =
        "uvx is niet gevonden op deze computer. Installeer uv (bijvoorbeeld met: pipx install uv) en probeer het "
        "opnieuw.";
  else
    availability.message = command + " is niet gevonden op deze computer.";
  return availability;
}

std::optional<MCPRuntimeAvailability> presetRuntimeAvailability(const ExecutableLocator& locator,
                                                                const std::string& presetID) {
  const auto preset = MCPPreset::preset(presetID);
  // Empty means an unknown preset; a known preset whose program is missing comes back with a
  // message.
  if (!preset) return std::nullopt;
  return runtimeAvailability(locator, preset->command);
}

}  // namespace corvane::integrations
