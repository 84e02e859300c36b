#include <gtest/gtest.h>

#include "corvane/agent/model/tool_failure.h"
#include "corvane/git/git_tools.h"
#include "git_test_support.h"

namespace corvane::git {
namespace {

using core::JSONValue;
using testsupport::writeFile;

TEST(JSTest, WritesCompactTextInBuildOrderLeavingAbsentMembersOut) {
  EXPECT_EQ(JS::object({{"a", JS::integer(1)}, {"b", JS::absent()}, {"c", JS::string("x")}}).write(),
            R"({"a":1,"c":"x"})");
  EXPECT_EQ(JS::object({{"only", JS::maybe(std::optional<std::string>())}}).write(), "{}");
  EXPECT_EQ(JS::object({{"z", JS::boolean(false)}, {"a", JS::integer(-12)}}).write(), R"({"z":false,"a":-12})");
  EXPECT_EQ(JS::strings({"x", "y"}).write(), R"(["x","y"])");
  EXPECT_EQ(JS::array({}).write(), "[]");
}

struct EscapeCase {
  std::string text;
  std::string written;
};

class JSEscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(JSEscapeTest, Literal) {
  std::string out;
  JS::escapeString(GetParam().text, out);
  EXPECT_EQ(out, GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(Table, JSEscapeTest,
                         ::testing::Values(EscapeCase{"", "\"\""},
                                           EscapeCase{std::string("\t\"\x01", 3), R"("\t\"\u0001")"},
                                           EscapeCase{"\b\f\n\r\\", R"("\b\f\n\r\\")"},
                                           EscapeCase{"\x1f", R"("\u001f")"},
                                           EscapeCase{"caf\xC3\xA9/a", "\"caf\xC3\xA9/a\""},
                                           EscapeCase{"bad\xFFtext", "\"bad\xEF\xBF\xBDtext\""}));

struct AccountCase {
  GitHubAccount account;
  bool usable;
};

class AccountTest : public ::testing::TestWithParam<AccountCase> {};

TEST_P(AccountTest, Usable) { EXPECT_EQ(GetParam().account.isUsable(), GetParam().usable); }

INSTANTIATE_TEST_SUITE_P(Table, AccountTest,
                         ::testing::Values(AccountCase{{"tok", "octo", 1}, true},
                                           AccountCase{{"tok", std::string(39, 'a'), 1}, true},
                                           AccountCase{{"tok", std::string(40, 'a'), 1}, false},
                                           AccountCase{{"tok", "oc_to", 1}, false},
                                           AccountCase{{"tok", "", 1}, false},
                                           AccountCase{{"", "octo", 1}, false},
                                           AccountCase{{std::string(511, 't'), "octo", std::nullopt}, true},
                                           AccountCase{{std::string(512, 't'), "octo", std::nullopt}, false}));

TEST(AccountTest, NoReplyAddress) {
  EXPECT_EQ((GitHubAccount{"t", "octo", 42}).noReplyEmail(), "42+octo@users.noreply.github.com");
  EXPECT_EQ((GitHubAccount{"t", "octo", std::nullopt}).noReplyEmail(), "octo@users.noreply.github.com");
}

struct GlobalIdentityCase {
  const char* name;
  std::optional<std::string> file;  // none: no .gitconfig
  GitIdentity identity;
};

std::ostream& operator<<(std::ostream& out, const GlobalIdentityCase& c) { return out << c.name; }

class GlobalIdentityTest : public ::testing::TestWithParam<GlobalIdentityCase> {};

TEST_P(GlobalIdentityTest, Read) {
  testing::TempDir home;
  if (GetParam().file) writeFile(home.path() / ".gitconfig", *GetParam().file);
  EXPECT_EQ(globalGitIdentity(home.path().string()), GetParam().identity);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GlobalIdentityTest,
    ::testing::Values(
        GlobalIdentityCase{"NoFile", std::nullopt, {}},
        GlobalIdentityCase{"QuotedName", "[user]\n\tname = \"Ann de Vries\"\n\temail = ann@example.com\n",
                           {"Ann de Vries", "ann@example.com"}},
        GlobalIdentityCase{"FirstLineWins", "[user]\nname = Ann\n[core]\nname = Core\n[ user ]\nname = Later\nemail=e@x\n",
                           {"Ann", "e@x"}},
        GlobalIdentityCase{"SubsectionAndCapitalAreOtherSections",
                           "[user \"work\"]\nname = Work\n[User]\nname = Cap\n[user]\nNAME = upper\n", {}},
        GlobalIdentityCase{"CrLfAndNoEquals", "[user]\r\nname\r\nname = Bo\r\n", {"Bo", std::nullopt}},
        GlobalIdentityCase{"IncludesAreNotFollowed", "[include]\npath = /etc/other\n[user]\nemail = a@b\n",
                           {std::nullopt, "a@b"}}));

struct IdentityCase {
  const char* name;
  std::optional<std::string> repoName, repoEmail;
  GitIdentity global;
  std::optional<GitHubAccount> account;
  std::string systemUser;
  std::pair<std::string, std::string> result;
};

std::ostream& operator<<(std::ostream& out, const IdentityCase& c) { return out << c.name; }

class CommitIdentityTest : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(CommitIdentityTest, Resolve) {
  const auto& c = GetParam();
  EXPECT_EQ(resolveCommitIdentity(c.repoName, c.repoEmail, c.global, c.account, c.systemUser), c.result);
}

const GitHubAccount kOcto{"t", "octo", 42};

INSTANTIATE_TEST_SUITE_P(
    Table, CommitIdentityTest,
    ::testing::Values(
        IdentityCase{"ProjectFirst", "P", "p@x", {"G", "g@x"}, kOcto, "sys", {"P", "p@x"}},
        IdentityCase{"EmptyProjectValuesDoNotCount", "", "", {"G", "g@x"}, kOcto, "sys", {"G", "g@x"}},
        IdentityCase{"GlobalThenAccount", std::nullopt, std::nullopt, {std::nullopt, ""}, kOcto, "sys",
                     {"octo", "42+octo@users.noreply.github.com"}},
        IdentityCase{"SystemUser", std::nullopt, std::nullopt, {}, std::nullopt, "jan.de-boer_2",
                     {"jan.de-boer_2", "jan.de-boer_2@users.noreply.localhost"}},
        IdentityCase{"SystemUserCleaned", std::nullopt, std::nullopt, {}, std::nullopt, "j\xC3\xA9 z!", {"j\xC3\xA9 z!", "jz@users.noreply.localhost"}},
        IdentityCase{"NothingLeft", std::nullopt, std::nullopt, {}, std::nullopt, "\xC3\xA9\xC3\xA9",
                     {"\xC3\xA9\xC3\xA9", "user@users.noreply.localhost"}}));

struct BranchNameCase {
  std::string name;
  bool accepted;
};

class BranchNameTest : public ::testing::TestWithParam<BranchNameCase> {};

TEST_P(BranchNameTest, Rule) {
  if (GetParam().accepted) {
    EXPECT_NO_THROW(GitRepository::checkBranchName(GetParam().name));
  } else {
    try {
      GitRepository::checkBranchName(GetParam().name);
      FAIL() << GetParam().name;
    } catch (const agent::ToolFailure& e) {
      EXPECT_EQ(e.message(), "Use a short branch name with letters, digits, - or _ (for example \"nieuwe-vragen\").");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, BranchNameTest,
                         ::testing::Values(BranchNameCase{std::string(100, 'a'), true},
                                           BranchNameCase{std::string(101, 'a'), false}, BranchNameCase{"", false},
                                           BranchNameCase{"-x", false}, BranchNameCase{".x", false},
                                           BranchNameCase{"/x", false}, BranchNameCase{"a/b", true},
                                           BranchNameCase{"release-1.0", true}, BranchNameCase{"a..b", false},
                                           BranchNameCase{"a/", false}, BranchNameCase{"x.lock", false},
                                           BranchNameCase{"x.locked", true}, BranchNameCase{"a b", false}));

TEST(StringArgumentTest, AbsentTypeAndLength) {
  const auto args = JSONValue::parse(R"({"n":null,"num":3,"two":"ab","emoji":"\u00e9\u00e9\u00e9"})");
  EXPECT_EQ(GitTools::stringArgument(args, "missing", 0, 5), std::nullopt);
  EXPECT_EQ(GitTools::stringArgument(args, "n", 1, 5), std::nullopt);
  EXPECT_EQ(GitTools::stringArgument(JSONValue("text"), "n", 1, 5), std::nullopt);
  EXPECT_EQ(GitTools::stringArgument(args, "emoji", 3, 3), "\xC3\xA9\xC3\xA9\xC3\xA9");
  const auto failure = [&](const char* key, std::size_t min, std::size_t max) {
    try {
      GitTools::stringArgument(args, key, min, max);
    } catch (const agent::ToolFailure& e) {
      return e.message();
    }
    return std::string("no failure");
  };
  EXPECT_EQ(failure("num", 0, 5), "Invalid arguments: 'num' must be a string.");
  EXPECT_EQ(failure("two", 3, 5), "Invalid arguments: 'two' must contain at least 3 character(s).");
  EXPECT_EQ(failure("two", 0, 1), "Invalid arguments: 'two' must contain at most 1 character(s).");
}

TEST(WorkspacePathTest, ComponentsAndRepositoryRelativePaths) {
  EXPECT_EQ(normalizedComponents("quiz/../quiz/"), std::vector<std::string>{"quiz"});
  EXPECT_EQ(normalizedComponents("../a/./b//c/.."), (std::vector<std::string>{"..", "a", "b"}));
  EXPECT_EQ(normalizedComponents("a/../../x"), (std::vector<std::string>{"..", "x"}));
  const std::string root = "/w";
  struct Case {
    const char* repositoryRoot;
    const char* path;
    std::optional<std::string> relative;
  };
  for (const Case& c : {Case{"/w", "/src//a.js", "src/a.js"}, Case{"/w", "\\src/a.js", "src/a.js"},
                        Case{"/w", "./src/a.js", "src/a.js"}, Case{"/w", "src/x/../a.js", "src/a.js"},
                        Case{"/w", "../x", std::nullopt}, Case{"/w", "a/../../x", std::nullopt},
                        Case{"/w/site", "site/index.html", "index.html"}, Case{"/w/site", "other/a.txt", std::nullopt},
                        Case{"/w/site", "/site", ""}, Case{"/w/site", "/sitemap/a", std::nullopt}}) {
    EXPECT_EQ(repositoryRelativePath(root, c.repositoryRoot, c.path), c.relative) << c.path;
  }
  EXPECT_EQ(repositoryRelativePath("/", "/", "/etc/x"), "etc/x");
}

}  // namespace
}  // namespace corvane::git
