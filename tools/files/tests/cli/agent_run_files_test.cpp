// The headless run command driving the file tools with a scripted model in a
// temporary folder, then the change review of its data folder reverting what
// the run wrote.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "corvane/agent/runtime/account_scope.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/core/data_protection.h"
#include "corvane/core/json_value.h"
#include "corvane/files/file_change_review.h"
#include "corvane/files/trash.h"
#include "corvane/testing/agent_run.h"
#include "corvane/testing/child_command.h"
#include "corvane/testing/file_text.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::files {
namespace {

using core::JSONValue;
using corvane::testing::readFile;
using corvane::testing::runCommand;
using corvane::testing::toolAnswerTexts;
using corvane::testing::toolCallTurn;
using corvane::testing::writeFile;

// Lines count from 1 and each ends in a newline, the last one too; a count of zero gives an empty
// text.
std::string numbered(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

// Each test lets a child process do the run, then judges it by the printed lines and by what is
// left on disk. The work folder, data folder, key, script and trash are siblings under one
// temporary folder, so the tools working in the work folder do not come across the others.
class AgentRunFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work = std::filesystem::canonical(temp.path()) / "work";
    data = temp.path() / "data";
    // Handed to the child as XDG_DATA_HOME, so that trashed files land here and not in the trash
    // of whoever runs the tests.
    dataHome = temp.path() / "xdg";
    std::filesystem::create_directories(data);
    writeFile(work / "big.txt", numbered(30));
    writeFile(work / "small.txt", "alpha\nbeta\n");
    writeFile(work / "old.txt", "to be trashed\n");
    std::filesystem::create_directories(work / "docs");
  }

  // Runs the scripted turn; returns the printed lines.
  std::vector<JSONValue> run(const std::string& approve) {
    // The order of the turns matters: c3 creates the file that c8 moves, c4 and c5 edit the same
    // file to give it two journal entries, and c7 searches for text that exists only after c5. The
    // last turn calls no tool and ends the run with plain text.
    JSONValue::Array turns{
        toolCallTurn("c1", "ls", JSONValue::object()),
        toolCallTurn("c2", "read_file", JSONValue::object({{"file_path", "/big.txt"}})),
        toolCallTurn("c3", "write_file", JSONValue::object({{"file_path", "/notes.txt"}, {"content", "draft one\n"}})),
        toolCallTurn("c4", "edit_file",
                     JSONValue::object({{"file_path", "/big.txt"}, {"old_string", "line 2\nline 3\n"},
                                        {"new_string", "TWO\nline 3\n"}})),
        toolCallTurn("c5", "edit_file",
                     JSONValue::object({{"file_path", "/big.txt"}, {"old_string", "line 28\n"},
                                        {"new_string", "TWENTY-EIGHT\n"}})),
        toolCallTurn("c6", "edit_file",
                     JSONValue::object({{"file_path", "/small.txt"}, {"old_string", "beta"}, {"new_string", "gamma"}})),
        toolCallTurn("c7", "grep", JSONValue::object({{"pattern", "TWENTY"}})),
        toolCallTurn("c8", "move_files",
                     JSONValue::object({{"moves", JSONValue(JSONValue::Array{JSONValue::object(
                                                      {{"source", "/notes.txt"}, {"target", "/docs/notes.txt"}})})}})),
        toolCallTurn("c9", "trash_file", JSONValue::object({{"path", "/old.txt"}})),
        JSONValue::object({{"text", "All done."}}),
    };
    return runScript(std::move(turns), approve);
  }

  // Stores the turns as a JSON file, starts the command on it and returns its output parsed line
  // by line. The approve value, "all" or "none" here, answers the approval cards in place of a
  // person.
  std::vector<JSONValue> runScript(JSONValue::Array turns, const std::string& approve) {
    writeFile(temp.path() / "script.json", JSONValue(std::move(turns)).jsonString(false));
    const auto run = runCommand(
        {CORVANE_AGENT_RUN_PATH, "--data", data.string(), "--data-key-file", (temp.path() / "key").string(),
         "--work", work.string(), "--script", (temp.path() / "script.json").string(), "--prompt",
         "Tidy the folder.", "--approve", approve},
        {.environment = {"XDG_DATA_HOME=" + dataHome.string()}});
    // A function that returns a value cannot use ASSERT, so a failed run still hands back its
    // lines. That is why callers test for an empty list before using them.
    EXPECT_EQ(run.status, 0) << run.output;
    return run.jsonLines();
  }

