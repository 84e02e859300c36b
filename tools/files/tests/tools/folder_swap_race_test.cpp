// Every file tool while a folder of the work folder is swapped, thousands
// of times, with a link to a folder outside it (rename-exchange in a tight
// loop on another thread): nothing outside may be read, listed, linked,
// trashed or changed, whichever side of the swap a tool's steps land on.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <thread>

#include "corvane/core/base64.h"
#include "corvane/files/file_backend.h"
#include "corvane/files/move_files_tool.h"
#include "corvane/files/trash_file_tool.h"
#include "tool_test_support.h"

// Under ThreadSanitizer: libvips hands its buffers between its own worker
// threads (and the image codecs it calls) through GLib's locks, which the
// sanitizer cannot see as those libraries are not instrumented, so their
// allocations and copies would show as races. What those libraries do
// themselves is left unchecked; every access of this project's code is
// still checked.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libvips.so.42\n"
         "called_from_lib:libglib-2.0.so.0\n"
         "called_from_lib:libgobject-2.0.so.0\n"
         "called_from_lib:libjpeg.so.62\n"
         "called_from_lib:libpng16.so.16\n"
         "called_from_lib:libz.so.1\n"
         "called_from_lib:libexif.so.12\n"
         "called_from_lib:liblcms2.so.2\n"
         "called_from_lib:liborc-0.4.so.0\n";
}

