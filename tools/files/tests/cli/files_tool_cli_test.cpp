// The one-call command of the read-only file tools, run as a process on a
// temporary work folder: its answer line, the folder's confinement, the
// clear refusal of a wrong command line, and its diff, which binds none of
// the tool calls' libraries.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "corvane/core/json_value.h"
#include "corvane/files/root_policy.h"
#include "corvane/testing/child_command.h"
#include "corvane/testing/file_text.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::files {
namespace {

using core::JSONValue;
using corvane::testing::writeFile;

// What one child process left behind. The two streams are kept apart because the tests demand
// answers on one and complaints on the other; -1 means that no process has set the status.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

class FilesToolCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The links in the temporary path are resolved first, so that absolute paths built from root
    // match the real location of the work folder.
    root = std::filesystem::canonical(temp.path());
    work = root / "work";
    writeFile(work / "notes.txt", "first line\nthe needle here\nlast line\n");
    writeFile(work / "src" / "a.h", "int needle;\n");
    writeFile(work / "src" / "b.c", "no match\n");
    // The text contains "needle" so that a search following the link would find it. The phrase
    // "needle secret" occurs in no other file, which lets answer() recognise a leak.
    writeFile(root / "outside" / "secret.txt", "OUTSIDE needle secret\n");
    std::filesystem::create_directory_symlink(root / "outside", work / "lnk");
  }

  // Starts the program with the given arguments and environment additions, and collects both
  // streams. The program can be replaced so that a copy in another folder can be run.
  Outcome run(std::vector<std::string> arguments, std::vector<std::string> environment = {},
              const std::string& program = CORVANE_FILES_TOOL_PATH) {
    std::vector<std::string> command{program};
    for (auto& a : arguments) command.push_back(std::move(a));
    corvane::testing::CommandOptions options;
    options.environment = std::move(environment);
    options.captureStandardError = true;
    auto run = corvane::testing::runCommand(command, options);
    return {run.status, std::move(run.output), std::move(run.errors)};
  }

  // Runs one tool call; the single answer line it printed.
  JSONValue answer(const std::string& tool, const JSONValue& arguments, int expectedStatus) {
    // Every tool call of the tests goes through this check, so each of them also proves that
    // nothing from behind the link was printed, whether the call succeeds or fails.
    const Outcome outcome = run({"--work", work.string(), "--tool", tool, "--args", arguments.jsonString(false)});
    EXPECT_EQ(outcome.status, expectedStatus) << outcome.out << outcome.err;
    // Newlines inside the content are escaped by JSON, so the only raw one is the end of the line,
    // even for an answer of many lines.
    EXPECT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '\n'), 1) << outcome.out;
    // Neither the outside file's text nor its path through the link.
    EXPECT_EQ(outcome.out.find("needle secret"), std::string::npos) << outcome.out;
    EXPECT_EQ(outcome.out.find("lnk/secret.txt"), std::string::npos) << outcome.out;
    return JSONValue::parse(outcome.out);
  }

  testing::TempDir temp;
  std::filesystem::path root;
  std::filesystem::path work;
};

