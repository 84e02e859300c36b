/*
 * Runs the create, query and edit spreadsheet tools against a real temporary work folder and
 * checks the answer text, the files on disk, the trash and the record of created files. Most tests
 * make a workbook from the same grades table and then act on it, since the later steps need a
 * valid file and a record of the chat that made it. Refusal tests compare the message and then
 * list the folder, because a refused call must leave neither a result nor a staging file. A few
 * tests call the argument readers directly to see how single values are read.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "corvane/core/cancellation.h"
#include "corvane/office/spreadsheet/sheet_reading.h"
#include "corvane/office/tools/office_tool_arguments.h"
#include "office_tool_fixture.h"

namespace corvane::office {
namespace {

namespace fs = std::filesystem;
using core::JSONValue;
using testing::OfficeToolFixture;

// Cell C5 is a formula over the three numbers above it: (6 + 8 + 5) / 3 is 6.33, rounded to 6.3.
// The tests rely on the column order, such as C2 for Ana's grade, and on the average of class A
// being 7.
constexpr const char* kGrades =
    R"j({"path":"/cijfers.xlsx","sheets":[{"name":"Cijfers","rows":[["Naam","Klas","Rekenen"],)j"
    R"j(["Ana","A",6],["Bo","A",8],["Cas","B",5],["Dirk","B","=ROUND(AVERAGE(C2:C4),1)"]]}]})j";

// Searching backwards from position 0 can match at the very start alone, so the text is not
// scanned further. An empty prefix matches everything.
bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

class SpreadsheetTools : public ::testing::Test, public OfficeToolFixture {};

// The first call creates the file and records it for this chat; that record is what lets the
// second call replace it instead of being refused.
TEST_F(SpreadsheetTools, CreatesAWorkbookRecordedAsThisChatsAndReplacesItOnTheSecondCall) {
  auto context = this->context();
  const std::string first = call("create_local_spreadsheet", kGrades, *context);
  EXPECT_TRUE(startsWith(first, "Opgeslagen in de lokale werkmap: /cijfers.xlsx (")) << first;
  EXPECT_NE(first.find("Excel-structuur gecontroleerd: "), std::string::npos) << first;
  EXPECT_NE(first.find("Formuleresultaten zijn ingevuld waar mogelijk"), std::string::npos);
  // The exact bytes are kept so that the trashed version can be compared with them after the
  // replacement.
  const std::string before = read(work() / "cijfers.xlsx");
  const SheetTable table = loadSheetTable(before, ".xlsx");
  // The header is not counted as a row: five rows were given and four remain.
  ASSERT_EQ(table.rows.size(), 4u);
  EXPECT_EQ(store().db().query("SELECT path_hash FROM created_files").size(), 1u);

  const std::string second =
      call("create_local_spreadsheet", R"j({"path":"/cijfers.xlsx","sheets":[{"name":"Nieuw","rows":[["x"],[1]]}]})j",
           *context);
  EXPECT_TRUE(startsWith(second, "Bijgewerkt: /cijfers.xlsx (")) << second;
  EXPECT_NE(second.find("; de vorige versie staat in de prullenbak. "), std::string::npos);
  EXPECT_EQ(read(trashed("cijfers.xlsx")), before);
  // The new sheet name shows that the file on disk holds the second workbook, not just that the
  // answer says so.
  EXPECT_EQ(loadSheetTable(read(work() / "cijfers.xlsx"), ".xlsx").sheet, "Nieuw");
  // No staging file is left beside it.
  EXPECT_EQ(entries(work()), std::vector<std::string>{"cijfers.xlsx"});
}

// Two kinds of foreign file are tried: one without any record, and one recorded for a different
// chat.
TEST_F(SpreadsheetTools, NeverReplacesAFileThisChatDidNotCreate) {
  write(work() / "cijfers.xlsx", "van de gebruiker");
  auto context = this->context();
  EXPECT_EQ(failure("create_local_spreadsheet", kGrades, *context),
            "Er bestaat al een bestand /cijfers.xlsx; de app overschrijft geen bestanden. Kies een nieuwe naam.");
  EXPECT_EQ(read(work() / "cijfers.xlsx"), "van de gebruiker");

  // A file another chat made is foreign here too.
  fs::remove(work() / "cijfers.xlsx");
  // The user's file is removed first, so this call succeeds and leaves a file recorded for the
  // first chat.
  call("create_local_spreadsheet", kGrades, *context);
  agent::ChatScope other = chat();
  other.chatId = "chat-2";
  // Same folder, store and trash as the first context, so the chat id alone decides that the file
  // is foreign.
  agent::ToolContext otherContext(other, "m", "nl", false, agent::Workspace(work()), store(),
                                  std::make_shared<files::TrashHost>(files::FreedesktopTrash(dataHome())), std::nullopt,
                                  agent::CommandAdminPolicy(), approvals(), agent::ThreadState{},
                                  [](agent::AgentEvent) {});
  EXPECT_NE(failure("create_local_spreadsheet", kGrades, otherContext).find("Er bestaat al een bestand"),
            std::string::npos);
  // The refusal comes before anything is moved, so the first chat's file has not gone to the
  // trash.
  EXPECT_FALSE(fs::exists(trashed("cijfers.xlsx")));
}

// The link points to nothing, so a check that follows links would report a free name, and a write
// through it would create the file outside the work folder. The name itself has to be looked at.
TEST_F(SpreadsheetTools, ALinkAtTheNameCountsAsAnExistingFileAndIsNotFollowed) {
  const fs::path outside = temp() / "outside.xlsx";
  fs::create_symlink(outside, work() / "cijfers.xlsx");  // dangling
  auto context = this->context();
  EXPECT_EQ(failure("create_local_spreadsheet", kGrades, *context),
            "Er bestaat al een bestand /cijfers.xlsx; de app overschrijft geen bestanden. Kies een nieuwe naam.");
  EXPECT_FALSE(fs::exists(outside));
}

struct PathCase {
  const char* path;
  const char* message;
};

// SpreadsheetTools already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class SpreadsheetHostilePaths : public SpreadsheetTools, public ::testing::WithParamInterface<PathCase> {};

TEST_P(SpreadsheetHostilePaths, AreRefusedAndWriteNothing) {
  // The link to a folder outside is made for every case, which is why it is the one entry expected
  // in the work folder afterwards. The listing does not descend into linked folders, so the target
  // is checked separately.
  fs::create_directories(temp() / "elders");
  fs::create_directory_symlink(temp() / "elders", work() / "link");
  auto context = this->context();
  JSONValue arguments = JSONValue::parse(kGrades);
  // Everything but the path is valid, so the refusal can come from nothing else.
  arguments["path"] = JSONValue(GetParam().path);
  EXPECT_EQ(failure("create_local_spreadsheet", arguments, *context), GetParam().message);
  EXPECT_EQ(entries(temp() / "elders"), std::vector<std::string>{});
  EXPECT_EQ(entries(work()), std::vector<std::string>{"link"});
  // A record left by a refused call would claim a file that was never made.
  EXPECT_EQ(store().db().query("SELECT 1 FROM created_files").size(), 0u);
}

// ".." and "~" are refused as path parts wherever they stand. "/link/cijfers.xlsx" has neither and
// is caught because its folder resolves to a place outside the work folder. A missing folder is
// not created on the way, and .csv is refused because repair adds an extension just where none was
// given.
INSTANTIATE_TEST_SUITE_P(
    Table, SpreadsheetHostilePaths,
    ::testing::Values(PathCase{"/../cijfers.xlsx", "Het pad moet binnen de actieve werkmap blijven."},
                      PathCase{"/a/~/cijfers.xlsx", "Het pad moet binnen de actieve werkmap blijven."},
                      PathCase{"/link/cijfers.xlsx", "Bestandspad valt buiten de expliciet toegestane mappen."},
                      PathCase{
                          "/geen/cijfers.xlsx",
                          "De map voor /geen/cijfers.xlsx bestaat niet; maak die eerst of kies een bestaande map."},
                      PathCase{"/cijfers.csv", "Gebruik de extensie .xlsx."}));

TEST_F(SpreadsheetTools, AnAbsoluteHostPathOutsideAndAPathWithNULAreRefused) {
  auto context = this->context();
  // The repair puts "/" in front of everything, so an outside host path is
  // read as a folder below the work folder, which does not exist.
  JSONValue arguments = JSONValue::parse(kGrades);
  arguments["path"] = JSONValue((temp() / "x.xlsx").string());
  EXPECT_NE(failure("create_local_spreadsheet", arguments, *context).find("bestaat niet"), std::string::npos);
  // The length is passed because a plain C string would end at the NUL and name "/a". The nine
  // characters are the slash, "a", the NUL and "b.xlsx".
  arguments["path"] = JSONValue(std::string("/a\0b.xlsx", 9));
  EXPECT_EQ(failure("create_local_spreadsheet", arguments, *context),
            "Gebruik een absoluut werkmappad, bijvoorbeeld /voorstel.docx.");
  EXPECT_FALSE(fs::exists(temp() / "x.xlsx"));
}

// The second spelling has to answer "Bijgewerkt": that proves both forms lead to the same file and
// the same record. The answer still repeats the path as it was written.
TEST_F(SpreadsheetTools, BackslashesAndDoubledSlashesNameTheSameFile) {
  fs::create_directories(work() / "map");
  auto context = this->context();
  JSONValue arguments = JSONValue::parse(kGrades);
  // After C++ escaping this is \map\\cijfers.xlsx, with one doubled backslash.
  arguments["path"] = JSONValue("\\map\\\\cijfers.xlsx");
  EXPECT_TRUE(startsWith(call("create_local_spreadsheet", arguments, *context), "Opgeslagen"));
  arguments["path"] = JSONValue("//map//cijfers.xlsx");
  EXPECT_TRUE(startsWith(call("create_local_spreadsheet", arguments, *context), "Bijgewerkt: //map//cijfers.xlsx"));
}

// Both paths also have an extension their tool refuses, so the message shows which check comes
// first. Naming the extension would send the user to a new file name while no name could work yet.
TEST_F(SpreadsheetTools, WithoutAWorkFolderTheAnswerSaysSoBeforeTheExtension) {
  auto context = this->context(Options{.workspace = false});
  EXPECT_EQ(failure("create_local_spreadsheet", R"j({"path":"/x.pdf","sheets":[{"name":"a","rows":[]}]})j", *context),
            "Er is geen actieve werkmap; kies eerst een map voor dit gesprek.");
  EXPECT_EQ(failure("query_spreadsheet", R"j({"path":"/x.txt"})j", *context),
            "Er is geen actieve werkmap; kies eerst een map voor dit gesprek.");
}

// Holds the problems, not the full reply; the test builds the reply from them with shapeError, so
// a change in its wording does not touch the table.
struct ShapeCase {
  const char* arguments;
  std::vector<std::string> problems;
};

class SpreadsheetShapes : public SpreadsheetTools, public ::testing::WithParamInterface<ShapeCase> {};

// These arguments pass through repair first, so the table holds shapes that are still wrong after
// it.
TEST_P(SpreadsheetShapes, GetTheShapeErrorReplyAndWriteNothing) {
  auto context = this->context();
  EXPECT_EQ(failure("create_local_spreadsheet", GetParam().arguments, *context),
            OfficeToolArguments::shapeError("create_local_spreadsheet", GetParam().problems));
  EXPECT_EQ(entries(work()), std::vector<std::string>{});
}

// A missing path, an empty sheet list and text that is not JSON share one general problem. Once
// there is a path and a non-empty list, the problems become specific: each bad sheet is named by
// its index, while a bad row is reported with a literal "n".
INSTANTIATE_TEST_SUITE_P(
    Table, SpreadsheetShapes,
    ::testing::Values(
        ShapeCase{R"j({"sheets":[{"name":"a","rows":[]}]})j",
                  {"path and sheets (1 to 20 sheets with name and rows) are required"}},
        ShapeCase{R"j({"path":"/a.xlsx","sheets":[]})j",
                  {"path and sheets (1 to 20 sheets with name and rows) are required"}},
        ShapeCase{R"j("niet eens JSON")j", {"path and sheets (1 to 20 sheets with name and rows) are required"}},
        // Entries the repair cannot make into sheets.
        ShapeCase{R"j({"path":"/a.xlsx","sheets":[5,"blad"]})j",
                  {"sheets[0]: name and rows are required", "sheets[1]: name and rows are required"}},
        // Addressed cells too far out for a grid stay as they came.
        ShapeCase{
            R"j({"path":"/a.xlsx","sheets":[{"name":"a","rows":[{"cell":"A900000","value":1},{"cell":"B900000","value":2}]}]})j",
            {"sheets[n].rows[n]: expected array (each row is a list of cell values, e.g. [\"Rekenen\", 6.51, "
             "7.63])"}}));

// JSONValue(kGrades) is one string value that holds the JSON text, not the parsed object the other
// tests pass.
TEST_F(SpreadsheetTools, ArgumentsSentAsJSONTextAreRead) {
  auto context = this->context();
  EXPECT_TRUE(startsWith(call("create_local_spreadsheet", JSONValue(kGrades), *context), "Opgeslagen"));
}

// Text starting with "=" is a formula and loses that sign, but "=" alone stays text. A formula
// that is not text, or a list in place of a cell, becomes an empty cell. None of these adds a
// problem, so one odd cell does not sink the whole row.
TEST_F(SpreadsheetTools, RowCellsFollowTheTable) {
  std::vector<std::string> problems;
  const auto cells = OfficeTools::parseRow(
      JSONValue::parse(R"j(["=SUM(B2:B4)","=",7,true,null,{"formula":"AVERAGE(B2:D2)"},{"formula":5},[]])j"), problems);
  ASSERT_TRUE(cells);
  const std::vector<InputCell> expected = {
      InputCell::ofFormula("SUM(B2:B4)"),       InputCell::ofValue(CellValue::string("=")),
      InputCell::ofValue(CellValue::number(7)), InputCell::ofValue(CellValue::boolean(true)),
      InputCell::ofValue(CellValue::null()),    InputCell::ofFormula("AVERAGE(B2:D2)"),
      InputCell::ofValue(CellValue::null()),    InputCell::ofValue(CellValue::null())};
  EXPECT_EQ(*cells, expected);
  EXPECT_TRUE(problems.empty());
}

// Each step reuses the arguments and breaks another limit, and the single listing at the end
// covers all of them.
TEST_F(SpreadsheetTools, EngineRefusalsAndExtrasErrorsLeaveNothingBehind) {
  auto context = this->context();
  JSONValue::Array sheets;
  // 21 sheets is one over the limit. The reply is a plain message here and not the shape error
  // that an empty list gets.
  for (int i = 0; i < 21; ++i)
    sheets.push_back(JSONValue::object({{"name", "s" + std::to_string(i)}, {"rows", JSONValue::array()}}));
  JSONValue arguments = JSONValue::object({{"path", "/a.xlsx"}, {"sheets", JSONValue(sheets)}});
  EXPECT_EQ(failure("create_local_spreadsheet", arguments, *context), "Geef 1 tot 20 werkbladen.");

  arguments = JSONValue::parse(kGrades);
  // Repair leaves "scatter" as it is, so the refusal comes from the tool.
  arguments["charts"] = JSONValue::parse(R"j([{"type":"scatter"}])j");
  EXPECT_EQ(failure("create_local_spreadsheet", arguments, *context),
            "Gebruik als grafiektype column, bar, line of pie.");
  // Eleven charts, one over the ten allowed; this count does get the shape error.
  JSONValue::Array charts(11, JSONValue::parse(R"j({"type":"column"})j"));
  arguments["charts"] = JSONValue(charts);
  EXPECT_EQ(failure("create_local_spreadsheet", arguments, *context),
            OfficeToolArguments::shapeError("create_local_spreadsheet",
                                            {"charts: at most 10, formats: at most 100, layout: at most 20"}));
  // The charts are made valid again, otherwise their error would hide the one for the format
  // without a range.
  arguments["charts"] = JSONValue::parse(R"j([{"type":"column"}])j");
  arguments["formats"] = JSONValue::parse(R"j([{"bold":true}])j");
  EXPECT_EQ(failure("create_local_spreadsheet", arguments, *context), "Missing required argument 'range' (a string).");
  EXPECT_EQ(entries(work()), std::vector<std::string>{});
}

// Extras are read leniently: a single chart counts as a list, a title that is not text is left
// out, the number among the value columns is skipped and "x" gives no formats at all.
TEST_F(SpreadsheetTools, ExtrasReadListsSingleObjectsAndWidths) {
  const auto extras = OfficeTools::parseSheetExtras(
      JSONValue::parse(R"j({"charts":{"type":"pie","title":5,"valueColumns":["a",3,"b"]},"formats":"x",)j"
                       R"j("layout":[{"columnWidths":{"C":true,"B":"12.5","A":20,"D":" 3","E":"4cm"}}, 7]})j"),
      "create_local_spreadsheet");
  ASSERT_EQ(extras.charts.size(), 1u);
  EXPECT_EQ(extras.charts[0].type, "pie");
  EXPECT_FALSE(extras.charts[0].title);
  EXPECT_EQ(extras.charts[0].valueColumns, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(extras.formats.empty());
  // The 7 in the list still counts as a layout, but one without widths.
  ASSERT_EQ(extras.layouts.size(), 2u);
  // The widths come out ordered by column although C was given first. Text has to be a number from
  // start to end: "12.5" is read, while " 3" and "4cm" become 0, just like true.
  const std::vector<std::pair<std::string, double>> widths = {{"A", 20}, {"B", 12.5}, {"C", 0}, {"D", 0}, {"E", 0}};
  EXPECT_EQ(extras.layouts[0].columnWidths, widths);
  EXPECT_FALSE(extras.layouts[1].columnWidths);
}

// The chart is passed as a single object and names its columns by header text. The notes start on
// a new line after the usual answer.
TEST_F(SpreadsheetTools, WithChartsTheAnswerCarriesTheEngineNotes) {
  auto context = this->context();
  JSONValue arguments = JSONValue::parse(kGrades);
  arguments["charts"] = JSONValue::parse(R"j({"type":"column","categoryColumn":"Naam","valueColumns":["Rekenen"]})j");
  const std::string text = call("create_local_spreadsheet", arguments, *context);
  EXPECT_NE(text.find("\nGrafiek: "), std::string::npos) << text;
}

// ---- query_spreadsheet

TEST_F(SpreadsheetTools, QueryAnswersFromTheCreatedWorkbook) {
  auto context = this->context();
  call("create_local_spreadsheet", kGrades, *context);
  const std::string text =
      call("query_spreadsheet",
           R"j({"path":"/cijfers.xlsx","groupBy":["Klas"],"aggregates":[{"fn":"avg","column":"Rekenen"}]})j", *context);
  EXPECT_NE(text.find("Berekend door de app"), std::string::npos) << text;
  EXPECT_NE(text.find("7"), std::string::npos) << text;  // A: (6 + 8) / 2
}

// The cases also fix the order of the checks: shape, extension, existence of the file, and then
// the operator.
TEST_F(SpreadsheetTools, QueryRefusals) {
  auto context = this->context();
  write(work() / "data.csv", "Naam,Cijfer\nAna,6\n");
  write(work() / "oud.xls", "xx");
  EXPECT_EQ(failure("query_spreadsheet", R"j({"sheet":"a"})j", *context),
            OfficeToolArguments::shapeError("query_spreadsheet", {"path: Required"}));
  EXPECT_EQ(failure("query_spreadsheet", R"j({"path":5})j", *context),
            OfficeToolArguments::shapeError("query_spreadsheet", {"path: Required"}));
  // This file does not exist either, so the extension is checked before the disk.
  EXPECT_EQ(failure("query_spreadsheet", R"j({"path":"/data.txt"})j", *context),
            "Alleen .xlsx, .xls, .ods en .csv kunnen zo worden bevraagd.");
  // The operator is wrong as well, but the missing file is reported first.
  EXPECT_EQ(failure("query_spreadsheet", R"j({"path":"/weg.csv","filters":[{"column":"a","op":"~"}]})j", *context),
            "Bestand niet gevonden: /weg.csv");
  // The extension is accepted in capitals, otherwise the message would be about the file type.
  const std::string badOp =
      failure("query_spreadsheet", R"j({"path":"/DATA.CSV","filters":[{"column":"Naam","op":"~"}]})j", *context);
  EXPECT_NE(badOp.find("Bestand niet gevonden"), std::string::npos);  // the file name is case-sensitive
  const std::string refused =
      failure("query_spreadsheet", R"j({"path":"/data.csv","filters":[{"column":"Naam","op":"~"}]})j", *context);
  // With the file present, the same operator now gets the shape error with the accepted operators
  // listed.
  EXPECT_TRUE(startsWith(refused, "the arguments for query_spreadsheet do not have the right shape")) << refused;
  EXPECT_NE(refused.find("- Gebruik als op een van: "), std::string::npos) << refused;
  // .xls is among the accepted extensions, so it gets past that check and is refused with a
  // message of its own.
  EXPECT_TRUE(startsWith(failure("query_spreadsheet", R"j({"path":"/oud.xls"})j", *context),
                         "Een oud .xls-bestand kan de app niet zelf lezen"));
}

TEST_F(SpreadsheetTools, QueryRefusesAFileOverFiftyMegabytesAndALinkOutside) {
  auto context = this->context();
  // 50 x 1024 x 1024 is 52,428,800 bytes: exactly that size is accepted, one byte more is not.
  for (const auto& [size, passes] : {std::pair{52'428'800, true}, std::pair{52'428'801, false}}) {
    write(work() / "groot.csv", "a\n1\n");
    // Extending a small file this way fills it with zero bytes without writing 50 MB of data.
    ASSERT_EQ(::truncate((work() / "groot.csv").c_str(), size), 0);
    const std::string message = failure("query_spreadsheet", R"j({"path":"/groot.csv"})j", *context);
    // Just the size message is judged. At the limit the call may succeed, which gives "", or fail
    // over the contents, and both count as passing the size check.
    EXPECT_EQ(message == "Bestand is groter dan 50 MB.", !passes) << size << ": " << message;
  }
  // The target is a readable CSV file, so the refusal is about where the link leads.
  write(temp() / "geheim.csv", "a\n1\n");
  fs::create_symlink(temp() / "geheim.csv", work() / "link.csv");
  EXPECT_EQ(failure("query_spreadsheet", R"j({"path":"/link.csv"})j", *context),
            "Bestandspad valt buiten de expliciet toegestane mappen.");
}

// A second name of a file outside the work folder (a hard link made inside
// it) is not read: the file tools refuse such a file as well.
TEST_F(SpreadsheetTools, QueryRefusesAFileWithOtherHardLinks) {
  auto context = this->context();
  write(temp() / "geheim.csv", "Naam,Wachtwoord\nAna,GEHEIM\n");
  // A hard link has no target to resolve: its path lies inside the work folder like any other, so
  // the path check cannot tell. The number of links to the file does.
  fs::create_hard_link(temp() / "geheim.csv", work() / "gekoppeld.csv");
  const std::string message = failure("query_spreadsheet", R"j({"path":"/gekoppeld.csv"})j", *context);
  // The message must not quote the contents either, as a parse error might.
  EXPECT_EQ(message.find("GEHEIM"), std::string::npos) << message;
  EXPECT_NE(message.find("harde koppelingen"), std::string::npos) << message;
}

// ---- edit_local_spreadsheet

TEST_F(SpreadsheetTools, EditInPlaceKeepsThePreviousVersionInTheTrash) {
  // The file is created through the tool because the edit needs a real workbook to open.
  auto context = this->context();
  call("create_local_spreadsheet", kGrades, *context);
  const std::string before = read(work() / "cijfers.xlsx");
  const std::string text =
      call("edit_local_spreadsheet", R"j({"source":"/cijfers.xlsx","changes":{"cell":"C2","value":9.5}})j", *context);
  EXPECT_TRUE(startsWith(text, "Bijgewerkt: /cijfers.xlsx (")) << text;
  EXPECT_EQ(read(trashed("cijfers.xlsx")), before);
  const SheetTable table = loadSheetTable(read(work() / "cijfers.xlsx"), ".xlsx");
  // Rows are counted from the first one below the header, so [0][2] is cell C2.
  EXPECT_EQ(table.rows[0][2], CellValue::number(9.5));

  // The same path as destination is in place too.
  const std::string again =
      call("edit_local_spreadsheet",
           R"j({"source":"/cijfers.xlsx","path":"/cijfers.xlsx","changes":[{"cell":"C3","value":1}]})j", *context);
  // A destination equal to the source must not run into the refusal for existing files.
  EXPECT_TRUE(startsWith(again, "Bijgewerkt: ")) << again;
}

TEST_F(SpreadsheetTools, EditEditsAFileTheUserMadeInPlace) {
  // Editing is asked for explicitly; its old version is kept in the trash.
  auto context = this->context();
  call("create_local_spreadsheet", kGrades, *context);
  // The record belongs to the old name, so under the new one the file counts as not made by this
  // chat. The create tool would refuse to replace it.
  fs::rename(work() / "cijfers.xlsx", work() / "eigen.xlsx");
  EXPECT_TRUE(startsWith(
      call("edit_local_spreadsheet", R"j({"source":"/eigen.xlsx","changes":[{"cell":"A1","value":"x"}]})j", *context),
      "Bijgewerkt: /eigen.xlsx"));
  EXPECT_TRUE(fs::exists(trashed("eigen.xlsx")));
}

// With another destination the edit follows the rules for a new file: the answer is "Opgeslagen",
// the source keeps its exact bytes and nothing goes to the trash. B10 lies below the five filled
// rows, so a change may reach outside the existing table.
TEST_F(SpreadsheetTools, EditToACopySavesANewFileAndLeavesTheSource) {
  auto context = this->context();
  call("create_local_spreadsheet", kGrades, *context);
  const std::string before = read(work() / "cijfers.xlsx");
  const std::string text =
      call("edit_local_spreadsheet",
           R"j({"source":"/cijfers.xlsx","path":"/kopie.xlsx","changes":[{"cell":"B10","formula":"=COUNT(C2:C5)"}]})j",
           *context);
  EXPECT_TRUE(startsWith(text, "Opgeslagen in de lokale werkmap: /kopie.xlsx")) << text;
  EXPECT_EQ(read(work() / "cijfers.xlsx"), before);
  EXPECT_FALSE(fs::exists(trashed("cijfers.xlsx")));
}

TEST_F(SpreadsheetTools, EditRefusals) {
  auto context = this->context();
  call("create_local_spreadsheet", kGrades, *context);
  // Its content is no workbook; it has to exist and nothing more, as the destination is never
  // opened.
  write(work() / "bestaat.xlsx", "eigen");
  const std::string before = read(work() / "cijfers.xlsx");
  struct Case {
    const char* arguments;
    std::string message;
  };
  // Several rows break more than one rule and so fix the order. "/cijfers.ods" does not exist, yet
  // its extension is named. "/kopie.xls" and "/weg.xlsx" come without changes, yet the
  // destination's extension and the missing file are reported first. The empty list gets its
  // message once the rest is in order.
  const Case cases[] = {
      {R"j({"changes":[]})j", OfficeToolArguments::shapeError("edit_local_spreadsheet", {"source: Required"})},
      {R"j({"source":"/cijfers.ods","changes":[]})j", "Alleen .xlsx-werkmappen kunnen zo worden bewerkt."},
      {R"j({"source":"/cijfers.xlsx","path":"/kopie.xls"})j", "De bestemming moet ook .xlsx zijn."},
      {R"j({"source":"/cijfers.xlsx","path":"/bestaat.xlsx","changes":[{"cell":"A1","value":1}]})j",
       "Er bestaat al een bestand /bestaat.xlsx; de app overschrijft geen bestanden. Kies een nieuwe naam."},
      {R"j({"source":"/weg.xlsx"})j", "Bestand niet gevonden: /weg.xlsx"},
      {R"j({"source":"/cijfers.xlsx","changes":[{"cell":3,"value":1}]})j",
       OfficeToolArguments::shapeError("edit_local_spreadsheet", {"changes[n].cell: Required"})},
      {R"j({"source":"/cijfers.xlsx","changes":"A1=3"})j",
       OfficeToolArguments::shapeError("edit_local_spreadsheet", {"changes[n].cell: Required"})},
      {R"j({"source":"/cijfers.xlsx","changes":[]})j", "Geef 1 tot 2000 celwijzigingen, of grafieken of opmaak."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(failure("edit_local_spreadsheet", c.arguments, *context), c.message) << c.arguments;
  // The cases ran one after another in the same folder, so these checks cover all of them at once.
  EXPECT_EQ(read(work() / "cijfers.xlsx"), before);
  EXPECT_EQ(read(work() / "bestaat.xlsx"), "eigen");
  EXPECT_EQ(entries(work()), (std::vector<std::string>{"bestaat.xlsx", "cijfers.xlsx"}));
}

// cellChange takes "=A1" as plain text, because turning it into a formula is the work of repair,
// which is not called here. A null is a real value that empties the cell, whereas a list leaves
// the change with neither value nor formula.
TEST_F(SpreadsheetTools, ChangesReadValuesNullsAndFormulasAsWritten) {
  const CellChange cleared = OfficeTools::cellChange(JSONValue::parse(R"j({"cell":"B2","value":null})j"));
  EXPECT_EQ(cleared.value, std::optional<CellValue>(CellValue::null()));
  const CellChange none = OfficeTools::cellChange(JSONValue::parse(R"j({"cell":"B2","value":[1]})j"));
  EXPECT_FALSE(none.value);
  EXPECT_FALSE(none.formula);
  const CellChange text = OfficeTools::cellChange(JSONValue::parse(R"j({"cell":"B2","value":"=A1","sheet":"S"})j"));
  EXPECT_EQ(text.value, std::optional<CellValue>(CellValue::string("=A1")));
  EXPECT_EQ(text.sheet, std::optional<std::string>("S"));
}

TEST_F(SpreadsheetTools, AReplacementWhoseTrashFailsLeavesTheFileAndNoStagingFile) {
  auto context = this->context();
  call("create_local_spreadsheet", kGrades, *context);
  const std::string before = read(work() / "cijfers.xlsx");
  // The tools are built from these options at every call, so replacing the function here is enough
  // for the next one.
  options.trash = [](const fs::path&) { throw std::runtime_error("prullenbak vol"); };
  EXPECT_EQ(failure("edit_local_spreadsheet", R"j({"source":"/cijfers.xlsx","changes":[{"cell":"A1","value":1}]})j",
                    *context),
            "prullenbak vol");
  // The new version was not put in place before the old one was in the trash; with the order
  // reversed, a failing trash would cost the user the old version.
  EXPECT_EQ(read(work() / "cijfers.xlsx"), before);
  EXPECT_EQ(entries(work()), std::vector<std::string>{"cijfers.xlsx"});
}

// The stop is requested before the call starts, so the result does not depend on timing.
TEST_F(SpreadsheetTools, ACancelledRunWritesNothing) {
  auto context = this->context();
  std::stop_source stop;
  context->setStopToken(stop.get_token());
  stop.request_stop();
  // failure() would turn the exception into text and lose its type, so call() is used.
  EXPECT_THROW(call("create_local_spreadsheet", kGrades, *context), core::CancelledError);
  EXPECT_EQ(entries(work()), std::vector<std::string>{});
}

// Walks each tool's parameter schema with a stack instead of recursion, so objects nested inside
// lists are reached too. The pointers stay valid because the tool that owns the schema is held for
// the whole round.
TEST_F(SpreadsheetTools, SchemasRefuseUnnamedMembers) {
  for (const auto& tool : OfficeTools::tools(options)) {
    std::vector<const JSONValue*> pending{&tool->definition().parameters};
    while (!pending.empty()) {
      const JSONValue* node = pending.back();
      pending.pop_back();
      if (const auto* object = node->objectValue()) {
        if (object->contains("properties")) {
          EXPECT_EQ(node->member("additionalProperties"), &*object->find("additionalProperties")) << tool->name();
          // Every object that lists properties has to say false here, also the nested ones; one
          // left out would accept members the tool does not know.
          EXPECT_EQ(*node->member("additionalProperties"), JSONValue(false)) << tool->name();
          if (const JSONValue* required = node->member("required")) {
            // A schema without required members should leave the list out instead of giving an
            // empty one.
            EXPECT_FALSE(required->arrayValue()->empty());
          }
        }
        for (const auto& [key, value] : *object) pending.push_back(&value);
      } else if (const auto* array = node->arrayValue()) {
        for (const auto& value : *array) pending.push_back(&value);
      }
    }
  }
  // Adding or removing a tool changes this count, which keeps the walk above from passing over an
  // empty list.
  EXPECT_EQ(OfficeTools::tools(options).size(), 7u);  // edit_local_document and render_local_document included
}

}  // namespace
}  // namespace corvane::office
