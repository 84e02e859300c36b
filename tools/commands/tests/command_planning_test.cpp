// Planning: automatic sandboxed runs, rules, the network guess, offline
// mode, the trust offer, workspace-safe commands and package installs.
#include "corvane/commands/command_planning.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "corvane/testing/temp_dir.h"

namespace corvane::commands {
namespace {

using agent::CommandAdminPolicy;
using agent::CommandApprovalMode;
using agent::CommandWorkspaceSettings;
using agent::DesktopCommand;
using agent::SandboxInfo;

// Checks how a command line, the workspace settings, the admin policy and the detected sandbox
// combine into one plan: sandboxed or not, network or not, run at once or ask first. The planning
// tests build settings with one helper, change single fields and read the plan; the trust offer is
// a second step that takes a finished plan together with the same kind of inputs. The later tests
// call the text classifiers directly, without a plan. No command is started, and only the
// workspace-safe test writes to disk, because it needs a real symlink.
const SandboxInfo kSandbox{true, "linux-bwrap", std::nullopt};
const SandboxInfo kNoSandbox{false, std::nullopt, "not_working"};

CommandWorkspaceSettings settings(CommandApprovalMode mode, bool useSandbox, bool allowNetwork) {
  CommandWorkspaceSettings s;
  s.workspace = "/nonexistent-work";
  s.mode = mode;
  s.useSandbox = useSandbox;
  s.allowNetwork = allowNetwork;
  return s;
}

TEST(CommandPlanningTest, SandboxAutoWithoutNetworkAsksForNetworkLookingCommands) {
  // The settings deny network, yet a push looks like it needs it. The plan keeps the sandbox,
  // opens the network and gives up automatic approval, so the user decides.
  const auto plan = CommandPlanning::plan("git push", settings(CommandApprovalMode::sandboxAuto, true, false),
                                          CommandAdminPolicy{}, kSandbox);
  EXPECT_TRUE(plan.sandboxed);
  EXPECT_TRUE(plan.network);
  EXPECT_EQ(plan.networkRequested, true);
  EXPECT_FALSE(plan.autoApproval);
}

TEST(CommandPlanningTest, TrustedFolderMatchesRulesOrOffersThem) {
  auto s = settings(CommandApprovalMode::trusted, false, false);
  // The rule covers the first two tokens, so "npm test --watch" is approved by it, with the extra
  // option ignored.
  s.rules.push_back({"r", agent::CommandRuleKind::prefix, {"npm", "test"}, 0});
  auto plan = CommandPlanning::plan("npm test --watch", s, CommandAdminPolicy{}, kSandbox);
  EXPECT_EQ(plan.autoApproval, DesktopCommand::Approval::rule);
  EXPECT_FALSE(plan.sandboxed);
  // A pipe cannot be expressed as a rule. The options are then present but empty, which differs
  // from the absent options the offline test expects.
  plan = CommandPlanning::plan("ls | wc", s, CommandAdminPolicy{}, kSandbox);
  ASSERT_TRUE(plan.ruleOptions);
  EXPECT_TRUE(plan.ruleOptions->empty());
}

// The helper's name in the command text grants nothing: the model wrote it,
// and the search path decides which program answers to it.
TEST(CommandPlanningTest, HelperNamedCommandIsPlannedLikeAnyOther) {
  // Commands are enabled here, but automatic approval is not.
  const CommandAdminPolicy noAuto(true, false, std::nullopt, false);
  for (const char* command : {"velmora-python make_report.PY", "velmora-python --version"}) {
    auto plan = CommandPlanning::plan(command, settings(CommandApprovalMode::ask, false, true), noAuto, kSandbox);
    EXPECT_FALSE(plan.autoApproval) << command;
    // Comparing whole plans, not single fields, shows that the helper's name changes nothing the
    // plan's equality covers.
    EXPECT_EQ(plan, CommandPlanning::plan("other-tool make_report.PY", settings(CommandApprovalMode::ask, false, true),
                                          noAuto, kSandbox))
        << command;
    plan = CommandPlanning::plan(command, settings(CommandApprovalMode::trusted, true, false), CommandAdminPolicy{},
                                 kSandbox);
    EXPECT_FALSE(plan.autoApproval) << command;
  }
  // The script check does recognise the helper's name, with the extension in either case, but not
  // inline code after -c. The plans above show that this recognition brings no approval.
  EXPECT_TRUE(CommandPlanning::isAppPythonScript("velmora-python make_report.PY"));
  EXPECT_FALSE(CommandPlanning::isAppPythonScript("velmora-python -c x"));
}

TEST(CommandPlanningTest, SandboxAutoWithoutSandboxAsks) {
  const auto plan = CommandPlanning::plan("npm test", settings(CommandApprovalMode::sandboxAuto, true, false),
                                          CommandAdminPolicy{}, kNoSandbox);
  EXPECT_EQ(plan.effectiveMode, CommandApprovalMode::ask);
  EXPECT_FALSE(plan.sandboxed);
  // Nothing can hold an unsandboxed command off the network, so the plan says network is on
  // although the settings deny it.
  EXPECT_TRUE(plan.network);
  EXPECT_FALSE(plan.offerSandboxAuto);
}

TEST(CommandPlanningTest, OfflineKeepsCommandsOffTheNetwork) {
  CommandAdminPolicy offline;
  offline.offline = true;
  auto s = settings(CommandApprovalMode::ask, true, false);
  // Installs are allowed on purpose: offline mode has to win over that setting, leaving the
  // install sandboxed, without network and unapproved.
  s.allowPackageInstalls = true;
  auto plan = CommandPlanning::plan("npm install left-pad", s, offline, kSandbox);
  EXPECT_TRUE(plan.sandboxed);
  EXPECT_FALSE(plan.network);
  EXPECT_FALSE(plan.autoApproval);
  // With no sandbox, offline mode cannot be enforced. The plan warns instead, withholds the rule
  // options and drops from trusted to ask.
  plan = CommandPlanning::plan("npm test", settings(CommandApprovalMode::trusted, false, false), offline, kNoSandbox);
  EXPECT_EQ(plan.offlineNetworkWarning, true);
  EXPECT_FALSE(plan.ruleOptions);
  EXPECT_EQ(plan.effectiveMode, CommandApprovalMode::ask);
}

TEST(CommandPlanningTest, DisabledCommandsNeverApproveAutomatically) {
  const CommandAdminPolicy off(false, false, std::nullopt, false);
  // Sandbox-auto falls back to ask when commands are disabled, while the sandbox itself stays on.
  // The trust offer is withheld as well, even for settings in ask mode.
  const auto plan = CommandPlanning::plan("ls", settings(CommandApprovalMode::sandboxAuto, true, false), off, kSandbox);
  EXPECT_FALSE(plan.autoApproval);
  EXPECT_EQ(plan.effectiveMode, CommandApprovalMode::ask);
  EXPECT_TRUE(plan.sandboxed);
  const auto offered = CommandPlanning::applyTrustOffer(plan, settings(CommandApprovalMode::ask, true, false), off,
                                                        kSandbox, "tenant");
  EXPECT_FALSE(offered.trustOffer);
}

TEST(CommandPlanningTest, TrustOfferOnceAndWhyNot) {
  auto s = settings(CommandApprovalMode::ask, true, true);
  auto plan = CommandPlanning::plan("npm test", s, CommandAdminPolicy{}, kSandbox);
  EXPECT_EQ(plan.offerSandboxAuto, true);
  // The trust offer takes the place of the sandbox-auto offer, so the user sees one of them, not
  // both.
  auto offered = CommandPlanning::applyTrustOffer(plan, s, CommandAdminPolicy{}, kSandbox, "tenant");
  EXPECT_EQ(offered.trustOffer, DesktopCommand::TrustOffer::available);
  EXPECT_FALSE(offered.offerSandboxAuto);
  // Once the question has been asked it is not repeated, and the plan's own sandbox-auto offer
  // comes through unchanged.
  s.trustAsked = true;
  offered = CommandPlanning::applyTrustOffer(plan, s, CommandAdminPolicy{}, kSandbox, "tenant");
  EXPECT_FALSE(offered.trustOffer);
  EXPECT_EQ(offered.offerSandboxAuto, true);
  s.trustAsked = false;
  const CommandAdminPolicy noAuto(true, false, std::nullopt, false);
  // The policy and plan are the same in both calls; only the last argument differs. "tenant"
  // blames the admin, "ask" the device.
  EXPECT_EQ(CommandPlanning::applyTrustOffer(plan, s, noAuto, kSandbox, "tenant").trustOffer,
            DesktopCommand::TrustOffer::adminDisabled);
  EXPECT_EQ(CommandPlanning::applyTrustOffer(plan, s, noAuto, kSandbox, "ask").trustOffer,
            DesktopCommand::TrustOffer::deviceDisabled);
}

TEST(CommandPlanningTest, NetworkPatterns) {
  // Bare "yarn" counts because it installs, and it is also found behind "&&", so the guess looks
  // past the first command.
  for (const char* yes : {"yarn", "cd app && yarn", "npm install", "pip3 install x", "curl http://x", "npx vite",
                          "git clone x", "uv run a.py", "go mod download"}) {
    EXPECT_TRUE(CommandPlanning::needsNetwork(yes)) << yes;
  }
  // "yarnish" guards the word boundary. "npm test" and "git status" show that the program alone is
  // not enough: its subcommand counts.
  for (const char* no : {"yarnish", "npm test", "git status", "ls -la"}) {
    EXPECT_FALSE(CommandPlanning::needsNetwork(no)) << no;
  }
}

TEST(WorkspaceSafeTest, OperandsStayInside) {
  testing::TempDir dir;
  // The temporary folder may itself be reached through a symlink; the resolved form keeps its
  // operands comparable with the root.
  const auto root = std::filesystem::canonical(dir.path());
  std::filesystem::create_directories(root / "src");
  std::ofstream(root / "src" / "a.txt") << "x";
  // The link lies inside the root but its target lies outside, so a check of the spelling alone
  // would accept it.
  std::filesystem::create_symlink("/etc/hostname", root / "link");
  const std::string w = root.string();
  for (const char* yes : {"ls -la src", "mkdir -p new/dir", "cat src/a.txt", "grep -n needle --color=never src",
                          "node --version", "echo {a,b}", "mkdir -p src/{components,hooks}", "pwd", "wc -l src/a.txt"}) {
    EXPECT_TRUE(CommandPlanning::isWorkspaceSafe(yes, w)) << yes;
  }
  // Escapes are tried in several spellings: absolute, home, parent steps in the middle, a drive
  // prefix, a value after "=" and a link. A brace list must be flat with at least two filled
  // entries, so {a,b} passes above while {a}, {a,} and nested braces do not.
  for (const char* no : {"ls -la /etc", "cat ~/.zshrc", "cat ../x", "cat a/../../x", "cat C:stuff", "cat x=../y",
                         "cat link", "grep -n needle --color=always src", "find . -name x -delete", "node -v extra",
                         "node app.js", "echo {a}", "echo {a,}", "echo {a,{b,c}}", "rm x", "ls | wc"}) {
    EXPECT_FALSE(CommandPlanning::isWorkspaceSafe(no, w)) << no;
  }
  // The same command was refused above; without a workspace folder the link does not count against
  // it.
  EXPECT_TRUE(CommandPlanning::isWorkspaceSafe("cat link", std::nullopt));
}

TEST(PackageInstallTest, RecognisedAndNot) {
  for (const char* yes : {"npm install", "npm i react -D", "pnpm add @scope/pkg@1.2.3", "yarn", "yarn add lodash",
                          "bun add zod", "npm ci"}) {
    EXPECT_EQ(CommandPlanning::packageInstallKind(yes), PackageInstallKind::npm) << yes;
  }
  for (const char* yes : {"pip install requests==2.31.0", "pip3 install -U numpy", "python3 -m pip install numpy",
                          "uv pip install numpy", "uv add numpy"}) {
    EXPECT_EQ(CommandPlanning::packageInstallKind(yes), PackageInstallKind::pip) << yes;
  }
  // Near misses: a local path, an upper-case package name, an option that turns install scripts
  // back on, a requirements file, a range instead of "==", and installs that name no package.
  for (const char* no : {"npm install ./local-pkg", "npm install Lodash", "npm install lodash --ignore-scripts=false",
                         "npm run build", "yarn upgrade", "pip install -r requirements.txt", "pip install -U",
                         "pip install numpy>=1", "python -m pip install", "pip download numpy"}) {
    EXPECT_FALSE(CommandPlanning::packageInstallKind(no)) << no;
  }
  EXPECT_EQ(CommandPlanning::installEnvironment(PackageInstallKind::pip).size(), 2U);
}

}  // namespace
}  // namespace corvane::commands
