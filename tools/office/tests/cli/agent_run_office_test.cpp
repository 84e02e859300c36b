// The headless run command with a scripted model creating a workbook with
// create_local_spreadsheet, asking it a question with query_spreadsheet, and
// running into the office tools' refusals, in a temporary folder.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "corvane/core/json_value.h"
#include "corvane/testing/temp_dir.h"

extern char** environ;

namespace corvane::office {
namespace {

using core::JSONValue;

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Runs the command with stdout into `output` and XDG_DATA_HOME set; returns
// its exit status.
int runCommand(const std::vector<std::string>& arguments, const std::string& dataHome,
               const std::filesystem::path& output) {
  std::vector<char*> argv;
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> environment{"XDG_DATA_HOME=" + dataHome};
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string(*e).rfind("XDG_DATA_HOME=", 0) != 0) environment.emplace_back(*e);
  }
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

JSONValue call(const char* id, const char* name, JSONValue arguments) {
  return JSONValue::object(
      {{"text", ""},
       {"toolCalls",
        JSONValue(JSONValue::Array{JSONValue::object({{"id", id}, {"name", name}, {"args", std::move(arguments)}})})}});
}

class AgentRunOfficeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work = std::filesystem::canonical(temp.path()) / "work";
    std::filesystem::create_directories(work);
    std::filesystem::create_directories(temp.path() / "data");
  }

  std::map<std::string, std::string> run(JSONValue::Array turns, std::string* all = nullptr) {
    writeFile(temp.path() / "script.json", JSONValue(std::move(turns)).jsonString(false));
    const auto output = temp.path() / "out.jsonl";
    const int status = runCommand({CORVANE_AGENT_RUN_PATH, "--data", (temp.path() / "data").string(), "--data-key-file",
                                   (temp.path() / "key").string(), "--work", work.string(), "--script",
                                   (temp.path() / "script.json").string(), "--prompt", "Maak een cijferlijst."},
                                  (temp.path() / "xdg").string(), output);
    EXPECT_EQ(status, 0) << readFile(output);
    std::map<std::string, std::string> answers;
    std::istringstream in(readFile(output));
    for (std::string line; std::getline(in, line);) {
      const JSONValue parsed = JSONValue::parse(line);
      if (parsed.string("event") == "toolAnswer") answers[*parsed.string("id")] = parsed.string("content").value_or("");
    }
    if (all != nullptr) *all = readFile(output);
    return answers;
  }

  corvane::testing::TempDir temp;
  std::filesystem::path work;
};

const char* kSheets =
    R"j([{"name":"Cijfers","rows":[["Naam","Klas","Rekenen"],["Ana","A",6],["Bo","A",8],["Cas","B",5]]}])j";

