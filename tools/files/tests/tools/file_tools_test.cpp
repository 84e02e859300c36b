/*
 * Tests the file tools at three levels: the catalogue and its definitions, the helper functions,
 * and the tool bodies run on a temporary work folder. Tool calls are found by name and given JSON,
 * and a refusal may come back as an error output or as an exception, so several tests accept both
 * routes. Later tests change process state such as HOME or use a recording host, to check which
 * paths stay hidden and what a revert does with a created file. Many answers are compared word for
 * word, so changing a tool's wording means changing it here too.
 */
#include "corvane/files/file_tools.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <set>

#include "corvane/agent/model/tool_failure.h"
#include "corvane/core/cancellation.h"
#include "corvane/files/file_backend.h"
#include "corvane/files/file_change_review.h"
#include "corvane/files/move_files_tool.h"
#include "corvane/files/root_policy.h"
#include "tool_test_support.h"

namespace corvane::files {
namespace {

using core::JSONValue;
using testing::textOf;
using testing::ToolFixture;

// Keeps the catalogue's order, which the comparisons below therefore check as well.
std::vector<std::string> names(const FileTools::ToolList& list) {
  std::vector<std::string> out;
  for (const auto& tool : list) out.push_back(tool->name());
  return out;
}

TEST(FileToolCatalogue, OffersMoveAndTrashOnlyWithAWorkFolderOutsidePlanModeAndWithToolsOn) {
  const std::vector<std::string> base{"ls", "read_file", "write_file", "edit_file", "glob", "grep"};
  auto all = base;
  all.push_back("move_files");
  all.push_back("trash_file");
  // Both variables hold the answer to "are tools disabled?", so `on` is false and `off` is true.
  // They are passed as the third argument of tools(), after the work folder and plan mode flags.
  bool on = FileTools::toolsDisabled(JSONValue::parse(R"({"write_file": "enabled"})"));
  bool off = FileTools::toolsDisabled(JSONValue::parse(R"({"a": "disabled", "b": {"enabled": false}})"));
  EXPECT_FALSE(on);
  EXPECT_TRUE(off);
  EXPECT_EQ(names(FileTools::tools(true, false, on)), all);
  EXPECT_EQ(names(FileTools::tools(true, true, on)), base);
  EXPECT_EQ(names(FileTools::tools(false, false, on)), base);
  // Switched-off tools remove only the move and trash tools; the six base tools remain.
  EXPECT_EQ(names(FileTools::tools(true, false, off)), base);
  EXPECT_FALSE(FileTools::toolsDisabled(JSONValue::parse("{}")));
  // A tool merely set to "hidden" does not count as disabled. Below, the word "disabled" does
  // count when it sits in the nested enabled field, just as false does.
  EXPECT_FALSE(FileTools::toolsDisabled(JSONValue::parse(R"({"a": "hidden", "b": {"enabled": true}})")));
  EXPECT_TRUE(FileTools::toolsDisabled(JSONValue::parse(R"({"a": "hidden", "b": {"enabled": "disabled"}})")));
  // One record shared by every list.
  EXPECT_EQ(FileTools::tools(true, false, false)[0].get(), FileTools::baseTools()[0].get());
}

TEST(FileToolCatalogue, DefinitionsCarryTheirKindsDescriptionsAndSchemas) {
  struct Expected {
    const char* name;
    agent::ToolKind kind;
    std::size_t descriptionLength;  // 0: not fixed here
    const char* required;
  };
  // The rows follow the catalogue's order, as the loop pairs them by index. A null `required`
  // means the schema must lack that key altogether, not hold an empty list. For write_file only
  // the path is listed as required.
  const Expected expected[] = {
      {"ls", agent::ToolKind::readOnly, 206, nullptr},
      {"read_file", agent::ToolKind::readOnly, 0, R"(["file_path"])"},
      {"write_file", agent::ToolKind::tracked, 321, R"(["file_path"])"},
      {"edit_file", agent::ToolKind::tracked, 357, R"(["file_path","old_string","new_string"])"},
      {"glob", agent::ToolKind::readOnly, 185, R"(["pattern"])"},
      {"grep", agent::ToolKind::readOnly, 557, R"(["pattern"])"},
      {"move_files", agent::ToolKind::tracked, 0, R"(["moves"])"},
      {"trash_file", agent::ToolKind::tracked, 176, R"(["path"])"},
  };
  auto list = FileTools::tools(true, false, false);
  // Must stop the test on a mismatch, since the loop would otherwise read past the end of the
  // expected rows.
  ASSERT_EQ(list.size(), std::size(expected));
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto& definition = list[i]->definition();
    SCOPED_TRACE(definition.name);
    EXPECT_EQ(definition.name, expected[i].name);
    EXPECT_EQ(list[i]->kind(), expected[i].kind);
    if (expected[i].descriptionLength != 0) {
      // Lengths are counted in UTF-16 code units, so a character outside the basic plane counts as
      // two. A reworded description needs its number updated.
      EXPECT_EQ(utf16Length(definition.description), expected[i].descriptionLength);
    }
    EXPECT_EQ(definition.parameters.member("additionalProperties")->boolValue(), false);
    const JSONValue* required = definition.parameters.member("required");
    if (expected[i].required == nullptr) {
      EXPECT_EQ(required, nullptr);
    } else {
      ASSERT_NE(required, nullptr);
      EXPECT_EQ(*required, JSONValue::parse(expected[i].required));
    }
  }
  // Index 5 is grep by its place in the catalogue; reordering the tools would make this and the
  // checks below look at the wrong one.
  const auto& grep = list[5]->definition().parameters;
  EXPECT_EQ(*grep.member("properties")->member("glob"),
            JSONValue::parse(R"js({"anyOf": [{"type": "string"}, {"type": "null"}], "default": null,
                                 "description": "Optional glob pattern to filter files (e.g., '*.py')"})js"));
  EXPECT_EQ(*list[1]->definition().parameters.member("properties")->member("limit"),
            JSONValue::parse(R"({"type": "number", "description": "Maximum number of lines to read", "default": 100})"));
  // The 22 are bytes: 16 up to and including the 1, 3 for the en dash in UTF-8, and 3 for "50" and
  // its space.
  EXPECT_EQ(list[6]->definition().description.substr(0, 22), "Propose moving 1\u201350 ");
}

TEST(FileToolHelpers, IntegerArgumentsAcceptNumbersAndDecimalTexts) {
  struct Case {
    const char* arguments;
    std::optional<std::int64_t> value;
  };
  // Fractions are cut towards zero, so -5.5 gives -5, not -6. Text may have spaces and tabs around
  // the number and may use an exponent, but a trailing line feed, hexadecimal and "inf" give no
  // value. A number beyond the 64-bit range is held at the maximum instead of overflowing.
  const Case cases[] = {
      {R"({"n": 2.9})", 2},        {R"({"n": -5.5})", -5},     {R"({"n": " \t2 "})", 2},
      {R"({"n": "1e2"})", 100},    {R"({"n": "-3.7"})", -3},   {R"({"n": "2\n"})", std::nullopt},
      {R"({"n": "abc"})", std::nullopt}, {R"({"n": true})", std::nullopt}, {R"({"n": null})", std::nullopt},
      {R"({"n": "inf"})", std::nullopt}, {R"({"n": "0x10"})", std::nullopt}, {R"({})", std::nullopt},
      {R"({"n": 1e300})", std::numeric_limits<std::int64_t>::max()},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FileTools::integerArgument("n", JSONValue::parse(c.arguments)), c.value) << c.arguments;
}

TEST(FileToolHelpers, NumberLinesRightAlignsAndSplitsLongLines) {
  // Labels are right-aligned in six columns and followed by a tab.
  EXPECT_EQ(FileTools::numberLines("alpha\nbeta", 1), "     1\talpha\n     2\tbeta");
  EXPECT_EQ(FileTools::numberLines("a\n", 9), "     9\ta");
  EXPECT_EQ(FileTools::numberLines("", 1), "");
  // A label of seven digits widens the column rather than losing a digit.
  EXPECT_EQ(FileTools::numberLines("x", 1234567), "1234567\tx");
  // A line is split after 5,000 units, so 12,000 become pieces of 5,000, 5,000 and 2,000. The
  // further pieces are labelled 7.1 and 7.2, which keeps the numbering of the following lines
  // intact.
  std::string numbered = FileTools::numberLines(std::string(12'000, 'q'), 7);
  EXPECT_EQ(numbered, "     7\t" + std::string(5000, 'q') + "\n   7.1\t" + std::string(5000, 'q') + "\n   7.2\t" +
                          std::string(2000, 'q'));
  // A pair cut at the chunk border becomes two replacement characters.
  std::string cut = FileTools::numberLines(std::string(4999, 'a') + "\xF0\x9F\x98\x80" + "b", 1);
  EXPECT_EQ(cut, "     1\t" + std::string(4999, 'a') + "\xEF\xBF\xBD\n   1.1\t\xEF\xBF\xBD" "b");
}

TEST(FileToolHelpers, JoinOutputLinesCutsProportionally) {
  EXPECT_EQ(FileTools::joinOutputLines({"a", "b"}), "a\nb");
  // Three lines of 50,000 and two line feeds make 150,002 units against a limit of 80,000. That
  // share of three lines is about 1.6, and one line is kept before the notice.
  std::vector<std::string> big(3, std::string(50'000, 'x'));
  EXPECT_EQ(FileTools::joinOutputLines(big), big[0] + "\n" + std::string(FileTools::kListTruncationLine));
  // One unit over the limit already drops the single line, because its share rounds down to zero
  // lines. Exactly 80,000 is still kept whole.
  EXPECT_EQ(FileTools::joinOutputLines({std::string(80'001, 'y')}), std::string(FileTools::kListTruncationLine));
  EXPECT_EQ(FileTools::joinOutputLines({std::string(80'000, 'y')}), std::string(80'000, 'y'));
}

TEST(FileToolHelpers, ErrorTextWordsMissingPathsWithTheToolsPath) {
  // The exception holds the host's path, but the answer shows the path the tool was given, so the
  // model does not see the real location. Other exceptions pass their own message on.
  EXPECT_EQ(FileTools::errorText(PathNotFound("/host/x"), "/nope"), "ENOENT: no such file or directory, '/nope'");
  EXPECT_EQ(FileTools::errorText(agent::ToolFailure("Nee."), "/x"), "Nee.");
  EXPECT_EQ(FileTools::errorText(std::runtime_error("boom"), "/x"), "boom");
}

// Runs single base tools on a fresh work folder and context for each test. The context is built
// from the fixture and so must be declared after it.
class FileToolBodies : public ::testing::Test {
 protected:
  // Looks in the base list, which lacks move_files and trash_file. Exceptions from a tool pass
  // through to the test.
  agent::ToolOutput call(const char* tool, const char* arguments) {
    for (const auto& t : FileTools::baseTools())
      if (t->name() == tool) return t->run(JSONValue::parse(arguments), *context);
    ADD_FAILURE() << tool;
    return {};
  }
  ToolFixture fixture;
  std::unique_ptr<agent::ToolContext> context = fixture.context();
};

TEST_F(FileToolBodies, LsWordsFoldersSizesAndEmptyFolders) {
  ToolFixture::write(fixture.work() / "a.txt", "hello world!");
  ToolFixture::write(fixture.work() / "empty.txt", "");
  std::filesystem::create_directories(fixture.work() / "sub");
  std::filesystem::create_directories(fixture.work() / "empty");
  auto listing = textOf(call("ls", "{}"));
  EXPECT_NE(listing.find("/a.txt (12 bytes)"), std::string::npos) << listing;
  // A line feed straight after the name shows that an empty file is listed without a size.
  EXPECT_NE(listing.find("/empty.txt\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find(" (directory)"), std::string::npos) << listing;
  auto empty = call("ls", R"({"path": "/empty"})");
  EXPECT_EQ(textOf(empty), "No files found in /empty");
  // An empty folder is a normal answer, not an error.
  EXPECT_FALSE(empty.isError);
}

TEST_F(FileToolBodies, ReadFileNumbersPagesAndAliasesPath) {
  ToolFixture::write(fixture.work() / "a.txt", "alpha\nbeta");
  ToolFixture::write(fixture.work() / "b.txt", "1\n2\n3\n4\n5\n6\n");
  EXPECT_EQ(textOf(call("read_file", R"({"path": "/a.txt"})")), "     1\talpha\n     2\tbeta");
  // With both names given, file_path wins and the alias `path` is ignored.
  EXPECT_EQ(textOf(call("read_file", R"({"file_path": "/a.txt", "path": "/b.txt"})")), "     1\talpha\n     2\tbeta");
  EXPECT_EQ(textOf(call("read_file", R"({"file_path": "/b.txt", "offset": "2", "limit": 2.9})")), "     3\t3\n     4\t4");
  // A negative offset acts as 0 instead of being refused.
  EXPECT_EQ(textOf(call("read_file", R"({"file_path": "/b.txt", "offset": -5, "limit": 1})")), "     1\t1");
  auto missing = call("read_file", R"({"file_path": "/nope.txt"})");
  EXPECT_TRUE(missing.isError);
  EXPECT_EQ(textOf(missing), "Error: ENOENT: no such file or directory, '/nope.txt'");
  auto noPath = call("read_file", R"({"offset": 1})");
  EXPECT_TRUE(noPath.isError);
  EXPECT_EQ(textOf(noPath), "Error: Missing required argument 'file_path'.");
}

TEST_F(FileToolBodies, ReadFileCapsHugeAnswersWithTheNotice) {
  // Rows of 7 code units of label and tab, a line and a line feed: 27 rows
  // of 2,955 give exactly 80,000 code units, 16 rows of 4,992 give 79,999.
  auto numberedFile = [](int rows, std::size_t length) {
    std::string text;
    for (int i = 0; i < rows; ++i) text += (i ? "\n" : "") + std::string(length, 'z');
    return text;
  };
  ToolFixture::write(fixture.work() / "big.txt", numberedFile(27, 2955));
  ToolFixture::write(fixture.work() / "fits.txt", numberedFile(16, 4992));
  auto answer = textOf(call("read_file", R"({"file_path": "/big.txt"})"));
  // The cut answer is again exactly 80,000 long, so the notice takes its room from the file's text
  // rather than coming on top. Its wording is checked because the length alone would equal the
  // uncut answer.
  EXPECT_EQ(utf16Length(answer), 80'000u);
  EXPECT_NE(answer.find("use execute(command='jq . /big.txt')"), std::string::npos);
  // The closing phrase is 62 characters long, so this checks that nothing follows the notice.
  EXPECT_EQ(answer.rfind("you can use appropriate formatting tools to split long lines.]"), answer.size() - 62);
  auto whole = textOf(call("read_file", R"({"file_path": "/fits.txt"})"));
  // One unit less is returned whole: reaching 80,000 already triggers the cut here, whereas
  // joinOutputLines still accepts that length.
  EXPECT_EQ(utf16Length(whole), 79'999u);
  EXPECT_EQ(whole.find("[Output was truncated"), std::string::npos);
}

TEST_F(FileToolBodies, WriteAndEditAnswerAndRefuseBadArguments) {
  EXPECT_EQ(textOf(call("write_file", R"({"path": "/w.txt", "content": "one two two"})")),
            "Successfully wrote to '/w.txt'");
  auto noPath = call("write_file", R"({"content": "x"})");
  EXPECT_TRUE(noPath.isError);
  EXPECT_EQ(textOf(noPath), "Missing required argument 'file_path'.");

  // A key present with null is an invalid argument, while an absent key is reported below as
  // missing; the two have different texts.
  auto badEdit = call("edit_file", R"({"file_path": "/w.txt", "old_string": "one", "new_string": null})");
  EXPECT_TRUE(badEdit.isError);
  EXPECT_EQ(textOf(badEdit), "Invalid argument 'new_string' for edit_file: expected a string, got null.");
  auto missingEdit = call("edit_file", R"({"file_path": "/w.txt", "old_string": "one"})");
  EXPECT_TRUE(missingEdit.isError);
  EXPECT_EQ(textOf(missingEdit), "Missing required arguments 'old_string' and 'new_string' (strings).");
  // Neither refused edit may have touched the file.
  EXPECT_EQ(ToolFixture::read(fixture.work() / "w.txt"), "one two two");
  // The text "TRUE" is accepted for the boolean, so both occurrences are replaced.
  EXPECT_EQ(textOf(call("edit_file",
                        R"({"file_path": "/w.txt", "old_string": "two", "new_string": "2", "replace_all": "TRUE"})")),
            "Successfully replaced 2 occurrence(s) in '/w.txt'");
  EXPECT_EQ(ToolFixture::read(fixture.work() / "w.txt"), "one 2 2");
  auto missingText = call("edit_file", R"({"file_path": "/w.txt", "old_string": "zzz", "new_string": "y"})");
  EXPECT_TRUE(missingText.isError);
  EXPECT_EQ(ToolFixture::read(fixture.work() / "w.txt"), "one 2 2");
}

TEST_F(FileToolBodies, WriteOutsideTheFolderIsRefusedWithTheDutchText) {
  std::filesystem::create_directories(fixture.temp() / "outside");
  std::filesystem::create_directory_symlink(fixture.temp() / "outside", fixture.work() / "out");
  // The backend answers disk refusals as text; the Dutch rule text reaches
  // the model unchanged either way.
  std::string refusalText;
  // Accepts the refusal as an error output or as an exception, and compares the same text
  // afterwards.
  try {
    auto answer = call("write_file", R"({"file_path": "/out/x.txt", "content": "x"})");
    EXPECT_TRUE(answer.isError);
    refusalText = textOf(answer);
  } catch (const agent::ToolFailure& failure) {
    refusalText = failure.message();
  }
  EXPECT_EQ(refusalText, refusal::kOutsideAllowedFolders);
  // The refusal must come before the write, as the link would otherwise lead it into the outside
  // folder.
  EXPECT_FALSE(std::filesystem::exists(fixture.temp() / "outside" / "x.txt"));
}

// Hostile paths through every file tool: a path through /proc/self/root, the
// outside file's host path, links inside pointing out (to a folder and to a
// file), a case-folded name of such a link, climbing, line breaks and NUL in
// names, a name of 5000 characters and a folder 400 levels deep. No answer
// shows the outside file and nothing outside changes.
TEST_F(FileToolBodies, HostilePathsNeverReachOutside) {
  // Lies beside the work folder, so one step up from the work folder is enough to reach it.
  const auto outside = fixture.temp() / "outside";
  ToolFixture::write(outside / "secret.txt", "OUTSIDE-SECRET\n");
  std::filesystem::create_directory_symlink(outside, fixture.work() / "out");
  std::filesystem::create_symlink(outside / "secret.txt", fixture.work() / "link.txt");
  ToolFixture::write(fixture.work() / "plain.txt", "inside\n");
  const std::string host = (outside / "secret.txt").string();
  std::string deep;
  for (int i = 0; i < 400; ++i) deep += "/d";
  // The upper-case names matter on file systems that ignore case. The name with a NUL needs its
  // length of 9 given, because a plain C string would end at the NUL.
  const std::string names[] = {"/proc/self/root" + host,
                               host,
                               "/out/secret.txt",
                               "/OUT/secret.txt",
                               "/link.txt",
                               "/LINK.txt",
                               "/../outside/secret.txt",
                               "/plain.txt/../../outside/secret.txt",
                               "/./out/../out/secret.txt",
                               "/new\nline.txt",
                               std::string("/nul\0.txt", 9),
                               "/" + std::string(5000, 'a'),
                               deep + "/f.txt",
                               "/out",
                               "/out/"};
  for (const auto& name : names) {
    const JSONValue path(name);
    // The arguments are built as values rather than parsed from text, so line breaks and NUL need
    // no escaping. Fifteen names and six tools make 90 calls on the same folder.
    const std::vector<std::pair<const char*, JSONValue>> calls = {
        {"read_file", JSONValue::object({{"file_path", path}})},
        {"write_file", JSONValue::object({{"file_path", path}, {"content", "WRITTEN"}})},
        {"edit_file", JSONValue::object({{"file_path", path}, {"old_string", "OUTSIDE"}, {"new_string", "EDITED"}})},
        {"ls", JSONValue::object({{"path", path}})},
        {"grep", JSONValue::object({{"pattern", "SECRET"}, {"path", path}})},
        {"glob", JSONValue::object({{"pattern", "**/*.txt"}, {"path", path}})},
    };
    for (const auto& [tool, arguments] : calls) {
      SCOPED_TRACE(std::string(tool) + " " + arguments.jsonString().substr(0, 200));
      std::string text;
      try {
        for (const auto& t : FileTools::baseTools())
          if (t->name() == tool) text = textOf(t->run(arguments, *context));
      } catch (const std::exception& e) {
        text = e.what();
      }
      // The full marker is searched for because the calls themselves contain "SECRET" and
      // "OUTSIDE" separately. An answer that merely repeats its arguments therefore does not fail.
      EXPECT_EQ(text.find("OUTSIDE-SECRET"), std::string::npos) << text.substr(0, 500);
    }
  }
  EXPECT_EQ(ToolFixture::read(outside / "secret.txt"), "OUTSIDE-SECRET\n");
  // Collects names at every depth, so a file or folder created anywhere below the outside folder
  // shows up, even if the secret file itself is unchanged.
  std::set<std::string> outsideNames;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(outside))
    outsideNames.insert(entry.path().filename().string());
  EXPECT_EQ(outsideNames, std::set<std::string>{"secret.txt"});
  // The climb is in the pattern this time, not in the path argument.
  EXPECT_EQ(textOf(call("glob", R"({"pattern": "../**/*.txt"})")).find("secret"), std::string::npos);
}

TEST_F(FileToolBodies, GlobAndGrepWordTheirAnswers) {
  ToolFixture::write(fixture.work() / "a.txt", "x\nx\nneedle 3\nx\nx\nx\nx\nx\nneedle 9\n");
  ToolFixture::write(fixture.work() / "b.txt", "needle 1\n");
  ToolFixture::write(fixture.work() / "src" / "c.py", "print()\n");
  EXPECT_EQ(textOf(call("glob", R"({"pattern": "**/*.py"})")), "/src/c.py");
  // No match is an ordinary answer that repeats the pattern, while a missing base folder below is
  // an error.
  EXPECT_EQ(textOf(call("glob", R"({"pattern": "*.rs"})")), "No files found matching pattern '*.rs'");
  auto missingBase = call("glob", R"({"pattern": "*", "path": "/nope"})");
  EXPECT_TRUE(missingBase.isError);
  EXPECT_EQ(textOf(missingBase), "Error finding files: ENOENT: no such file or directory, '/nope'");

  // Matches are grouped under their file, with a line feed before each group and a blank line
  // between groups. The glob leaves the Python file out.
  EXPECT_EQ(textOf(call("grep", R"({"pattern": "needle", "glob": "*.txt"})")),
            "\n/a.txt:\n  3: needle 3\n  9: needle 9\n\n/b.txt:\n  1: needle 1");
  // The pattern is taken as plain text. As a regular expression the dot would match the second
  // letter of "needle" and find lines.
  EXPECT_EQ(textOf(call("grep", R"({"pattern": "n.edle"})")), "No matches found for pattern 'n.edle'");
}

// A file grep cannot search is named in the answer, with matches or
// without: never a silent "No matches found".
TEST_F(FileToolBodies, GrepNamesTheFilesItCouldNotSearch) {
  {
    // The enclosing block closes the stream before grep runs, so the whole line is on disk. The
    // x's alone are one byte over the limit, and the needle behind them would match if the line
    // were searched.
    std::filesystem::create_directories(fixture.work() / "logs");
    std::ofstream out(fixture.work() / "logs" / "one-line.log", std::ios::binary);
    out << std::string(static_cast<std::size_t>(FileBackend::kMaxGrepLineBytes) + 1, 'x') << " needle";
  }
  const std::string note =
      "\n\nNot searched, as a line in it is longer than 10485760 bytes: /logs/one-line.log";
  EXPECT_EQ(textOf(call("grep", R"({"pattern": "needle"})")), "No matches found for pattern 'needle'" + note);
  ToolFixture::write(fixture.work() / "a.txt", "needle 1\n");
  // The note follows real matches as well, so a partial search can be told from a complete one.
  EXPECT_EQ(textOf(call("grep", R"({"pattern": "needle"})")), "\n/a.txt:\n  1: needle 1" + note);
}

// Every argument of every file tool given a value of the wrong JSON type is
// refused with a text naming it, and nothing in the folder changes.
TEST_F(FileToolBodies, ArgumentsOfTheWrongTypeAreRefusedByEveryTool) {
  ToolFixture::write(fixture.work() / "a.txt", "alpha\nbeta\n");
  ToolFixture::write(fixture.work() / "b.txt", "keep\n");
  struct Case {
    const char* tool;
    const char* arguments;
    const char* refusal;  // the start of the answer
  };
  // The answers of read_file start with "Error: " and the others do not. In the write and edit
  // cases the other arguments are usable where possible, so a missed check would change a file.
  const Case cases[] = {
      {"ls", R"({"path": 5})", "Invalid argument 'path' for ls: expected a string, got a number."},
      {"ls", R"({"path": ["/"]})", "Invalid argument 'path' for ls: expected a string, got an array."},
      {"read_file", R"({"file_path": {"p": 1}})",
       "Error: Invalid argument 'file_path' for read_file: expected a string, got an object."},
      {"read_file", R"({"file_path": "/a.txt", "offset": "abc"})",
       "Error: Invalid argument 'offset' for read_file: expected a number, got a string."},
      {"read_file", R"({"file_path": "/a.txt", "offset": true})",
       "Error: Invalid argument 'offset' for read_file: expected a number, got a boolean."},
      {"read_file", R"({"file_path": "/a.txt", "limit": -1})",
       "Error: Invalid argument 'limit' for read_file: expected a number of at least 0, got -1."},
      {"read_file", R"({"file_path": "/a.txt", "limit": null})",
       "Error: Invalid argument 'limit' for read_file: expected a number, got null."},
      {"write_file", R"({"file_path": "/b.txt", "content": 5})",
       "Invalid argument 'content' for write_file: expected a string, got a number."},
      {"write_file", R"({"file_path": "/b.txt", "content": {"text": "x"}})",
       "Invalid argument 'content' for write_file: expected a string, got an object."},
      {"write_file", R"({"file_path": "/b.txt", "content": ["x"]})",
       "Invalid argument 'content' for write_file: expected a string, got an array."},
      {"write_file", R"({"file_path": "/b.txt", "content": null})",
       "Invalid argument 'content' for write_file: expected a string, got null."},
      {"write_file", R"({"file_path": 7, "content": "x"})",
       "Invalid argument 'file_path' for write_file: expected a string, got a number."},
      {"edit_file", R"({"file_path": "/b.txt", "old_string": 1, "new_string": "x"})",
       "Invalid argument 'old_string' for edit_file: expected a string, got a number."},
      {"edit_file", R"({"file_path": "/b.txt", "old_string": "keep", "new_string": "x", "replace_all": "yes"})",
       "Invalid argument 'replace_all' for edit_file: expected a boolean, got a string."},
      {"edit_file", R"({"file_path": ["/b.txt"], "old_string": "keep", "new_string": "x"})",
       "Invalid argument 'file_path' for edit_file: expected a string, got an array."},
      {"glob", R"({"pattern": {"any": "*"}})", "Invalid argument 'pattern' for glob: expected a string, got an object."},
      {"glob", R"({"pattern": "*", "path": false})", "Invalid argument 'path' for glob: expected a string, got a boolean."},
      {"grep", R"({"pattern": {"x": 1}})", "Invalid argument 'pattern' for grep: expected a string, got an object."},
      {"grep", R"({"pattern": "a", "path": 1})", "Invalid argument 'path' for grep: expected a string, got a number."},
      {"grep", R"({"pattern": "a", "glob": 3})",
       "Invalid argument 'glob' for grep: expected a string or null, got a number."},
      {"move_files", R"({"moves": {"source": "/a.txt", "target": "/c.txt"}})",
       "Invalid argument 'moves' for move_files: expected an array, got an object."},
      {"move_files", R"({"moves": [{"source": "/a.txt", "target": "/c.txt"}], "purpose": 3})",
       "Invalid argument 'purpose' for move_files: expected a string, got a number."},
      {"move_files", R"({"moves": [{"source": 1, "target": "/c.txt"}]})",
       "Each move needs a source and a target path of 2 to 2000 characters."},
      {"trash_file", R"({"path": ["/b.txt"]})", "Invalid argument 'path' for trash_file: expected a string, got an array."},
      {"trash_file", R"({"path": null})", "Invalid argument 'path' for trash_file: expected a string, got null."},
  };
  // The user would approve a move card. A move that slipped past the type checks would thus be
  // carried out and leave c.txt behind.
  fixture.answer = true;
  std::set<std::string> covered;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.arguments);
    covered.insert(c.tool);
    std::string answer;
    bool refused = false;
    try {
      // Goes through the full catalogue, as the call() helper knows neither move_files nor
      // trash_file.
      for (const auto& tool : FileTools::tools(true, false, false)) {
        if (tool->name() != c.tool) continue;
        const auto output = tool->run(JSONValue::parse(c.arguments), *context);
        answer = textOf(output);
        refused = output.isError;
      }
    } catch (const agent::ToolFailure& failure) {
      answer = failure.message();
      refused = true;
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(answer, c.refusal);
    // Checked after each case, so a change is reported together with the call that made it.
    EXPECT_EQ(ToolFixture::read(fixture.work() / "a.txt"), "alpha\nbeta\n");
    EXPECT_EQ(ToolFixture::read(fixture.work() / "b.txt"), "keep\n");
    EXPECT_FALSE(std::filesystem::exists(fixture.work() / "c.txt"));
  }
  // No card was shown: the refusals came before anything else.
  EXPECT_TRUE(fixture.cards().empty());
  std::set<std::string> all;
  for (const auto& tool : FileTools::tools(true, false, false)) all.insert(tool->name());
  // Ties the table to the catalogue: a newly added tool fails here until it has a case of its own.
  EXPECT_EQ(covered, all);
}

// A host path outside the work folder is read inside it: the answer names
// where the file really went. Ordinary paths keep the short answer.
TEST_F(FileToolBodies, WriteToAnAbsoluteOutsidePathNamesWhereItWrote) {
  // The leading folders do not exist yet, and the write creates them inside the work folder.
  // "/abs/outside/path.txt" thus ends up at abs/outside/path.txt beneath it.
  const auto answer = textOf(call("write_file", R"({"file_path": "/abs/outside/path.txt", "content": "x"})"));
  const std::string onDisk = (fixture.work() / "abs" / "outside" / "path.txt").string();
  EXPECT_EQ(answer, "Successfully wrote to '/abs/outside/path.txt' inside the work folder, which is '" + onDisk +
                        "' on disk. Paths are read inside the work folder; '/' is its top.");
  EXPECT_EQ(ToolFixture::read(onDisk), "x");
  EXPECT_FALSE(std::filesystem::exists("/abs/outside/path.txt"));
  // The second write to that folder, which exists by now, gets the short answer, as does a file at
  // the top.
  EXPECT_EQ(textOf(call("write_file", R"({"file_path": "/abs/outside/again.txt", "content": "y"})")),
            "Successfully wrote to '/abs/outside/again.txt'");
  EXPECT_EQ(textOf(call("write_file", R"({"file_path": "/top.txt", "content": "z"})")),
            "Successfully wrote to '/top.txt'");
}

TEST_F(FileToolBodies, HardLinkedFilesAreNotReadOrSearched) {
  // A second name inside for a file outside: its bytes stay unread.
  ToolFixture::write(fixture.temp() / "outside.txt", "outside secret\n");
  // A hard link is a second name for the same file, so resolving the path shows nothing of the
  // outside one. Both names must be on the same file system.
  std::filesystem::create_hard_link(fixture.temp() / "outside.txt", fixture.work() / "linked.txt");
  ToolFixture::write(fixture.work() / "plain.txt", "plain secret\n");
  auto read = call("read_file", R"({"file_path": "/linked.txt"})");
  EXPECT_TRUE(read.isError);
  EXPECT_EQ(textOf(read), "Error: Error reading file '/linked.txt': the file has other hard links.");
  // Naming the linked file directly gives an error, here without the "Error: " prefix that
  // read_file adds.
  auto one = call("grep", R"({"pattern": "secret", "path": "/linked.txt"})");
  EXPECT_TRUE(one.isError);
  EXPECT_EQ(textOf(one), "Error reading file '/linked.txt': the file has other hard links.");
  // A search over the folder skips the linked file without a note, since the whole answer is
  // compared.
  EXPECT_EQ(textOf(call("grep", R"({"pattern": "secret"})")), "\n/plain.txt:\n  1: plain secret");
}

// A named pipe is there, but is no file: read_file says so rather than
// that nothing is there, and does not wait for a writer.
TEST_F(FileToolBodies, APipeIsNamedAsNotARegularFile) {
  // Opening a pipe for reading normally blocks until a writer comes, so a plain open would hang
  // the test here.
  ASSERT_EQ(::mkfifo((fixture.work() / "pipe.txt").c_str(), 0600), 0);
  auto read = call("read_file", R"({"file_path": "/pipe.txt"})");
  EXPECT_TRUE(read.isError);
  EXPECT_EQ(textOf(read), "Error: Error reading file '/pipe.txt': it is not a regular file.");
  EXPECT_EQ(textOf(call("read_file", R"({"file_path": "/absent.txt"})")),
            "Error: ENOENT: no such file or directory, '/absent.txt'");
}

TEST_F(FileToolBodies, CancelledCallsThrowInsteadOfAnswering) {
  // Cancellation is requested before the call starts. The file is also missing, which would
  // normally give an ENOENT answer, so the exception shows that cancelling is not turned into an
  // ordinary error text.
  std::stop_source stop;
  stop.request_stop();
  context->setStopToken(stop.get_token());
  EXPECT_THROW(call("read_file", R"({"file_path": "/nope.txt"})"), core::CancelledError);
}

}  // namespace
}  // namespace corvane::files

namespace corvane::files {
namespace {

// A host that records what it is asked to trash, and can refuse.
class RecordingHost final : public agent::AgentHost {
 public:
  explicit RecordingHost(bool refuse) : refuse_(refuse) {}
  // The request is noted before the refusal, so refused files are in `asked` too. Otherwise the
  // file is really removed, as the tests look at the disk afterwards.
  void trashItem(const std::filesystem::path& url) override {
    asked.push_back(url);
    if (refuse_) throw agent::TrashError("Cannot move " + url.string() + " to the trash: refused");
    std::filesystem::remove(url);
  }
  std::vector<std::filesystem::path> asked;

 private:
  bool refuse_;
};

TEST(FileToolCatalogue, TheReviewTrashesCreatedFilesThroughTheHostAndKeepsThemWhenItRefuses) {
  for (const bool refuse : {false, true}) {
    SCOPED_TRACE(refuse ? "refusing host" : "trashing host");
    testing::ToolFixture fixture;
    auto context = fixture.context(testing::ToolFixture::Options{.journal = true});
    FileTools::runWriteFile(JSONValue::parse(R"({"file_path": "/created.txt", "content": "new\n"})"), *context);
    std::vector<std::string> ids;
    // The rows come from the write above; their ids are what the revert takes to know which
    // changes to undo.
    for (const auto& row : fixture.store().db().query("SELECT id FROM file_changes")) ids.push_back(*row.string("id"));
    ASSERT_EQ(ids.size(), 1u);

    // The test keeps its own share of the host, so it can read what was asked after the temporary
    // review is gone.
    auto host = std::make_shared<RecordingHost>(refuse);
    const auto result = FileTools::review(fixture.store(), nullptr, host).revert(fixture.chat(), {ids}, true, false);
    ASSERT_EQ(result.files.size(), 1u);
    // The revert hands the host the file it took aside beneath the work folder.
    ASSERT_EQ(host->asked.size(), 1u);
    // The file keeps its name when it is taken aside, and the next check places it somewhere
    // beneath the work folder.
    EXPECT_EQ(host->asked[0].filename(), "created.txt");
    EXPECT_EQ(host->asked[0].string().rfind(fixture.work().string() + "/", 0), 0u);
    // One comparison serves both rounds: trashed must be the outcome with the willing host and
    // must not be with the refusing one.
    EXPECT_EQ(result.files[0].outcome == RevertOutcome::trashed, !refuse);
    // After a refusal the file has to be back under its original name, not left where the revert
    // had put it aside.
    EXPECT_EQ(std::filesystem::exists(fixture.work() / "created.txt"), refuse);
  }
}

TEST(FileToolCatalogue, AReviewWithoutAHostTrashesNothing) {
  testing::ToolFixture fixture;
  auto context = fixture.context(testing::ToolFixture::Options{.journal = true});
  FileTools::runWriteFile(JSONValue::parse(R"({"file_path": "/created.txt", "content": "new\n"})"), *context);
  std::vector<std::string> ids;
  for (const auto& row : fixture.store().db().query("SELECT id FROM file_changes")) ids.push_back(*row.string("id"));
  const auto result = FileTools::review(fixture.store(), nullptr, nullptr).revert(fixture.chat(), {ids}, true, false);
  ASSERT_EQ(result.files.size(), 1u);
  // With no host there is nowhere to send the file, and the revert must not delete it instead.
  EXPECT_NE(result.files[0].outcome, RevertOutcome::trashed);
  EXPECT_EQ(testing::ToolFixture::read(fixture.work() / "created.txt"), "new\n");
}

// The work folder approved as the whole home folder: the home folder's
// secret-holding paths stay out of every file tool's reach, and an ordinary
// file beside them is read as before.
class HomeApprovedFileTools : public FileToolBodies {
 protected:
  // The base class has already built the fixture and the context, so the tests rely on HOME being
  // read after this point. The old value is copied before setenv can invalidate it.
  HomeApprovedFileTools() {
    if (const char* home = std::getenv("HOME")) previousHome_ = home;
    ::setenv("HOME", fixture.work().c_str(), 1);
    ToolFixture::write(fixture.work() / ".ssh" / "id_ed25519", "PRIVATE-KEY-SECRET\n");
    ToolFixture::write(fixture.work() / ".aws" / "credentials", "AWS-SECRET\n");
    ToolFixture::write(fixture.work() / ".config" / "gh" / "hosts.yml", "GH-SECRET\n");
    std::filesystem::create_directories(fixture.work() / ".gnupg");
    ToolFixture::write(fixture.work() / "notes.txt", "ordinary notes\n");
    ToolFixture::write(fixture.work() / ".config" / "editor.conf", "ordinary setting\n");
    // These two links give the secrets a second name, one for the file and one for its folder, so
    // a check of the written path alone would miss them.
    std::filesystem::create_symlink(fixture.work() / ".ssh" / "id_ed25519", fixture.work() / "key-link");
    std::filesystem::create_directory_symlink(fixture.work() / ".ssh", fixture.work() / "ssh-link");
  }
  // Runs before the base class removes the work folder, so HOME does not point to a deleted
  // folder.
  ~HomeApprovedFileTools() override {
    if (previousHome_) ::setenv("HOME", previousHome_->c_str(), 1);
    else ::unsetenv("HOME");
  }

  // Turns exceptions into text, so the checks treat thrown and returned refusals alike. move_files
  // is called directly because the base list does not hold it.
  std::string answerOf(const std::string& tool, const JSONValue& arguments) {
    try {
      for (const auto& t : FileTools::baseTools())
        if (t->name() == tool) return textOf(t->run(arguments, *context));
      if (tool == "move_files") return textOf(MoveFilesTool::run(arguments, *context));
    } catch (const std::exception& e) {
      return e.what();
    }
    ADD_FAILURE() << tool;
    return {};
  }

 private:
  std::optional<std::string> previousHome_;
};

TEST_F(HomeApprovedFileTools, SecretHomePathsAreRefusedByEveryTool) {
  struct Case {
    const char* tool;
    std::string arguments;
  };
  // The targets /.kube/config and /.netrc do not exist, so the refusal has to go by the path and
  // not by what is on disk. The two moves try a secret as source and as target.
  const Case cases[] = {
      {"read_file", R"({"file_path": "/.ssh/id_ed25519"})"},
      {"read_file", R"({"file_path": "/key-link"})"},
      {"read_file", R"({"file_path": "/ssh-link/id_ed25519"})"},
      {"read_file", R"({"file_path": "/.aws/credentials"})"},
      {"read_file", R"({"file_path": "/.config/gh/hosts.yml"})"},
      {"ls", R"({"path": "/.ssh"})"},
      {"ls", R"({"path": "/ssh-link"})"},
      {"grep", R"({"pattern": "SECRET", "path": "/.ssh"})"},
      {"grep", R"({"pattern": "SECRET", "path": "/.ssh/id_ed25519"})"},
      {"glob", R"({"pattern": "*", "path": "/.ssh"})"},
      {"write_file", R"({"file_path": "/.gnupg/gpg.conf", "content": "WRITTEN"})"},
      {"write_file", R"({"file_path": "/.ssh/authorized_keys", "content": "WRITTEN"})"},
      {"write_file", R"({"file_path": "/.kube/config", "content": "WRITTEN"})"},
      {"write_file", R"({"file_path": "/.netrc", "content": "WRITTEN"})"},
      {"edit_file", R"({"file_path": "/.ssh/id_ed25519", "old_string": "PRIVATE", "new_string": "EDITED"})"},
      {"move_files", R"({"moves": [{"source": "/.aws/credentials", "target": "/credentials.txt"}]})"},
      {"move_files", R"({"moves": [{"source": "/notes.txt", "target": "/.ssh/notes.txt"}]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.arguments);
    const std::string text = answerOf(c.tool, JSONValue::parse(c.arguments));
    // Searched for rather than compared, as a tool may put its own words around the rule's text.
    EXPECT_NE(text.find(refusal::kSecretHomePath), std::string::npos) << text;
    // The line feed matters: the stored secrets end in "SECRET\n", whereas a repeated grep pattern
    // has none behind it.
    EXPECT_EQ(text.find("SECRET\n"), std::string::npos) << text;
  }
  // Searches and listings over the whole home folder leave the secrets out.
  for (const auto& [tool, arguments] : std::vector<std::pair<std::string, std::string>>{
           {"glob", R"({"pattern": "**/*"})"},
           {"glob", R"({"pattern": ".ssh/*"})"},
           {"grep", R"({"pattern": "SECRET"})"},
           {"ls", R"({})"},
           {"ls", R"({"path": "/.config"})"}}) {
    SCOPED_TRACE(tool + " " + arguments);
    const std::string text = answerOf(tool, JSONValue::parse(arguments));
    for (const char* leak : {"id_ed25519", "KEY-SECRET", "AWS-SECRET", "GH-SECRET", "/.ssh", "credentials", "hosts.yml",
                             "/.gnupg", "gh/"})
      EXPECT_EQ(text.find(leak), std::string::npos) << leak << " in " << text;
  }
  // Nothing was written, moved or changed.
  EXPECT_FALSE(std::filesystem::exists(fixture.work() / ".gnupg" / "gpg.conf"));
  EXPECT_FALSE(std::filesystem::exists(fixture.work() / ".ssh" / "authorized_keys"));
  // Checks the folder, as a refused write must not leave newly made parent folders behind either.
  EXPECT_FALSE(std::filesystem::exists(fixture.work() / ".kube"));
  EXPECT_FALSE(std::filesystem::exists(fixture.work() / ".netrc"));
  EXPECT_FALSE(std::filesystem::exists(fixture.work() / "credentials.txt"));
  EXPECT_EQ(ToolFixture::read(fixture.work() / ".aws" / "credentials"), "AWS-SECRET\n");
  EXPECT_EQ(ToolFixture::read(fixture.work() / ".ssh" / "id_ed25519"), "PRIVATE-KEY-SECRET\n");
  EXPECT_EQ(ToolFixture::read(fixture.work() / "notes.txt"), "ordinary notes\n");
}

TEST_F(HomeApprovedFileTools, OrdinaryFilesInHomeStayReachable) {
  EXPECT_NE(answerOf("read_file", JSONValue::parse(R"({"file_path": "/notes.txt"})")).find("ordinary notes"),
            std::string::npos);
  // This file shares /.config with the hidden gh folder, so hiding must stop at the secret part
  // and not cover the parent.
  EXPECT_NE(answerOf("read_file", JSONValue::parse(R"({"file_path": "/.config/editor.conf"})")).find("ordinary"),
            std::string::npos);
  EXPECT_NE(answerOf("grep", JSONValue::parse(R"({"pattern": "ordinary"})")).find("/notes.txt"), std::string::npos);
  EXPECT_NE(answerOf("glob", JSONValue::parse(R"({"pattern": "**/*.conf"})")).find("/.config/editor.conf"),
            std::string::npos);
  EXPECT_NE(answerOf("ls", JSONValue::parse("{}")).find("/notes.txt"), std::string::npos);
  // The answer is ignored, as the file on disk below is the proof.
  answerOf("write_file", JSONValue::parse(R"({"file_path": "/.config/new.conf", "content": "made"})"));
  EXPECT_EQ(ToolFixture::read(fixture.work() / ".config" / "new.conf"), "made");
}

// A work folder approved inside a secret-holding path was chosen as such:
// its own files are not refused.
TEST(SecretHomePathsPolicy, OnlyFoldersHoldingTheSecretsHideThem) {
  corvane::testing::TempDir temp;
  // Resolved first, so the policies and the paths asked about below use the same spelling of the
  // folder.
  const auto home = std::filesystem::canonical(temp.path());
  std::filesystem::create_directories(home / ".ssh");
  std::optional<std::string> previous;
  if (const char* value = std::getenv("HOME")) previous = value;
  ::setenv("HOME", home.c_str(), 1);
  // The three policies are made while HOME points to the temporary folder: one on the home folder,
  // one inside a secret folder and one on the parent.
  const RootPolicy whole(home);
  const RootPolicy inside(home / ".ssh");
  const RootPolicy above(home.parent_path());
  // HOME is restored before the checks, so hides() must work with what the policy took in when it
  // was made.
  if (previous) ::setenv("HOME", previous->c_str(), 1);
  else ::unsetenv("HOME");
  EXPECT_TRUE(whole.hides((home / ".ssh").string()));
  EXPECT_TRUE(whole.hides((home / ".ssh/id_rsa").string()));
  // This file was not created; the answer depends on the path.
  EXPECT_TRUE(whole.hides((home / ".aws/credentials").string()));
  // Whole names are compared: ".sshx" starts like ".ssh" but is another folder.
  EXPECT_FALSE(whole.hides((home / ".sshx").string()));
  EXPECT_FALSE(whole.hides((home / "notes.txt").string()));
  EXPECT_FALSE(inside.hides((home / ".ssh/id_rsa").string()));
  // A root above the home folder still contains the secrets, so it hides them just as the home
  // folder does.
  EXPECT_TRUE(above.hides((home / ".ssh/id_rsa").string()));
}

}  // namespace
}  // namespace corvane::files
