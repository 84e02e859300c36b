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

}  // namespace
}  // namespace corvane::git
