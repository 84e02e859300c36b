// The command settings store: keys per account and folder, defaults,
// patches, rules (dedup, the limit, skipped rows) and remembered choices;
// and the command environment and search path.
#include "corvane/commands/command_settings_store.h"

#include <gtest/gtest.h>

#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/commands/command_environment.h"
#include "corvane/core/data_protection.h"
#include "corvane/testing/temp_dir.h"

#include <filesystem>
#include <fstream>

namespace corvane::commands {
namespace {

using agent::AccountScope;
using agent::CommandApprovalMode;
using agent::CommandRuleKind;

// Member order matters: store is built from runtime, so runtime has to be declared first and is
// destroyed last. googletest creates a new fixture object for each test, so objects are not shared
// between tests.
class CommandSettingsStoreTest : public ::testing::Test {
 protected:
  agent::RuntimeStore runtime{std::nullopt, core::DataProtection()};
  CommandSettingsStore store{runtime};
  AccountScope scope{"u1", "nl", ""};
  std::string folder = "/work/project";
};

TEST_F(CommandSettingsStoreTest, KeysSeparateAccountsAndTreatEmptyEnvAsProduction) {
  const auto key = CommandSettingsStore::workspaceKey(scope, folder);
  EXPECT_EQ(key.size(), 71U);
  EXPECT_EQ(key, CommandSettingsStore::workspaceKey({"u1", "nl", "production"}, folder));
  EXPECT_NE(key, CommandSettingsStore::workspaceKey({"u2", "nl", ""}, folder));
  EXPECT_NE(key, CommandSettingsStore::workspaceKey({"u1", "de", ""}, folder));
  // The folder text is not normalised before it goes into the key. A trailing slash gives a
  // different key, so callers must use one spelling of a folder or its settings will not be found
  // again.
  EXPECT_NE(key, CommandSettingsStore::workspaceKey(scope, folder + "/"));
  // Unescaped, the expected text is ["a/b","\"q\""]: quotes inside a token get a backslash, while
  // the slash stays as it is.
  EXPECT_EQ(CommandSettingsStore::jsonArrayString({"a/b", "\"q\""}), "[\"a/b\",\"\\\"q\\\"\"]");
}

TEST_F(CommandSettingsStoreTest, DefaultsThenPatchesChangeOnlyTheirFields) {
  auto s = store.load(scope, folder);
  EXPECT_EQ(s.mode, CommandApprovalMode::ask);
  EXPECT_TRUE(s.useSandbox);
  EXPECT_FALSE(s.allowNetwork || s.allowPackageInstalls || s.trustAsked);
  // Fields left unset in a patch keep their stored or default value, which is why useSandbox stays
  // true and mode stays ask below.
  CommandSettingsPatch patch;
  patch.allowNetwork = true;
  s = store.update(scope, folder, patch);
  EXPECT_TRUE(s.allowNetwork);
  EXPECT_TRUE(s.useSandbox);
  EXPECT_EQ(s.mode, CommandApprovalMode::ask);
  EXPECT_FALSE(store.load({"u2", "nl", ""}, folder).allowNetwork);
  // Writes a mode that the code does not know straight into the table. Loading must fall back to
  // ask, the mode that applies without a saved row, instead of throwing.
  runtime.db().execute("UPDATE command_workspace_settings SET mode = 'weird'");
  EXPECT_EQ(store.load(scope, folder).mode, CommandApprovalMode::ask);
}

TEST_F(CommandSettingsStoreTest, RulesAreDeduplicatedSealedAndLimited) {
  const auto first = store.addRule(scope, folder, CommandRuleKind::prefix, {"npm", "test"});
  const auto again = store.addRule(scope, folder, CommandRuleKind::prefix, {"npm", "test"});
  EXPECT_EQ(first, again);
  EXPECT_EQ(store.load(scope, folder).rules.size(), 1U);
  const auto row = runtime.db().queryOne("SELECT tokens FROM command_rules");
  ASSERT_TRUE(row);
  EXPECT_THROW(store.addRule(scope, folder, CommandRuleKind::prefix, {"bash", "x.sh"}), CommandSettingsError);
  // The loop adds 199 rules, i from 1 to 199, which with the npm rule makes 200, the limit. The
  // refused bash rule must not have left a row, or the last addition here would already throw.
  for (int i = 1; i < 200; ++i) store.addRule(scope, folder, CommandRuleKind::exact, {"echo", std::to_string(i)});
  try {
    store.addRule(scope, folder, CommandRuleKind::exact, {"echo", "201"});
    FAIL();
  } catch (const CommandSettingsError& e) {
    EXPECT_STREQ(e.what(), "Too many saved command rules for this folder.");
  }
  // The search for an existing rule comes before the limit check, so repeating a saved rule in a
  // full folder returns its old id instead of an error.
  EXPECT_EQ(store.addRule(scope, folder, CommandRuleKind::prefix, {"npm", "test"}).id, first.id);
  // A row that loading skips still counts towards the limit.
  runtime.db().execute("UPDATE command_rules SET kind = 'other' WHERE id = ?", {first.id});
  EXPECT_EQ(store.load(scope, folder).rules.size(), 199U);
  // Loading now shows 199 rules, but 200 rows are still stored. The limit counts rows, so this
  // addition is refused.
  EXPECT_THROW(store.addRule(scope, folder, CommandRuleKind::exact, {"echo", "x"}), CommandSettingsError);
  // Deletion goes by id and also works for the row that loading skips. The second call finds
  // nothing and returns false.
  EXPECT_TRUE(store.deleteRule(scope, folder, first.id));
  EXPECT_FALSE(store.deleteRule(scope, folder, first.id));
}

TEST_F(CommandSettingsStoreTest, TrustProjectKeepsSandboxFlag) {
  CommandSettingsPatch patch;
  // The default is true, so false shows whether remembering the choice leaves the flag alone or
  // resets it.
  patch.useSandbox = false;
  store.update(scope, folder, patch);
  store.remember(CommandChoice{CommandChoice::TrustProject{}}, scope, folder);
  const auto s = store.load(scope, folder);
  EXPECT_EQ(s.mode, CommandApprovalMode::sandboxAuto);
  EXPECT_TRUE(s.allowPackageInstalls);
  EXPECT_TRUE(s.trustAsked);
  EXPECT_FALSE(s.useSandbox);
}

TEST_F(CommandSettingsStoreTest, ScopeValidity) {
  EXPECT_TRUE(CommandSettingsStore::isValidScope({"u", "l", ""}));
  EXPECT_FALSE(CommandSettingsStore::isValidScope({"", "l", ""}));
  EXPECT_FALSE(CommandSettingsStore::isValidScope({"u", "l", std::string(129, 'e')}));
}

TEST(CommandEnvironmentTest, BaseEnvironmentCopiesOnlyTheList) {
  // The empty HOME and the secret key are both left out, NO_COLOR is added, and with the flag
  // false the node path leaves no trace in the result.
  const auto env = CommandEnvironment::baseEnvironment(
      {{"PATH", "/usr/bin"}, {"HOME", ""}, {"AWS_SECRET_ACCESS_KEY", "x"}, {"LANG", "C.UTF-8"}}, false, "/n/node");
  EXPECT_EQ(env, (Environment{{"PATH", "/usr/bin"}, {"LANG", "C.UTF-8"}, {"NO_COLOR", "1"}}));
}

TEST(CommandEnvironmentTest, SearchPathJoinsWithoutRepeats) {
  // Empty parts and missing entries are skipped, and the first occurrence of a folder fixes its
  // position. The default path therefore adds just the folders not yet listed.
  EXPECT_EQ(CommandEnvironment::joinSearchPath({std::string("/usr/bin::/usr/bin:/opt/x"), std::nullopt,
                                                std::string(CommandSearchPath::kDefaultPath)}),
            "/usr/bin:/opt/x:/usr/local/bin:/bin:/usr/sbin:/sbin");
  CommandSearchPath path({}, false);
  EXPECT_EQ(path.resolve(std::string("/opt/y"), std::nullopt, std::nullopt), "/opt/y:" + std::string(CommandSearchPath::kDefaultPath));
}

TEST(CommandEnvironmentTest, LoginShellPathBetweenMarkers) {
  testing::TempDir dir;
  const auto shell = dir.path() / "fake-shell";
  // The path is the text between the first two markers, so the noise before and the tail after
  // must be ignored. The temporary stream closes at the end of this statement, which matters
  // because Linux refuses to execute a file still open for writing.
  std::ofstream(shell) << "#!/bin/sh\necho noise\nprintf '__VELMORA_PATH__/a:/b__VELMORA_PATH__tail__VELMORA_PATH__'\n";
  std::filesystem::permissions(shell, std::filesystem::perms::owner_all);
  EXPECT_EQ(CommandSearchPath::readLoginShellPath({{"SHELL", shell.string()}}), "/a:/b");
  // A shell that cannot be started gives an empty result, not an exception.
  EXPECT_FALSE(CommandSearchPath::readLoginShellPath({{"SHELL", "/nonexistent/shell"}}));
}

}  // namespace
}  // namespace corvane::commands