TEST_F(FilesToolCommandTest, PrintsTheToolsAnswerAsOneLine) {
  struct Case {
    std::string tool;
    JSONValue arguments;
    std::string answer;
  };
  // The offset counts from zero: offset 1 with limit 1 gives the second line, shown with its
  // number 2. An empty expected answer, as for ls, means that the content only has to be
  // non-empty; the listing is looked at more closely after the loop.
  const Case cases[] = {
      {"grep", JSONValue::object({{"pattern", "needle"}}),
       "\n/notes.txt:\n  2: the needle here\n\n/src/a.h:\n  1: int needle;"},
      {"glob", JSONValue::object({{"pattern", "**/*.h"}}), "/src/a.h"},
      {"read_file", JSONValue::object({{"file_path", "/notes.txt"}, {"offset", 1}, {"limit", 1}}),
       "     2\tthe needle here"},
      {"ls", JSONValue::object({{"path", "/src"}}), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    const JSONValue line = answer(c.tool, c.arguments, 0);
    EXPECT_EQ(line.string("tool"), c.tool);
    EXPECT_EQ(line.string("status"), "success");
    const std::string content = line.string("content").value_or("");
    EXPECT_FALSE(content.empty()) << line.jsonString(false);
    if (!c.answer.empty()) {
      EXPECT_EQ(content, c.answer);
    }
  }
  // The two entries are searched for separately, so the test does not depend on their order or on
  // the rest of the listing's form.
  const std::string listing = answer("ls", JSONValue::object({{"path", "/src"}}), 0).string("content").value_or("");
  EXPECT_NE(listing.find("/src/a.h"), std::string::npos) << listing;
  EXPECT_NE(listing.find("/src/b.c"), std::string::npos) << listing;
}

// Naming a path outside ends with status 1. Searches over the whole folder end with status 0,
// because skipping the link is no error; that they found nothing outside is shown by the checks in
// answer().
TEST_F(FilesToolCommandTest, NothingOutsideTheFolderIsReached) {
  struct Case {
    std::string tool;
    JSONValue arguments;
    int status;
  };
  // Refused outright, or searched without following the link out.
  const Case cases[] = {
      {"read_file", JSONValue::object({{"file_path", "/lnk/secret.txt"}}), 1},
      {"read_file", JSONValue::object({{"file_path", "/../outside/secret.txt"}}), 1},
      {"read_file", JSONValue::object({{"file_path", (root / "outside" / "secret.txt").string()}}), 1},
      {"ls", JSONValue::object({{"path", "/lnk"}}), 1},
      {"grep", JSONValue::object({{"pattern", "needle"}, {"path", "/lnk"}}), 1},
      {"grep", JSONValue::object({{"pattern", "OUTSIDE"}}), 0},
      {"glob", JSONValue::object({{"pattern", "**/secret.txt"}}), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool + " " + c.arguments.jsonString(false));
    const JSONValue line = answer(c.tool, c.arguments, c.status);
    EXPECT_EQ(line.string("status"), c.status == 0 ? "success" : "error");
  }
  // Status 1 could also come from a file that was not found, so the reason itself is compared for
  // one of the paths.
  const JSONValue refused = answer("read_file", JSONValue::object({{"file_path", "/lnk/secret.txt"}}), 1);
  EXPECT_NE(refused.string("content").value_or("").find(refusal::kOutsideAllowedFolders), std::string::npos)
      << refused.jsonString(false);
}

// The exit status tells the kinds of failure apart: 64 for a wrong command line, 2 for a work
// folder that does not exist, and 1 in the other tests for a call that was understood but refused.
TEST_F(FilesToolCommandTest, AWrongCommandLineIsRefusedClearly) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::string folder = work.string();
  // Each entry breaks one rule. An array is valid JSON but not an object, write_file is not among
  // the four tools offered, and --diff takes two paths, so giving one counts as a missing value.
  const Case cases[] = {
      {{"--work", folder, "--tool", "grep", "--args", "{\"pattern\": "}, "--args is not JSON"},
      {{"--work", folder, "--tool", "grep", "--args", "[\"needle\"]"}, "--args takes a JSON object"},
      {{"--work", folder, "--tool", "write_file", "--args", "{\"file_path\": \"/x\", \"content\": \"y\"}"},
       "--tool takes ls, read_file, glob or grep"},
      {{"--tool", "grep"}, "--work is required"},
      {{"--work", folder}, "give exactly one of --tool and --diff"},
      {{"--work", folder, "--tool"}, "missing value for --tool"},
      {{"--work", folder, "--diff", "/notes.txt"}, "missing value for --diff"},
      {{"--work", folder, "--frobnicate", "1"}, "unknown option --frobnicate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const Outcome outcome = run(c.arguments);
    EXPECT_EQ(outcome.status, 64);
    // Complaints go to standard error only, so that a caller reading answer lines never has to
    // sort them out.
    EXPECT_TRUE(outcome.out.empty()) << outcome.out;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
  }
  // Nothing was written by the refused write.
  EXPECT_FALSE(std::filesystem::exists(work / "x"));
  // The command line is well formed here; only the folder is missing, hence the other status.
  const Outcome missing = run({"--work", (root / "missing").string(), "--tool", "ls"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("is not a folder"), std::string::npos) << missing.err;
}

TEST_F(FilesToolCommandTest, DiffPrintsTheJournalsHunks) {
  writeFile(work / "old.txt", "one\ntwo\nthree\nfour\nfive\nsix\nseven\neight\n");
  writeFile(work / "new.txt", "one\ntwo\nthree\nFOUR\nfive\nsix\nseven\neight\nnine");
  const Outcome outcome = run({"--work", work.string(), "--diff", "/old.txt", "/new.txt"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out,
            "--- /old.txt\n+++ /new.txt\n"
            "@@ -1,8 +1,9 @@\n one\n two\n three\n-four\n+FOUR\n five\n six\n seven\n eight\n+nine\n"
            "\\ No newline at end of file\n");
  // Equal files give no output at all, not even the two header lines. The status is 0 with and
  // without differences, unlike that of the usual diff command.
  const Outcome same = run({"--work", work.string(), "--diff", "/old.txt", "/old.txt"});
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.out, "");
  // The link is refused for a diff as well, and nothing of the first file is printed before the
  // refusal.
  const Outcome outside = run({"--work", work.string(), "--diff", "/old.txt", "/lnk/secret.txt"});
  EXPECT_EQ(outside.status, 1);
  EXPECT_EQ(outside.out, "");
  EXPECT_NE(outside.err.find(refusal::kOutsideAllowedFolders), std::string::npos) << outside.err;
}

TEST_F(FilesToolCommandTest, DiffReadsEveryPathUnderTheFolderRules) {
  writeFile(work / "old.txt", "one\ntwo\nthree\n");
  writeFile(work / "new.txt", "one\nTWO\nthree\n");
  // A name with other characters than ASCII goes through the tool calls'
  // reading, under the same rules.
  writeFile(work / "Caf\xC3\xA9.txt", "one\ntwo\nthree\n");
  // The byte FF is never valid in UTF-8. The diff does not fail on it but prints the replacement
  // character, the bytes EF BF BD, in its place.
  writeFile(work / "bad.txt", "one\nt\xFFo\nthree\n");
  // The paths differ between the cases but the contents do not, so one hunk serves both successful
  // spellings.
  const std::string hunk = "@@ -1,3 +1,3 @@\n one\n-two\n+TWO\n three\n";
  struct Case {
    std::string oldPath;
    std::string newPath;
    int status;
    std::string out;
    std::string error;
  };
  // Most rules appear once with an ASCII path and once with an accented one, to hold both ways of
  // reading to the same answer. "/src/../old.txt" is refused although it would end inside the
  // folder, and the folder "/src" is reported like a file that does not exist.
  const Case cases[] = {
      {"/old.txt", "/new.txt", 0, "--- /old.txt\n+++ /new.txt\n" + hunk, ""},
      {"/Caf\xC3\xA9.txt", "/new.txt", 0, "--- /Caf\xC3\xA9.txt\n+++ /new.txt\n" + hunk, ""},
      {"/src/../old.txt", "/new.txt", 1, "", std::string(refusal::kStayInsideFolder)},
      {"/src/../Caf\xC3\xA9.txt", "/new.txt", 1, "", std::string(refusal::kStayInsideFolder)},
      {"old.txt", "/new.txt", 1, "", std::string(refusal::kUseAbsolutePath)},
      {"/old.txt", "/large_tool_results/a.txt", 1, "", "File '/large_tool_results/a.txt' not found"},
      {"/project-folders/x/a.txt", "/new.txt", 1, "", "Unknown project folder. Available: none."},
      {"/project-folders/x/\xC3\xA9.txt", "/new.txt", 1, "", "Unknown project folder. Available: none."},
      {"/old.txt", "/src", 1, "", "File '/src' not found"},
      {"/old.txt", "/bad.txt", 0,
       "--- /old.txt\n+++ /bad.txt\n@@ -1,3 +1,3 @@\n one\n-two\n+t\xEF\xBF\xBDo\n three\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.oldPath + " " + c.newPath);
    const Outcome outcome = run({"--work", work.string(), "--diff", c.oldPath, c.newPath});
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_EQ(outcome.out, c.out);
    // For the successful cases the error text is empty and standard error is not compared.
    if (!c.error.empty()) {
      EXPECT_NE(outcome.err.find(c.error), std::string::npos) << outcome.err;
    }
  }
}

TEST_F(FilesToolCommandTest, DiffNamesAMissingFileAsReadFileDoes) {
  writeFile(work / "old.txt", "one\n");
  // Both ways of reading (ASCII paths here, other names in the tool calls),
  // the old file or the new one, a missing file or a missing folder.
  const std::pair<std::string, std::string> cases[] = {
      {"/old.txt", "/gone.txt"},
      {"/gone.txt", "/old.txt"},
      {"/old.txt", "/no-folder/gone.txt"},
      {"/old.txt", "/caf\xC3\xA9.txt"},
      {"/caf\xC3\xA9.txt", "/old.txt"},
  };
  for (const auto& [oldPath, newPath] : cases) {
    SCOPED_TRACE(oldPath + " " + newPath);
    // Each pair holds old.txt, the one file that exists, so the other path is the missing one,
    // whichever side it stands on.
    const std::string& missing = oldPath == "/old.txt" ? newPath : oldPath;
    const Outcome outcome = run({"--work", work.string(), "--diff", oldPath, newPath});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    // The same path is also read through read_file, which ties the wording of both commands to
    // notFoundText.
    const std::string said = answer("read_file", JSONValue::object({{"file_path", missing}}), 1)
                                 .string("content")
                                 .value_or("");
    EXPECT_NE(said.find(notFoundText(missing)), std::string::npos) << said;
    // Compared in full: the program's name, the message with the path as it was given, and one
    // newline.
    EXPECT_EQ(outcome.err, "corvane-files-tool: " + notFoundText(missing) + "\n");
    // The real location of the work folder must not show in the message, only the path inside it.
    EXPECT_EQ(outcome.err.find(work.string()), std::string::npos) << outcome.err;
  }
}

// What the dynamic loader starts, one name a line.
std::vector<std::string> librariesStarted(const std::string& trace) {
  // With LD_DEBUG=libs the glibc loader writes a "calling init: " line for each library as it runs
  // that library's initialiser. The names are collected in that order.
  std::vector<std::string> names;
  std::size_t at = 0;
  while ((at = trace.find("calling init: ", at)) != std::string::npos) {
    // Skips the 14 characters of "calling init: " to reach the name, which runs to the end of the
    // line. If the trace stops without a newline, the rest of the text is taken.
    at += 14;
    const std::size_t end = trace.find('\n', at);
    names.push_back(trace.substr(at, end - at));
  }
  return names;
}

// Matches a part of the name because the loader prints whole paths with version endings; "libicu"
// thus covers all the ICU libraries. An empty list gives false, so a caller expecting false must
// first make sure that there was a trace.
bool startedOne(const std::vector<std::string>& names, const std::string& part) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& name) { return name.find(part) != std::string::npos; });
}

