/*
 * Tests the review of journaled changes and their revert against real files in a temporary work
 * folder. The usual path is to write a file, change it through the journal, ask the review for the
 * ids behind its net change, and pass those ids to revert or revertHunk. The outcome per file is
 * then compared with the bytes on disk and the journal rows. The later tests cover VerifiedFile,
 * which opens a file under strict conditions and confirms afterwards that the same file is still
 * at its path.
 */
#include "corvane/files/file_change_review.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <variant>

#include "corvane/agent/runner/active_runs.h"
#include "corvane/files/root_policy.h"
#include "corvane/files/verified_file.h"
#include "journal_test_support.h"

namespace corvane::files {
namespace {

// The journal, the active runs and the list of trashed names live here, while a new review object
// is made for each call. What one step leaves for the next is therefore in the store or on disk.
class FileChangeReviewTest : public ::testing::Test {
 protected:
  // Without an argument, trashing notes the file name and deletes the file, so no real trash is
  // touched. A test can pass its own function to make that step fail.
  FileChangeReview review(FileChangeReview::Trash trash = {}) {
    if (!trash) {
      trash = [this](const std::filesystem::path& path) {
        trashed.push_back(path.filename().string());
        std::filesystem::remove(path);
      };
    }
    return FileChangeReview(fixture.store(), &active, std::move(trash));
  }
  // Gives the ids of the changes that make up one file's net change, the form in which revert
  // takes a file. The list is empty when the path has no net change, which revert would refuse as
  // an invalid request.
  std::vector<std::string> idsOf(const std::string& path) {
    for (const auto& file : review().review(FileChangeReviewScope::chat(), fixture.chat()).files) {
      if (file.path == path) return file.ids;
    }
    return {};
  }
  std::filesystem::path at(const std::string& name) { return fixture.work() / name; }

  testing::JournalFixture fixture;
  agent::ActiveRuns active;
  std::vector<std::string> trashed;
};

// The turn counts 7 changes over 5 files, but the net list has 3. same.txt ended with the text it
// started with, and tmp.txt was created and trashed within the turn, so neither is left over.
TEST_F(FileChangeReviewTest, ReviewListsNetChangesPerFile) {
  fixture.write(at("mod.txt"), "a\nb\nc\n");
  fixture.write(at("del.txt"), "bye\n");
  fixture.write(at("same.txt"), "same\n");
  fixture.change("m1", "/mod.txt", "a\nB\nc\nd\n");
  fixture.change("m1", "/new.txt", "n\n");
  fixture.change("m1", "/del.txt", std::nullopt, agent::FileChangeOperation::trash);
  fixture.change("m1", "/same.txt", "other\n");
  fixture.change("m1", "/same.txt", "same\n");
  fixture.change("m1", "/tmp.txt", "t\n");
  fixture.change("m1", "/tmp.txt", std::nullopt, agent::FileChangeOperation::trash);

  const auto result = review().review(FileChangeReviewScope::lastTurn(), fixture.chat());
  EXPECT_EQ(result.messageId, "m1");
  ASSERT_EQ(result.turns.size(), 1u);
  EXPECT_EQ(result.turns[0].changes, 7);
  EXPECT_EQ(result.turns[0].files, 5);
  ASSERT_EQ(result.files.size(), 3u);
  // The net files come in path order, not in the order in which they were changed.
  EXPECT_EQ(result.files[0].path, "/del.txt");
  EXPECT_EQ(result.files[0].kind, NetFileChange::Kind::deleted);
  EXPECT_EQ(result.files[1].path, "/mod.txt");
  EXPECT_EQ(result.files[1].kind, NetFileChange::Kind::modified);
  // Against "a b c", the text "a B c d" adds B and d and removes b, so a replaced line counts on
  // both sides.
  EXPECT_EQ(result.files[1].additions, 2);
  EXPECT_EQ(result.files[1].deletions, 1);
  EXPECT_TRUE(result.files[1].revertible);
  EXPECT_EQ(result.files[2].kind, NetFileChange::Kind::created);
}

TEST_F(FileChangeReviewTest, WholeFileRevertRestoresExactBytesAndJournalsItself) {
  // Mixed line endings, a three-byte character and a missing final newline would show up any
  // conversion of the text on its way through the journal.
  const std::string before = "line 1\r\nline 2\n\xe2\x82\xac no newline";
  fixture.write(at("f.txt"), before);
  fixture.change("m1", "/f.txt", "changed\n");
  const auto ids = idsOf("/f.txt");
  ASSERT_EQ(ids.size(), 1u);

  const auto result = review().revert(fixture.chat(), {ids}, false, false);
  EXPECT_TRUE(result.applied);
  ASSERT_TRUE(result.batchId.has_value());
  // The batch id is also the message id of the rows that the revert writes, and its prefix is what
  // makes that turn a revert.
  EXPECT_EQ(result.batchId->rfind("revert:", 0), 0u);
  ASSERT_EQ(result.files.size(), 1u);
  EXPECT_EQ(result.files[0].outcome, RevertOutcome::reverted);
  EXPECT_EQ(fixture.read(at("f.txt")), before);
  // The thread must not stay marked as active once the revert has returned.
  EXPECT_TRUE(active.activeThreadIDs().empty());

  const auto row = fixture.store().db().queryOne(
      "SELECT operation, status, source_ids FROM file_changes WHERE message_id = ?",
      {*result.batchId});
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->string("operation"), "edit");
  EXPECT_EQ(row->string("status"), "applied");
  // The revert's row names the changes it undid, which ties it to them in the journal.
  EXPECT_EQ(row->string("source_ids"), "[\"" + ids[0] + "\"]");

