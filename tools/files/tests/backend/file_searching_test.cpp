/*
 * Checks how FileBackend lists, globs, greps and walks files, first on real folders and then on
 * in-memory virtual files, and ends with the path and text helpers. The disk tests build a small
 * tree, make a context over it and compare the backend's answer with literal values or, in the
 * randomized test, with a plain search written out in the test. Results are flattened to strings
 * first, so one comparison covers which entries came back, their order and their line numbers. The
 * virtual tests need neither disk nor context: they pass the file map straight to the static
 * functions.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "backend_test_support.h"
#include "corvane/agent/model/tool_failure.h"
#include "corvane/files/file_backend.h"
#include "corvane/files/file_paths.h"

namespace corvane::files {
namespace {

namespace fs = std::filesystem;
using testing::BackendFixture;

// Folder entries carry a trailing slash in their path, so comparing paths alone also shows which
// entries were reported as folders.
std::vector<std::string> pathsOf(const std::vector<FileInfo>& list) {
  std::vector<std::string> out;
  for (const auto& info : list) out.push_back(info.path);
  return out;
}

// Joins each match as path:line:text, for example "/a.txt:2:none", so a wrong line number or a
// badly decoded text shows up directly in the failure message.
std::vector<std::string> linesOf(const std::vector<GrepMatch>& matches) {
  std::vector<std::string> out;
  for (const auto& m : matches) out.push_back(m.path + ":" + std::to_string(m.line) + ":" + m.text);
  return out;
}

class FileSearchingTest : public ::testing::Test, public BackendFixture {};

// The root merges the working folder, the virtual folders and the projects into one list sorted by
// path. A project appears there under its full /project-folders/Docs/ path, not as a single
// /project-folders/ entry.
TEST_F(FileSearchingTest, RootListingShowsOneTree) {
  writeText(work() / "b.txt", "bb");
  fs::create_directories(work() / "a");
  fs::create_directories(root() / "Docs");
  auto context = this->context({{"Docs", root() / "Docs"}});
  auto list = FileBackend::list("/", *context);
  EXPECT_EQ(pathsOf(list), (std::vector<std::string>{"/a/", "/b.txt", "/large_tool_results/", "/project-folders/Docs/"}));
  EXPECT_EQ(list[1].size, 2);
  // The folder of a virtual file is listed as soon as the file is set, which takes the root from
  // four entries to five.
  context->setVirtualFiles({{"/conversation_history/1.md", "x"}});
  EXPECT_EQ(FileBackend::list("/", *context).size(), 5u);
  EXPECT_EQ(pathsOf(FileBackend::list("/project-folders", *context)),
            std::vector<std::string>{"/project-folders/Docs/"});
  // With no project in the context, /project-folders does not exist at all: listing it throws
  // instead of giving an empty list.
  auto bare = this->context();
  EXPECT_THROW(FileBackend::list("/project-folders", *bare), PathNotFound);
}

// A link is judged by where it leads: one that leaves the working folder and one whose target is
// missing are both dropped without an error. The link to a folder inside stays, under its own name
// and with a folder's trailing slash. Listing a path that is a file gives an empty list, not a
// throw.
TEST_F(FileSearchingTest, ListingKeepsOnlyLinksThatStayInside) {
  writeText(outside() / "s.txt", "secret");
  fs::create_directories(work() / "dir" / "data");
  fs::create_symlink(outside() / "s.txt", work() / "dir" / "out.txt");
  fs::create_symlink(work() / "dir" / "data", work() / "dir" / "in");
  fs::create_symlink(work() / "nowhere", work() / "dir" / "dangling");
  writeText(work() / "dir" / "f.txt", "x");
  auto context = this->context();
  EXPECT_EQ(pathsOf(FileBackend::list("/dir", *context)),
            (std::vector<std::string>{"/dir/data/", "/dir/f.txt", "/dir/in/"}));
  EXPECT_TRUE(FileBackend::list("/dir/f.txt", *context).empty());
}

// A pattern without ** matches only directly below each top: the working folder, a project and the
// virtual results folder each give their own file for *.md, while /deep/er/x.md needs **.
TEST_F(FileSearchingTest, GlobDepthFollowsThePattern) {
  writeText(work() / "top.md", "x");
  writeText(work() / "deep" / "er" / "x.md", "x");
  writeText(work() / ".git" / "h.md", "x");
  writeText(work() / "node_modules" / "m.md", "x");
  fs::create_directories(root() / "Docs");
  writeText(root() / "Docs" / "d.md", "x");
  // If glob followed this link, x.md would come back a second time as /linked/er/x.md; the **
  // expectation below has it once.
  fs::create_symlink(work() / "deep", work() / "linked");
  auto context = this->context({{"Docs", root() / "Docs"}}, {{"/large_tool_results/r.md", "x"}});
  EXPECT_EQ(pathsOf(FileBackend::glob("*.md", std::nullopt, *context)),
            (std::vector<std::string>{"/large_tool_results/r.md", "/project-folders/Docs/d.md", "/top.md"}));
  // Unlike grep, glob does enter .git and node_modules, so their files belong in the answer.
  EXPECT_EQ(pathsOf(FileBackend::glob("**/*.md", "/", *context)),
            (std::vector<std::string>{"/.git/h.md", "/deep/er/x.md", "/large_tool_results/r.md", "/node_modules/m.md",
                                      "/project-folders/Docs/d.md", "/top.md"}));
  EXPECT_EQ(pathsOf(FileBackend::glob("/er/*.md", "/deep", *context)), std::vector<std::string>{"/deep/er/x.md"});
  // No match is an empty answer, but a base folder that does not exist throws, and so does a
  // pattern that climbs with "..".
  EXPECT_TRUE(FileBackend::glob("*.nothing", "/", *context).empty());
  EXPECT_THROW(FileBackend::glob("*.md", "/nope", *context), PathNotFound);
  EXPECT_THROW(FileBackend::glob("../*.md", "/", *context), agent::ToolFailure);
}