TEST_F(FilesToolCommandTest, ADiffBindsNoneOfTheToolCallsLibraries) {
  writeFile(work / "old.txt", "one\n");
  writeFile(work / "new.txt", "two\n");
  // The loader's trace goes to standard error, so it arrives in err beside any message of the
  // program.
  const Outcome diff = run({"--work", work.string(), "--diff", "/old.txt", "/new.txt"}, {"LD_DEBUG=libs"});
  EXPECT_EQ(diff.status, 0) << diff.err;
  const auto diffLibraries = librariesStarted(diff.err);
  // Without this, a platform that prints no trace would let all the checks below pass without
  // having shown anything.
  EXPECT_FALSE(diffLibraries.empty()) << diff.err;
  for (const std::string part : {"libcorvane_files_tool_calls", "libicu", "libre2", "libsqlite3"})
    EXPECT_FALSE(startedOne(diffLibraries, part)) << part << "\n" << diff.err;

  // The counterpart: a tool call under the same trace does start the library, so its absence above
  // is not due to a wrong name.
  const Outcome tool = run({"--work", work.string(), "--tool", "ls"}, {"LD_DEBUG=libs"});
  EXPECT_EQ(tool.status, 0) << tool.err;
  EXPECT_TRUE(startedOne(librariesStarted(tool.err), "libcorvane_files_tool_calls")) << tool.err;
}