  // Every printed line, for failure messages and text searches.
  static std::string printed(const std::vector<JSONValue>& lines) {
    std::string all;
    for (const auto& line : lines) all += line.jsonString(false) + "\n";
    return all;
  }

  corvane::testing::TempDir temp;
  std::filesystem::path work, data, dataHome;
  // The review calls below are given this scope, which is written out by hand and not read from
  // the run's output.
  agent::ChatScope chat{agent::AccountScope{"developer", "default", "production"}, "dev-chat"};
};

TEST_F(AgentRunFilesTest, ScriptedRunChangesTheFolderAndTheReviewRevertsAHunkAndAWholeFile) {
  const auto lines = run("all");
  ASSERT_FALSE(lines.empty());
  // The outcome of the run is taken from the last printed line; the lines before it are searched
  // for the approval card.
  const JSONValue& result = *lines.back().member("result");
  EXPECT_EQ(result.flag("success"), true) << printed(lines);
  // Approving everything must not skip the card: at least one command with the status "approval"
  // has to appear among the lines, even though nobody is asked.
  bool sawCard = false;
  for (const auto& line : lines)
    if (const JSONValue* command = line.member("command"))
      sawCard = sawCard || command->string("status") == "approval";
  EXPECT_TRUE(sawCard) << printed(lines);
  // The answers are keyed by the call ids of the script, c1 to c9.
  auto answers = toolAnswerTexts(lines);
  EXPECT_NE(answers["c1"].find("/big.txt"), std::string::npos) << answers["c1"];
  std::string listed;
  for (int i = 1; i <= 30; ++i)
    listed += (i > 1 ? "\n" : "") + std::string(i < 10 ? "     " : "    ") + std::to_string(i) + "\tline " +
              std::to_string(i);
  EXPECT_EQ(answers["c2"], listed);
  EXPECT_EQ(answers["c3"], "Successfully wrote to '/notes.txt'");
  EXPECT_EQ(answers["c4"], "Successfully replaced 1 occurrence(s) in '/big.txt'");
  EXPECT_EQ(answers["c5"], "Successfully replaced 1 occurrence(s) in '/big.txt'");
  EXPECT_EQ(answers["c6"], "Successfully replaced 1 occurrence(s) in '/small.txt'");
  EXPECT_EQ(answers["c7"], "\n/big.txt:\n  28: TWENTY-EIGHT");
  EXPECT_EQ(JSONValue::parse(answers["c8"]).string("status"), "completed") << answers["c8"];
  EXPECT_EQ(answers["c9"], "Moved /old.txt to the system trash.");

  std::string edited = numbered(30);
  edited.replace(edited.find("line 2\n"), 7, "TWO\n");
  edited.replace(edited.find("line 28\n"), 8, "TWENTY-EIGHT\n");
  EXPECT_EQ(readFile(work / "big.txt"), edited);
  EXPECT_EQ(readFile(work / "small.txt"), "alpha\ngamma\n");
  EXPECT_EQ(readFile(work / "docs" / "notes.txt"), "draft one\n");
  EXPECT_FALSE(std::filesystem::exists(work / "notes.txt"));
  EXPECT_FALSE(std::filesystem::exists(work / "old.txt"));
  EXPECT_EQ(readFile(dataHome / "Trash" / "files" / "old.txt"), "to be trashed\n");

  // The test never writes this file, so the key comes from the run itself. Opening the store needs
  // the same key that the child used for the data folder.
  const std::string keyBytes = readFile(temp.path() / "key");
  const auto key = core::SymmetricKey::fromBytes(core::byteView(keyBytes));
  ASSERT_TRUE(key.has_value());
  agent::RuntimeStore store(data, core::DataProtection(*key));

  // Each write and edit is journaled as applied; the move and trash are not.
  auto rows = store.db().query("SELECT id, operation, status, path FROM file_changes ORDER BY created_at, rowid");
  // The query sorts by time and then by rowid, so changes with the same timestamp still come in
  // the order of their insertion and can be compared as a fixed list.
  std::vector<std::string> seen;
  // The ids keep the journal's order, oldest first; big.txt has two and small.txt one.
  std::vector<std::string> bigIds, smallIds;
  for (const auto& row : rows) {
    seen.push_back(row.string("operation").value_or("") + " " + row.string("path").value_or("") + " " +
                   row.string("status").value_or(""));
    if (row.string("path") == "/big.txt") bigIds.push_back(*row.string("id"));
    if (row.string("path") == "/small.txt") smallIds.push_back(*row.string("id"));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"write /notes.txt applied", "edit /big.txt applied",
                                            "edit /big.txt applied", "edit /small.txt applied"}));

  // The callback only records what the review would send to the trash. Undoing edits rewrites
  // files in place, so the list must still be empty at the end.
  std::vector<std::filesystem::path> trashed;
  FileChangeReview review(store, nullptr, [&](const std::filesystem::path& path) { trashed.push_back(path); });

  // One hunk of big.txt: the second edit undone, the first kept.
  const auto detail = review.detail(bigIds, chat);
  ASSERT_TRUE(detail.has_value());
  // Both edits are reviewed as one change, so "before" is the text ahead of the first edit and not
  // the state between the two.
  EXPECT_EQ(detail->before, numbered(30));
  const auto hunks = detail->hunks();
  ASSERT_TRUE(hunks.has_value());
  ASSERT_EQ(hunks->size(), 2u);
  EXPECT_TRUE(review.revertHunk(chat, bigIds, HunkReference(1, (*hunks)[1])).applied);
  std::string firstOnly = numbered(30);
  firstOnly.replace(firstOnly.find("line 2\n"), 7, "TWO\n");
  EXPECT_EQ(readFile(work / "big.txt"), firstOnly);

  // The whole of small.txt back to its bytes before the run.
  const auto whole = review.revert(chat, {smallIds}, false, false);
  EXPECT_TRUE(whole.applied);
  ASSERT_EQ(whole.files.size(), 1u);
  EXPECT_EQ(whole.files[0].outcome, RevertOutcome::reverted);
  EXPECT_EQ(readFile(work / "small.txt"), "alpha\nbeta\n");
  EXPECT_TRUE(trashed.empty());
}

