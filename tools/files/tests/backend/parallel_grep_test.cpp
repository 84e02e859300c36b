// grep over a folder tree runs on worker threads that walk and search at
// once; its answer must be exactly what one search of one file after
// another, in the walk's order, gives: the same lines in the same order,
// cut at the same place by the collect limit. Large files, which stream
// through the read window, are among them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "backend_test_support.h"
#include "corvane/core/cancellation.h"
#include "corvane/files/file_backend.h"
#include "corvane/files/file_paths.h"
#include "corvane/files/path_matcher.h"
#include "corvane/files/root_policy.h"

namespace corvane::files {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> linesOf(const std::vector<GrepMatch>& matches) {
  std::vector<std::string> out;
  for (const auto& m : matches) out.push_back(m.path + ":" + std::to_string(m.line) + ":" + m.text);
  return out;
}

class ParallelGrepTest : public ::testing::Test, public testing::BackendFixture {
 protected:
  // Folders three deep with names in both orders, files of random lines
  // (about one in four holding the needle), an ignored folder, and large
  // files: one with hits beyond the first read window, a line longer than
  // the window and an invalid byte on a hit line; one with a NUL byte after
  // its hits and one with a NUL byte long before its first hit (both
  // binary, so skipped).
  void SetUp() override {
    std::mt19937 random(7);
    const std::vector<std::string> words = {"alpha", "beta", "needle", "gamma", "\xC3\xA9t\xC3\xA9", "x"};
    std::uniform_int_distribution<std::size_t> word(0, words.size() - 1);
    std::uniform_int_distribution<int> count(0, 12);
    const auto lines = [&](int n) {
      std::string text;
      for (int i = 0; i < n; ++i) {
        for (int w = 1 + count(random) % 4; w > 0; --w) text += words[word(random)] + " ";
        text += "\n";
      }
      return text;
    };
    const std::vector<std::string> folders = {"", "b", "a", "a/z", "a/y", "a/y/deep", "c", "c/m", "node_modules"};
    for (const auto& folder : folders) {
      for (int file = 0; file < 14; ++file) {
        const fs::path path = folder.empty() ? work() / ("f" + std::to_string(file) + ".txt")
                                             : work() / folder / ("f" + std::to_string(file) + ".txt");
        writeText(path, lines(count(random)));
      }
    }
    std::string big = lines(9000);
    big += std::string(300 * 1024, 'w') + " needle at the end of a long line\n";
    big += "needle \xFF invalid\n" + lines(9000) + "needle without a final line feed";
    writeText(work() / "a" / "big.txt", big);
    std::string binaryLate = "needle first\n" + lines(20000);
    binaryLate += std::string(1, '\0') + "\n";
    writeText(work() / "b" / "late-nul.txt", binaryLate);
    std::string binaryEarly = std::string("x\0\n", 3) + lines(20000) + "needle late\n";
    writeText(work() / "b" / "early-nul.txt", binaryEarly);
  }

  // One file after another in the walk's order, each searched line by line
  // in its lossy decoding; binary files skipped.
  std::vector<GrepMatch> reference(const std::string& pattern) {
    std::vector<GrepMatch> out;
    FileBackend::walk(
        realPath(work().string()), 0, true, true,
        [&](const std::string& host, const std::string& relative, const struct ::stat& status) {
          if (!S_ISREG(status.st_mode)) return;
          const std::string raw = readText(host);
          if (raw.find('\0') != std::string::npos) return;
          const std::string text = decodeUTF8Lossy(raw);
          std::size_t start = 0;
          for (int line = 1;; ++line) {
            const auto end = text.find('\n', start);
            const std::string content = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (content.find(pattern) != std::string::npos) out.push_back({"/" + relative, line, content});
            if (end == std::string::npos) break;
            start = end + 1;
          }
        },
        {});
    return out;
  }