// The pattern holds an open parenthesis and a dot, so it would be an invalid regular expression;
// finding it shows that the text is matched literally. The *.txt filter reaches /sub/b.txt as
// well, so in grep it applies to the file name at any depth, unlike the same kind of pattern in
// glob.
TEST_F(FileSearchingTest, GrepIsLiteralAndSkipsWhatItMust) {
  writeText(work() / "a.txt", "x a(b.c y\nnone\n");
  writeText(work() / "sub" / "b.txt", "a(b.c");
  writeText(work() / "img.png", "a(b.c");
  // The explicit length of 6 keeps the NUL byte in the string; built from the literal alone it
  // would end before it. That byte makes the file binary, and grep leaves it out.
  writeText(work() / "nul.txt", std::string("a(b.c\0", 6));
  writeText(work() / "bad.txt", "a(b.c\xFF");
  writeText(work() / "node_modules" / "n.txt", "a(b.c");
  writeText(work() / "big.log", "a(b.c");
  // Growing the file fills it with zero bytes after the text.
  fs::resize_file(work() / "big.log", 12 * 1024 * 1024);
  writeText(work() / "other.md", "a(b.c");
  auto context = this->context();
  EXPECT_EQ(linesOf(FileBackend::grep("a(b.c", "/", "*.txt", *context)),
            (std::vector<std::string>{"/a.txt:1:x a(b.c y", "/bad.txt:1:a(b.c\xEF\xBF\xBD", "/sub/b.txt:1:a(b.c"}));
  auto everything = FileBackend::grep("", "/a.txt", std::nullopt, *context);
  EXPECT_EQ(linesOf(everything), (std::vector<std::string>{"/a.txt:1:x a(b.c y", "/a.txt:2:none", "/a.txt:3:"}));
  EXPECT_TRUE(FileBackend::grep("A(B.C", "/", std::nullopt, *context).empty());
}

