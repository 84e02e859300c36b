/*
 * Checks the on/off switches a step has for the workflow's tools, servers, files and images.
 * StepResources says what the workflow offers, StepSwitches::read combines that with a step's
 * config into maps of switches, and write turns the maps back into config keys. Tools are stored
 * by their setting, the other three as lists of what is disabled. The tests go through these
 * stages in that order.
 */
#include "workflows/graph/step_switches.h"

#include <gtest/gtest.h>

namespace corvane::workflows {
namespace {

using core::JSONObject;
using core::JSONValue;

JSONObject obj(std::string_view text) { return *JSONValue::parse(text).objectValue(); }

// Servers come in four forms: plain, switched off with a boolean, with a text in place of the
// boolean, and without an id.
StepResources workflowAB() {
  StepResources w;
  w.tools = {{"A", "enabled"}, {"B", "auto"}, {"C", "disabled"}};
  w.servers = {obj(R"({"id":"s1","name":"One"})"), obj(R"({"id":"s2","enabled":false})"),
               obj(R"({"id":"s3","enabled":"no"})"), obj(R"({"name":"nameless"})")};
  w.files = {"f1", "f2"};
  w.images = {"i1"};
  return w;
}

// Writes into an empty config, so the result holds just what write adds; the stored config is
// passed separately.
JSONObject saved(const StepSwitches& s, std::string_view stored) {
  JSONObject config;
  s.write(config, obj(stored), workflowAB());
  return config;
}

TEST(StepSwitchesTest, ActiveToolsAndServers) {
  const StepResources w = workflowAB();
  EXPECT_EQ(w.activeTools(), (std::vector<std::string>{"A", "B"}));
  const auto servers = w.activeServers();
  ASSERT_EQ(servers.size(), 3U);  // "enabled": false is left out, a text is not
  EXPECT_EQ(serverId(servers[1]), "s3");
  EXPECT_EQ(serverId(servers[2]), "");
}

TEST(StepSwitchesTest, ReadingAStepsConfig) {
  const StepResources w = workflowAB();
  const StepSwitches none = StepSwitches::read({}, w);
  EXPECT_EQ(none.toolsOn, (std::map<std::string, bool>{{"A", true}, {"B", true}}));
  // The nameless server is active but has no id to be switched by, so three active servers give
  // two switches.
  EXPECT_EQ(none.serversOn, (std::map<std::string, bool>{{"s1", true}, {"s3", true}}));
  EXPECT_EQ(none.filesOn, (std::map<std::string, bool>{{"f1", true}, {"f2", true}}));
  // Settings naming only A leave B off.
  const StepSwitches onlyA = StepSwitches::read(obj(R"({"toolSettings":{"A":"auto","x":3}})"), w);
  EXPECT_EQ(onlyA.toolsOn, (std::map<std::string, bool>{{"A", true}, {"B", false}}));
  const StepSwitches off = StepSwitches::read(
      obj(R"({"disabledMcpServers":["s3"],"disabledBestandsNamen":["f2","gone"],"disabledAfbeeldingNamen":[1]})"), w);
  EXPECT_FALSE(off.serversOn.at("s3"));
  EXPECT_FALSE(off.filesOn.at("f2"));
  EXPECT_TRUE(off.imagesOn.at("i1"));  // a list that is not all texts counts as empty
}

TEST(StepSwitchesTest, WritingTheSwitches) {
  struct Case {
    const char* name;
    // A tool missing from this map counts as on, as the empty maps in the table rely on.
    std::map<std::string, bool> tools;
    const char* stored;
    const char* expected;
  };
  const Case cases[] = {
      {"all on, nothing stored", {}, "{}", "{}"},
      {"B off", {{"B", false}}, "{}", R"({"toolSettings":{"A":"enabled","B":"disabled"}})"},
      {"all on again", {{"A", true}, {"B", true}}, R"({"toolSettings":{"A":"enabled","B":"disabled"}})", "{}"},
      {"a stored entry enabling another tool keeps the settings", {},
       R"({"toolSettings":{"Z":"enabled","Y":"disabled","N":4}})",
       R"({"toolSettings":{"A":"enabled","B":"auto","Y":"disabled","Z":"enabled"}})"},
  };
  // In the last row Z is enabled by the step though the workflow lacks it, so the settings are
  // kept: A and B are written with the workflow's own values, Y and Z stay, and the number N goes.
  for (const Case& c : cases) {
    StepSwitches s;
    s.toolsOn = c.tools;
    EXPECT_EQ(JSONValue(saved(s, c.stored)), JSONValue::parse(c.expected)) << c.name;
  }
  StepSwitches s;
  // "gone" is off as well but is no server of the workflow, so it is not written.
  s.serversOn = {{"s3", false}, {"gone", false}};
  s.filesOn = {{"f1", false}};
  s.imagesOn = {{"i1", false}};
  EXPECT_EQ(JSONValue(saved(s, "{}")),
            JSONValue::parse(R"({"disabledMcpServers":["s3"],"disabledBestandsNamen":["f1"],"disabledAfbeeldingNamen":["i1"]})"));
}

}  // namespace
}  // namespace corvane::workflows
