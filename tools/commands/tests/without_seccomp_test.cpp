// Its own test program, run with a library path on which libseccomp is
// another library: no filter can be made, so no command is started in a
// sandbox without it, each time it is asked.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "corvane/agent/model/tool_failure.h"
#include "corvane/commands/command_sandbox.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::commands {
namespace {

TEST(WithoutSeccomp, NoFilterAndNoSandboxedLaunchEachTime) {
  testing::TempDir dir;
  const std::string work = std::filesystem::canonical(dir.path()).string();
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(CommandSandbox::seccompFilter(), -1);
    CommandSandbox::Options o;
    o.workspace = work;
    o.tempDir = work;
    o.argv = std::vector<std::string>{"/usr/bin/true"};
    try {
      (void)CommandSandbox::launch(o, {});
      ADD_FAILURE() << "a sandbox was launched without its filter";
    } catch (const agent::ToolFailure& e) {
      EXPECT_STREQ(e.what(), "The command sandbox is not available on this computer.");
    }
    EXPECT_FALSE(SandboxDetector::probe({}).available);
  }
}

}  // namespace
}  // namespace corvane::commands
