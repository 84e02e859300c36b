/*
 * Runs FileTools::runTrashFile on real files and checks both the text it answers or throws and
 * what is left on disk afterwards. The test class lays out a small work folder plus one file
 * outside it. Successful calls are then checked in the Trash folder under the fixture's data home,
 * while refused calls go through a helper that turns the thrown failure into a string to compare.
 * GoogleTest builds a new object for each test, so one test's moves don't affect the next.
 */
#include "corvane/files/trash_file_tool.h"

#include <gtest/gtest.h>

#include "corvane/agent/model/tool_failure.h"
#include "corvane/core/cancellation.h"
#include "corvane/files/trash.h"
#include "tool_test_support.h"

namespace corvane::files {
namespace {

using core::JSONValue;
using testing::textOf;
using testing::ToolFixture;

class TrashFileToolTest : public ::testing::Test {
 protected:
  TrashFileToolTest() {
    ToolFixture::write(fixture.work() / "notes.txt", "notes");
    ToolFixture::write(fixture.work() / "archive" / "old.txt", "old");
    ToolFixture::write(fixture.work() / "data" / "real.txt", "real");
    ToolFixture::write(fixture.temp() / "outside.txt", "outside");
    // Both links sit in the work folder, but only link.txt resolves to something inside it;
    // out.txt leads to the temp folder and has to be refused.
    std::filesystem::create_symlink(fixture.work() / "data" / "real.txt", fixture.work() / "link.txt");
    std::filesystem::create_symlink(fixture.temp() / "outside.txt", fixture.work() / "out.txt");
  }

  // Catches only ToolFailure, so a cancellation or other error of another type still fails the
  // test. A call that unexpectedly succeeds gives "(trashed)", which matches none of the expected
  // messages.
  std::string refusal(const JSONValue& arguments, agent::ToolContext& callContext) {
    try {
      FileTools::runTrashFile(arguments, callContext);
    } catch (const agent::ToolFailure& failure) {
      return failure.message();
    }
    return "(trashed)";
  }
  std::string refusal(std::string_view path) { return refusal(JSONValue::object({{"path", path}}), *context); }

  std::filesystem::path trash() const { return fixture.dataHome() / "Trash"; }