TEST_F(FilesToolCommandTest, WithoutItsToolCallsLibraryOnlyTheToolCallsFailClearly) {
  // The program alone in a folder of its own: the library is looked for
  // beside it, nowhere else.
  const std::filesystem::path alone = root / "alone" / "corvane-files-tool";
  std::filesystem::create_directories(alone.parent_path());
  // copy_file takes the permission bits along, so the copy can be executed.
  std::filesystem::copy_file(CORVANE_FILES_TOOL_PATH, alone);
  writeFile(work / "old.txt", "one\n");
  writeFile(work / "new.txt", "two\n");
  // Both paths are plain ASCII, so the diff reads the files without the tool calls' library and
  // works as usual. Its header gives the line counts even when they are 1.
  const Outcome diff = run({"--work", work.string(), "--diff", "/old.txt", "/new.txt"}, {}, alone.string());
  EXPECT_EQ(diff.status, 0) << diff.err;
  EXPECT_EQ(diff.out, "--- /old.txt\n+++ /new.txt\n@@ -1,1 +1,1 @@\n-one\n+two\n");
  const Outcome tool = run({"--work", work.string(), "--tool", "ls"}, {}, alone.string());
  // The missing library is found only when a tool is asked for. That gives status 2, a message and
  // no answer line, which sets it apart from a refused call with status 1.
  EXPECT_EQ(tool.status, 2);
  EXPECT_EQ(tool.out, "");
  EXPECT_NE(tool.err.find("cannot load its tool calls"), std::string::npos) << tool.err;
}

}  // namespace
}  // namespace corvane::files