// Files far past the size that used to be read whole are streamed: every
// kind of search finds its lines in them, numbered as in a small file.
TEST_F(FileSearchingTest, GrepSearchesFilesOfAnySize) {
  const std::string filler = "filler text of a large file\n";
  // Whole filler lines only, so that line numbers can be computed: the filler is 28 bytes, 37449
  // of them fit in 1 MiB, and no line is split between two blocks.
  std::string block;
  while (block.size() + filler.size() <= 1024 * 1024) block += filler;
  const int linesPerBlock = static_cast<int>(block.size() / filler.size());
  constexpr int kBlocks = 45;  // about 45 MB
  {
    // The inner scope closes the stream, so all bytes are written before the size is checked and
    // the file is searched.
    std::ofstream out(work() / "big.txt", std::ios::binary);
    out << "first needle\n";
    for (int i = 0; i < kBlocks; ++i) out << block;
    out << "last needle \xFF end\n";
  }
  ASSERT_GT(fs::file_size(work() / "big.txt"), 45'000'000u);
  // The 2 stands for the first needle line and the last line itself: 2 + 45 * 37449 = 1685207.
  const int lastLine = 2 + kBlocks * linesPerBlock;
  struct Case {
    std::string pattern;
    std::size_t limit;
    std::vector<std::string> expected;
  };
  // The second pattern is the replacement character, which the file holds only as a raw 0xFF byte,
  // so a match proves that the search works on the decoded text. In the third case each match
  // costs the length of its path and text: the first takes 8 + 12 = 20 of the 40, and the second
  // costs 8 + 27 = 35, which spends the rest. It is still returned, as the last one.
  const Case cases[] = {
      {"needle", FileBackend::kUnlimited,
       {"/big.txt:1:first needle", "/big.txt:" + std::to_string(lastLine) + ":last needle \xEF\xBF\xBD end"}},
      {"\xEF\xBF\xBD end", FileBackend::kUnlimited,
       {"/big.txt:" + std::to_string(lastLine) + ":last needle \xEF\xBF\xBD end"}},
      {"", 40, {"/big.txt:1:first needle", "/big.txt:2:filler text of a large file"}},
  };
  auto context = this->context();
  for (const auto& c : cases) {
    std::vector<std::string> notSearched;
    EXPECT_EQ(linesOf(FileBackend::grep(c.pattern, "/", std::nullopt, *context, c.limit, &notSearched)), c.expected)
        << c.pattern;
    EXPECT_TRUE(notSearched.empty());
  }
}

// A line too long to hold is not searched, and the search says which file
// it left out, beside the matches of the others.
TEST_F(FileSearchingTest, GrepNamesTheFilesItCouldNotSearch) {
  writeText(work() / "a.txt", "needle\n");
  fs::create_directories(work() / "sub");
  {
    std::ofstream out(work() / "sub" / "long.txt", std::ios::binary);
    // One byte over the longest line that grep holds, with the needle behind it on the same line.
    out << std::string(static_cast<std::size_t>(FileBackend::kMaxGrepLineBytes) + 1, 'x') << " needle\n";
  }
  auto context = this->context();
  for (const std::string pattern : {"needle", ""}) {
    std::vector<std::string> notSearched;
    const auto found = FileBackend::grep(pattern, "/", std::nullopt, *context, FileBackend::kUnlimited, &notSearched);
    EXPECT_EQ(linesOf(found).front(), "/a.txt:1:needle") << pattern;
    EXPECT_EQ(notSearched, std::vector<std::string>{"/sub/long.txt"}) << pattern;
    // The vector is emptied here so that the next check sees only what the single-file search
    // adds.
    notSearched.clear();
    EXPECT_TRUE(FileBackend::grep(pattern, "/sub/long.txt", std::nullopt, *context, FileBackend::kUnlimited,
                                  &notSearched)
                    .empty());
    EXPECT_EQ(notSearched, std::vector<std::string>{"/sub/long.txt"}) << pattern;
  }
}

// Here the order goes by source and not by path: /w.txt comes before /large_tool_results/r,
// although it sorts after it in a listing. Among the projects the name decides, so A comes before
// B even though B is passed first.
TEST_F(FileSearchingTest, GrepAtRootOrdersFolderThenResultsThenProjects) {
  writeText(work() / "w.txt", "hit");
  fs::create_directories(root() / "B");
  fs::create_directories(root() / "A");
  writeText(root() / "B" / "b.txt", "hit");
  writeText(root() / "A" / "a.txt", "hit");
  auto context = this->context({{"B", root() / "B"}, {"A", root() / "A"}}, {{"/large_tool_results/r", "hit"}});
  EXPECT_EQ(linesOf(FileBackend::grep("hit", "/", std::nullopt, *context)),
            (std::vector<std::string>{"/w.txt:1:hit", "/large_tool_results/r:1:hit", "/project-folders/A/a.txt:1:hit",
                                      "/project-folders/B/b.txt:1:hit"}));
}

TEST_F(FileSearchingTest, GrepStopsCollectingAtTheLimit) {
  for (int i = 0; i < 50; ++i) writeText(work() / ("f" + std::to_string(i) + ".txt"), "line\nline\n");
  auto context = this->context();
  auto all = FileBackend::grep("line", "/", std::nullopt, *context);
  EXPECT_EQ(all.size(), 100u);
  // A match costs 4 for "line" plus 7 or 8 for the path, so a limit of 100 is spent after 9 or 10
  // matches. The test only asks for fewer than 20.
  auto bounded = FileBackend::grep("line", "/", std::nullopt, *context, 100);
  EXPECT_LT(bounded.size(), 20u);
  EXPECT_GT(bounded.size(), 0u);
}