  // Must stay declared before context, whose initialiser calls it; members are initialised in
  // declaration order.
  ToolFixture fixture;
  std::unique_ptr<agent::ToolContext> context = fixture.context();
};

TEST_F(TrashFileToolTest, MovesFilesAndFoldersToTheTrashWithTheirRecords) {
  auto answer = FileTools::runTrashFile(JSONValue::parse(R"({"path": "/notes.txt"})"), *context);
  EXPECT_EQ(textOf(answer), "Moved /notes.txt to the system trash.");
  EXPECT_FALSE(answer.isError);
  EXPECT_FALSE(std::filesystem::exists(fixture.work() / "notes.txt"));
  EXPECT_EQ(ToolFixture::read(trash() / "files" / "notes.txt"), "notes");
  std::string info = ToolFixture::read(trash() / "info" / "notes.txt.trashinfo");
  // The date varies per run, so the text is compared exactly only up to its key. The next check
  // also catches a missing key, where find gives npos and substr returns the whole text.
  EXPECT_EQ(info.substr(0, info.find("DeletionDate=")),
            "[Trash Info]\nPath=" + FreedesktopTrash::percentEncoded((fixture.work() / "notes.txt").string()) + "\n");
  EXPECT_NE(info.find("DeletionDate=20"), std::string::npos);

  // The same name again gets a unique one.
  ToolFixture::write(fixture.work() / "notes.txt", "second");
  FileTools::runTrashFile(JSONValue::parse(R"({"path": "/notes.txt"})"), *context);
  // The counter starts at 2 and goes before the extension, and the record takes the same new name.
  EXPECT_EQ(ToolFixture::read(trash() / "files" / "notes.2.txt"), "second");
  EXPECT_TRUE(std::filesystem::exists(trash() / "info" / "notes.2.txt.trashinfo"));

  FileTools::runTrashFile(JSONValue::parse(R"({"path": "/archive"})"), *context);
  EXPECT_EQ(ToolFixture::read(trash() / "files" / "archive" / "old.txt"), "old");
}

TEST_F(TrashFileToolTest, FollowsLinksInsideTheFolderAndAnswersWithTheGivenPath) {
  // The link's target is what moves, stored under its own name real.txt, while the answer repeats
  // /link.txt.
  EXPECT_EQ(textOf(FileTools::runTrashFile(JSONValue::parse(R"({"path": "/link.txt"})"), *context)),
            "Moved /link.txt to the system trash.");
  EXPECT_FALSE(std::filesystem::exists(fixture.work() / "data" / "real.txt"));
  EXPECT_EQ(ToolFixture::read(trash() / "files" / "real.txt"), "real");
}

TEST_F(TrashFileToolTest, RefusesBadPathsWithTheFixedTexts) {
  struct Case {
    std::string path;
    std::string message;
  };
  // The explicit length 4 keeps the NUL byte in the path; a plain literal would end at "/a".
  // "/a/../b.txt" is refused although it would fold to /b.txt inside the folder.
  const Case cases[] = {
      {"", "Gebruik een absoluut werkmappad, bijvoorbeeld /document.txt."},
      {"notes.txt", "Gebruik een absoluut werkmappad, bijvoorbeeld /document.txt."},
      {"/a\\b.txt", "Gebruik een absoluut werkmappad, bijvoorbeeld /document.txt."},
      {"/a\tb.txt", "Gebruik een absoluut werkmappad, bijvoorbeeld /document.txt."},
      {std::string("/a\0b", 4), "Gebruik een absoluut werkmappad, bijvoorbeeld /document.txt."},
      {"/a/../b.txt", "Het pad moet binnen de actieve werkmap blijven."},
      {"/~/b.txt", "Het pad moet binnen de actieve werkmap blijven."},
      {"/", "De actieve werkmap zelf mag niet naar de prullenbak."},
      {"/.", "De actieve werkmap zelf mag niet naar de prullenbak."},
      {"//", "De actieve werkmap zelf mag niet naar de prullenbak."},
      {"/missing.txt", "Het item /missing.txt bestaat niet in de werkmap."},
      {"/out.txt", "Bestandspad valt buiten de expliciet toegestane mappen."},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(c.path), c.message) << c.path;
  EXPECT_TRUE(std::filesystem::exists(fixture.temp() / "outside.txt"));
  // A refusal must come before the trash's files folder is created.
  EXPECT_FALSE(std::filesystem::exists(trash() / "files"));
}

TEST_F(TrashFileToolTest, ChecksTheFolderThenThePathThenTheHost) {
  // Calls with two faults show which check comes first: here both the folder and the path are
  // wrong, and the folder is reported. Below, a missing file without a host reports the file.
  auto noFolder = fixture.context(ToolFixture::Options{.workspace = false});
  EXPECT_EQ(refusal(JSONValue::parse(R"({"path": "notes.txt"})"), *noFolder), "trash_file needs an approved work folder.");
  auto noHost = fixture.context(ToolFixture::Options{.host = false});
  EXPECT_EQ(refusal(JSONValue::parse(R"({"path": "/notes.txt"})"), *noHost),
            "De systeemprullenbak is alleen beschikbaar in de desktopapp.");
  EXPECT_EQ(refusal(JSONValue::parse(R"({"path": "/missing.txt"})"), *noHost),
            "Het item /missing.txt bestaat niet in de werkmap.");
  EXPECT_EQ(refusal(JSONValue::parse(R"({"path": 5})"), *context),
            "Invalid argument 'path' for trash_file: expected a string, got a number.");
  EXPECT_TRUE(std::filesystem::exists(fixture.work() / "notes.txt"));
}

TEST_F(TrashFileToolTest, CancelledCallMovesNothing) {
  std::stop_source stop;
  // Requested before the call, so the outcome doesn't depend on timing.
  stop.request_stop();
  context->setStopToken(stop.get_token());
  EXPECT_THROW(FileTools::runTrashFile(JSONValue::parse(R"({"path": "/notes.txt"})"), *context), core::CancelledError);
  EXPECT_TRUE(std::filesystem::exists(fixture.work() / "notes.txt"));
}

TEST(FreedesktopTrash, PercentEncodesEverythingButUnreservedCharacters) {
  // Encoding works byte by byte: é is C3 A9 in UTF-8 and becomes %C3%A9. The percent sign itself
  // becomes %25, while "/" and "." stay.
  EXPECT_EQ(FreedesktopTrash::percentEncoded("/a b/caf\xC3\xA9%.txt"), "/a%20b/caf%C3%A9%25.txt");
}

}  // namespace
}  // namespace corvane::files
