// The headless run command with a scripted model creating a workbook with
// create_local_spreadsheet, asking it a question with query_spreadsheet, and
// running into the office tools' refusals, in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "corvane/core/json_value.h"
#include "corvane/testing/agent_run.h"
#include "corvane/testing/child_command.h"
#include "corvane/testing/file_text.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::office {
namespace {

using core::JSONValue;
using corvane::testing::readFile;
using corvane::testing::toolCallTurn;
using corvane::testing::writeFile;

// Gives each test its own temporary folder, with the app's data, key, script and trash beside the
// work folder. Tests can therefore check exactly what a run leaves in work.
class AgentRunOfficeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work = std::filesystem::canonical(temp.path()) / "work";
    std::filesystem::create_directories(work);
    std::filesystem::create_directories(temp.path() / "data");
  }

  // Plays the scripted turns through the real command and returns the tool answers by call id.
  // Each call overwrites script.json but keeps the work and data folders, so several runs in one
  // test build on the same files.
  std::map<std::string, std::string> run(JSONValue::Array turns, std::string* all = nullptr) {
    writeFile(temp.path() / "script.json", JSONValue(std::move(turns)).jsonString(false));
    // XDG_DATA_HOME points into the temporary folder, so replaced files land in a trash that the
    // tests can inspect, not in that of the user running them.
    const auto run = corvane::testing::runCommand(
        {CORVANE_AGENT_RUN_PATH, "--data", (temp.path() / "data").string(), "--data-key-file",
         (temp.path() / "key").string(), "--work", work.string(), "--script", (temp.path() / "script.json").string(),
         "--prompt", "Maak een cijferlijst."},
        {.environment = {"XDG_DATA_HOME=" + (temp.path() / "xdg").string()}});
    // EXPECT instead of ASSERT, because ASSERT only works in functions that return void.
    EXPECT_EQ(run.status, 0) << run.output;
    if (all != nullptr) *all = run.output;
    return corvane::testing::toolAnswerTexts(run.jsonLines());
  }

  corvane::testing::TempDir temp;
  std::filesystem::path work;
};

// Class A has the marks 6 and 8 and class B has a single 5, so grouping by Klas gives averages of
// 7 and 5.
const char* kSheets =
    R"j([{"name":"Cijfers","rows":[["Naam","Klas","Rekenen"],["Ana","A",6],["Bo","A",8],["Cas","B",5]]}])j";

// The five calls share one run, and that matters: c3 may replace the workbook because c1 created
// it in the same run. The last two calls must be refused without ending the run.
TEST_F(AgentRunOfficeTest, CreatesAWorkbookAsksItAQuestionAndReplacesIt) {
  std::string all;
  const auto answers = run(
      {
          toolCallTurn("c1", "create_local_spreadsheet",
                       JSONValue::object({{"path", "/cijfers.xlsx"}, {"sheets", JSONValue::parse(kSheets)}})),
          toolCallTurn("c2", "query_spreadsheet",
                       JSONValue::parse(R"j({"path":"/cijfers.xlsx","groupBy":["Klas"],)j"
                                        R"j("aggregates":[{"fn":"avg","column":"Rekenen"}]})j")),
          // Sent as JSON text, as some models do.
          toolCallTurn("c3", "create_local_spreadsheet",
                       JSONValue(JSONValue::object(
                                     {{"path", "/cijfers.xlsx"},
                                      {"sheets", JSONValue::parse(R"j([{"name":"Twee","rows":[["x"],[2]]}])j")}})
                                     .jsonString(false))),
          toolCallTurn("c4", "query_spreadsheet", JSONValue::parse(R"j({"path":"/../buiten.csv"})j")),
          toolCallTurn("c5", "create_local_spreadsheet", JSONValue::parse(R"j({"path":"/leeg.xlsx","sheets":[]})j")),
          JSONValue::object({{"text", "Klaar."}}),
      },
      &all);
  // Stops the test here when an answer is missing, since at() would otherwise throw. The closing
  // text turn is not a tool call and adds no answer.
  ASSERT_EQ(answers.size(), 5u) << all;
  // rfind with position 0 tests for a prefix, so the details after the bracket may vary.
  EXPECT_EQ(answers.at("c1").rfind("Opgeslagen in de lokale werkmap: /cijfers.xlsx (", 0), 0u) << answers.at("c1");
  EXPECT_NE(answers.at("c2").find("Berekend door de app"), std::string::npos) << answers.at("c2");
  // Checks that a table row for group A is present, not the computed average itself.
  EXPECT_NE(answers.at("c2").find("| A"), std::string::npos) << answers.at("c2");
  EXPECT_EQ(answers.at("c3").rfind("Bijgewerkt: /cijfers.xlsx (", 0), 0u) << answers.at("c3");
  // The path climbs out of the work folder with "..", and the answer must be the refusal, whether
  // or not such a file exists.
  EXPECT_EQ(answers.at("c4"), "Error: Het pad moet binnen de actieve werkmap blijven.");
  EXPECT_EQ(answers.at("c5").rfind("Error: the arguments for create_local_spreadsheet do not have the right shape", 0),
            0u)
      << answers.at("c5");

  // The first version is in the trash, the second in the folder, nothing else.
  EXPECT_TRUE(std::filesystem::is_regular_file(temp.path() / "xdg" / "Trash" / "files" / "cijfers.xlsx"));
  // Comparing the full list also proves that the refused c5 left no leeg.xlsx behind.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(work)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"cijfers.xlsx"});
}

