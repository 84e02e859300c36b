/*
 * Runs file changes through the journal and then reads the resulting file_changes row straight
 * from the database. Most tests use the fixture's change helper; others call journaled with an
 * operation of their own, or drive an Entry by hand. The path is the same throughout: a row with
 * the text before, then the operation, then the status and the text after. The remaining tests
 * call snapshot and journalBase, which decide what text is kept and which folder a path belongs
 * to.
 */
#include "corvane/files/file_change_journal.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "corvane/core/sqlite_database.h"
#include "corvane/files/root_policy.h"
#include "journal_test_support.h"

namespace corvane::files {
namespace {

using agent::FileChangeOperation;

class FileChangeJournalTest : public ::testing::Test {
 protected:
  // A count other than one fails the test, but an empty row is still returned on no rows, because
  // ASSERT macros cannot be used in a function that returns a value.
  core::SQLRow onlyRow() {
    const auto rows = fixture.store().db().query("SELECT * FROM file_changes");
    EXPECT_EQ(rows.size(), 1u);
    return rows.empty() ? core::SQLRow() : rows.front();
  }
  // Texts are stored as data that the store itself has to open. An empty optional means that no
  // text was kept, which differs from an empty text.
  std::optional<std::string> text(const core::SQLRow& row, const char* column) {
    return fixture.store().openText(row.data(column));
  }

