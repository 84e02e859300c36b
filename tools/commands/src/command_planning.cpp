// Planning of one command: automatic sandboxed runs, package installs, rule
// matches, the network guess and the trust offer.
#include "corvane/commands/command_planning.h"

#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include "corvane/commands/command_rules.h"
#include "path_and_text.h"

namespace corvane::commands {

using agent::CommandAdminPolicy;
using agent::CommandApprovalMode;
using agent::CommandWorkspaceSettings;
using agent::DesktopCommand;
using agent::SandboxInfo;

// Decides how one command text may run: in the sandbox or not, with or without network, and
// whether the user must be asked first. plan() tries the narrowest grounds first, a read-mostly
// command confined to the workspace, then a plain package install, and only then the mode, rules
// and network guess. applyTrustOffer() takes the finished plan and may add an offer to it. The
// checks for the first two grounds are allowlists over split words, so an unrecognised word means
// no automatic approval on that ground.
CommandRunPlan CommandRunPlan::askDefault() { return CommandRunPlan{}; }

// Sets only the network and the approval; every other field keeps the value a fresh plan has.
CommandRunPlan CommandRunPlan::builtinDefault() {
  CommandRunPlan plan;
  plan.network = false;
  plan.autoApproval = DesktopCommand::Approval::builtin;
  return plan;
}

namespace {

// Fixes the sandbox on and the network off, so a caller must have checked that a sandbox is
// available before using it.
CommandRunPlan sandboxedAuto(CommandApprovalMode mode, DesktopCommand::Approval approval) {
  CommandRunPlan plan;
  plan.effectiveMode = mode;
  plan.sandboxed = true;
  plan.network = false;
  plan.autoApproval = approval;
  return plan;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

using detail::realPath;

}  // namespace

// Looks only at the shape of the text, not at whether the script exists. The second word may not
// start with a dash, so "velmora-python -c x.py" does not count as a script run.
bool CommandPlanning::isAppPythonScript(std::string_view command) {
  const auto tokens = CommandRules::tokenize(command);
  static const Pattern py("\\.py$", true);
  return tokens && tokens->size() >= 2 && (*tokens)[0] == "velmora-python" && !startsWith((*tokens)[1], "-") &&
         py.matches((*tokens)[1]);
}

// A guess from the raw text, not from split words, so a quoted or echoed "npm install" matches
// too. In plan() such a false match costs a question to the user, because a match there drops the
// automatic approval.
bool CommandPlanning::needsNetwork(std::string_view command) {
  // The second alternative is for installs without arguments: "cd app && yarn" matches because
  // yarn follows a separator and ends the text, while "yarn test" does not.
  static const Pattern network(
      "\\b(npm|pnpm|yarn|bun)\\s+(install|i|ci|add|update|up|upgrade|create|init|dlx)\\b"
      "|(^|[;&|(]\\s*)(yarn|pnpm\\s+install|bun\\s+install)\\s*($|[;&|)])"
      "|\\b(npx|pnpx|bunx|uvx|pipx)\\s"
      "|\\b(pip3?|uv\\s+pip|python3?\\s+-m\\s+pip)\\s+(install|download)\\b"
      "|\\buv\\s+(add|sync|lock|run|tool\\s+install)\\b"
      "|\\b(poetry|pipenv)\\s+(install|add|update|lock|sync)\\b"
      "|\\b(cargo\\s+(build|install|add|fetch|update)|go\\s+(get|mod\\s+download|install))\\b"
      "|\\b(brew|gem|bundle|composer)\\s+(install|update|upgrade|add|require)\\b"
      "|\\bgit\\s+(clone|fetch|pull|push|submodule\\s+update|ls-remote)\\b"
      "|\\b(curl|wget)\\s");
  return network.matches(command);
}

CommandRunPlan CommandPlanning::plan(std::string_view command, const CommandWorkspaceSettings& settings,
                                     const CommandAdminPolicy& policy, const SandboxInfo& sandbox) {
  // A command text that names the app's Python helper is planned like any
  // other: the name says nothing about the program the search path finds
  // for it, and the text comes from the model. The app's own script runs
  // (the office script tool) do not come through here.
  if (policy.enabled && sandbox.available) {
    // Runs before autoRunAllowed, the mode and offline are looked at, so these commands are
    // approved even in ask mode. Offline needs no extra handling here because the plan already has
    // the network off.
    if (isWorkspaceSafe(command, settings.workspace)) {
      return sandboxedAuto(settings.mode, DesktopCommand::Approval::workspaceSafe);
    }
  }
  // From here on a disabled policy or a ban on automatic runs turns any chosen mode into ask.
  CommandApprovalMode mode = policy.enabled && policy.autoRunAllowed ? settings.mode : CommandApprovalMode::ask;
  // This ground grants network without a question, so it needs all the conditions at once, the
  // sandbox included. It has to come before the network guess below, which would match the same
  // commands and ask.
  if (!policy.offline && settings.allowPackageInstalls && policy.enabled && policy.autoRunAllowed &&
      sandbox.available) {
    if (const auto kind = packageInstallKind(command)) {
      CommandRunPlan plan;
      plan.effectiveMode = mode;
      plan.sandboxed = true;
      plan.network = true;
      plan.autoApproval = DesktopCommand::Approval::packageInstall;
      // The approval counts on these variables to keep package code from running during the
      // install, so the two belong together.
      plan.env = installEnvironment(*kind);
      return plan;
    }
  }
  // Automatic runs in this mode rest on the sandbox; without one the user is asked instead.
  if (mode == CommandApprovalMode::sandboxAuto && !sandbox.available) mode = CommandApprovalMode::ask;
  CommandRunPlan plan;
  plan.effectiveMode = mode;
  plan.sandboxed = sandbox.available && (mode == CommandApprovalMode::sandboxAuto || settings.useSandbox);
  // A run outside the sandbox is planned with network whatever allowNetwork says, since that
  // setting is applied only to sandboxed runs.
  plan.network = !plan.sandboxed || settings.allowNetwork;
  if (mode == CommandApprovalMode::sandboxAuto) {
    plan.autoApproval = DesktopCommand::Approval::sandboxAuto;
  } else if (mode == CommandApprovalMode::trusted) {
    if (CommandRules::matchingRule(command, settings.rules)) {
      plan.autoApproval = DesktopCommand::Approval::rule;
    } else {
      // Rule choices are offered only when no stored rule matches yet.
      plan.ruleOptions = CommandRules::ruleOptions(command);
    }
  }
  // Offline returns before the network guess, which could otherwise switch the network back on.
  // With a sandbox, an approval found above stays, because the run is cut off from the network.
  // Without one nothing enforces that, so the approval is dropped and the user gets a warning.
  if (policy.offline) {
    if (sandbox.available) {
      plan.sandboxed = true;
      plan.network = false;
    } else {
      plan.effectiveMode = CommandApprovalMode::ask;
      plan.autoApproval.reset();
      plan.ruleOptions.reset();
      plan.offlineNetworkWarning = true;
    }
    return plan;
  }
  // The run stays sandboxed but gains network, so an approval given for a run without it no longer
  // holds. Example: "git fetch" in sandboxAuto mode with allowNetwork false is first approved as
  // sandboxAuto, then gets the network here and loses the approval.
  if (plan.sandboxed && !plan.network && needsNetwork(command)) {
    plan.network = true;
    plan.networkRequested = true;
    plan.autoApproval.reset();
    plan.ruleOptions.reset();
  } else if (!plan.autoApproval && plan.sandboxed && policy.enabled && policy.autoRunAllowed &&
             settings.mode != CommandApprovalMode::sandboxAuto) {
    plan.offerSandboxAuto = true;
  }
  return plan;
}

CommandRunPlan CommandPlanning::applyTrustOffer(CommandRunPlan plan, const CommandWorkspaceSettings& settings,
                                                const CommandAdminPolicy& policy, const SandboxInfo& sandbox,
                                                std::string_view deviceMode) {
  // Leaves the plan alone when no question is due, when the question is about network, when the
  // offer was already made, or when the mode is already sandboxAuto.
  if (plan.autoApproval || plan.networkRequested.value_or(false) || policy.offline || settings.trustAsked ||
      !(settings.mode == CommandApprovalMode::ask || settings.mode == CommandApprovalMode::trusted) ||
      !policy.enabled) {
    return plan;
  }
  // When automatic runs are forbidden the offer only tells who turned them off; deviceMode
  // separates the tenant's administrator from the device.
  if (!policy.autoRunAllowed) {
    plan.trustOffer = deviceMode == CommandAdminPolicy::kTenantMode ? DesktopCommand::TrustOffer::adminDisabled
                                                                    : DesktopCommand::TrustOffer::deviceDisabled;
  } else if (sandbox.available && plan.sandboxed) {
    plan.trustOffer = DesktopCommand::TrustOffer::available;
    // The trust offer replaces the sandboxAuto offer that plan() may have set, so the user does
    // not get both.
    plan.offerSandboxAuto.reset();
  }
  return plan;
}

// ---- Workspace-safe commands ------------------------------------------------

namespace {

struct SafeCommand {
  const char* name;
  // Flags missing from a pattern are refused later as operands, which is how "find -exec", "find
  // -delete" and "tail -f" are kept out. Check any added flag for writing, running programs or
  // never ending.
  const char* flags;  // null: no flags, every argument is an operand
};

// A null result has two meanings, an unknown command or a command without flags, so the caller
// must read known first.
const Pattern* flagPattern(const std::string& name, bool& known) {
  static const std::vector<SafeCommand> table{
      {"ls", "^-[1AaCdFhilnoprRStu]+$"}, {"pwd", nullptr}, {"cat", "^-[bnsv]+$"},
      {"head", "^-([nc]|[nc]?\\d+|q)$"}, {"tail", "^-([nc]|[nc]?\\d+|q)$"}, {"wc", "^-[lwcm]+$"},
      {"echo", "^-[ne]$"}, {"mkdir", "^-[pv]+$"}, {"touch", nullptr}, {"which", nullptr}, {"file", nullptr},
      {"stat", nullptr}, {"tree", "^-([ad]+|L)$"}, {"du", "^-([sh]+|d)$"}, {"basename", nullptr},
      {"dirname", nullptr}, {"realpath", nullptr}, {"true", nullptr},
      {"grep", "^(-[inlcvwxEFrHho]+|--color=never|--(include|exclude|exclude-dir)=[\\w.-]+)$"},
      {"find", "^-(name|iname|type|maxdepth|mindepth|path|ipath|size|newer|empty|print|not|and|or|o|a)$"}};
  static const auto* compiled = [] {
    // The map is never deleted, so the returned pointers stay valid until the process ends.
    auto* map = new std::map<std::string, std::unique_ptr<Pattern>>();
    for (const auto& c : table) (*map)[c.name] = c.flags ? std::make_unique<Pattern>(c.flags) : nullptr;
    return map;
  }();
  const auto it = compiled->find(name);
  known = it != compiled->end();
  return known ? it->second.get() : nullptr;
}

// Judges the text alone, before any file is looked up. Refuses absolute, home and drive paths,
// backslashes and a leading dash, which also catches flags that the command's pattern did not
// accept.
bool lexicallySafe(const std::string& operand) {
  static const Pattern drive("^[A-Za-z]:");
  if (operand.empty()) return true;
  if (operand.front() == '-' || operand.front() == '/' || operand.front() == '~') return false;
  if (operand.find('\\') != std::string::npos || drive.matches(operand)) return false;
  std::size_t at = 0;
  while (at <= operand.size()) {
    // Splitting at "=" as well as "/" finds a parent step behind an assignment: "x=../y" gives
    // "x", ".." and "y" and is refused. A name such as "a..b" passes, as only a whole part equal
    // to ".." counts.
    const std::size_t next = operand.find_first_of("/=", at);
    const std::size_t end = next == std::string::npos ? operand.size() : next;
    if (operand.compare(at, end - at, "..") == 0 && end - at == 2) return false;
    if (next == std::string::npos) break;
    at = next + 1;
  }
  return true;
}

}  // namespace

// Resolves links even for a path that does not exist yet, as with mkdir or touch. It climbs to the
// nearest existing ancestor, resolves that and appends the missing rest. With root "/w" linked to
// "/data/w", "new/a.txt" climbs from "/w/new/a.txt" to "/w" and gives "/data/w/new/a.txt".
std::optional<std::string> CommandPlanning::resolveInside(const std::string& root, const std::string& operand) {
  const std::string candidate = CommandRules::normalizedPath(root + "/" + operand);
  std::string current = candidate;
  for (;;) {
    int error = 0;
    if (const auto resolved = realPath(current, &error)) {
      return CommandRules::normalizedPath(*resolved + candidate.substr(current.size()));
    }
    // Only a missing path justifies climbing; any other error leaves the real location unknown, so
    // there is no result.
    if (error != ENOENT) return std::nullopt;
    const auto slash = current.rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    const std::string parent = slash == 0 ? "/" : current.substr(0, slash);
    if (parent == current || parent.empty()) return std::nullopt;
    current = parent;
  }
}

// Fallback for commands tokenize() refuses: expands comma groups as a shell would, so the later
// checks see the real words. "mkdir src/{a,b}/x" becomes "mkdir", "src/a/x" and "src/b/x". Returns
// nothing for text without a brace or with characters outside a small set, such as quotes, "$" or
// "*".
std::optional<std::vector<std::string>> CommandPlanning::expandBraces(std::string_view command) {
  if (utf16Length(command) > CommandRules::kMaxCommandUnits || command.find('{') == std::string_view::npos) {
    return std::nullopt;
  }
  static const Pattern wordPattern("^[A-Za-z0-9_\\-./:@+={},]+$");
  static const Pattern group("\\{[^{}]*\\}");
  static const Pattern alternative("^[A-Za-z0-9_\\-./+@]+$");
  std::vector<std::string> tokens;
  std::size_t at = 0;
  while (at < command.size()) {
    const std::size_t space = command.find(' ', at);
    const std::size_t end = space == std::string_view::npos ? command.size() : space;
    const std::string word(command.substr(at, end - at));
    at = end + 1;
    if (word.empty()) continue;
    if (!wordPattern.matches(word)) return std::nullopt;
    std::vector<std::string> expansions{""};
    for (const auto& segment : group.split(word)) {
      if (segment.text.empty()) continue;
      std::vector<std::string> alternatives;
      if (segment.isMatch) {
        const std::string inside = segment.text.substr(1, segment.text.size() - 2);
        std::size_t from = 0;
        for (;;) {
          const std::size_t comma = inside.find(',', from);
          alternatives.push_back(inside.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
          if (comma == std::string::npos) break;
          from = comma + 1;
        }
        // A shell leaves "{a}" as literal text, so a group without a comma is refused rather than
        // expanded.
        if (alternatives.size() < 2) return std::nullopt;
        for (const auto& a : alternatives) {
          if (!alternative.matches(a) || a.find("..") != std::string::npos) return std::nullopt;
        }
      } else {
        // Nested groups end here: only the innermost one matches the group pattern, leaving the
        // outer braces in plain text.
        if (segment.text.find_first_of("{},") != std::string::npos) return std::nullopt;
        alternatives.push_back(segment.text);
      }
      std::vector<std::string> next;
      for (const auto& e : expansions) {
        for (const auto& a : alternatives) next.push_back(e + a);
      }
      expansions = std::move(next);
      // Checked after each segment because every group multiplies the count: ten groups of two in
      // one word would make 1024 words.
      if (tokens.size() + expansions.size() > CommandRules::kMaxTokens) return std::nullopt;
    }
    tokens.insert(tokens.end(), expansions.begin(), expansions.end());
  }
  std::string joined;
  for (std::size_t i = 0; i < tokens.size(); ++i) joined += (i ? " " : "") + tokens[i];
  // The expanded words must pass the normal tokenizer and come back unchanged, so expansion cannot
  // let through a word that would be read differently when written out.
  const auto again = CommandRules::tokenize(joined);
  if (!again || *again != tokens) return std::nullopt;
  return tokens;
}

// True when the program is in the table, each flag is accepted and every other argument stays
// inside the workspace. Without a workspace only the checks on the text apply.
bool CommandPlanning::isWorkspaceSafe(std::string_view command, const std::optional<std::string>& workspace) {
  auto tokens = CommandRules::tokenize(command);
  if (!tokens) tokens = expandBraces(command);
  if (!tokens) return false;
  const std::string& name = tokens->front();
  // Not the app's helper name: whatever answers to it on the search path
  // is no known program (see plan()).
  static const std::set<std::string> versionQuery{"node", "npm", "npx", "python", "python3", "pip", "pip3"};
  // These programs can run arbitrary code, so just the bare version query passes, with nothing
  // after it.
  if (versionQuery.count(name)) {
    return tokens->size() == 2 && ((*tokens)[1] == "--version" || (*tokens)[1] == "-v" || (*tokens)[1] == "-V");
  }
  bool known = false;
  const Pattern* flags = flagPattern(name, known);
  if (!known) return false;
  std::vector<std::string> operands;
  for (std::size_t i = 1; i < tokens->size(); ++i) {
    const std::string& arg = (*tokens)[i];
    if (flags != nullptr && flags->matches(arg)) continue;
    if (!lexicallySafe(arg)) return false;
    // Flag values and search texts count as operands too. In "head -n 5 notes.txt" the "5" is
    // checked as a path and passes, since a missing name resolves inside the root.
    operands.push_back(arg);
  }
  if (!workspace) return true;
  const auto root = realPath(*workspace);
  if (!root) return false;
  // The closing slash keeps a sibling out: with root "/home/p", "/home/p2/x" does not start with
  // "/home/p/".
  const std::string prefix = !root->empty() && root->back() == '/' ? *root : *root + "/";
  for (const auto& operand : operands) {
    // Both sides are compared after links are resolved, so a link in the workspace that points
    // outside is refused, and a workspace reached through a link still works.
    const auto resolved = resolveInside(*workspace, operand);
    if (!resolved || !(*resolved == *root || startsWith(*resolved, prefix))) return false;
  }
  return true;
}

// ---- Package installs ---------------------------------------------------------

std::optional<PackageInstallKind> CommandPlanning::packageInstallKind(std::string_view command) {
  // Recognises the installer from the leading words, then requires every remaining word to be a
  // listed flag or a plain package name.
  const auto tokens = CommandRules::tokenize(command);
  if (!tokens) return std::nullopt;
  const auto& t = *tokens;
  const std::string t0 = t[0];
  const std::string t1 = t.size() > 1 ? t[1] : "";
  static const Pattern pipCommand("^pip3?$");
  static const Pattern pythonCommand("^python3?$");
  const auto from = [&](std::size_t index) {
    // The index is clamped to the word count, so a command that is too short yields an empty list.
    return std::vector<std::string>(t.begin() + static_cast<std::ptrdiff_t>(std::min(index, t.size())), t.end());
  };
  const auto in = [](const std::string& v, std::initializer_list<const char*> list) {
    return std::any_of(list.begin(), list.end(), [&](const char* x) { return v == x; });
  };
  std::optional<std::pair<std::vector<std::string>, PackageInstallKind>> found;
  if ((t0 == "npm" || t0 == "pnpm") && in(t1, {"install", "i", "ci", "add", "update", "up"})) {
    found = {{from(2), PackageInstallKind::npm}};
  } else if (t0 == "yarn" && t.size() == 1) {
    found = {{{}, PackageInstallKind::npm}};
  } else if (t0 == "yarn" && in(t1, {"install", "add"})) {
    found = {{from(2), PackageInstallKind::npm}};
  } else if (t0 == "bun" && in(t1, {"install", "i", "add"})) {
    found = {{from(2), PackageInstallKind::npm}};
  } else if (pipCommand.matches(t0) && t1 == "install") {
    found = {{from(2), PackageInstallKind::pip}};
  } else if (pythonCommand.matches(t0) && t1 == "-m" && t.size() >= 4 && t[2] == "pip" && t[3] == "install") {
    found = {{from(4), PackageInstallKind::pip}};
  } else if (t0 == "uv" && t1 == "pip" && t.size() >= 3 && t[2] == "install") {
    found = {{from(3), PackageInstallKind::pip}};
  } else if (t0 == "uv" && t1 == "add") {
    found = {{from(2), PackageInstallKind::pip}};
  }
  if (!found) return std::nullopt;
  static const Pattern npmFlags(
      "^(--prefix|-D|--save-dev|-E|--save-exact|-S|--save|-O|--save-optional|-P|--save-prod|--no-save|"
      "--legacy-peer-deps|--no-audit|--no-fund|--prefer-offline|--frozen-lockfile|--dev|--exact)$");
  // Allows an optional scope and a simple version, as in "@types/node@20". Paths, links and
  // "user/repo" forms do not fit, so installs from such sources are not approved on this ground.
  static const Pattern npmPackage("^(@[a-z0-9][a-z0-9._-]*\\/)?[a-z0-9][a-z0-9._-]*(@[A-Za-z0-9._+-]+)?$");
  static const Pattern pipFlags("^(-U|--upgrade|-q|--quiet)$");
  static const Pattern pipPackage("^[A-Za-z0-9][A-Za-z0-9._-]*(==[A-Za-z0-9.+-]+)?$");
  const bool npm = found->second == PackageInstallKind::npm;
  bool installsSomething = false;
  for (const auto& arg : found->first) {
    if ((npm ? npmFlags : pipFlags).matches(arg)) continue;
    if (startsWith(arg, "-") || !(npm ? npmPackage : pipPackage).matches(arg)) return std::nullopt;
    installsSomething = true;
  }
  // A bare "npm install" is accepted and takes its packages from the project, but pip and uv
  // commands must name at least one package.
  if (!npm && !installsSomething) return std::nullopt;
  return found->second;
}

// Turns off install scripts for npm and yarn, and limits pip and uv to prebuilt packages, since
// building from source runs the package's own code. A package offered only as source therefore
// fails to install.
std::map<std::string, std::string> CommandPlanning::installEnvironment(PackageInstallKind kind) {
  if (kind == PackageInstallKind::npm) {
    return {{"npm_config_ignore_scripts", "true"}, {"YARN_ENABLE_SCRIPTS", "false"}, {"YARN_IGNORE_SCRIPTS", "true"}};
  }
  return {{"PIP_ONLY_BINARY", ":all:"}, {"UV_NO_BUILD", "1"}};
}

}  // namespace corvane::commands