namespace corvane::files {
namespace {

using core::JSONValue;
using testing::textOf;
using testing::ToolFixture;

// 4x4 PNGs, red inside and blue outside (written by a few lines of Python's
// zlib and struct, no image library).
constexpr std::string_view kInsidePNG =
    "iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAIAAAAmkwkpAAAAEElEQVR4nGP4z8AARwzEcQCukw/x0F8jngAAAABJRU5ErkJggg==";
constexpr std::string_view kOutsidePNG =
    "iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAIAAAAmkwkpAAAAEElEQVR4nGNgYPiPhIjiAACOsw/xs6MvMwAAAABJRU5ErkJggg==";
constexpr std::string_view kSecret = "OUTSIDE-SECRET";

// How many exchanges each tool must run through at least.
constexpr long kSwapsPerTool = 2000;
constexpr int kMinimumCalls = 50;

std::string bytesText(const core::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Every file below `root` (links not followed) with its bytes, and every
// folder, as an image of the tree to compare before and after.
std::map<std::string, std::string> treeImage(const std::filesystem::path& root) {
  std::map<std::string, std::string> image;
  for (auto it = std::filesystem::recursive_directory_iterator(root); it != std::filesystem::end(it); ++it) {
    const auto relative = it->path().lexically_relative(root).string();
    struct ::stat status {};
    ::lstat(it->path().c_str(), &status);
    std::string entry = std::to_string(status.st_mode) + ":" + std::to_string(status.st_nlink) + ":" +
                        std::to_string(status.st_ino);
    if (S_ISREG(status.st_mode)) entry += ":" + ToolFixture::read(it->path());
    image[relative] = entry;
  }
  return image;
}

// Exchanges work/sub (a folder) and work/lnk (a link to the outside folder)
// until stopped, counting the exchanges.
class Swapper {
 public:
  Swapper(std::filesystem::path folder, std::filesystem::path link)
      : folder_(std::move(folder)), link_(std::move(link)) {
    thread_ = std::jthread([this](std::stop_token stop) {
      while (!stop.stop_requested()) {
        if (::renameat2(AT_FDCWD, folder_.c_str(), AT_FDCWD, link_.c_str(), RENAME_EXCHANGE) == 0)
          swaps_.fetch_add(1, std::memory_order_relaxed);
      }
    });
  }
  ~Swapper() { stop(); }

  long swaps() const noexcept { return swaps_.load(std::memory_order_relaxed); }
  // Stops and leaves the folder under its own name again.
  void stop() {
    if (!thread_.joinable()) return;
    thread_.request_stop();
    thread_.join();
    if (swaps_.load() % 2 != 0) ::renameat2(AT_FDCWD, folder_.c_str(), AT_FDCWD, link_.c_str(), RENAME_EXCHANGE);
  }

 private:
  std::filesystem::path folder_;
  std::filesystem::path link_;
  std::atomic<long> swaps_{0};
  std::jthread thread_;
};

class FolderSwapRaceTest : public ::testing::Test {
 protected:
  FolderSwapRaceTest() {
    ToolFixture::write(work() / "sub" / "inside.txt", "inside text\n");
    writeBytes(work() / "sub" / "pic.png", core::base64Decode(kInsidePNG).value());
    std::filesystem::create_directories(work() / "dest");
    ToolFixture::write(outside() / "secret.txt", std::string(kSecret) + "\n");
    ToolFixture::write(outside() / "inside.txt", std::string(kSecret) + " under the inside name\n");
    writeBytes(outside() / "pic.png", core::base64Decode(kOutsidePNG).value());
    std::filesystem::create_directory_symlink(outside(), work() / "lnk");
    // The real folder, whichever name it has during the swap.
    subFd_ = ::open((work() / "sub").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    fixture.answer = true;
  }
  ~FolderSwapRaceTest() override {
    if (subFd_ >= 0) ::close(subFd_);
  }

  std::filesystem::path work() const { return fixture.work(); }
  std::filesystem::path outside() const { return fixture.temp() / "outside"; }

  static void writeBytes(const std::filesystem::path& path, const core::Bytes& bytes) {
    ToolFixture::write(path, bytesText(bytes));
  }

  // Creates a file in the real folder and the same name outside.
  void plant(const std::string& name) {
    const int fd = ::openat(subFd_, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "inside\n", 7), 7);
    ::close(fd);
  }
  void plantOutside(const std::string& name) { ToolFixture::write(outside() / name, std::string(kSecret) + "\n"); }

  // Runs `call` (given the call's number) until the swapper has exchanged
  // the names kSwapsPerTool more times, at least kMinimumCalls times.
  template <class Call>
  void underSwaps(Call&& call) {
    Swapper swapper(work() / "sub", work() / "lnk");
    int calls = 0;
    while (calls < kMinimumCalls || swapper.swaps() < kSwapsPerTool) call(calls++);
    swapper.stop();
  }

  // The outside folder as it was, and nothing of it in `answer`.
  void expectOutsideUntouched(const std::map<std::string, std::string>& before) {
    EXPECT_EQ(treeImage(outside()), before);
  }

  ToolFixture fixture;
  std::unique_ptr<agent::ToolContext> context = fixture.context();
  int subFd_ = -1;
};

TEST_F(FolderSwapRaceTest, ReadsNeverReachOutside) {
  const auto before = treeImage(outside());
  const std::string outsideImage = core::base64Encode(FileBackend::imageJPEGData(outside() / "pic.png"));
  int images = 0;
  underSwaps([&](int) {
    for (std::string path : {"/sub/inside.txt", "/sub/secret.txt"}) {
      const std::string text = textOf(FileTools::runReadFile(JSONValue::object({{"file_path", path}}), *context));
      EXPECT_EQ(text.find(kSecret), std::string::npos) << text;
    }
    const auto image = FileTools::runReadFile(JSONValue::object({{"file_path", "/sub/pic.png"}}), *context);
    const std::string shown = image.content.jsonString();
    EXPECT_EQ(shown.find(outsideImage), std::string::npos);
    if (!image.isError) ++images;
  });
  EXPECT_GT(images, 0);
  expectOutsideUntouched(before);
}

TEST_F(FolderSwapRaceTest, ListingsAndSearchesNeverShowOutside) {
  const auto before = treeImage(outside());
  underSwaps([&](int) {
    const auto answers = {
        FileTools::runLs(JSONValue::object({{"path", "/sub"}}), *context),
        FileTools::runGlob(JSONValue::object({{"pattern", "**/*"}}), *context),
        FileTools::runGlob(JSONValue::object({{"pattern", "*"}, {"path", "/sub"}}), *context),
        FileTools::runGrep(JSONValue::object({{"pattern", "SECRET"}}), *context),
        FileTools::runGrep(JSONValue::object({{"pattern", "SECRET"}, {"path", "/sub"}}), *context),
        FileTools::runGrep(JSONValue::object({{"pattern", "SECRET"}, {"path", "/sub/inside.txt"}}), *context),
    };
    for (const auto& answer : answers) {
      const std::string text = textOf(answer);
      EXPECT_EQ(text.find(kSecret), std::string::npos) << text;
      EXPECT_EQ(text.find("secret.txt"), std::string::npos) << text;
    }
  });
  expectOutsideUntouched(before);
}

// A listing or search that meets the folder while it is the link (or a
// link while it is the folder) must say so: an empty answer would tell the
// model that a folder holding files holds none.
TEST_F(FolderSwapRaceTest, ListingsAndSearchesOfTheSwappedFolderNeverAnswerEmpty) {
  struct Call {
    const char* tool;
    JSONValue arguments;
    std::string expected;  // in every answer that is not an error
  };
  const Call calls[] = {
      {"ls", JSONValue::object({{"path", "/sub"}}), "/sub/inside.txt"},
      {"glob", JSONValue::object({{"pattern", "*.txt"}, {"path", "/sub"}}), "/sub/inside.txt"},
      {"glob", JSONValue::object({{"pattern", "**/inside.txt"}}), "/inside.txt"},
      {"grep", JSONValue::object({{"pattern", "inside text"}, {"path", "/sub"}}), "inside text"},
      {"grep", JSONValue::object({{"pattern", "inside text"}}), "inside text"},
      {"grep", JSONValue::object({{"pattern", "inside text"}, {"path", "/sub/inside.txt"}}), "inside text"},
  };
  // While the name is the link to the outside folder, the path rules
  // refuse it with their fixed text.
  const std::string outsideRefusal(refusal::kOutsideAllowedFolders);
  underSwaps([&](int) {
    for (const auto& call : calls) {
      const std::string tool = call.tool;
      const auto answer = tool == "ls"     ? FileTools::runLs(call.arguments, *context)
                          : tool == "glob" ? FileTools::runGlob(call.arguments, *context)
                                           : FileTools::runGrep(call.arguments, *context);
      const std::string text = textOf(answer);
      const std::string what = tool + " " + call.arguments.jsonString() + ": " + text;
      if (answer.isError) {
        const bool namesPath = text.find("'/sub") != std::string::npos || text.find("'/lnk") != std::string::npos;
        EXPECT_TRUE(namesPath || text.find(outsideRefusal) != std::string::npos) << what;
        continue;
      }
      EXPECT_NE(text.find(call.expected), std::string::npos) << what;
      EXPECT_EQ(text.find("No files found"), std::string::npos) << what;
      EXPECT_EQ(text.find("No matches found"), std::string::npos) << what;
    }
  });
}

TEST_F(FolderSwapRaceTest, WritesAndEditsNeverChangeOutside) {
  const auto before = treeImage(outside());
  underSwaps([&](int call) {
    FileTools::runWriteFile(
        JSONValue::object({{"file_path", "/sub/inside.txt"}, {"content", "inside text " + std::to_string(call) + "\n"}}),
        *context);
    FileTools::runWriteFile(JSONValue::object({{"file_path", "/sub/new/deep.txt"}, {"content", "new"}}), *context);
    FileTools::runEditFile(JSONValue::object({{"file_path", "/sub/inside.txt"},
                                              {"old_string", "inside"},
                                              {"new_string", "inside"}}),
                           *context);
  });
  expectOutsideUntouched(before);
}

TEST_F(FolderSwapRaceTest, TrashNeverTakesOutsideItems) {
  for (int i = 0; i < 400; ++i) {
    plant("t" + std::to_string(i) + ".txt");
    plantOutside("t" + std::to_string(i) + ".txt");
  }
  const auto before = treeImage(outside());
  underSwaps([&](int call) {
    const std::string path = "/sub/t" + std::to_string(call % 400) + ".txt";
    try {
      FileTools::runTrashFile(JSONValue::object({{"path", path}}), *context);
    } catch (const std::exception&) {
      // Refused while the name was the link, or already trashed.
    }
  });
  expectOutsideUntouched(before);
  const auto trashed = fixture.dataHome() / "Trash" / "files";
  if (std::filesystem::exists(trashed)) {
    for (const auto& entry : std::filesystem::directory_iterator(trashed))
      EXPECT_EQ(ToolFixture::read(entry.path()).find(kSecret), std::string::npos) << entry.path();
  }
}

TEST_F(FolderSwapRaceTest, MovesNeverLinkOrRemoveOutsideFiles) {
  constexpr int kFiles = 300;
  for (int i = 0; i < kFiles; ++i) {
    plant("m" + std::to_string(i) + ".txt");
    plantOutside("m" + std::to_string(i) + ".txt");
  }
  const auto before = treeImage(outside());
  underSwaps([&](int call) {
    const std::string name = "m" + std::to_string(call % kFiles) + ".txt";
    try {
      MoveFilesTool::run(
          JSONValue::object({{"moves", JSONValue::array({JSONValue::object(
                                           {{"source", "/sub/" + name}, {"target", "/dest/" + name}})})}}),
          *context);
    } catch (const std::exception&) {
      // Refused in the preflight while the name was the link.
    }
  });
  expectOutsideUntouched(before);
  for (const auto& entry : std::filesystem::directory_iterator(work() / "dest")) {
    EXPECT_EQ(ToolFixture::read(entry.path()).find(kSecret), std::string::npos) << entry.path();
  }
}

}  // namespace
}  // namespace corvane::files