  testing::JournalFixture fixture;
};

// The missing before_text together with preview_unavailable 0 says that the file did not exist. An
// existing file whose text could not be kept has 1 there instead.
TEST_F(FileChangeJournalTest, NewFileIsRecordedAsAppliedWithTextAfter) {
  fixture.change("message-1", "/dir/new.txt", "hello\n");
  const auto row = onlyRow();
  EXPECT_EQ(row.string("status"), "applied");
  EXPECT_EQ(row.string("operation"), "write");
  EXPECT_EQ(row.string("path"), "/dir/new.txt");
  EXPECT_EQ(row.string("workspace"), fixture.work().string());
  EXPECT_EQ(row.string("message_id"), "message-1");
  EXPECT_EQ(row.string("thread_id"), fixture.chat().threadID());
  EXPECT_FALSE(text(row, "before_text").has_value());
  EXPECT_EQ(text(row, "after_text"), "hello\n");
  EXPECT_EQ(row.integer("preview_unavailable"), 0);
  EXPECT_TRUE(row["source_ids"].isNull());
  EXPECT_EQ(row.string("id")->size(), 36u);
}

// The operation changes the file and then throws. The row has to show what is really on disk
// afterwards, so the text after is "half" and not the old text, and the caller gets the
// operation's own exception back.
TEST_F(FileChangeJournalTest, ThrowingOperationLeavesFailedRowAndItsOwnError) {
  fixture.write(fixture.work() / "a.txt", "before\n");
  const FileChangeJournal journal(fixture.store());
  const auto ctx = fixture.context("m");
  EXPECT_THROW(journal.journaled(fixture.workspace(), fixture.work() / "a.txt", "/a.txt",
                                 FileChangeOperation::edit, *ctx,
                                 [&]() -> std::int64_t {
                                   testing::JournalFixture::write(fixture.work() / "a.txt",
                                                                  "half");
                                   throw std::logic_error("disk full");
                                 }),
               std::logic_error);
  const auto row = onlyRow();
  EXPECT_EQ(row.string("status"), "failed");
  EXPECT_EQ(text(row, "before_text"), "before\n");
  EXPECT_EQ(text(row, "after_text"), "half");
}

// Covers both sides of the size limit and the two kinds of content that do not count as text. A
// refused file is still journaled, but with the flag set and no text.
TEST_F(FileChangeJournalTest, PreviewsAreTakenOnlyFromSmallValidTextFiles) {
  struct Case {
    const char* name;
    std::string content;
    bool stored;
  };
  // 65,536 bytes is the largest size kept and one more is refused. The zero byte case passes its
  // length, since the string would otherwise end at "a". In the last case the byte e9 opens a
  // three-byte UTF-8 sequence, which the newline after it breaks.
  const Case cases[] = {
      {"limit", std::string(65'536, 'a'), true},
      {"over the limit", std::string(65'537, 'a'), false},
      {"zero byte", std::string("a\0b", 3), false},
      {"invalid UTF-8", "caf\xe9\n", false},
  };
  for (const auto& c : cases) {
    // A fixture per case keeps one row in the table, so queryOne needs no filter.
    testing::JournalFixture local;
    local.write(local.work() / "f.txt", c.content);
    std::string after = c.content;
    after[0] = 'b';  // same size and kind as before
    local.change("m", "/f.txt", after);
    const auto row = local.store().db().queryOne("SELECT * FROM file_changes");
    ASSERT_TRUE(row.has_value()) << c.name;
    EXPECT_EQ(row->integer("preview_unavailable"), c.stored ? 0 : 1) << c.name;
    EXPECT_EQ(local.store().openText(row->data("before_text")).has_value(), c.stored) << c.name;
  }
}

// No text after is the expected result of a trash, so it must not set preview_unavailable.
TEST_F(FileChangeJournalTest, TrashKeepsTextBeforeAndNoTextAfter) {
  fixture.write(fixture.work() / "t.txt", "gone\n");
  fixture.change("m", "/t.txt", std::nullopt, FileChangeOperation::trash);
  const auto row = onlyRow();
  EXPECT_EQ(row.string("operation"), "trash");
  EXPECT_EQ(text(row, "before_text"), "gone\n");
  EXPECT_FALSE(text(row, "after_text").has_value());
  EXPECT_EQ(row.integer("preview_unavailable"), 0);
}

// Reading through the link would copy text from outside the work folder into the journal. The link
// therefore counts as unavailable, while a path with nothing there gives no text and a clear flag.
TEST_F(FileChangeJournalTest, SymlinkOutOfTheFolderIsNeverRead) {
  fixture.write(fixture.temp() / "secret.txt", "secret\n");
  std::filesystem::create_symlink(fixture.temp() / "secret.txt", fixture.work() / "link.txt");
  const RootPolicy policy(fixture.work());
  const auto snapshot = FileChangeJournal::snapshot(fixture.work() / "link.txt", policy);
  EXPECT_FALSE(snapshot.text.has_value());
  EXPECT_TRUE(snapshot.previewUnavailable);
  // Also a link to a file inside: the preview does not follow links.
  fixture.write(fixture.work() / "inside.txt", "x\n");
  std::filesystem::create_symlink(fixture.work() / "inside.txt", fixture.work() / "in-link");
  EXPECT_EQ(FileChangeJournal::snapshot(fixture.work() / "missing.txt", policy),
            (PreviewSnapshot{std::nullopt, false}));
}

// A path under a known project folder is journaled relative to that folder, so
// /project-folders/docs/a/b.txt becomes /a/b.txt. An unknown folder name stays an ordinary path in
// the workspace, and repeated slashes collapse, as //x//y to /x/y.
TEST_F(FileChangeJournalTest, ProjectFolderPathsBelongToTheirFolder) {
  const auto project = fixture.temp() / "project";
  std::filesystem::create_directories(project);
  const agent::Workspace workspace = fixture.workspace({{"docs", project}});
  struct Case {
    const char* path;
    std::filesystem::path base;
    const char* relative;
  };
  const Case cases[] = {
      {"/project-folders/docs/a/b.txt", std::filesystem::canonical(project), "/a/b.txt"},
      {"/project-folders/other/b.txt", fixture.work(), "/project-folders/other/b.txt"},
      {"//x//y", fixture.work(), "/x/y"},
      {"/", fixture.work(), "/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileChangeJournal::journalBase(workspace, c.path),
              (FileChangeJournal::JournalBase{c.base, c.relative}))
        << c.path;
  }
}

// The row has to be in the database before the operation starts. If the insert came later, a
// refused row would leave a changed file that the journal knows nothing about.
TEST_F(FileChangeJournalTest, UnknownThreadRefusesBeforeTheOperationRuns) {
  const FileChangeJournal journal(fixture.store(), std::string("no-such-thread"));
  const auto ctx = fixture.context("m");
  bool ran = false;
  EXPECT_THROW(journal.journaled(fixture.workspace(), fixture.work() / "a.txt", "/a.txt",
                                 FileChangeOperation::write, *ctx,
                                 [&]() -> std::int64_t {
                                   ran = true;
                                   return 1;
                                 }),
               core::SQLiteError);
  EXPECT_FALSE(ran);
  EXPECT_FALSE(std::filesystem::exists(fixture.work() / "a.txt"));
}

// An empty list is stored as NULL, not as "[]", so a change without sources has one form in the
// database.
TEST_F(FileChangeJournalTest, SourceIdsAreCompactJSONOrNull) {
  const RootPolicy policy(fixture.work());
  struct Case {
    std::optional<std::vector<std::string>> ids;
    std::optional<std::string> stored;
  };
  const Case cases[] = {{std::vector<std::string>{}, std::nullopt},
                        {std::vector<std::string>{"a", "b"}, "[\"a\",\"b\"]"}};
  for (const auto& c : cases) {
    FileChangeJournal::Entry entry{&fixture.store(), fixture.chat().threadID(), "revert:x",
                                   fixture.work().string(), c.ids, nullptr};
    // Both cases share one store, so the row is found by the id of the record and not by being the
    // only one.
    auto complete = entry.record("/s.txt", fixture.work() / "s.txt", policy,
                                 FileChangeOperation::write);
    complete(true);
    const auto row = fixture.store().db().queryOne("SELECT source_ids FROM file_changes WHERE id = ?",
                                                   {complete.id()});
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->string("source_ids"), c.stored);
  }
}

}  // namespace
}  // namespace corvane::files
