/*
 * Checks the query tool that filters, groups, sorts and aggregates a sheet and answers in a
 * Markdown table. Queries go in as JSON through answer(), which also turns refusals into text, so
 * results and errors are compared in the same way. Small hand-made tables pin down the exact
 * wording and the treatment of mixed cells. The last test compares a table of the maximum size
 * with figures computed by pandas, using split(), answerRows() and rounded() to bring both outputs
 * to the same form.
 */
#include "corvane/office/spreadsheet/spreadsheet_query.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "corvane/agent/model/tool_failure.h"
#include "corvane/office/tools_office_error.h"
#include "spreadsheet_test_support.h"

namespace corvane::office {
namespace {

using core::JSONValue;

using testing::n;
using testing::s;

// Closes the answers that carry a table; error texts do not have it.
constexpr const char* kClosing =
    "Berekend door de app (afgerond op 2 decimalen): neem deze getallen over in je antwoord en reken ze niet zelf na.";

// The cells are mixed on purpose for the cases below: numbers, numbers as text with a comma or
// without, a blank of two spaces, a word, and "7A " with a trailing space that must still count as
// 7A. The letters A to C also name these columns.
SheetTable cijfers() {
  SheetTable t;
  t.sheet = "Cijfers";
  t.headers = {"Leerling", "Klas", "Rekenen"};
  t.rows = {{s("Ans"), s("7A"), n(6.5)},   {s("Bob"), s("7B"), s("7")},   {s("Cor"), s("7A"), s("6,4")},
            {s("Dirk"), s("7B"), n(7)},    {s("Eva"), s("7A "), s("  ")}, {s("Fien"), s("7A"), s("onvoldoende")}};
  return t;
}

// The prefix shows which exception was thrown: "error" for a rule of the query itself, "failure"
// for a missing argument in the tool call.
std::string answer(const std::string& json, const SheetTable& table = cijfers()) {
  try {
    return SpreadsheetQuery::parse(JSONValue::parse(json)).run(table);
  } catch (const ToolsOfficeError& e) {
    return "error: " + e.message();
  } catch (const agent::ToolFailure& e) {
    return "failure: " + e.message();
  }
}

struct QueryCase {
  const char* what;
  const char* json;
  std::string expected;
};

TEST(SpreadsheetQuery, Answers) {
  const std::string cols = "\nKolommen in het blad: Leerling, Klas, Rekenen.\n" + std::string(kClosing);
  // In the grouped average 7A counts 6.5 and the text 6,4, giving 6.45; the blank and the word are
  // skipped. The average without rows shows an empty cell, not 0, and its column is still picked
  // from the whole table. A limit of 0 is raised to 1, so one row is shown and five are reported
  // as hidden. Columns, groupBy and sort each accept a single value as well as a list.
  const std::vector<QueryCase> cases = {
      {"grouped average", R"({"groupBy":"Klas","aggregates":[{"fn":"avg","column":"Rekenen"}]})",
       "Blad Cijfers: 6 van 6 rijen voldoen, 2 groepen.\n| Klas | gemiddelde Rekenen |\n| --- | --- |\n| 7A | 6.45 "
       "|\n| 7B | 7 |" + cols},
      {"filter below 5.5 as numbers, text compared as text", R"({"filters":[{"column":"rekenen","op":"<","value":6.45}]})",
       "Blad Cijfers: 1 van 6 rijen voldoen.\n| Leerling | Klas | Rekenen |\n| --- | --- | --- |\n| Cor | 7A | 6,4 |" + cols},
      {"equality without case and outer spaces", R"({"filters":[{"column":"B","op":"=","value":"7a"}],"columns":["A"]})",
       "Blad Cijfers: 4 van 6 rijen voldoen.\n| Leerling |\n| --- |\n| Ans |\n| Cor |\n| Eva |\n| Fien |" + cols},
      {"empty cells", R"({"filters":[{"column":"Rekenen","op":"empty"}],"columns":"Leerling"})",
       "Blad Cijfers: 1 van 6 rijen voldoen.\n| Leerling |\n| --- |\n| Eva |" + cols},
      {"count per group, sorted descending", R"({"groupBy":["Klas"],"sort":[{"column":"aantal rijen","descending":true}]})",
       "Blad Cijfers: 6 van 6 rijen voldoen, 2 groepen.\n| Klas | aantal rijen |\n| --- | --- |\n| 7A | 4 |\n| 7B | 2 |" + cols},
      {"countWhere over all numeric columns",
       R"({"countWhere":{"columns":"*","op":">=","value":7,"as":"goed","atLeast":1},"columns":["Leerling","goed"]})",
       // "onvoldoende" has no number, so it is compared as text with "7".
       "Blad Cijfers: 3 van 6 rijen voldoen.\n| Leerling | goed |\n| --- | --- |\n| Bob | 1 |\n| Dirk | 1 |\n| Fien | 1 "
       "|" + cols},
      {"all averages without rows", R"({"filters":[{"column":"Klas","op":"=","value":"9"}],"aggregates":[{"fn":"avg"},{"fn":"count"}]})",
       "Blad Cijfers: 0 van 6 rijen voldoen.\n| gemiddelde Rekenen | aantal rijen |\n| --- | --- |\n|  | 0 |" + cols},
      {"limit", R"({"limit":0,"sort":[{"column":"Leerling","descending":true}]})",
       "Blad Cijfers: 6 van 6 rijen voldoen.\n| Leerling | Klas | Rekenen |\n| --- | --- | --- |\n| Fien | 7A | onvoldoende "
       "|\n(5 rijen niet getoond; verhoog limit of filter verder.)" + cols},
      {"unknown column", R"({"filters":[{"column":"Cijfer","op":"="}]})",
       "error: Kolom \"Cijfer\" bestaat niet. Kolommen: Leerling, Klas, Rekenen."},
      {"letters beyond the table", R"({"filters":[{"column":"D","op":"="}]})",
       "error: Kolom \"D\" bestaat niet. Kolommen: Leerling, Klas, Rekenen."},
      {"bad operator", R"({"filters":[{"column":"Klas","op":"like"}]})",
       "error: Gebruik als op een van: =, !=, <, <=, >, >=, contains, empty, notEmpty."},
      {"bad function", R"({"aggregates":[{"fn":"mean"}]})",
       "error: Gebruik als fn een van: avg, sum, count, min, max, median, stdev."},
      {"filter without column", R"({"filters":[{"op":"="}]})", "failure: Missing required argument 'column' (a string)."},
      {"countWhere without columns", R"({"countWhere":{"op":"empty"}})",
       "error: countWhere.columns moet minstens één kolom bevatten."},
      {"sort column not in result", R"({"groupBy":"Klas","sort":{"column":"Leerling"}})",
       "error: Sorteerkolom \"Leerling\" staat niet in het resultaat (Klas, aantal rijen)."},
  };
  for (const auto& c : cases) EXPECT_EQ(answer(c.json), c.expected) << c.what;
}

TEST(SpreadsheetQuery, NoNumericColumnMeansNoAverage) {
  SheetTable t;
  t.sheet = "T";
  t.headers = {"Naam"};
  t.rows = {{s("a")}};
  // Without a column, avg covers the numeric columns; with none of those there is nothing to
  // average, and the query is refused.
  EXPECT_EQ(answer(R"({"aggregates":[{"fn":"avg"}]})", t), "error: Geef een kolom voor avg.");
  // One row takes the singular wording.
  EXPECT_NE(answer("{}", t).find("Blad T: 1 van 1 rij voldoet."), std::string::npos);
}

TEST(SpreadsheetQuery, CellMatchesAndAggregates) {
  const JSONValue seven(7.0);
  // contains works on the text of a number, so 17 contains 7.
  EXPECT_TRUE(cellMatches(n(17), "contains", &seven));
  // A blank cell does not match a comparison, not even !=.
  EXPECT_FALSE(cellMatches(s("  "), "!=", &seven));
  const JSONValue half(5.5);
  EXPECT_TRUE(cellMatches(s("4.5"), "<", &half));
  // A word has no number, so both sides are compared as text, and letters sort after digits.
  EXPECT_FALSE(cellMatches(s("onvoldoende"), "<", &half));
  // The text 2 takes part and x is skipped: the median of 1, 2 and 3 is 2. With an even count the
  // two middle values are averaged.
  EXPECT_EQ(aggregateValue("median", {n(1), n(3), s("2"), s("x")}), 2);
  EXPECT_EQ(aggregateValue("median", {n(1), n(4)}), 2.5);
  // The sample deviation divides by n - 1, so a single value has none. For the eight values below
  // the squares add up to 32, and the root of 32 / 7 is 2.138; dividing by 8 would give 2.
  EXPECT_EQ(aggregateValue("stdev", {n(1)}), std::nullopt);
  EXPECT_DOUBLE_EQ(*aggregateValue("stdev", {n(2), n(4), n(4), n(4), n(5), n(5), n(7), n(9)}), 2.138089935299395);
  // Missing and blank cells are not counted.
  EXPECT_EQ(aggregateValue("count", {n(1), CellValue(), s(" ")}), 1);
}

// Aantal holds 3, 4 and the text "1.234", which a query reads as 1234 (Dutch
// grouping), where a formula would read 1.234.
TEST(SpreadsheetQuery, AnswersOnTheReadingFixture) {
  const auto table = loadSheetTable(testing::readFile(testing::dataPath("reading_lo.xlsx")), ".xlsx");
  // Aantal gives 3 + 4 + 1234 = 1241. Totaal gives 1.5 + 3 = 4.5, as the third row adds nothing.
  EXPECT_EQ(answer(R"({"aggregates":[{"fn":"sum","column":"Totaal"},{"fn":"sum","column":"Aantal"}]})", table),
            "Blad Overzicht: 3 van 3 rijen voldoen.\n| som Totaal | som Aantal |\n| --- | --- |\n| 4.5 | 1241 |\n"
            "Kolommen in het blad: Datum, Product, Aantal, Prijs, E, Totaal.\n" + std::string(kClosing));
}

}  // namespace
}  // namespace corvane::office

