/*
 * Checks what FileBackend::write and FileBackend::edit change, refuse and leave alone, on disk and
 * in the virtual file map. A write returns nothing on success and a message when it is refused,
 * while an edit returns a result with a kind, a message and a replacement count; climbing paths
 * and cancellation throw instead. Most of the refusal tests therefore check twice: the exact
 * message, and then the bytes on disk, which must be the old ones. Successful writes pass through
 * the journal of the context, which is replaced by a recording one where the calls matter. One
 * test forks a child and kills it in the middle of a write, so that real leftovers exist for the
 * next write to clean up.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "../../src/backend/open_beneath.h"
#include "backend_test_support.h"
#include "corvane/agent/model/tool_failure.h"
#include "corvane/core/cancellation.h"
#include "corvane/files/file_backend.h"
#include "corvane/files/file_change_journal.h"
#include "corvane/files/root_policy.h"

namespace corvane::files {
namespace {

namespace fs = std::filesystem;
using testing::BackendFixture;

// Records what the backend hands the journal and runs the body.
class RecordingJournal : public FileChangeJournaling {
 public:
  struct Call {
    std::string url, path;
    agent::FileChangeOperation operation;
    bool threw = false;
  };
  // The call is noted before the body runs, so a failing write is recorded too. The result of the
  // body is returned as it is and an exception is passed on, so the backend behaves as it would
  // without the recording.
  std::int64_t journaled(const agent::Workspace&, const std::filesystem::path& url, std::string_view path,
                         agent::FileChangeOperation operation, const agent::ToolContext&,
                         const Operation& perform) const override {
    calls.push_back({url.string(), std::string(path), operation});
    try {
      return perform();
    } catch (...) {
      // Marks the newest entry, which is the right one as long as a journal serves one write at a
      // time.
      calls.back().threw = true;
      throw;
    }
  }
  // Mutable because the interface makes journaled() const, while recording has to add to the list.
  mutable std::vector<Call> calls;
};

class FileWritingTest : public ::testing::Test, public BackendFixture {};

// A second write replaces the whole content. "two" occurs twice in "two two", so an edit without
// the replace-all flag fails and leaves the map as it was; with the flag both go and the count is
// 2.
TEST_F(FileWritingTest, VirtualWritesAndEditsChangeOnlyTheMap) {
  auto context = virtualContext();
  EXPECT_FALSE(FileBackend::write("/notes.md", "one", *context));
  EXPECT_FALSE(FileBackend::write("/notes.md", "two two", *context));
  EXPECT_EQ(context->virtualFiles().at("/notes.md"), "two two");
  auto missing = FileBackend::edit("/plan.md", "a", "b", false, *context);
  EXPECT_EQ(missing.message, "Error: File '/plan.md' not found");
  auto twice = FileBackend::edit("/notes.md", "two", "x", false, *context);
  EXPECT_EQ(twice.kind, FileBackend::EditResult::Kind::failed);
  EXPECT_EQ(context->virtualFiles().at("/notes.md"), "two two");
  auto all = FileBackend::edit("/notes.md", "two", "x", true, *context);
  EXPECT_EQ(all.replacements, 2);
  EXPECT_EQ(context->virtualFiles().at("/notes.md"), "x x");
}

// Each thread writes its own key. If two writes took the map, changed it and put it back over each
// other, an entry would be lost and the size would stay below 8.
TEST_F(FileWritingTest, ConcurrentVirtualWritesAllLand) {
  auto context = virtualContext();
  std::vector<std::thread> threads;
  // The index is captured by value because the loop goes on changing it; the context can be
  // captured by reference since the threads are joined before it goes away.
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] { FileBackend::write("/f" + std::to_string(i), "x", *context); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(context->virtualFiles().size(), 8u);
}

TEST_F(FileWritingTest, WritesCreateFoldersAndAreJournaled) {
  auto journal = std::make_shared<RecordingJournal>();
  auto context = this->context();
  context->setServices(agent::ToolServices(nullptr, journal));
  EXPECT_FALSE(FileBackend::write("/new/dir/file.txt", "hello", *context));
  EXPECT_EQ(readText(work() / "new" / "dir" / "file.txt"), "hello");
  // Created folders get mode 0755: all permission bits except write for the group and for others.
  EXPECT_EQ(fs::status(work() / "new").permissions() & fs::perms::all,
            fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
  // Making two folders and a file is still one journal call, under the path the caller gave and
  // not the host path.
  ASSERT_EQ(journal->calls.size(), 1u);
  EXPECT_EQ(journal->calls[0].path, "/new/dir/file.txt");
  EXPECT_EQ(journal->calls[0].operation, agent::FileChangeOperation::write);

  EXPECT_EQ(FileBackend::edit("/new/dir/file.txt", "hello", "bye", false, *context).replacements, 1);
  EXPECT_EQ(readText(work() / "new" / "dir" / "file.txt"), "bye");
  ASSERT_EQ(journal->calls.size(), 2u);
  EXPECT_EQ(journal->calls[1].operation, agent::FileChangeOperation::edit);
}

// The missing folders of a deep path are made in one walk down, each through
// the handle of the one above (so the depth costs linear time), and the file
// is journaled and readable at the bottom.
TEST_F(FileWritingTest, DeepPathsAreCreatedInOneWalk) {
  for (int depth : {500, 2000}) {
    SCOPED_TRACE(depth);
    // The depth is part of the top folder's name, so the second round starts with missing folders
    // instead of reusing those of the first.
    std::string path = "/deep" + std::to_string(depth);
    for (int i = 0; i < depth; ++i) path += "/d";
    auto context = this->context();
    EXPECT_FALSE(FileBackend::write(path + "/leaf.txt", "bottom", *context));
    fs::path folder = work() / ("deep" + std::to_string(depth));
    int levels = 0;
    // Goes down until there is no further folder, so both a missing level and an extra one would
    // show in the count.
    while (fs::exists(folder / "d")) {
      folder /= "d";
      ++levels;
    }
    EXPECT_EQ(levels, depth);
    EXPECT_EQ(readText(folder / "leaf.txt"), "bottom");
    // A second file beside it walks the existing folders.
    EXPECT_FALSE(FileBackend::write(path + "/second.txt", "again", *context));
    EXPECT_EQ(readText(folder / "second.txt"), "again");
  }
}

// The extension decides, in any letter case, and the refusal names the tool to use instead. The
// rule is for files on disk: under /large_tool_results the same kind of name is stored as plain
// text in the virtual map.
TEST_F(FileWritingTest, OfficeDocumentsGetThePointerAndStayUntouched) {
  writeText(work() / "report.DOCX", "original");
  auto context = this->context();
  EXPECT_EQ(FileBackend::write("/report.DOCX", "x", *context),
            "Gebruik create_local_document voor Office/PDF. write_file schrijft alleen tekst.");
  EXPECT_EQ(FileBackend::edit("/report.DOCX", "o", "x", false, *context).message,
            "Gebruik edit_local_document voor Word/PowerPoint; edit_file beschadigt binaire documenten.");
  EXPECT_EQ(readText(work() / "report.DOCX"), "original");
  EXPECT_FALSE(FileBackend::write("/large_tool_results/data.xlsx", "text", *context));
  EXPECT_EQ(context->virtualFiles().at("/large_tool_results/data.xlsx"), "text");
}

// Every way a write could be turned against another file is refused and
// changes nothing.
TEST_F(FileWritingTest, AttacksOnWritesAreRefusedAndChangeNothing) {
  writeText(outside() / "victim.txt", "victim");
  writeText(work() / "inside.txt", "inside");
  // The links cover different checks: one leads outside, one stays inside and is still refused
  // because a write may not go through a link, and one is a folder link that puts everything below
  // it outside.
  fs::create_symlink(outside() / "victim.txt", work() / "to-victim.txt");
  fs::create_symlink(work() / "inside.txt", work() / "to-inside.txt");
  fs::create_symlink(outside(), work() / "out");
  // A hard link looks like an ordinary file inside the folder and its path leads nowhere else;
  // only the link count tells that the same data has another name.
  fs::create_hard_link(outside() / "victim.txt", work() / "hard.txt");
  // Opening a pipe for writing normally waits for a reader, so a write that did not refuse it
  // could hang the test.
  ASSERT_EQ(::mkfifo((work() / "pipe").c_str(), 0600), 0);
  auto context = this->context();
  struct Case {
    std::string path;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"/to-victim.txt", std::string(refusal::kOutsideAllowedFolders)},
      {"/to-inside.txt", "Cannot write to /to-inside.txt because it is a symlink. Symlinks are not allowed."},
      {"/out/victim.txt", std::string(refusal::kOutsideAllowedFolders)},
      {"/out/new/deeper.txt", std::string(refusal::kOutsideAllowedFolders)},
      {"/hard.txt", "Error writing file '/hard.txt': the file has other hard links."},
      {"/pipe", "Error writing file '/pipe': the target is not a regular file."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FileBackend::write(c.path, "pwned", *context), c.message);
  }
  EXPECT_EQ(FileBackend::edit("/hard.txt", "victim", "pwned", false, *context).message,
            "Error editing file '/hard.txt': the file has other hard links.");
  EXPECT_EQ(FileBackend::edit("/out/victim.txt", "victim", "pwned", false, *context).message,
            refusal::kOutsideAllowedFolders);
  EXPECT_EQ(readText(outside() / "victim.txt"), "victim");
  EXPECT_EQ(readText(work() / "inside.txt"), "inside");
  // The missing folders of /out/new/deeper.txt must not be made before the path is found to lead
  // outside.
  EXPECT_FALSE(fs::exists(outside() / "new"));
  // Climbing with ".." is not answered with a message like the cases above: it throws.
  EXPECT_THROW(FileBackend::write("/../outside/victim.txt", "x", *context), agent::ToolFailure);
}

TEST_F(FileWritingTest, BinaryContentIsDecodedFromBase64) {
  auto context = this->context();
  // For an image name the part up to the comma is dropped and line breaks in the base64 are
  // skipped: "aGVs" gives "hel" and "bG8=" gives "lo".
  EXPECT_FALSE(FileBackend::write("/photo.PNG", "data:image/png;base64,aGVs\nbG8=\n", *context));
  EXPECT_EQ(readText(work() / "photo.PNG"), "hello");
  // A data prefix without a comma has no content after it, so the file becomes empty.
  EXPECT_FALSE(FileBackend::write("/empty.png", "data:nothing", *context));
  EXPECT_EQ(readText(work() / "empty.png"), "");
  // The extension decides whether content is decoded, so a text file keeps "data:keep" word for
  // word.
  EXPECT_FALSE(FileBackend::write("/notes.txt", "data:keep", *context));
  EXPECT_EQ(readText(work() / "notes.txt"), "data:keep");
  writeText(work() / "keep.png", "old");
  // One base64 character carries only 6 bits, less than a byte. The content is refused before the
  // old file is touched.
  EXPECT_EQ(FileBackend::write("/keep.png", "a", *context),
            "Error writing file '/keep.png': the content is not valid base64.");
  EXPECT_EQ(readText(work() / "keep.png"), "old");
}

TEST_F(FileWritingTest, BadEditsLeaveTheFileAsItWas) {
  writeText(work() / "a.txt", "abab");
  writeText(work() / "bad.txt", "x\xFFy");
  fs::create_directories(work() / "folder");
  writeText(work() / "big.txt", "");
  // One byte over the limit, made by growing an empty file, so the test writes no large content
  // itself.
  fs::resize_file(work() / "big.txt", FileBackend::kMaxTextFileBytes + 1);
  auto context = this->context();
  struct Case {
    std::string path, oldString, message;
  };
  // Each row fails for its own reason. "ab" occurs twice in "abab", a folder is reported as not
  // found, and bad.txt is refused although "x" does occur in it, because its 0xFF byte is not
  // valid UTF-8.
  const std::vector<Case> cases = {
      {"/a.txt", "ab",
       "Error: String 'ab' has multiple occurrences (appears 2 times) in file. Use replace_all=True to replace all "
       "instances, or provide a more specific string with surrounding context."},
      {"/a.txt", "zz", "Error: String not found in file: 'zz'"},
      {"/a.txt", "", "Error: oldString cannot be empty when file has content"},
      {"/missing.txt", "a", "Error: File '/missing.txt' not found"},
      {"/folder", "a", "Error: File '/folder' not found"},
      {"/big.txt", "a", "Error editing file '/big.txt': the file is larger than 50 MB."},
      {"/bad.txt", "x", "Error editing file '/bad.txt': the file is not valid UTF-8 text."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " " + c.oldString);
    auto result = FileBackend::edit(c.path, c.oldString, "Q", false, *context);
    EXPECT_EQ(result.kind, FileBackend::EditResult::Kind::failed);
    EXPECT_EQ(result.message, c.message);
  }
  EXPECT_EQ(readText(work() / "a.txt"), "abab");
  EXPECT_EQ(readText(work() / "bad.txt"), "x\xFFy");
  EXPECT_EQ(fs::file_size(work() / "big.txt"), static_cast<std::uintmax_t>(FileBackend::kMaxTextFileBytes + 1));
}

// The edited text replaces the file whole (a new file renamed over it), which
// keeps its mode and owner.
TEST_F(FileWritingTest, EditKeepsTheFileModeAndOwner) {
  writeText(work() / "a.txt", "hello world");
  // Mode 0640 is set on purpose: the replacement is a new file, and one left with default
  // permissions would usually differ from it.
  fs::permissions(work() / "a.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  struct ::stat before {};
  ::stat((work() / "a.txt").c_str(), &before);
  auto context = this->context();
  EXPECT_EQ(FileBackend::edit("/a.txt", "world", "there", false, *context).replacements, 1);
  struct ::stat after {};
  ::stat((work() / "a.txt").c_str(), &after);
  EXPECT_EQ(before.st_mode, after.st_mode);
  EXPECT_EQ(before.st_uid, after.st_uid);
  EXPECT_EQ(before.st_gid, after.st_gid);
  EXPECT_EQ(readText(work() / "a.txt"), "hello there");
  // Nothing of the temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(work()), fs::directory_iterator()), 1);
}

// The stop is requested before the write starts, and it comes out as an exception, not as a
// message that could pass for an ordinary refusal.
TEST_F(FileWritingTest, CancelledWriteThrowsAndWritesNothing) {
  std::stop_source stop;
  stop.request_stop();
  auto context = this->context();
  context->setStopToken(stop.get_token());
  EXPECT_THROW(FileBackend::write("/x.txt", "x", *context), core::CancelledError);
  EXPECT_FALSE(fs::exists(work() / "x.txt"));
}

// Renaming a new file over this one needs write permission only on the folder, so the mode of the
// file itself has to be respected separately.
TEST_F(FileWritingTest, ReadOnlyFileIsRefusedUnchanged) {
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores file permissions";
  writeText(work() / "ro.txt", "keep");
  fs::permissions(work() / "ro.txt", fs::perms::owner_read);
  auto context = this->context();
  EXPECT_EQ(FileBackend::write("/ro.txt", "x", *context), "Error writing file '/ro.txt': Permission denied");
  EXPECT_EQ(readText(work() / "ro.txt"), "keep");
}

// A write killed after its temporary file got its name, before the rename
// over the target, leaves that file behind; the next write into the folder
// removes it, and nothing a user made or a write still holds.
TEST_F(FileWritingTest, TemporaryFileOfAKilledWriteIsRemovedByTheNextWrite) {
  writeText(work() / "f.txt", "old");
  // Each name misses the temporary pattern by one thing: too few digits, capital letters, 17
  // digits instead of 16, no leading dot, or an extra ending. A looser match in the cleanup would
  // delete one of them.
  const std::vector<std::string> usersOwn = {".corvane-abc.tmp", ".corvane-0123456789ABCDEF.tmp",
                                             ".corvane-0123456789abcdef0.tmp", "corvane-0123456789abcdef.tmp",
                                             ".corvane-0123456789abcdef.tmp.bak"};
  for (const auto& name : usersOwn) writeText(work() / name, "mine");
  // One of ours that a write still holds (its lock taken here).
  const std::string inUse = ".corvane-00000000000000ff.tmp";
  writeText(work() / inUse, "in use");
  // The lock belongs to this open file and lasts until the test ends. The forked child inherits
  // the descriptor, but its death does not release the lock while the parent still holds it.
  FileDescriptor holder(::open((work() / inUse).c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(holder.valid());
  ASSERT_EQ(::flock(holder.get(), LOCK_EX | LOCK_NB), 0);
  // Lists the files whose whole name fits the temporary pattern, without the locked one, so it
  // counts just what a killed write left behind.
  const auto abandoned = [&] {
    static const std::regex pattern(R"(\.corvane-[0-9a-f]{16}\.tmp)");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(work())) {
      const std::string name = entry.path().filename().string();
      if (name != inUse && std::regex_match(name, pattern)) names.push_back(name);
    }
    return names;
  };

  const RootPolicy policy(work());
  const std::string host = policy.canonical() + "/f.txt";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // SIGKILL cannot be caught and runs no destructors, so the temporary file stays while the
    // kernel closes its descriptor. The hook is set in the child only; the parent's later write is
    // not affected.
    detail::setAfterTemporaryNamedForTesting([] { ::raise(SIGKILL); });
    try {
      FileBackend::writeFile(host, "/f.txt", "new", policy);
    } catch (...) {
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child that got through the write would exit normally and fail here, so the rest of the test
  // runs only after a real kill.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  ASSERT_EQ(abandoned().size(), 1u) << "the kill came after the temporary file was named";
  EXPECT_EQ(readText(work() / "f.txt"), "old");

  auto context = this->context();
  // The target is another file in the same folder: the cleanup goes by folder, not by the file the
  // killed write was meant for.
  EXPECT_FALSE(FileBackend::write("/g.txt", "next", *context));
  EXPECT_TRUE(abandoned().empty());
  for (const auto& name : usersOwn) EXPECT_EQ(readText(work() / name), "mine") << name;
  EXPECT_EQ(readText(work() / inUse), "in use");
  EXPECT_EQ(readText(work() / "f.txt"), "old");
  EXPECT_EQ(readText(work() / "g.txt"), "next");
}

TEST(ApplyEditTest, ReplacesByCodeUnitsWithoutOverlap) {
  struct Case {
    std::string content, oldString, newString;
    bool all;
    bool edited;
    std::string text;
    int count;
  };
  // In "aaa" the text "aa" counts once, because the search goes on after the first match; counted
  // with overlap it would be twice and the edit would be refused. Empty content with an empty old
  // string takes the new text and reports 0 replacements.
  const std::vector<Case> cases = {
      {"", "", "new", false, true, "new", 0},
      {"aaa", "aa", "b", false, true, "ba", 1},
      {"abab", "ab", "x", true, true, "xx", 2},
      {"", "a", "b", false, false, "", 0},
      // "e" matches the e of a decomposed é; a precomposed é does not match it.
      {"e\xCC\x81", "e", "E", false, true, "E\xCC\x81", 1},
      {"\xC3\xA9", "e\xCC\x81", "x", false, false, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content + "|" + c.oldString);
    auto outcome = FileBackend::applyEdit(c.content, c.oldString, c.newString, c.all);
    EXPECT_EQ(outcome.edited, c.edited);
    // The text and the count are compared only for an edit that happened.
    if (c.edited) {
      EXPECT_EQ(outcome.text, c.text);
      EXPECT_EQ(outcome.replacements, c.count);
    }
  }
}

}  // namespace
}  // namespace corvane::files
