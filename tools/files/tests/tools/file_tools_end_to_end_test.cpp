/*
 * Plays one whole turn of file tool calls against a real temporary folder and a journal. The calls
 * build on each other: the file that is written gets edited, searched and then moved, so their
 * order matters. The trash is steered into the test's folder through XDG_DATA_HOME. At the end the
 * journal rows are read back to see which calls left a record and with which texts.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "corvane/files/file_tools.h"
#include "corvane/files/trash.h"
#include "tool_test_support.h"

namespace corvane::files {
namespace {

using core::JSONValue;
using testing::textOf;
using testing::ToolFixture;

// Points XDG_DATA_HOME at a folder for the test's lifetime, so the default
// trash lands there.
class DataHomeOverride {
 public:
  explicit DataHomeOverride(const std::filesystem::path& folder) {
    // The value is copied before setenv, which may invalidate the pointer that getenv returned. An
    // unset variable leaves previous_ empty, and the destructor then unsets it again instead of
    // leaving an empty value.
    if (const char* old = std::getenv("XDG_DATA_HOME")) previous_ = old;
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
  }
  ~DataHomeOverride() {
    if (previous_)
      ::setenv("XDG_DATA_HOME", previous_->c_str(), 1);
    else
      ::unsetenv("XDG_DATA_HOME");
  }

 private:
  std::optional<std::string> previous_;
};

// The calls a scripted model makes in one turn, run through the turn's
// catalogue by tool name, as the runner dispatches them.
TEST(FileToolsEndToEnd, ScriptedTurnListsReadsWritesEditsSearchesMovesAndTrashesWithEveryChangeJournaled) {
  ToolFixture fixture;
  // Made after the fixture, so it is destroyed first and the variable is restored while the folder
  // still exists. The environment belongs to the whole process.
  DataHomeOverride dataHome(fixture.temp() / "xdg");
  fixture.answer = true;  // the user approves the move card
  // The first line has 10 bytes and the second 6, which gives the 16 bytes expected in the
  // listing.
  ToolFixture::write(fixture.work() / "readme.md", "# Project\nhello\n");
  std::filesystem::create_directories(fixture.work() / "docs");
  auto context = fixture.context(ToolFixture::Options{.journal = true, .trashFromEnvironment = true});
  auto toolList = FileTools::tools(true, false, false);

  // Failures thrown by a tool are not caught here, so they end the test. An unknown name is
  // reported and gives an empty output.
  auto call = [&](const std::string& name, const char* arguments) {
    for (const auto& tool : toolList)
      if (tool->name() == name) return tool->run(JSONValue::parse(arguments), *context);
    ADD_FAILURE() << "no tool " << name;
    return agent::ToolOutput{};
  };

  auto listing = call("ls", "{}");
  EXPECT_NE(textOf(listing).find("/readme.md (16 bytes)"), std::string::npos) << textOf(listing);
  EXPECT_EQ(textOf(call("read_file", R"({"file_path": "/readme.md"})")), "     1\t# Project\n     2\thello");
  EXPECT_EQ(textOf(call("write_file", R"({"file_path": "/notes.txt", "content": "draft one\n"})")),
            "Successfully wrote to '/notes.txt'");
  EXPECT_EQ(textOf(call("edit_file", R"({"file_path": "/notes.txt", "old_string": "one", "new_string": "two"})")),
            "Successfully replaced 1 occurrence(s) in '/notes.txt'");
  EXPECT_EQ(textOf(call("grep", R"({"pattern": "draft"})")), "\n/notes.txt:\n  1: draft two");
  EXPECT_EQ(textOf(call("glob", R"({"pattern": "**/*.txt"})")), "/notes.txt");

  // Unlike the plain sentences of the other tools, this answer is JSON and has to be parsed for
  // its status.
  auto move = JSONValue::parse(textOf(call("move_files", R"({"moves": [{"source": "/notes.txt", "target": "/docs/notes.txt"}]})")));
  EXPECT_EQ(move.string("status"), "completed");
  EXPECT_EQ(ToolFixture::read(fixture.work() / "docs" / "notes.txt"), "draft two\n");
  EXPECT_FALSE(std::filesystem::exists(fixture.work() / "notes.txt"));

  EXPECT_EQ(textOf(call("trash_file", R"({"path": "/readme.md"})")), "Moved /readme.md to the system trash.");
  EXPECT_FALSE(std::filesystem::exists(fixture.work() / "readme.md"));
  // The freedesktop trash layout keeps the trashed content under Trash/files.
  EXPECT_EQ(ToolFixture::read(fixture.temp() / "xdg" / "Trash" / "files" / "readme.md"), "# Project\nhello\n");

  // The write and the edit are journaled, applied, with their texts; the
  // move and the trash are not.
  auto rows = fixture.store().db().query(
      "SELECT operation, status, path, before_text, after_text FROM file_changes ORDER BY created_at, rowid");
  // The query sorts by rowid after created_at, which keeps the call order when both rows have the
  // same time.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].string("operation"), "write");
  EXPECT_EQ(rows[0].string("status"), "applied");
  EXPECT_EQ(rows[0].string("path"), "/notes.txt");
  // The write created the file, so there is no earlier text; that is no value, not an empty text.
  EXPECT_FALSE(fixture.store().openText(rows[0].data("before_text")).has_value());
  EXPECT_EQ(fixture.store().openText(rows[0].data("after_text")), "draft one\n");
  EXPECT_EQ(rows[1].string("operation"), "edit");
  EXPECT_EQ(rows[1].string("status"), "applied");
  EXPECT_EQ(fixture.store().openText(rows[1].data("before_text")), "draft one\n");
  EXPECT_EQ(fixture.store().openText(rows[1].data("after_text")), "draft two\n");
}

}  // namespace
}  // namespace corvane::files
