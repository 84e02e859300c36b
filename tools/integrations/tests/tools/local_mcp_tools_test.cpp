// The local MCP servers' tools as a run gets them through IntegrationTools:
// real child processes of the scripted stdio server under the manager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/runner/mcp_tool_error.h"
#include "corvane/core/clock.h"
#include "corvane/integrations/mcp/local_mcp_manager.h"
#include "corvane/integrations/tools/integration_tools.h"
#include "../mcp/mcp_test_support.h"
#include "tool_test_support.h"

namespace corvane::integrations {
namespace {

using namespace std::chrono_literals;
using core::JSONValue;

using testing::fake;

using testing::names;

// Returns a reference into the given vector, so the caller must keep that vector in a variable;
// passing a temporary would leave the reference dangling. A missing name throws, which fails the
// test with the name instead of reading past the end.
const IntegrationTools::Tool& named(const std::vector<IntegrationTools::Tool>& tools, const std::string& name) {
  for (const auto& tool : tools)
    if (tool->name() == name) return tool;
  throw std::runtime_error("no tool " + name);
}

class LocalMCPToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The "large" script offers long and echo, the "normal" one echo and slow. Both have an echo,
    // so the tests can tell whether a call or a kind belongs to the right server.
    manager->launch({"alpha", "fake", "Alpha", {"tools"}, true}, fake("large"));
    manager->launch({"beta.srv", "fake", "Beta", {"tools"}, true}, fake("normal"));
    // Runs the same script as beta.srv and differs in its second field, "desktop-commander", which
    // is what keeps its tools out of the list.
    manager->launch({"commander", "desktop-commander", "Commander", {"tools"}, true}, fake("normal"));
    // Running but never asked for, so its tools would appear only if the choice were ignored.
    manager->launch({"left-out", "fake", "Not chosen", {"tools"}, true}, fake("normal"));
  }

  // Must stand before the manager: members are initialised in the order of declaration and the
  // manager's initialiser uses the clock.
  core::ManualClock clock;
  std::shared_ptr<LocalMCPManager> manager = LocalMCPManager::create({}, 10s, clock);
  agent::ToolContext context{nullptr};
};

TEST_F(LocalMCPToolsTest, OffersTheChosenRunningServersToolsByTheirAgentNames) {
  // Listed order, each server once; unknown, stopped, unlisted and
  // desktop-commander servers give nothing.
  manager->launch({"stopped", "fake", "Stopped", {"tools"}, true}, fake("normal"));
  manager->stop("stopped");
  const auto tools = IntegrationTools::localMCPTools(
      manager, {"beta.srv", "nobody", "alpha", "beta.srv", "commander", "stopped"}, false);
  // Servers follow the order of the request, not of launching, and the second "beta.srv" adds
  // nothing. The dot in the id becomes an underscore in the tool name: beta.srv and echo give
  // beta_srv__echo.
  EXPECT_EQ(names(tools), (std::vector<std::string>{"beta_srv__echo", "beta_srv__slow", "alpha__long", "alpha__echo"}));
  EXPECT_EQ(named(tools, "alpha__long")->definition().description, "Answers at length");
  EXPECT_EQ(named(tools, "beta_srv__echo")->kind(), agent::ToolKind::readOnly);
  // The same tool name as on beta.srv but another kind, so a kind found for one server must not be
  // reused for another by name.
  EXPECT_EQ(named(tools, "alpha__echo")->kind(), agent::ToolKind::unknown);
  EXPECT_TRUE(IntegrationTools::localMCPTools(manager, {}, false).empty());
  // Without a manager the list is empty; it is not an error.
  EXPECT_TRUE(IntegrationTools::localMCPTools(nullptr, {"alpha"}, false).empty());
}

// The last argument is the offline switch. It wins over the choice of servers, although both named
// here are running.
TEST_F(LocalMCPToolsTest, TheOfflineSwitchGivesNothingEvenWithServersRunning) {
  EXPECT_TRUE(IntegrationTools::localMCPTools(manager, {"alpha", "beta.srv"}, true).empty());
}

TEST_F(LocalMCPToolsTest, ACallGoesToItsOwnServer) {
  const auto tools = IntegrationTools::localMCPTools(manager, {"alpha", "beta.srv"}, false);
  const auto output = named(tools, "beta_srv__echo")->run(JSONValue::parse(R"({"q":"hi"})"), context);
  EXPECT_FALSE(output.isError);
  EXPECT_EQ(*output.content.stringValue(), R"({"q":"hi"})");
  // "long" exists only on alpha; beta's tools never reach alpha's process.
  const auto answer = named(tools, "alpha__long")->run(JSONValue::parse(R"({"n":5})"), context);
  // For n = 5 the script answers "a", three times "y" and "z", so both ends of an answer can be
  // recognised. The cut test below builds on this.
  EXPECT_EQ(*answer.content.stringValue(), "ayyyz");
}

struct CutCase {
  int length;
  bool cut;
};

// Takes WithParamInterface and not TestWithParam, because the fixture already derives from Test
// and a second Test base would be ambiguous.
class LocalMCPToolsCutTest : public LocalMCPToolsTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(LocalMCPToolsCutTest, AnswersAreCutToSize) {
  const auto tools = IntegrationTools::localMCPTools(manager, {"alpha"}, false);
  const int n = GetParam().length;
  const auto output = named(tools, "alpha__long")->run(JSONValue::object({{"n", n}}), context);
  const std::string text = *output.content.stringValue();
  // Rebuilds the server's answer of n characters: the two end letters and n - 2 times "y" between
  // them.
  const std::string whole = "a" + std::string(static_cast<std::size_t>(n - 2), 'y') + "z";
  if (!GetParam().cut) {
    EXPECT_EQ(text, whole);
    return;
  }
  const std::string notice =
      "\n\n[Tool output truncated: " + std::to_string(n - 32000) + " characters omitted. Narrow the query.]\n\n";
  // The first 28000 and the last 4000 characters stay, together the 32000 that fit uncut. At n =
  // 32001 the notice reports 1 character omitted, at 250000 it reports 218000.
  EXPECT_EQ(text, whole.substr(0, 28000) + notice + whole.substr(whole.size() - 4000));
}

INSTANTIATE_TEST_SUITE_P(Lengths, LocalMCPToolsCutTest,
                         ::testing::Values(CutCase{32000, false}, CutCase{32001, true}, CutCase{250000, true}));

// The tool objects outlive the server they came from, so the stop is noticed at the call. The
// message carries the server id with its dot, not the agent name of the tool.
TEST_F(LocalMCPToolsTest, AServerThatStoppedAfterTheListFailsItsToolWithTheManagersText) {
  const auto tools = IntegrationTools::localMCPTools(manager, {"beta.srv"}, false);
  manager->stop("beta.srv");
  try {
    named(tools, "beta_srv__echo")->run(JSONValue::object(), context);
    ADD_FAILURE() << "no error";
  } catch (const agent::MCPToolError& e) {
    EXPECT_EQ(e.message(), "Server 'beta.srv' not found");
  }
}

}  // namespace
}  // namespace corvane::integrations
