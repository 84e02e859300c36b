/*
 * Checks that edits made straight on disk are found by comparing two captures of a work folder,
 * and that they can be journaled and undone. The tests capture the folder first, change it, and
 * then call journal on the earlier capture, which returns the number of changes it recorded. That
 * order matters, because the earlier capture holds the state to return to. The review reads the
 * same store, so journaled changes can be listed and reverted there.
 */
#include <gtest/gtest.h>

#include "corvane/agent/runner/active_runs.h"
#include "corvane/files/file_change_review.h"
#include "corvane/office/tools/work_folder_changes.h"
#include "office_tool_fixture.h"

namespace corvane::office {
namespace {

namespace fs = std::filesystem;
using testing::OfficeToolFixture;

class WorkFolderChangesTest : public ::testing::Test, public OfficeToolFixture {
 protected:
  files::FileChangeReview review() {
    // A new review is built at each call, so whatever carries over from listing to reverting lives
    // in the store or in active. The callback deletes at once, without a bin.
    return files::FileChangeReview(store(), &active, [](const fs::path& path) { fs::remove(path); });
  }
  agent::ActiveRuns active;
};

TEST_F(WorkFolderChangesTest, AScriptsWritesRemovalsAndNewFilesAreJournaledAndRevertible) {
  write(work() / "a.txt", "een\n");
  write(work() / "b.txt", "twee\n");
  write(work() / "map" / "c.txt", "drie\n");
  write(work() / "same.txt", "blijft\n");
  write(temp() / "buiten.txt", "buiten\n");
  auto context = this->context(Options{.journal = true});
  const WorkFolderChanges before = WorkFolderChanges::capture(*context->workspace());
  EXPECT_TRUE(before.complete());

  // What a script without approval might do.
  write(work() / "a.txt", "EEN\n");
  fs::remove(work() / "b.txt");
  write(work() / "map" / "nieuw.txt", "nieuw\n");
  // The link leads out of the work folder. It must stay out of the changed paths, and the file it
  // points to must keep its text after the revert.
  fs::create_symlink(temp() / "buiten.txt", work() / "link.txt");

  // Paths start with a slash at the work folder's root. same.txt is missing from the list because
  // its content did not change.
  EXPECT_EQ(WorkFolderChanges::changedPaths(before, WorkFolderChanges::capture(*context->workspace(), false)),
            (std::vector<std::string>{"/a.txt", "/b.txt", "/map/nieuw.txt"}));
  EXPECT_EQ(before.journal(*context), 3u);

  const auto listed = review().review(files::FileChangeReviewScope::chat(), chat());
  ASSERT_EQ(listed.files.size(), 3u);
  std::vector<std::vector<std::string>> ids;
  for (const auto& file : listed.files) {
    EXPECT_TRUE(file.revertible) << file.path;
    ids.push_back(file.ids);
  }
  const auto reverted = review().revert(chat(), ids, true, false);
  EXPECT_TRUE(reverted.applied);
  EXPECT_EQ(read(work() / "a.txt"), "een\n");
  EXPECT_EQ(read(work() / "b.txt"), "twee\n");
  EXPECT_FALSE(fs::exists(work() / "map" / "nieuw.txt"));
  EXPECT_EQ(read(temp() / "buiten.txt"), "buiten\n");
}

TEST_F(WorkFolderChangesTest, WithoutAJournalNothingIsRecordedAndNothingFails) {
  write(work() / "a.txt", "een\n");
  auto context = this->context();
  const WorkFolderChanges before = WorkFolderChanges::capture(*context->workspace());
  write(work() / "a.txt", "twee\n");
  EXPECT_EQ(before.journal(*context), 0u);
}

TEST_F(WorkFolderChangesTest, LargeFilesAreNotedWithoutTheirText) {
  // One byte over the preview limit is enough for the capture to keep an entry without text.
  write(work() / "groot.bin", std::string(files::FileChangeJournal::kPreviewLimit + 1, 'x'));
  auto context = this->context(Options{.journal = true});
  const WorkFolderChanges before = WorkFolderChanges::capture(*context->workspace());
  const auto& state = before.files().at("/groot.bin");
  EXPECT_FALSE(state.text.text);
  EXPECT_TRUE(state.text.previewUnavailable);
  fs::remove(work() / "groot.bin");
  EXPECT_EQ(before.journal(*context), 1u);
  // Recorded, but not offered for a revert it could not do.
  const auto listed = review().review(files::FileChangeReviewScope::chat(), chat());
  ASSERT_EQ(listed.files.size(), 1u);
  EXPECT_FALSE(listed.files[0].revertible);
}

}  // namespace
}  // namespace corvane::office