TEST_F(AgentRunOfficeTest, CreatesAWorkbookAsksItAQuestionAndReplacesIt) {
  std::string all;
  const auto answers = run(
      {
          call("c1", "create_local_spreadsheet",
               JSONValue::object({{"path", "/cijfers.xlsx"}, {"sheets", JSONValue::parse(kSheets)}})),
          call("c2", "query_spreadsheet",
               JSONValue::parse(R"j({"path":"/cijfers.xlsx","groupBy":["Klas"],)j"
                                R"j("aggregates":[{"fn":"avg","column":"Rekenen"}]})j")),
          // Sent as JSON text, as some models do.
          call("c3", "create_local_spreadsheet",
               JSONValue(JSONValue::object({{"path", "/cijfers.xlsx"},
                                            {"sheets", JSONValue::parse(R"j([{"name":"Twee","rows":[["x"],[2]]}])j")}})
                             .jsonString(false))),
          call("c4", "query_spreadsheet", JSONValue::parse(R"j({"path":"/../buiten.csv"})j")),
          call("c5", "create_local_spreadsheet", JSONValue::parse(R"j({"path":"/leeg.xlsx","sheets":[]})j")),
          JSONValue::object({{"text", "Klaar."}}),
      },
      &all);
  ASSERT_EQ(answers.size(), 5u) << all;
  EXPECT_EQ(answers.at("c1").rfind("Opgeslagen in de lokale werkmap: /cijfers.xlsx (", 0), 0u) << answers.at("c1");
  EXPECT_NE(answers.at("c2").find("Berekend door de app"), std::string::npos) << answers.at("c2");
  EXPECT_NE(answers.at("c2").find("| A"), std::string::npos) << answers.at("c2");
  EXPECT_EQ(answers.at("c3").rfind("Bijgewerkt: /cijfers.xlsx (", 0), 0u) << answers.at("c3");
  EXPECT_EQ(answers.at("c4"), "Error: Het pad moet binnen de actieve werkmap blijven.");
  EXPECT_EQ(answers.at("c5").rfind("Error: the arguments for create_local_spreadsheet do not have the right shape", 0),
            0u)
      << answers.at("c5");

  // The first version is in the trash, the second in the folder, nothing else.
  EXPECT_TRUE(std::filesystem::is_regular_file(temp.path() / "xdg" / "Trash" / "files" / "cijfers.xlsx"));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(work)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"cijfers.xlsx"});
}

TEST_F(AgentRunOfficeTest, NeverOverwritesAFileTheRunDidNotCreate) {
  writeFile(work / "cijfers.xlsx", "van de gebruiker");
  const auto answers = run({
      call("c1", "create_local_spreadsheet",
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
        run({call("c1", "save_image_to_workspace", JSONValue::object({{"source", source}, {"path", "/a.png"}})),
             JSONValue::object({{"text", "Klaar."}})});
    EXPECT_EQ(answers.at("c1"), "Error: Afbeeldingen van het lokale netwerk kunnen niet worden opgeslagen.") << source;
  }
  const auto answers = run({call("h", "save_image_to_workspace",
                                 JSONValue::object({{"source", "http://example.org/a.png"}, {"path", "/http.png"}})),
                            JSONValue::object({{"text", "Klaar."}})});
  EXPECT_EQ(answers.at("h"),
            "Error: Onbekende afbeelding: geef een bestand-id van een gegenereerde afbeelding uit deze sessie of een "
            "https-URL.");
  EXPECT_TRUE(std::filesystem::is_empty(work));
}

TEST_F(AgentRunOfficeTest, EditsAWordDocumentOnlyWhenTheCountsMatch) {
  std::string all;
  const auto answers = run(
      {
          call("d1", "create_local_document",
               JSONValue::object({{"path", "/brief.docx"}, {"content", "# Brief\n\nBeste Jan, dank Jan.\n"}})),
          call("d2", "edit_local_document",
               JSONValue::parse(R"j({"source":"/brief.docx","replacements":)j"
                                R"j([{"oldText":"Jan","newText":"Piet","expectedCount":1}]})j")),
          call("d3", "edit_local_document",
               JSONValue::parse(R"j({"source":"/brief.docx","replacements":)j"
                                R"j([{"oldText":"Jan","newText":"Piet","expectedCount":2}]})j")),
          JSONValue::object({{"text", "Klaar."}}),
      },
      &all);
  ASSERT_EQ(answers.size(), 3u) << all;
  EXPECT_EQ(answers.at("d2"), "Error: Zoektekst gevonden 2 keer; verwacht 1. Er is geen bestand opgeslagen.");
  EXPECT_EQ(answers.at("d3").rfind("Bijgewerkt: /brief.docx", 0), 0u) << answers.at("d3");
  // Only the matching edit replaced the file; its previous version is in the trash.
  EXPECT_TRUE(std::filesystem::is_regular_file(temp.path() / "xdg" / "Trash" / "files" / "brief.docx"));
  EXPECT_NE(readFile(work / "brief.docx").find("PK"), std::string::npos);
}

}  // namespace
}  // namespace corvane::office