// The file is put there before the run starts, so it counts as the user's own. The same call that
// succeeds in the previous test must now fail and leave the content as it was.
TEST_F(AgentRunOfficeTest, NeverOverwritesAFileTheRunDidNotCreate) {
  writeFile(work / "cijfers.xlsx", "van de gebruiker");
  const auto answers = run({
      toolCallTurn("c1", "create_local_spreadsheet",
                   JSONValue::object({{"path", "/cijfers.xlsx"}, {"sheets", JSONValue::parse(kSheets)}})),
      JSONValue::object({{"text", "Klaar."}}),
  });
  EXPECT_EQ(answers.at("c1"),
            "Error: Er bestaat al een bestand /cijfers.xlsx; de app overschrijft geen bestanden. Kies een nieuwe "
            "naam.");
  EXPECT_EQ(readFile(work / "cijfers.xlsx"), "van de gebruiker");
}

TEST_F(AgentRunOfficeTest, ImageDownloadsFromTheLocalNetworkAreRefused) {
  // One run per address: the run stops a turn that keeps failing the same way.
  const char* sources[] = {"https://127.0.0.1:9/a.png",     "https://[::1]/a.png",    "https://localhost/a.png",
                           "https://169.254.169.254/a.png", "https://10.1.2.3/a.png", "https://[::ffff:7f00:1]/a.png"};
  for (const char* source : sources) {
    const auto answers =
        run({toolCallTurn("c1", "save_image_to_workspace", JSONValue::object({{"source", source}, {"path", "/a.png"}})),
             JSONValue::object({{"text", "Klaar."}})});
    EXPECT_EQ(answers.at("c1"), "Error: Afbeeldingen van het lokale netwerk kunnen niet worden opgeslagen.") << source;
  }
  // A public host over plain http gets a different answer, which shows that the scheme is refused
  // separately from the local addresses.
  const auto answers =
      run({toolCallTurn("h", "save_image_to_workspace",
                        JSONValue::object({{"source", "http://example.org/a.png"}, {"path", "/http.png"}})),
           JSONValue::object({{"text", "Klaar."}})});
  EXPECT_EQ(answers.at("h"),
            "Error: Onbekende afbeelding: geef een bestand-id van een gegenereerde afbeelding uit deze sessie of een "
            "https-URL.");
  // All seven runs shared this folder, so one check at the end covers every refused download.
  EXPECT_TRUE(std::filesystem::is_empty(work));
}

// "Jan" occurs twice in the document. The edit that expects 1 must change nothing, so that the
// next one still finds 2 and succeeds.
TEST_F(AgentRunOfficeTest, EditsAWordDocumentOnlyWhenTheCountsMatch) {
  std::string all;
  const auto answers = run(
      {
          toolCallTurn("d1", "create_local_document",
                       JSONValue::object({{"path", "/brief.docx"}, {"content", "# Brief\n\nBeste Jan, dank Jan.\n"}})),
          toolCallTurn("d2", "edit_local_document",
                       JSONValue::parse(R"j({"source":"/brief.docx","replacements":)j"
                                        R"j([{"oldText":"Jan","newText":"Piet","expectedCount":1}]})j")),
          toolCallTurn("d3", "edit_local_document",
                       JSONValue::parse(R"j({"source":"/brief.docx","replacements":)j"
                                        R"j([{"oldText":"Jan","newText":"Piet","expectedCount":2}]})j")),
          JSONValue::object({{"text", "Klaar."}}),
      },
      &all);
  ASSERT_EQ(answers.size(), 3u) << all;
  EXPECT_EQ(answers.at("d2"), "Error: Zoektekst gevonden 2 keer; verwacht 1. Er is geen bestand opgeslagen.");
  // The edit names no target path, so the result replaces the source under the same name.
  EXPECT_EQ(answers.at("d3").rfind("Bijgewerkt: /brief.docx", 0), 0u) << answers.at("d3");
  // Only the matching edit replaced the file; its previous version is in the trash.
  EXPECT_TRUE(std::filesystem::is_regular_file(temp.path() / "xdg" / "Trash" / "files" / "brief.docx"));
  // A .docx is a zip archive, whose records begin with "PK". This shows that a package was
  // written, not that the new text is in it.
  EXPECT_NE(readFile(work / "brief.docx").find("PK"), std::string::npos);
}

}  // namespace
}  // namespace corvane::office