  // The reference cut where a collect limit of `limit` cuts it: the match
  // that spends the budget is the last.
  static std::vector<GrepMatch> cut(const std::vector<GrepMatch>& all, std::size_t limit) {
    std::vector<GrepMatch> out;
    std::size_t left = limit;
    for (const auto& match : all) {
      if (left == 0) break;
      const std::size_t cost = utf16Length(match.text) + utf16Length(match.path);
      out.push_back(match);
      left = cost >= left ? 0 : left - cost;
    }
    return out;
  }
};

TEST_F(ParallelGrepTest, AnswerIsTheOneFileAfterAnotherSearch) {
  auto context = this->context();
  for (const std::string pattern : {"needle", "\xC3\xA9t", "alpha beta", "long line"}) {
    const auto expected = reference(pattern);
    ASSERT_FALSE(expected.empty()) << pattern;
    // A few times: the workers' timing differs from run to run.
    for (int run = 0; run < 3; ++run)
      EXPECT_EQ(linesOf(FileBackend::grep(pattern, "/", std::nullopt, *context)), linesOf(expected)) << pattern;
  }
  const auto lines = linesOf(FileBackend::grep("needle", "/", std::nullopt, *context));
  const auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  EXPECT_TRUE(has("/a/big.txt:9002:needle \xEF\xBF\xBD invalid"));
  EXPECT_TRUE(has("/a/big.txt:18003:needle without a final line feed"));
  for (const auto& line : lines) {
    EXPECT_EQ(line.find("nul.txt"), std::string::npos) << line;
    EXPECT_EQ(line.find("node_modules"), std::string::npos) << line;
  }
}

TEST_F(ParallelGrepTest, CollectLimitCutsWhereTheOneFileAfterAnotherSearchDoes) {
  auto context = this->context();
  const auto all = reference("needle");
  std::size_t total = 0;
  for (const auto& match : all) total += utf16Length(match.text) + utf16Length(match.path);
  for (const std::size_t limit : {std::size_t{1}, std::size_t{40}, std::size_t{700}, std::size_t{6000}, total / 2,
                                  total - 1, total, total + 1}) {
    for (int run = 0; run < 3; ++run)
      EXPECT_EQ(linesOf(FileBackend::grep("needle", "/", std::nullopt, *context, limit)), linesOf(cut(all, limit)))
          << "limit " << limit;
  }
}

// The glob walk runs on a few threads too: it must find the files the
// one-thread walk finds, with their sizes when asked, and give them in
// path order whatever the timing.
TEST_F(ParallelGrepTest, GlobFindsWhatTheOneThreadWalkFinds) {
  auto context = this->context();
  const PathMatcher matcher = PathMatcher::fromGlob("**/*.txt");
  std::vector<FileInfo> expected;
  FileBackend::walk(
      realPath(work().string()), 0, true, false,
      [&](const std::string&, const std::string& relative, const struct ::stat& status) {
        if (S_ISREG(status.st_mode) && matcher.matches(relative))
          expected.push_back({"/" + relative, false, static_cast<std::int64_t>(status.st_size)});
      },
      {});
  sortInPathOrder(expected);
  ASSERT_GT(expected.size(), 100u);
  const auto pathsAndSizes = [](const std::vector<FileInfo>& list) {
    std::vector<std::string> out;
    for (const auto& info : list) out.push_back(info.path + " " + std::to_string(info.size));
    return out;
  };
  std::vector<FileInfo> withoutSizes = expected;
  for (auto& info : withoutSizes) info.size = 0;
  for (int run = 0; run < 3; ++run) {
    EXPECT_EQ(pathsAndSizes(FileBackend::glob("**/*.txt", std::nullopt, *context)), pathsAndSizes(expected));
    EXPECT_EQ(pathsAndSizes(FileBackend::glob("**/*.txt", std::nullopt, *context, false)),
              pathsAndSizes(withoutSizes));
  }
}

// A stopped run's search ends with the cancellation, from the first folder
// or while the workers are busy; never a half answer taken for a whole one.
TEST_F(ParallelGrepTest, StoppedSearchEndsWithTheCancellation) {
  {
    std::stop_source stop;
    stop.request_stop();
    auto context = this->context();
    context->setStopToken(stop.get_token());
    EXPECT_THROW(FileBackend::grep("needle", "/", std::nullopt, *context), core::CancelledError);
    EXPECT_THROW(FileBackend::glob("**/*.txt", std::nullopt, *context), core::CancelledError);
  }
  const auto whole = linesOf(reference("needle"));
  for (int run = 0; run < 5; ++run) {
    std::stop_source stop;
    auto context = this->context();
    context->setStopToken(stop.get_token());
    std::optional<std::vector<std::string>> answer;
    bool cancelled = false;
    std::thread searching([&] {
      try {
        answer = linesOf(FileBackend::grep("needle", "/", std::nullopt, *context));
      } catch (const core::CancelledError&) {
        cancelled = true;
      }
    });
    stop.request_stop();
    searching.join();
    EXPECT_TRUE(cancelled || answer == whole);
  }
}

}  // namespace
}  // namespace corvane::files
