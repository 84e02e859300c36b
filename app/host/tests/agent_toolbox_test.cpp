/*
 * Checks the choice of tools at two levels: the decisions made from a ToolSelection or its
 * settings alone, and the lists of names a toolbox's builders give for one. The lists are built
 * with a null context, since nothing is run. Several tests change one selection step by step, so
 * an expectation depends on the fields set before it as well as on the line just above.
 */
#include "host/agent_toolbox.h"

#include "corvane/office/scripts/office_python.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "corvane/files/file_tools.h"
#include "host/tests/toolbox_test_support.h"

namespace corvane::app {
namespace {

using Form = ToolFamilies::Form;

core::JSONValue settings(std::string_view json) { return core::JSONValue::parse(json); }

// Tools count as switched off only when there are entries and all of them read as off: "hidden",
// "disabled", or an "enabled" of false or "hidden". One entry that says anything else keeps the
// tools on, as do an empty object and a value that is no object. The words are case-sensitive, so
// "Disabled" does not count.
TEST(ToolSwitches, TableOfSettings) {
  EXPECT_TRUE(toolsSwitchedOff(settings(R"({"a":"hidden","b":{"enabled":false}})")));
  EXPECT_FALSE(toolsSwitchedOff(settings(R"({})")));
  EXPECT_FALSE(toolsSwitchedOff(settings(R"({"a":3})")));
  EXPECT_FALSE(toolsSwitchedOff(settings(R"({"a":{"other":1}})")));
  EXPECT_FALSE(toolsSwitchedOff(settings(R"({"a":"Disabled"})")));
  EXPECT_FALSE(toolsSwitchedOff(settings(R"({"a":"disabled","b":"enabled"})")));
  EXPECT_FALSE(toolsSwitchedOff(settings(R"([1])")));
  EXPECT_TRUE(toolsSwitchedOff(settings(R"({"a":{"enabled":"hidden"}})")));
}

// Being offline turns off integrations and local MCP and narrows git; the other families stay full
// because the folder and commands are there.
TEST(ToolFamiliesTest, OfflineWithAFolderAndCommands) {
  ToolSelection s;
  s.offline = true;
  s.hasWorkspace = true;
  s.commandsEnabled = true;
  const auto f = selectToolFamilies(s);
  EXPECT_EQ(f.files, Form::full);
  EXPECT_EQ(f.integrations, Form::off);
  EXPECT_EQ(f.commands, Form::full);
  EXPECT_EQ(f.git, Form::offline);
  EXPECT_EQ(f.office, Form::full);
  EXPECT_EQ(f.browserPages, Form::full);
  EXPECT_EQ(f.localMCP, Form::off);
  EXPECT_TRUE(f.planning);
}

// Commands are enabled here, so their Form::off shows that plan mode outranks that setting.
TEST(ToolFamiliesTest, PlanModeWithAFolder) {
  ToolSelection s;
  s.planMode = true;
  s.hasWorkspace = true;
  s.commandsEnabled = true;
  const auto f = selectToolFamilies(s);
  EXPECT_EQ(f.files, Form::planSubset);
  EXPECT_EQ(f.integrations, Form::planSubset);
  EXPECT_EQ(f.commands, Form::off);
  EXPECT_EQ(f.git, Form::off);
  EXPECT_EQ(f.office, Form::off);
  EXPECT_EQ(f.browserPages, Form::off);
  EXPECT_EQ(f.localMCP, Form::readOnly);
}

// Files shrink to the plan subset although plan mode is off: the settings alone cause it.
TEST(ToolFamiliesTest, SwitchedOffKeepsBasicsMcpAndPlanning) {
  ToolSelection s;
  s.hasWorkspace = true;
  s.commandsEnabled = true;
  s.toolSettings = settings(R"({"a":"hidden","b":{"enabled":false}})");
  const auto f = selectToolFamilies(s);
  EXPECT_EQ(f.files, Form::planSubset);
  EXPECT_EQ(f.integrations, Form::off);
  EXPECT_EQ(f.commands, Form::off);
  EXPECT_EQ(f.git, Form::off);
  EXPECT_EQ(f.office, Form::off);
  EXPECT_EQ(f.browserPages, Form::off);
  EXPECT_EQ(f.localMCP, Form::full);
  EXPECT_TRUE(f.planning);
}

// The plan subset of files comes from the missing folder here, and integrations stay full.
TEST(ToolFamiliesTest, NoFolderNotPlanMode) {
  const auto f = selectToolFamilies(ToolSelection{});
  EXPECT_EQ(f.files, Form::planSubset);
  EXPECT_EQ(f.integrations, Form::full);
  EXPECT_EQ(f.browserPages, Form::full);
  EXPECT_EQ(f.localMCP, Form::full);
  EXPECT_EQ(f.commands, Form::off);
}

using fixtures::names;

TEST(AgentToolboxTest, OfficeToolsNeedAFolderNoPlanModeAndToolsSwitchedOn) {
  AgentToolbox toolbox;
  installStandardBuilders(toolbox);
  // One tool name stands for the office family; the list is built anew on each call.
  auto offersOffice = [&](const ToolSelection& s) {
    const auto listed = names(toolbox.tools(nullptr, s));
    return std::find(listed.begin(), listed.end(), "create_local_spreadsheet") != listed.end();
  };
  ToolSelection s;
  EXPECT_FALSE(offersOffice(s));
  s.hasWorkspace = true;
  EXPECT_TRUE(offersOffice(s));
  s.offline = true;
  EXPECT_TRUE(offersOffice(s));
  s.toolSettings = settings(R"({"a":"disabled","b":{"enabled":false},"c":"hidden"})");
  EXPECT_FALSE(offersOffice(s));
  // "b" has no "enabled" and so does not read as off, which is enough to bring the tools back
  // although "a" is disabled.
  s.toolSettings = settings(R"({"a":"disabled","b":{}})");
  EXPECT_TRUE(offersOffice(s));
  s.planMode = true;
  EXPECT_FALSE(offersOffice(s));
}

// Clamped to the list's size: asked for 8 of 6 names it gives 6, so a short list fails the
// comparison and is not read past its end.
std::vector<std::string> first(const std::vector<std::string>& all, std::size_t n) {
  return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(n, all.size()))};
}

