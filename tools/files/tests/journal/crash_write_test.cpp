// A child process writing or editing a file through the tools with the
// journal on is killed (SIGKILL) at many points of the change. Afterwards
// the file always holds the old bytes or the new ones, never a mix, and the
// journal can take it back to the old bytes.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/core/data_protection.h"
#include "corvane/agent/environment/tool_context.h"
#include "corvane/files/file_backend.h"
#include "corvane/files/file_change_review.h"
#include "corvane/files/file_tools.h"
#include "journal_test_support.h"

namespace corvane::files {
namespace {

using testing::JournalFixture;

std::string lines(const std::string& word, std::size_t bytes) {
  std::string text;
  for (int i = 0; text.size() + 32 < bytes; ++i) text += word + " line " + std::to_string(i) + "\n";
  return text;
}

struct Folders {
  corvane::testing::TempDir temp;
  std::filesystem::path work = std::filesystem::canonical(temp.path()) / "work";
  std::filesystem::path data = temp.path() / "data";
  agent::ChatScope chat{agent::AccountScope{"user-1", "tenant", "production"}, "chat-1"};
  // A keyed store lives on disk (a keyless one only in memory).
  core::SymmetricKey key = core::SymmetricKey::random();

  Folders() {
    std::filesystem::create_directories(work);
    std::filesystem::create_directories(data);
    agent::RuntimeStore store(data, core::DataProtection(key));
    store.openThread(chat.threadID(), chat);
    store.db().execute("INSERT INTO allowed_roots (path, approved_at) VALUES (?, 1)", {work.string()});
  }
};

// What the child does: one tool call against a store of its own on the
// data folder, then a plain exit (unless killed first).
[[noreturn]] void childChange(const Folders& folders, bool edit, const std::string& newText) {
  int status = 0;
  try {
    agent::RuntimeStore store(folders.data, core::DataProtection(folders.key));
    agent::ApprovalCenter approvals;
    agent::ToolContext context(folders.chat, "m1", "nl", false, agent::Workspace(folders.work), store, nullptr,
                               std::nullopt, agent::CommandAdminPolicy(), approvals, agent::ThreadState{},
                               [](agent::AgentEvent) {});
    context.setServices(agent::ToolServices(nullptr, FileTools::journal(store, std::nullopt)));
    std::optional<std::string> failure;
    if (edit) {
      const auto result = FileBackend::edit("/f.txt", "old", "new", true, context);
      if (result.kind != FileBackend::EditResult::Kind::replaced) failure = result.message;
    } else {
      failure = FileBackend::write("/f.txt", newText, context);
    }
    if (failure) {
      std::fprintf(stderr, "%s\n", failure->c_str());
      status = 2;
    }
  } catch (...) {
    status = 3;
  }
  ::_exit(status);
}

TEST(CrashSafeWrites, KilledWritesLeaveTheOldOrTheNewFileAndStayRevertible) {
  // Within what the journal keeps as a side, so both ends are revertible.
  const std::string oldText = lines("old", 40'000);
  // What the edit (every "old" to "new") gives, and what the write gives.
  std::string editedText = oldText;
  for (std::size_t at = editedText.find("old"); at != std::string::npos; at = editedText.find("old", at + 3))
    editedText.replace(at, 3, "new");
  // A shorter text (a write in place would leave the old tail behind it),
  // and one far past what the journal keeps, which need only land whole.
  const std::string newText = lines("new", 20'000);
  const std::string hugeText = lines("huge", 16'000'000);
  ASSERT_LE(editedText.size(), FileChangeJournal::kPreviewLimit);

  std::mt19937 random(20261219);  // fixed: the same kill points each run
  int sawOld = 0;
  int sawNew = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    Folders folders;
    JournalFixture::write(folders.work / "f.txt", oldText);
    const bool edit = round % 3 == 1;
    const bool huge = round % 3 == 2;
    const std::string& expectedNew = edit ? editedText : huge ? hugeText : newText;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) childChange(folders, edit, huge ? hugeText : newText);
    // Anywhere from before the journal row to after the rename; the last
    // rounds let the child finish.
    if (round < 36) {
      std::this_thread::sleep_for(std::chrono::microseconds(random() % (huge ? 150'000 : 30'000)));
      ::kill(child, SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that was not killed finished its change.
    if (!WIFSIGNALED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
    }

    const std::string now = JournalFixture::read(folders.work / "f.txt");
    ASSERT_TRUE(now == oldText || now == expectedNew) << "a mix of " << now.size() << " bytes";
    (now == oldText ? sawOld : sawNew)++;

    agent::RuntimeStore store(folders.data, core::DataProtection(folders.key));
    FileChangeReview review(store, nullptr, [](const std::filesystem::path&) {});
    std::vector<std::string> ids;
    for (const auto& file : review.review(FileChangeReviewScope::chat(), folders.chat).files)
      if (file.path == "/f.txt") ids = file.ids;
    if (huge) continue;  // no side kept: not revertible
    if (now == expectedNew) {
      ASSERT_FALSE(ids.empty());
      const auto result = review.revert(folders.chat, {ids}, false, false);
      ASSERT_EQ(result.files.size(), 1u);
      EXPECT_EQ(result.files[0].outcome, RevertOutcome::reverted);
    }
    EXPECT_EQ(JournalFixture::read(folders.work / "f.txt"), oldText);
  }
  // The kill points covered both ends.
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
}

}  // namespace
}  // namespace corvane::files