namespace corvane::office {
namespace {

// Empty pieces are kept, also after a final separator, so the result has at least one element and
// callers may read the first without a check.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(separator, start);
    out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return out;
    start = at + 1;
  }
}

// The cells of the answer's table rows ("| a | b |"), header and separator
// left out.
std::vector<std::vector<std::string>> answerRows(const std::string& answer) {
  std::vector<std::vector<std::string>> rows;
  const auto lines = split(answer, '\n');
  for (std::size_t i = 3; i < lines.size(); ++i) {
    if (lines[i].rfind("| ", 0) != 0) break;
    std::vector<std::string> cells;
    // Cuts the leading "| " and the trailing " |", four characters in all: "| 7A | 6.45 |" becomes
    // "7A | 6.45". Cells may not contain a pipe themselves.
    for (auto& cell : split(lines[i].substr(2, lines[i].size() - 4), '|')) {
      std::string_view t = cell;
      while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
      while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
      cells.emplace_back(t);
    }
    rows.push_back(std::move(cells));
  }
  return rows;
}

// Brings a pandas figure to the two decimals of the answer; whole numbers pass unchanged.
double rounded(double v) { return v == std::trunc(v) ? v : std::round(v * 100) / 100; }

// 99,999 data rows under a header: the largest table a sheet may give. The
// numbers carry one decimal, so no text reads as Dutch digit grouping.
TEST(SpreadsheetQuery, AgreesWithPandasOnAHundredThousandRows) {
  std::string csv = "Naam,Klas,Cijfer,Punten\n";
  // The classes first appear out of alphabetical order, so order of appearance and sorted order
  // differ, and the groups must come in the order the reference prints.
  const char* klassen[] = {"7C", "7A", "7B", "7D"};
  for (int i = 1; i < 100000; ++i) {
    // Runs from 10 to 100, written as 1.0 to 10.0. For i = 1 this is 37 + 10 = 47, giving the row
    // "leerling 1,7C,4.7,919". The largest product below, 99,999 x 7919, still fits in an int.
    const int cijfer = (i * 37) % 91 + 10;
    csv += "leerling " + std::to_string(i) + "," + klassen[(i / 3) % 4] + "," + std::to_string(cijfer / 10) + "." +
           std::to_string(cijfer % 10) + "," + std::to_string((i * 7919) % 1000) + "\n";
  }
  testing::TempFile file(".csv");
  file.write(csv);
  // Error output is merged in, so a Python failure shows up in the message of the assertion that
  // expects the text to begin with "group".
  const std::string command =
      "/usr/bin/python3 " + testing::dataPath("query_reference.py") + " '" + file.path().string() + "' 2>&1";
  const std::string reference = testing::commandOutput(command);
  ASSERT_EQ(reference.rfind("group", 0), 0u) << reference;

  // Reads the same text that was written for pandas, so both sides compute from identical data.
  const SheetTable table = loadSheetTable(csv, ".csv");
  ASSERT_EQ(table.rows.size(), 99999u);
  const auto grouped = answerRows(answer(
      R"({"groupBy":"Klas","aggregates":[{"fn":"avg","column":"Cijfer"},{"fn":"sum","column":"Punten"},)"
      R"({"fn":"median","column":"Cijfer"},{"fn":"stdev","column":"Punten"},{"fn":"count"}]})",
      table));
  const auto filtered = answerRows(answer(
      R"({"filters":[{"column":"Punten","op":">","value":500},{"column":"Klas","op":"=","value":"7B"}],)"
      R"("aggregates":[{"fn":"count"},{"fn":"max","column":"Cijfer"}]})",
      table));
  // Group lines are matched by position, so this index moves on with each one and the class name
  // is checked as well.
  std::size_t group = 0;
  for (const auto& line : split(reference, '\n')) {
    const auto f = split(line, '\t');
    if (f[0] == "group") {
      ASSERT_LT(group, grouped.size());
      const auto& row = grouped[group++];
      EXPECT_EQ(row[0], f[1]);
      // Answer columns 1 to 4 are average, sum, median and deviation; the reference has them one
      // place further because of its leading tag.
      for (std::size_t k = 1; k <= 4; ++k)
        EXPECT_DOUBLE_EQ(std::stod(row[k]), rounded(std::stod(f[k + 1]))) << f[1] << " figure " << k;
      EXPECT_EQ(row[5], f[6]);
    } else if (f[0] == "filter") {
      // Without groupBy the aggregates form a single row.
      ASSERT_EQ(filtered.size(), 1u);
      EXPECT_EQ(filtered[0][0], f[1]);
      EXPECT_DOUBLE_EQ(std::stod(filtered[0][1]), rounded(std::stod(f[2])));
    }
  }
  // Catches a reference that lists fewer than the four classes, which the loop alone would let
  // pass.
  EXPECT_EQ(group, 4u);
}

}  // namespace
}  // namespace corvane::office