// The literal search (a rare-byte prefilter, the pattern looked for before
// the file is classified) must find exactly the lines a plain line-by-line
// search finds, in files with invalid UTF-8 and NUL bytes too.
TEST_F(FileSearchingTest, GrepFindsExactlyTheLinesAPlainSearchFinds) {
  // The fixed seed makes the files the same on each run, so a failure can be repeated.
  std::mt19937 random(99);
  // The short pieces often join into a pattern across their borders. A lone 0xFF, a cut-off
  // three-byte sequence and a real replacement character are among them, so decoded and genuine
  // replacement characters have to match alike.
  const std::vector<std::string> pieces = {"a", "b", "ab", "ba", "\n", " ", "xyz", "\xC3\xA9", "\xFF", "\xE2\x82",
                                           "q", "Q", "ab\n", "\xEF\xBF\xBD"};
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(0, 60);
  for (int file = 0; file < 40; ++file) {
    std::string text;
    for (int i = length(random); i > 0; --i) text += pieces[pick(random)];
    // Files 12, 25 and 38 get a NUL byte, the only ones that do; the reference below skips them as
    // binary.
    if (file % 13 == 12) text += std::string(1, '\0');
    writeText(work() / ("f" + std::to_string(file) + ".txt"), text);
  }
  auto context = this->context();
  // The literal is split before the last "a" because that letter would otherwise be read as
  // another digit of the hex escape.
  for (const std::string pattern : {"a", "ab", "bab", "q", "z", "\xC3\xA9", "b\xC3\xA9" "a", "\xEF\xBF\xBD", "xyzxyz", "ba ab"}) {
    std::vector<std::string> expected;
    for (int file = 0; file < 40; ++file) {
      const std::string name = "f" + std::to_string(file) + ".txt";
      const std::string raw = readText(work() / name);
      if (raw.find('\0') != std::string::npos) continue;
      const std::string text = decodeUTF8Lossy(raw);
      std::size_t start = 0;
      // The plain search: text after the last line feed counts as a line too, even when it is
      // empty.
      for (int line = 1;; ++line) {
        const auto end = text.find('\n', start);
        const std::string content = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (content.find(pattern) != std::string::npos)
          expected.push_back("/" + name + ":" + std::to_string(line) + ":" + content);
        if (end == std::string::npos) break;
        start = end + 1;
      }
    }
    auto found = linesOf(FileBackend::grep(pattern, "/", std::nullopt, *context));
    // Names do not sort by number (f10 comes before f2), so both sides are sorted and only the set
    // of matches is compared.
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected) << pattern;
  }
}

// An ignored folder is reported like any other entry, but .git/x is not. A folder comes before its
// contents, and paths are relative to the start of the walk.
TEST_F(FileSearchingTest, WalkSeesIgnoredFoldersButDoesNotEnterThem) {
  writeText(work() / ".git" / "x", "x");
  writeText(work() / "src" / "y", "y");
  std::vector<std::string> seen;
  FileBackend::walk(fs::canonical(work()).string(), 0, true, true,
                    [&](const std::string&, const std::string& relative, const struct ::stat&) { seen.push_back(relative); });
  EXPECT_EQ(seen, (std::vector<std::string>{".git", "src", "src/y"}));
}

TEST_F(FileSearchingTest, UnreadableFolderIsSkipped) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  writeText(work() / "locked" / "x.md", "x");
  writeText(work() / "open" / "y.md", "y");
  fs::permissions(work() / "locked", fs::perms::none);
  auto context = this->context();
  EXPECT_EQ(pathsOf(FileBackend::glob("**/*.md", "/", *context)), std::vector<std::string>{"/open/y.md"});
  // Access is given back so that the tree can be deleted afterwards. The check above uses EXPECT,
  // so a mismatch still reaches this line.
  fs::permissions(work() / "locked", fs::perms::owner_all);
}

// ---- Virtual file store

TEST(VirtualFileStoreTest, ListsFilesAndOneEntryPerSubfolder) {
  // The emoji is four bytes in UTF-8 but two UTF-16 code units, and the expected size of 2 shows
  // that virtual files are measured in code units. The two files under /v/b collapse into one
  // folder entry of size 0.
  FileBackend::VirtualFiles files = {{"/v/a", "\xF0\x9F\x98\x80"}, {"/v/b/c", "x"}, {"/v/b/d", "y"}, {"/w", "z"}};
  auto list = FileBackend::listVirtual(files, "/v");
  EXPECT_EQ(list, (std::vector<FileInfo>{{"/v/a", false, 2}, {"/v/b/", true, 0}}));
  EXPECT_EQ(FileBackend::listVirtual(files, "/v/"), list);
}