TEST(AgentToolboxTest, RunsBuildersInOrderAndTheFirstNameWins) {
  AgentToolbox empty;
  EXPECT_TRUE(empty.tools(nullptr, ToolSelection{}).empty());

  AgentToolbox toolbox;
  toolbox.builders.push_back([](const agent::ToolContext*, const ToolSelection& sel) {
    return files::FileTools::tools(sel.hasWorkspace, sel.planMode, false);
  });
  ToolSelection s;
  s.hasWorkspace = true;
  EXPECT_EQ(first(names(toolbox.tools(nullptr, s)), 8),
            (std::vector<std::string>{"ls", "read_file", "write_file", "edit_file", "glob", "grep", "move_files",
                                      "trash_file"}));
  s.planMode = true;
  EXPECT_EQ(toolbox.tools(nullptr, s).size(), 6u);
  // A second builder offering "ls" again adds nothing.
  toolbox.builders.push_back([](const agent::ToolContext*, const ToolSelection& sel) {
    // Passes false for plan mode although the selection still has it set, so this builder offers
    // the full list. The first builder's six names keep their places, and move_files and
    // trash_file follow as seventh and eighth.
    return files::FileTools::tools(sel.hasWorkspace, false, false);
  });
  EXPECT_EQ(first(names(toolbox.tools(nullptr, s)), 8),
            (std::vector<std::string>{"ls", "read_file", "write_file", "edit_file", "glob", "grep", "move_files",
                                      "trash_file"}));
}

TEST(AgentToolboxTest, OfficeToolsFollowTheGitToolsInTheirFixedOrder) {
  AgentToolbox toolbox;
  installStandardBuilders(toolbox);
  ToolSelection s;
  s.hasWorkspace = true;
  const auto all = names(toolbox.tools(nullptr, s));
  const auto office = std::find(all.begin(), all.end(), "create_local_document");
  ASSERT_NE(office, all.end());
  // Must be an ASSERT, which ends the test: with fewer than seven names left, office + 7 below
  // would pass the end.
  ASSERT_GE(all.end() - office, 7);
  EXPECT_EQ(std::vector<std::string>(office, office + 7),
            (std::vector<std::string>{"create_local_document", "edit_local_document", "create_local_spreadsheet",
                                      "edit_local_spreadsheet", "query_spreadsheet", "save_image_to_workspace",
                                      "render_local_document"}));
  const auto git = std::find_if(all.begin(), all.end(), [](const std::string& n) { return n.rfind("git_", 0) == 0; });
  ASSERT_NE(git, all.end());
  // Iterators into one vector compare by position, so the first git tool must stand before the
  // first office tool.
  EXPECT_LT(git, office);
}

TEST(AgentToolboxTest, OfficeScriptsOnlyWherePolicyAndPythonAllowThem) {
  AgentToolbox toolbox;
  installStandardBuilders(toolbox);
  ToolSelection s;
  s.hasWorkspace = true;
  const auto offered = [&] {
    const auto listed = names(toolbox.tools(nullptr, s));
    return std::find(listed.begin(), listed.end(), "run_office_python") != listed.end();
  };
  // The answer can differ between machines, so the expected value is asked of isAvailable() and
  // not written down.
  EXPECT_EQ(offered(), office::OfficePython::isAvailable(s.commandPolicy));
  s.commandPolicy.officePythonAllowed = false;
  EXPECT_FALSE(offered());
  // Allowed again first, so that the policy is not what keeps the tool away in plan mode.
  s.commandPolicy.officePythonAllowed = true;
  s.planMode = true;
  EXPECT_FALSE(offered());
}

}  // namespace
}  // namespace corvane::app