  const auto after = review().review(FileChangeReviewScope::turn("m1"), fixture.chat());
  ASSERT_EQ(after.files.size(), 1u);
  // The original turn still lists its change after the revert, now marked as fully reverted and no
  // longer on offer.
  EXPECT_EQ(after.files[0].reverted, NetFileChange::Reverted::full);
  EXPECT_FALSE(after.files[0].revertible);
  // Reverting again is a conflict and changes nothing.
  const auto again = review().revert(fixture.chat(), {ids}, false, false);
  // The file holds the old text again and not "changed", so it does not match what the change left
  // behind. As nothing is written, there is no batch id.
  EXPECT_EQ(again.files[0].outcome, RevertOutcome::conflict);
  EXPECT_FALSE(again.batchId.has_value());
}

// A change whose process died mid-way leaves its row pending. The file's
// whole history stays revertible: a pending change that did not happen is
// left out, one that happened is undone with the text it was about to write.
TEST_F(FileChangeReviewTest, PendingRowsAreSettledByWhatCameAfter) {
  // The two flags decide what there is to compare with. With a later edit, that edit's text before
  // shows whether "three" was reached; with the pending change last, the file on disk shows it.
  // "two" means it did not happen and "three" means it did.
  struct Case {
    const char* name;
    bool pendingLast;     // the pending change is the file's last one
    bool happened;        // its write reached the file
  };
  const Case cases[] = {
      {"did not happen, edits after it", false, false},
      {"happened, edits after it", false, true},
      {"did not happen, last", true, false},
      {"happened, last", true, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share a store, a chat and a message, so each one needs a path of its own to keep
    // its history apart.
    const std::string name = "p" + std::to_string(n++) + ".txt";
    const std::string path = "/" + name;
    fixture.write(at(name), "one\n");
    fixture.change("m1", path, "two\n");
    {
      FileChangeJournal::Entry entry;
      entry.store = &fixture.store();
      entry.threadID = fixture.chat().threadID();
      entry.messageID = "m1";
      entry.workspace = fixture.work().string();
      auto pending = entry.record(path, at(name), RootPolicy(fixture.work()), agent::FileChangeOperation::edit);
      // Records the text before the write takes place. Without it nothing could later tell that
      // "three" came from this change.
      pending.intend("three\n");
      if (c.happened) fixture.write(at(name), "three\n");
      // Never completed: the process died here.
    }
    if (!c.pendingLast) fixture.change("m1", path, "four\n");
    const auto ids = idsOf(path);
    // The pending row counts among the ids even when its change did not happen, so the whole
    // history goes to revert: two, three and four give three ids, and without the last edit there
    // are two.
    ASSERT_EQ(ids.size(), c.pendingLast ? 2u : 3u);
    const auto result = review().revert(fixture.chat(), {ids}, false, false);
    ASSERT_EQ(result.files.size(), 1u);
    EXPECT_EQ(result.files[0].outcome, RevertOutcome::reverted);
    EXPECT_EQ(fixture.read(at(name)), "one\n");
  }
}

// A pending change settled against a file changed by hand since is neither
// before nor after: the file is left alone.
TEST_F(FileChangeReviewTest, PendingRowWithAnUnknownOutcomeIsNotReverted) {
  fixture.write(at("u.txt"), "one\n");
  fixture.change("m1", "/u.txt", "two\n");
  FileChangeJournal::Entry entry;
  entry.store = &fixture.store();
  entry.threadID = fixture.chat().threadID();
  entry.messageID = "m1";
  entry.workspace = fixture.work().string();
  auto pending = entry.record("/u.txt", at("u.txt"), RootPolicy(fixture.work()), agent::FileChangeOperation::edit);
  pending.intend("three\n");
  fixture.write(at("u.txt"), "by hand\n");
  const auto ids = idsOf("/u.txt");
  // The file is still listed with both its ids, so the refusal comes from revert and not from a
  // missing entry.
  ASSERT_EQ(ids.size(), 2u);
  const auto result = review().revert(fixture.chat(), {ids}, false, false);
  ASSERT_EQ(result.files.size(), 1u);
  EXPECT_EQ(result.files[0].outcome, RevertOutcome::unavailable);
  EXPECT_EQ(fixture.read(at("u.txt")), "by hand\n");
}

// One conflicting file stops the batch by default. The last argument of revert lets the other
// files go ahead and leaves the conflicting one alone.
TEST_F(FileChangeReviewTest, FileChangedSinceIsAConflictAndStopsTheBatch) {
  fixture.write(at("a.txt"), "a\n");
  fixture.write(at("b.txt"), "b\n");
  fixture.change("m1", "/a.txt", "A\n");
  fixture.change("m1", "/b.txt", "B\n");
  fixture.write(at("b.txt"), "user edit\n");
  const std::vector<std::vector<std::string>> changes{idsOf("/a.txt"), idsOf("/b.txt")};

  const auto stopped = review().revert(fixture.chat(), changes, false, false);
  EXPECT_FALSE(stopped.applied);
  EXPECT_FALSE(stopped.batchId.has_value());
  // a.txt comes first in the request and is still untouched, so the conflict in b.txt has to be
  // found before the first write.
  EXPECT_EQ(stopped.files[0].outcome, RevertOutcome::skipped);
  EXPECT_EQ(stopped.files[1].outcome, RevertOutcome::conflict);
  EXPECT_EQ(fixture.read(at("a.txt")), "A\n");

  // The stopped attempt changed nothing, so the same ids can be used again.
  const auto skipping = review().revert(fixture.chat(), changes, false, true);
  EXPECT_TRUE(skipping.applied);
  EXPECT_EQ(skipping.files[0].outcome, RevertOutcome::reverted);
  EXPECT_EQ(fixture.read(at("a.txt")), "a\n");
  EXPECT_EQ(fixture.read(at("b.txt")), "user edit\n");
}

// Two files are already restored when the third fails, and both must get the agent's text back.
// Otherwise the batch would leave a mix of reverted and unreverted files.
TEST_F(FileChangeReviewTest, FailureRollsBackEarlierFilesLastFirst) {
  fixture.write(at("a.txt"), "a\n");
  fixture.write(at("b.txt"), "b\n");
  fixture.change("m1", "/a.txt", "A\n");
  fixture.change("m1", "/b.txt", "B\n");
  fixture.change("m1", "/c.txt", "C\n");
  const std::vector<std::vector<std::string>> changes{idsOf("/a.txt"), idsOf("/b.txt"),
                                                      idsOf("/c.txt")};
  // c.txt was created by the change, so undoing it goes through the trash function, which throws
  // here after a.txt and b.txt have been written back.
  auto failing = review([](const std::filesystem::path&) { throw std::runtime_error("no trash"); });

  const auto result = failing.revert(fixture.chat(), changes, true, false);
  EXPECT_FALSE(result.applied);
  // Unlike a batch stopped by a conflict, this one got as far as writing, so it has an id although
  // it was not applied.
  EXPECT_TRUE(result.batchId.has_value());
  EXPECT_EQ(result.files[0].outcome, RevertOutcome::rolledBack);
  EXPECT_EQ(result.files[1].outcome, RevertOutcome::rolledBack);
  EXPECT_EQ(result.files[2].outcome, RevertOutcome::failed);
  EXPECT_EQ(fixture.read(at("a.txt")), "A\n");
  EXPECT_EQ(fixture.read(at("b.txt")), "B\n");
  EXPECT_EQ(fixture.read(at("c.txt")), "C\n");  // linked back from the revert folder
  // The temporary revert folder must be gone even after a failure, or it would stay among the
  // user's own files.
  for (const auto& entry : std::filesystem::directory_iterator(fixture.work())) {
    EXPECT_EQ(entry.path().filename().string().rfind(".velmora-revert-", 0), std::string::npos);
  }
  // Rows written by the revert and its rollback must be closed too, since a pending row stands for
  // a change with an unknown end.
  const auto pending = fixture.store().db().queryOne(
      "SELECT COUNT(*) AS n FROM file_changes WHERE status = 'pending'");
  EXPECT_EQ(pending->integer("n"), 0);
}

// A created file has no older text to restore. The third argument of revert decides whether it is
// kept or trashed, while a deleted file is written again from the text in the journal.
TEST_F(FileChangeReviewTest, CreatedFilesAreKeptOrTrashedDeletedFilesRecreated) {
  fixture.write(at("d.txt"), "keep me\n");
  fixture.change("m1", "/n.txt", "new\n");
  fixture.change("m1", "/d.txt", std::nullopt, agent::FileChangeOperation::trash);
  const auto created = idsOf("/n.txt");
  const auto deleted = idsOf("/d.txt");

  const auto kept = review().revert(fixture.chat(), {created}, false, false);
  EXPECT_EQ(kept.files[0].outcome, RevertOutcome::kept);
  EXPECT_TRUE(std::filesystem::exists(at("n.txt")));

  // Keeping n.txt did not use up its change, so the same ids can be reverted again, now with
  // trashing allowed.
  const auto result = review().revert(fixture.chat(), {created, deleted}, true, false);
  EXPECT_TRUE(result.applied);
  EXPECT_EQ(result.files[0].outcome, RevertOutcome::trashed);
  EXPECT_EQ(result.files[1].outcome, RevertOutcome::recreated);
  EXPECT_FALSE(std::filesystem::exists(at("n.txt")));
  EXPECT_EQ(trashed, std::vector<std::string>{"n.txt"});
  EXPECT_EQ(fixture.read(at("d.txt")), "keep me\n");
}

TEST_F(FileChangeReviewTest, HunkRevertUndoesOnlyThatHunk) {
  std::string before;
  for (int i = 1; i <= 30; ++i) before += "line " + std::to_string(i) + "\n";
  std::string after = before;
  // The counts 7 and 8 include the newline, which the replacement brings back. Searching with the
  // newline matches the whole line and not the start of a longer number.
  after.replace(after.find("line 2\n"), 7, "TWO\n");
  after.replace(after.find("line 28\n"), 8, "TWENTY-EIGHT\n");
  fixture.write(at("h.txt"), before);
  fixture.change("m1", "/h.txt", after);
  const auto ids = idsOf("/h.txt");
  const auto detail = review().detail(ids, fixture.chat());
  ASSERT_TRUE(detail.has_value());
  const auto hunks = detail->hunks();
  ASSERT_TRUE(hunks.has_value());
  ASSERT_EQ(hunks->size(), 2u);

  const auto result = review().revertHunk(fixture.chat(), ids, HunkReference(1, (*hunks)[1]));
  EXPECT_TRUE(result.applied);
  std::string expected = before;
  expected.replace(expected.find("line 2\n"), 7, "TWO\n");
  EXPECT_EQ(fixture.read(at("h.txt")), expected);

  // The hunk is gone from the current text now: a conflict, file untouched.
  fixture.write(at("h.txt"), "unrelated\n");
  // A single hunk that cannot be placed is reported by an exception and not by an outcome in the
  // result, as revert does for files.
  EXPECT_THROW(review().revertHunk(fixture.chat(), ids, HunkReference(0, (*hunks)[0])),
               FileChangeReviewError);
  EXPECT_EQ(fixture.read(at("h.txt")), "unrelated\n");
}

// The four refused requests are no lists, one empty list, 1,001 lists, and one list of 10,001 ids.
// They are judged by shape alone.
TEST_F(FileChangeReviewTest, InvalidRequestsAreRefusedBeforeReading) {
  const std::vector<std::vector<std::vector<std::string>>> requests{
      {}, {{}}, std::vector<std::vector<std::string>>(1001, {"x"}),
      {std::vector<std::string>(10'001, "x")}};
  for (const auto& changes : requests) {
    try {
      review().revert(fixture.chat(), changes, false, false);
      ADD_FAILURE() << "accepted " << changes.size() << " lists";
    } catch (const FileChangeReviewError& error) {
      EXPECT_EQ(error.code(), FileChangeReviewErrorCode::invalidRequest);
    }
  }
  EXPECT_THROW(review().detail({}, fixture.chat()), FileChangeReviewError);
  // A well-formed request with an unknown id is not an error. It gives an unavailable outcome,
  // with an empty path because no row supplies one.
  const auto unknown = review().revert(fixture.chat(), {{"no-such-id"}}, false, false);
  EXPECT_EQ(unknown.files[0].outcome, RevertOutcome::unavailable);
  EXPECT_EQ(unknown.files[0].path, "");
  EXPECT_FALSE(unknown.batchId.has_value());
}

// ---- Verified opening ---------------------------------------------------------------

class VerifiedFileTest : public FileChangeReviewTest {};

// The paths fall into four groups. A path that is malformed or has "." or ".." in it is
// unavailable, a free name is missing, and something other than a plain file with one link and at
// most 65,536 bytes is a conflict. The rest open, including a path with a doubled slash.
TEST_F(VerifiedFileTest, RefusesEverythingButTheSingleLinkedRegularFile) {
  const std::string root = fixture.work().string();
  fixture.write(at("plain.txt"), "x");
  fixture.write(at("big.txt"), std::string(65'537, 'a'));
  fixture.write(at("limit.txt"), std::string(65'536, 'a'));
  fixture.write(at("hard.txt"), "h");
  std::filesystem::create_hard_link(at("hard.txt"), at("hard2.txt"));
  std::filesystem::create_symlink(at("plain.txt"), at("link.txt"));
  // The target does not exist but the link does, so this is a conflict and not a missing file.
  // Reporting it as missing would suggest that the name is free.
  std::filesystem::create_symlink(at("gone"), at("dangling.txt"));
  fixture.write(fixture.temp() / "out.txt", "o");
  // Here the link is in the middle of the path, so checking the last component alone would let the
  // path lead out of the folder.
  std::filesystem::create_directory_symlink(fixture.temp(), at("outdir"));
  // A plain open of a FIFO for reading waits for a writer, so this case would hang the test if the
  // file type were not handled without blocking.
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(at("dir"));

  enum class Expect { opened, missing, conflict, unavailable };
  struct Case {
    const char* path;
    Expect expect;
  };
  const Case cases[] = {
      {"/plain.txt", Expect::opened},     {"//plain.txt", Expect::opened},
      {"/limit.txt", Expect::opened},     {"/absent.txt", Expect::missing},
      {"/big.txt", Expect::conflict},     {"/hard.txt", Expect::conflict},
      {"/link.txt", Expect::conflict},    {"/dangling.txt", Expect::conflict},
      {"/outdir/out.txt", Expect::conflict}, {"/fifo", Expect::conflict},
      {"/dir", Expect::conflict},         {"plain.txt", Expect::unavailable},
      {"/a\\b", Expect::unavailable},     {"/../plain.txt", Expect::unavailable},
      {"/./plain.txt", Expect::unavailable}, {"///", Expect::unavailable},
  };
  for (const auto& c : cases) {
    try {
      const auto opening = VerifiedFile::open(root, c.path);
      // Opened and missing are ordinary results held in the variant, while refusals arrive as
      // exceptions. A file that opens against expectation therefore fails here, as the value
      // cannot equal conflict or unavailable.
      EXPECT_EQ(std::holds_alternative<VerifiedFile::Opened>(opening) ? Expect::opened
                                                                      : Expect::missing,
                c.expect)
          << c.path;
    } catch (const ReviewFailure& failure) {
      EXPECT_EQ(failure.code() == ReviewFailureCode::conflict ? Expect::conflict
                                                              : Expect::unavailable,
                c.expect)
          << c.path;
    }
  }
}

// Each case changes something else between opening and confirming. The renamed file has the same
// bytes, so its content cannot give it away; the extra link leaves the content alone; the rewrite
// makes the text one byte longer.
TEST_F(VerifiedFileTest, FileReplacedAfterOpeningFailsConfirmation) {
  const std::string root = fixture.work().string();
  struct Case {
    const char* name;
    std::function<void()> meddle;
  };
  const Case cases[] = {
      {"replaced by rename",
       [&] {
         fixture.write(at("other.txt"), "same\n");
         std::filesystem::rename(at("other.txt"), at("f.txt"));
       }},
      {"extra hard link", [&] { std::filesystem::create_hard_link(at("f.txt"), at("f2.txt")); }},
      {"rewritten", [&] { fixture.write(at("f.txt"), "same!\n"); }},
  };
  for (const auto& c : cases) {
    // The link case leaves f2.txt behind. If it stayed, f.txt could still have two links and the
    // next open would refuse it. Removing a name that is absent does no harm.
    std::filesystem::remove(at("f2.txt"));
    fixture.write(at("f.txt"), "same\n");
    auto opening = VerifiedFile::open(root, "/f.txt");
    ASSERT_TRUE(std::holds_alternative<VerifiedFile::Opened>(opening));
    const auto& opened = std::get<VerifiedFile::Opened>(opening);
    // Confirming once before the change shows that the later failure comes from the change and not
    // from the way the file was opened.
    EXPECT_NO_THROW(VerifiedFile::confirm(opened, root, "/f.txt"));
    c.meddle();
    EXPECT_THROW(VerifiedFile::confirm(opened, root, "/f.txt"), ReviewFailure) << c.name;
  }
}

TEST_F(VerifiedFileTest, RevertRefusesAFileReplacedSinceTheAgentChange) {
  // The agent's text is back, but in a different file (a new inode with a
  // second link): the identity checks refuse it and nothing is written.
  fixture.write(at("r.txt"), "old\n");
  fixture.change("m1", "/r.txt", "agent\n");
  const auto ids = idsOf("/r.txt");
  fixture.write(fixture.work() / "elsewhere.txt", "agent\n");
  std::filesystem::remove(at("r.txt"));
  std::filesystem::create_hard_link(fixture.work() / "elsewhere.txt", at("r.txt"));
  const auto result = review().revert(fixture.chat(), {ids}, false, false);
  EXPECT_EQ(result.files[0].outcome, RevertOutcome::conflict);
  EXPECT_EQ(fixture.read(at("r.txt")), "agent\n");
  // Both names share one inode, so a write in place through r.txt would also show up here.
  EXPECT_EQ(fixture.read(fixture.work() / "elsewhere.txt"), "agent\n");
}

}  // namespace
}  // namespace corvane::files
