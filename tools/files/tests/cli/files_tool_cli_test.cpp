// The one-call command of the read-only file tools, run as a process on a
// temporary work folder: its answer line, the folder's confinement, and the
// clear refusal of a wrong command line.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "corvane/core/json_value.h"
#include "corvane/files/root_policy.h"
#include "corvane/testing/temp_dir.h"

extern char** environ;

namespace corvane::files {
namespace {

using core::JSONValue;

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

class FilesToolCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = std::filesystem::canonical(temp.path());
    work = root / "work";
    writeFile(work / "notes.txt", "first line\nthe needle here\nlast line\n");
    writeFile(work / "src" / "a.h", "int needle;\n");
    writeFile(work / "src" / "b.c", "no match\n");
    writeFile(root / "outside" / "secret.txt", "OUTSIDE needle secret\n");
    std::filesystem::create_directory_symlink(root / "outside", work / "lnk");
  }

  Outcome run(std::vector<std::string> arguments) {
    static char command[] = CORVANE_FILES_TOOL_PATH;
    std::vector<char*> argv{command};
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto out = root / "stdout";
    const auto err = root / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    Outcome outcome;
    if (spawned != 0) return outcome;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return outcome;
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = readFile(out);
    outcome.err = readFile(err);
    return outcome;
  }

  // Runs one tool call; the single answer line it printed.
  JSONValue answer(const std::string& tool, const JSONValue& arguments, int expectedStatus) {
    const Outcome outcome = run({"--work", work.string(), "--tool", tool, "--args", arguments.jsonString(false)});
    EXPECT_EQ(outcome.status, expectedStatus) << outcome.out << outcome.err;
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
  const std::string listing = answer("ls", JSONValue::object({{"path", "/src"}}), 0).string("content").value_or("");
  EXPECT_NE(listing.find("/src/a.h"), std::string::npos) << listing;
  EXPECT_NE(listing.find("/src/b.c"), std::string::npos) << listing;
}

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
  const JSONValue refused = answer("read_file", JSONValue::object({{"file_path", "/lnk/secret.txt"}}), 1);
  EXPECT_NE(refused.string("content").value_or("").find(refusal::kOutsideAllowedFolders), std::string::npos)
      << refused.jsonString(false);
}

TEST_F(FilesToolCommandTest, AWrongCommandLineIsRefusedClearly) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::string folder = work.string();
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
    EXPECT_TRUE(outcome.out.empty()) << outcome.out;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
  }
  // Nothing was written by the refused write.
  EXPECT_FALSE(std::filesystem::exists(work / "x"));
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
  const Outcome same = run({"--work", work.string(), "--diff", "/old.txt", "/old.txt"});
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.out, "");
  const Outcome outside = run({"--work", work.string(), "--diff", "/old.txt", "/lnk/secret.txt"});
  EXPECT_EQ(outside.status, 1);
  EXPECT_EQ(outside.out, "");
  EXPECT_NE(outside.err.find(refusal::kOutsideAllowedFolders), std::string::npos) << outside.err;
}

}  // namespace
}  // namespace corvane::files
