// The headless run command offering render_local_document to a scripted
// model: the tool answer names the rendered pages and carries their images.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "corvane/core/json_value.h"
#include "corvane/agent/environment/command_admin_policy.h"
#include "corvane/office/scripts/office_python.h"
#include "corvane/office/writers/docx_writer.h"
#include "corvane/testing/agent_run.h"
#include "corvane/testing/child_command.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::office {
namespace {

using core::JSONValue;
using corvane::testing::runCommand;
using corvane::testing::toolCallTurn;

// The scripted model asks for two renders, one inside the work folder and one that climbs out of
// it. The refusal comes back as an ordinary tool answer, so the script goes on to its closing text
// and the process still exits with 0.
TEST(AgentRunRender, RendersAWordFileOfTheWorkFolder) {
  corvane::testing::TempDir temp;
  // canonical fails on a path that does not exist, so it is applied to the temp folder before the
  // work folder is appended and created.
  const auto work = std::filesystem::canonical(temp.path()) / "work";
  const auto noSuite = temp.path() / "bin";  // PATH without an office suite: our own renderers
  std::filesystem::create_directories(work);
  std::filesystem::create_directories(noSuite);
  // The stream is a temporary that closes at the end of this statement, so the document is on disk
  // before the child process starts.
  std::ofstream(work / "verslag.docx", std::ios::binary)
      << DocxWriter({}, "Corvane").document("# Verslag\n\nDe omzet steeg flink.\n");
  // Tool paths are rooted at the work folder: /verslag.docx is work/verslag.docx, while
  // /../buiten.docx points beside that folder.
  JSONValue::Array turns{toolCallTurn("c1", "render_local_document", JSONValue::object({{"path", "/verslag.docx"}})),
                         toolCallTurn("c2", "render_local_document", JSONValue::object({{"path", "/../buiten.docx"}})),
                         JSONValue::object({{"text", "Klaar."}})};
  std::ofstream(temp.path() / "script.json") << JSONValue(std::move(turns)).jsonString(false);
  // The child gets just these three variables, so neither an office suite on the caller's PATH nor
  // the caller's own HOME can change the outcome.
  const auto run = runCommand(
      {CORVANE_AGENT_RUN_PATH, "--data", (temp.path() / "data").string(), "--data-key-file",
       (temp.path() / "key").string(), "--work", work.string(), "--script", (temp.path() / "script.json").string(),
       "--prompt", "Bekijk het verslag.", "--approve", "none"},
      {.environment = {"PATH=" + noSuite.string(), "HOME=" + temp.path().string(),
                       "XDG_DATA_HOME=" + (temp.path() / "xdg").string()},
       .inheritEnvironment = false});
  const std::string& printed = run.output;
  ASSERT_EQ(run.status, 0) << printed;
  std::vector<JSONValue> answers;
  // Answers are kept in printed order, so index 0 belongs to call c1 and index 1 to c2.
  for (auto& value : run.jsonLines()) {
    if (value.string("event") == "toolAnswer") answers.push_back(std::move(value));
  }
  ASSERT_EQ(answers.size(), 2u) << printed;
  const std::string first = answers[0].member("content")->jsonString(false);
  // The content carries base64 image data, so a failure prints no more than its first 400
  // characters.
  EXPECT_NE(first.find("Gerenderd: /verslag.docx \u2192 1 pagina (met de ingebouwde weergave"), std::string::npos)
      << first.substr(0, 400);
  EXPECT_NE(first.find("data:image/jpeg;base64,"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(work / ".render" / "verslag.docx" / "verslag.pdf"));
  const std::string second = answers[1].member("content")->jsonString(false);
  EXPECT_NE(second.find("Het pad moet een bestand binnen de actieve werkmap zijn."), std::string::npos) << second;
}

TEST(AgentRunRender, RunsAnOfficeScriptWithTheCommandTools) {
  agent::CommandAdminPolicy policy;
  if (!OfficePython::isAvailable(policy)) GTEST_SKIP() << "no office Python here";
  corvane::testing::TempDir temp;
  const auto work = std::filesystem::canonical(temp.path()) / "work";
  std::filesystem::create_directories(work);
  // The script saves under a bare file name, so finding brief.docx in the work folder below shows
  // that it ran with that folder as its current directory.
  const std::string code = "import docx\nd = docx.Document()\nd.add_paragraph('Hallo')\nd.save('brief.docx')\n";
  JSONValue::Array turns{
      toolCallTurn("c1", "run_office_python", JSONValue::object({{"script", "brief.py"}, {"code", code}})),
      JSONValue::object({{"text", "Klaar."}})};
  std::ofstream(temp.path() / "script.json") << JSONValue(std::move(turns)).jsonString(false);
  const auto run = runCommand(
      {CORVANE_AGENT_RUN_PATH, "--data", (temp.path() / "data").string(), "--data-key-file",
       (temp.path() / "key").string(), "--work", work.string(), "--script", (temp.path() / "script.json").string(),
       "--prompt", "Maak een brief.", "--approve", "all", "--commands"},
      {.environment = {"PATH=/usr/bin:/bin", "HOME=" + temp.path().string(),
                       "XDG_DATA_HOME=" + (temp.path() / "xdg").string()},
       .inheritEnvironment = false});
  const std::string& printed = run.output;
  ASSERT_EQ(run.status, 0) << printed;
  // The tool's result is JSON text inside a JSON line, so its quotes are escaped in the raw output
  // and the search text has to include the backslashes.
  EXPECT_NE(printed.find(R"(\"status\":\"completed\")"), std::string::npos) << printed;
  EXPECT_TRUE(std::filesystem::exists(work / "brief.docx")) << printed;
  EXPECT_TRUE(std::filesystem::exists(work / ".velmora" / "scripts" / "brief.py"));
}

}  // namespace
}  // namespace corvane::office