TEST(VirtualFileStoreTest, GlobMatchesRelativePathsOrTheFileName) {
  FileBackend::VirtualFiles files = {{"/r/a.md", "x"}, {"/r/s/b.md", "y"}, {"/r/c.txt", "z"}};
  EXPECT_EQ(pathsOf(FileBackend::globVirtual(files, PathMatcher::fromGlob("**/*.md"), "/r")),
            (std::vector<std::string>{"/r/a.md", "/r/s/b.md"}));
  EXPECT_EQ(pathsOf(FileBackend::globVirtual(files, PathMatcher::fromGlob("*.md"), "/r")),
            std::vector<std::string>{"/r/a.md"});
  // When the base is itself a file, the pattern is matched against its name.
  EXPECT_EQ(pathsOf(FileBackend::globVirtual(files, PathMatcher::fromGlob("a.md"), "/r/a.md")),
            std::vector<std::string>{"/r/a.md"});
}

// Media is recognized by extension in any letter case, so pic.PNG is skipped although it contains
// the word. An empty file still has one empty line, which an empty pattern matches.
TEST(VirtualFileStoreTest, GrepIsCaseSensitiveLiteralAndSkipsMedia) {
  FileBackend::VirtualFiles files = {
      {"/r/b.txt", "error\nError here\n"}, {"/r/a.txt", ""}, {"/r/pic.PNG", "Error"}};
  EXPECT_EQ(linesOf(FileBackend::grepVirtual(files, "Error", "/r", std::nullopt)),
            std::vector<std::string>{"/r/b.txt:2:Error here"});
  EXPECT_EQ(linesOf(FileBackend::grepVirtual(files, "", "/r", std::nullopt)),
            (std::vector<std::string>{"/r/a.txt:1:", "/r/b.txt:1:error", "/r/b.txt:2:Error here", "/r/b.txt:3:"}));
  EXPECT_EQ(linesOf(FileBackend::grepVirtual(files, "", "/r", PathMatcher::fromGlob("a.*"))),
            std::vector<std::string>{"/r/a.txt:1:"});
}

// ---- Path and text helpers

TEST(FilePathsTest, HelpersFollowTheirRules) {
  // The extension is the lowercased part from the last dot of the file name. A dot that starts the
  // name, or one in a folder name, does not count.
  EXPECT_EQ(fileExtension("/a/Photo.JPG"), ".jpg");
  EXPECT_EQ(fileExtension("/x/A.Tar.GZ"), ".gz");
  EXPECT_EQ(fileExtension("/x/.gitignore"), "");
  EXPECT_EQ(fileExtension("/x/README"), "");
  EXPECT_EQ(fileExtension("/a.b/file"), "");
  EXPECT_EQ(projectDisplayPath("/a", std::string("Docs")), "/project-folders/Docs/a");
  EXPECT_EQ(projectDisplayPath("/a", std::nullopt), "/a");
  EXPECT_EQ(virtualPath({}, "a/b.txt"), "/a/b.txt");
  EXPECT_EQ(virtualPath({"src"}, "x.c"), "/src/x.c");
  EXPECT_EQ(virtualPath({}, ""), "/");
  EXPECT_EQ(splitLines(""), std::vector<std::string>{""});
  // Only the line feed splits, so a carriage return stays at the end of its line.
  EXPECT_EQ(splitLines("a\r\nb\n"), (std::vector<std::string>{"a\r", "b", ""}));
  // The start is counted from zero and the window may run past the end: start 1 with room for 5
  // lines gives the two that are left. A start past the end gives an empty string.
  EXPECT_EQ(lineWindow("a\nb\nc", 1, 5), "b\nc");
  EXPECT_EQ(lineWindow("a\nb\nc", 7, 5), "");
  EXPECT_TRUE(isOfficeDocument("/r/Report.DOCX"));
  EXPECT_FALSE(isOfficeDocument("/r/notes.txt"));
  EXPECT_TRUE(isImagePath("/p/photo.PNG"));
  EXPECT_EQ(mediaTypes().size(), 25u);
  // The two bytes of a cut-off sequence become one replacement character, not one each.
  EXPECT_EQ(decodeUTF8Lossy("a\xE2\x82"), "a\xEF\xBF\xBD");
}

}  // namespace
}  // namespace corvane::files
