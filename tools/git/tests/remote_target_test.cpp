#include "corvane/git/remote_target.h"

#include <gtest/gtest.h>

#include "corvane/agent/model/tool_failure.h"
#include "corvane/git/git_runner.h"

namespace corvane::git {
namespace {

struct AddressCase {
  const char* address;
  bool allowFile;
  std::optional<RemoteTarget> target;
  const char* message;  // when refused
};

class RemoteTargetTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(RemoteTargetTest, Parse) {
  const auto& c = GetParam();
  if (c.target) {
    EXPECT_EQ(RemoteTarget::parse(c.address, c.allowFile, "github.com"), *c.target);
    return;
  }
  try {
    RemoteTarget::parse(c.address, c.allowFile, "github.com");
    FAIL() << c.address;
  } catch (const agent::ToolFailure& e) {
    EXPECT_EQ(e.message(), c.message);
  }
}

const char* kNotHttps = "Only https addresses are supported (for example https://github.com/name/project.git).";
const char* kInvalid = "This is not a valid address. Use an https address such as https://github.com/name/project.git.";

INSTANTIATE_TEST_SUITE_P(
    Table, RemoteTargetTest,
    ::testing::Values(
        AddressCase{" https://GitHub.com/a/b.git\n", false, RemoteTarget{"https://github.com/a/b.git", "github.com", true}, ""},
        AddressCase{"https://github.com:443/a/b", false, RemoteTarget{"https://github.com/a/b", "github.com", true}, ""},
        AddressCase{"https://github.com:8443/a/b", false, RemoteTarget{"https://github.com:8443/a/b", "github.com", false}, ""},
        AddressCase{"https://gist.github.com/a", false, RemoteTarget{"https://gist.github.com/a", "gist.github.com", false}, ""},
        AddressCase{"https://example.org", false, RemoteTarget{"https://example.org/", "example.org", false}, ""},
        AddressCase{"http://github.com/a/b", false, std::nullopt, kNotHttps},
        AddressCase{"ssh://git@github.com/a/b", false, std::nullopt, kNotHttps},
        AddressCase{"ext::sh -c touch% /tmp/x", false, std::nullopt, kInvalid},
        AddressCase{"file:///srv/r.git", false, std::nullopt, kNotHttps},
        AddressCase{"file:///srv/r.git", true, RemoteTarget{"file:///srv/r.git", "", false}, ""},
        AddressCase{"https://user:pw@github.com/a/b", false, std::nullopt, "The address must not contain a user name or password."},
        AddressCase{"https://@github.com/a/b", false, std::nullopt, "The address must not contain a user name or password."},
        AddressCase{"https://github.com/a/b?x=1", false, std::nullopt, "This is not a valid repository address."},
        AddressCase{"https:///a/b", false, std::nullopt, "This is not a valid repository address."},
        AddressCase{"github.com/a/b", false, std::nullopt, kInvalid},
        AddressCase{"-uhttps://x", false, std::nullopt, kInvalid}));

struct FailureCase {
  const char* text;
  bool github;
  const char* message;
};

class FailureMessageTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailureMessageTest, Mapping) {
  const GitCommandError error({"push"}, 128, GetParam().text, "");
  const RemoteTarget target{"https://x/a", "x", GetParam().github};
  EXPECT_EQ(gitFailureMessage(error, target, "github.com"), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailureMessageTest,
    ::testing::Values(
        FailureCase{"fatal: could not read Username for 'https://github.com': terminal prompts disabled", true,
                    "GitHub refused access. Connect GitHub in the desktop settings (Settings > Desktop > GitHub) and "
                    "check that this account may use the repository."},
        FailureCase{"remote: Invalid username or password.", false,
                    "The server refused access. Only public repositories work for addresses outside github.com."},
        FailureCase{"fatal: repository 'https://x/a/' not found", false,
                    "The repository was not found. Check the address (and, for a private repository, the GitHub "
                    "connection)."},
        FailureCase{" ! [rejected]        main -> main (fetch first)", false,
                    "The online version has changes that are not here yet. Run git_pull first, then push again."},
        FailureCase{"error: Your local changes to the following files would be overwritten by merge:", false,
                    "Local changes would be overwritten. Commit them first."},
        FailureCase{"CONFLICT (content): Merge conflict in a.txt", false,
                    "The online changes and the changes here touch the same files, so they cannot be combined "
                    "automatically. Ask the user which version to keep."},
        FailureCase{"  fatal: something else  ", false, "fatal: something else"}));

TEST(FailureMessageTest, ToolFailureIsKept) {
  EXPECT_EQ(gitFailureMessage(agent::ToolFailure("There is no current branch."), std::nullopt, "github.com"),
            "There is no current branch.");
}

TEST(AddressDisplayTest, UserInformationIsTakenOut) {
  EXPECT_EQ(shownAddress("https://user:tok@example.org/a.git"), "https://example.org/a.git");
  EXPECT_EQ(shownAddress("https://tok@example.org:8443/a.git"), "https://example.org:8443/a.git");
  EXPECT_EQ(shownAddress("https://u:p@ss@example.org/a@b.git"), "https://example.org/a@b.git");
  EXPECT_EQ(shownAddress("https://example.org/a.git"), "https://example.org/a.git");
  EXPECT_EQ(shownAddress("git@github.com:team/quiz.git"), "github.com:team/quiz.git");
  EXPECT_EQ(shownAddress("deploy:secret@host:path"), "host:path");
  EXPECT_EQ(shownAddress("/srv/git/a@b.git"), "/srv/git/a@b.git");
  EXPECT_EQ(shownAddress("file:///srv/a.git"), "file:///srv/a.git");
  // A query or fragment goes too: a server's token travels there.
  EXPECT_EQ(shownAddress("https://example.org/a.git?access_token=tok"), "https://example.org/a.git");
  EXPECT_EQ(shownAddress("https://example.org/a.git#tok"), "https://example.org/a.git");
  EXPECT_EQ(shownAddress("https://u:p@example.org?tok#tok"), "https://example.org");
  EXPECT_EQ(shownAddress("deploy:secret@host:path?tok"), "host:path");
  EXPECT_EQ(shownAddress("/srv/git/a#b.git"), "/srv/git/a#b.git");
}

TEST(AddressDisplayTest, GitsWordsLoseAddressesUsersValuesAndTokens) {
  const std::string token = "ghp_" + std::string(36, 'Z');
  EXPECT_EQ(withoutSecrets("fatal: unable to access 'https://me:pw@example.org/x.git/': 403"),
            "fatal: unable to access 'https://example.org/x.git/': 403");
  EXPECT_EQ(withoutSecrets("remote: see https://" + token + "@github.com and " + token),
            "remote: see https://github.com and [hidden]");
  EXPECT_EQ(withoutSecrets("fatal: bad boolean config value 'pw' for 'status.relativepaths'"),
            "fatal: bad boolean config value '…' for 'status.relativepaths'");
  EXPECT_EQ(withoutSecrets("fatal: bad numeric config value 'pw' for 'core.abbrev' in file .git/config: invalid unit"),
            "fatal: bad numeric config value '…' for 'core.abbrev' in file .git/config: invalid unit");
  EXPECT_EQ(withoutSecrets("error: invalid value for 'gc.x': 'pw', the only allowed format is 'y'"),
            "error: invalid value for 'gc.x': '…', the only allowed format is 'y'");
  EXPECT_EQ(withoutSecrets("error: malformed value for push.default: pw"), "error: malformed value for push.default: …");
  EXPECT_EQ(withoutSecrets("fatal: unknown value for config 'protocol.version': pw"),
            "fatal: unknown value for config 'protocol.version': …");
  EXPECT_EQ(withoutSecrets("Unknown value for 'diff.submodule' config variable: 'pw'"),
            "Unknown value for 'diff.submodule' config variable: '…'");
  EXPECT_EQ(withoutSecrets("Bad notes.rewriteMode value: 'pw'"), "Bad notes.rewriteMode value: '…'");
  EXPECT_EQ(withoutSecrets("fatal: unable to access 'https://example.org/x.git?access_token=tok&a=b#f': 403"),
            "fatal: unable to access 'https://example.org/x.git': 403");
  EXPECT_EQ(withoutSecrets("fatal: 'deploy:tok@host:team/x.git' does not appear to be a git repository"),
            "fatal: 'host:team/x.git' does not appear to be a git repository");
  EXPECT_EQ(withoutSecrets("To https://u:p@ss@example.org/a@b.git?t=1\n   1..2  main -> main"),
            "To https://example.org/a@b.git\n   1..2  main -> main");
  // Ordinary words stay as they are.
  EXPECT_EQ(withoutSecrets("error: pathspec 'x.txt' did not match any file(s) known to git"),
            "error: pathspec 'x.txt' did not match any file(s) known to git");
  EXPECT_EQ(withoutSecrets("Author: Ann <ann@example.com>"), "Author: Ann <ann@example.com>");
  // A failure's description is hidden the same way.
  EXPECT_EQ(GitCommandError({"push"}, 128, "fatal: 'https://u:" + token + "@h/x' failed", "").what(),
            std::string("fatal: 'https://h/x' failed"));
}

}  // namespace
}  // namespace corvane::git