// With every card denied the run still ends normally, and the write of notes.txt still happens,
// since only the move waited for approval. The file must therefore exist at its first place and
// not in docs.
TEST_F(AgentRunFilesTest, DeniedMoveCardLeavesTheFileWhereItWas) {
  const auto lines = run("none");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(readFile(work / "notes.txt"), "draft one\n") << printed(lines);
  auto answers = toolAnswerTexts(lines);
  // The count comes first because answers["c8"] would quietly create an empty entry if the call
  // had never been answered.
  ASSERT_EQ(answers.count("c8"), 1u);
  EXPECT_NE(JSONValue::parse(answers["c8"]).string("status"), "completed") << answers["c8"];
  EXPECT_FALSE(std::filesystem::exists(work / "docs" / "notes.txt"));
}

TEST_F(AgentRunFilesTest, AppendLineOpensBeneathTheFolderAndRefusesLinksAndFIFOs) {
  writeFile(temp.path() / "outside.txt", "outside\n");
  // One link stands at the end of a path and the other in the middle, since refusing only a linked
  // last component would still let "up/outside.txt" through.
  std::filesystem::create_symlink(temp.path() / "outside.txt", work / "out.txt");
  std::filesystem::create_directory_symlink(temp.path(), work / "up");
  // Opening a pipe for writing normally blocks until a reader appears, and there is none here. The
  // tool must fail at once or the run would hang.
  ASSERT_EQ(::mkfifo((work / "pipe").c_str(), 0600), 0);
  // The fourth call is the counterpart to the refusals: an ordinary name that does not exist yet
  // is created and written, so the three errors are not due to the tool failing on everything.
  const auto lines = runScript(
      {toolCallTurn("a1", "append_line", JSONValue::object({{"file", "out.txt"}, {"line", "through the link"}})),
       toolCallTurn("a2", "append_line",
                    JSONValue::object({{"file", "up/outside.txt"}, {"line", "through the folder"}})),
       toolCallTurn("a3", "append_line", JSONValue::object({{"file", "pipe"}, {"line", "into the pipe"}})),
       toolCallTurn("a4", "append_line", JSONValue::object({{"file", "lines.txt"}, {"line", "kept"}})),
       JSONValue::object({{"text", "Done."}})},
      "none");
  auto answers = toolAnswerTexts(lines);
  for (const char* id : {"a1", "a2", "a3"})
    EXPECT_NE(answers[id].find("Error appending to the file"), std::string::npos) << id << ": " << answers[id];
  EXPECT_EQ(answers["a4"], "appended");
  // An error answer alone would not prove that nothing was written, so the file behind both links
  // is read back.
  EXPECT_EQ(readFile(temp.path() / "outside.txt"), "outside\n");
  EXPECT_EQ(readFile(work / "lines.txt"), "kept\n");
}

}  // namespace
}  // namespace corvane::files
