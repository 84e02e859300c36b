/*
 * Feeds loosely shaped tool arguments to OfficeToolArguments::repair and compares the result with
 * the shape the spreadsheet tools read. Most tables share one parameterised test, where a row
 * names the tool, the arguments given and the arguments expected; chart type words have a smaller
 * table and test of their own. No tool runs and no file is touched, so a row shows the rewriting
 * alone. Many rows pin down what repair leaves as it came, because a value it cannot read has to
 * reach the tool's own checks unchanged.
 */
#include <gtest/gtest.h>

#include "corvane/core/json_value.h"
#include "corvane/office/tools/office_tool_arguments.h"

namespace corvane::office {
namespace {

using core::JSONValue;

// The tool name is part of the case because the same member is treated differently per tool: a
// lone "path" stays "path" for create and query but becomes "source" for edit.
struct SheetRepairCase {
  const char* tool;
  const char* given;
  const char* repaired;
};

// GoogleTest finds this overload through the namespace of the type and uses it to describe a
// failing case. Without it the struct would be printed as raw bytes, which does not tell which row
// failed.
void PrintTo(const SheetRepairCase& c, std::ostream* out) { *out << c.tool << " " << c.given; }

class SpreadsheetRepair : public ::testing::TestWithParam<SheetRepairCase> {};

// Both sides are compared as parsed values, so spacing in the JSON text of a row does not matter.
// The repaired JSON is added to the failure message because the parameter shows just the input.
TEST_P(SpreadsheetRepair, RewritesTheShape) {
  const JSONValue repaired = OfficeToolArguments::repair(GetParam().tool, JSONValue::parse(GetParam().given));
  EXPECT_EQ(repaired, JSONValue::parse(GetParam().repaired)) << repaired.jsonString();
}

constexpr const char* kCreate = "create_local_spreadsheet";
constexpr const char* kEdit = "edit_local_spreadsheet";
constexpr const char* kQuery = "query_spreadsheet";

// A path without an extension gets .xlsx, but an existing one stays, even .pdf, for the tool to
// refuse. Given "sheets", the loose "rows" and "data" are left alone. In a sheet name ":" and "/"
// become spaces, the length is cut to 31 characters, and a name with nothing usable becomes "Blad"
// plus its position, so the second sheet is "Blad2". Addressed cells span a grid from A1 to the
// furthest row and column: B3 and a1 give three rows of two, with null in the gaps. Addresses are
// read without regard to case or "$".
INSTANTIATE_TEST_SUITE_P(
    Sheets, SpreadsheetRepair,
    ::testing::Values(
        SheetRepairCase{kCreate, R"j({"path":" /data/cijfers.XLSX ","rows":[[1]]})j",
                   R"j({"path":"/data/cijfers.XLSX","sheets":[{"name":"Blad1","rows":[[1]]}]})j"},
        SheetRepairCase{kCreate, R"j({"path":"/cijfers","data":[[1]]})j",
                   R"j({"path":"/cijfers.xlsx","sheets":[{"name":"Blad1","rows":[[1]]}]})j"},
        SheetRepairCase{kCreate, R"j({"path":"/c.pdf","rows":[[2]],"data":[[3]],"sheets":[{"name":"S","rows":[[1]]}]})j",
                   R"j({"path":"/c.pdf","rows":[[2]],"data":[[3]],"sheets":[{"name":"S","rows":[[1]]}]})j"},
        SheetRepairCase{kCreate, R"j({"path":"/a.xlsx","sheet":{"name":"S","rows":[[1]]}})j",
                   R"j({"path":"/a.xlsx","sheets":[{"name":"S","rows":[[1]]}]})j"},
        SheetRepairCase{kCreate, R"j({"path":"/a.xlsx","worksheets":null})j", R"j({"path":"/a.xlsx"})j"},
        SheetRepairCase{kCreate, R"j({"path":"/a.xlsx","sheets":[{"name":"S","rows":[]},[[1,2]]]})j",
                   R"j({"path":"/a.xlsx","sheets":[{"name":"S","rows":[]},{"name":"Blad2","rows":[[1,2]]}]})j"},
        SheetRepairCase{kCreate, R"j({"path":"/a.xlsx","sheets":[{"title":"Cijfers: klas 3/4","rows":[]}]})j",
                   R"j({"path":"/a.xlsx","sheets":[{"name":"Cijfers  klas 3 4","rows":[]}]})j"},
        SheetRepairCase{kCreate, R"j({"path":"/a.xlsx","sheets":[{"name":5,"rows":[]},{"name":" :/? ","data":[]}]})j",
                   R"j({"path":"/a.xlsx","sheets":[{"name":"Blad1","rows":[]},{"name":"Blad2","rows":[]}]})j"},
        SheetRepairCase{kCreate,
                   R"j({"path":"/a.xlsx","sheets":[{"name":"1234567890123456789012345678901234567890","rows":[]}]})j",
                   R"j({"path":"/a.xlsx","sheets":[{"name":"1234567890123456789012345678901","rows":[]}]})j"},
        // Addressed cells become a grid.
        SheetRepairCase{kCreate, R"j({"path":"/a.xlsx","rows":[{"cell":"B3","value":5},{"cell":"a1","value":"Naam"}]})j",
                   R"j({"path":"/a.xlsx","sheets":[{"name":"Blad1","rows":[["Naam",null],[null,null],[null,5]]}]})j"},
        SheetRepairCase{kCreate, R"j({"path":"/a.xlsx","rows":[{"$B$1":1},{"b1":2},{"A1":{"x":1}}]})j",
                   R"j({"path":"/a.xlsx","sheets":[{"name":"Blad1","rows":[[{"x":1},2]]}]})j"},
        SheetRepairCase{kCreate, R"j({"path":"/a.xlsx","rows":[[{"cell":"A1","formula":"SUM(B1:B2)"}]]})j",
                   R"j({"path":"/a.xlsx","sheets":[{"name":"Blad1","rows":[["=SUM(B1:B2)"]]}]})j"},
        // Far-out and invalid addresses are not cells.
        SheetRepairCase{kCreate, R"j({"path":"/a.xlsx","rows":[{"cell":"A900000","value":1}]})j",
                   R"j({"path":"/a.xlsx","sheets":[{"name":"Blad1","rows":[{"cell":"A900000","value":1}]}]})j"},
        SheetRepairCase{kCreate, R"j({"path":"/a.xlsx","rows":[{"AAAA1":1},{"B0":2}]})j",
                   // Not cells, so a table of two records.
                   R"j({"path":"/a.xlsx","sheets":[{"name":"Blad1","rows":[["AAAA1","B0"],[1,null],[null,2]]}]})j"}));

// Records become a header row plus one row each, with null where a record lacks the key.
// "Opmerking" ends up between the two columns of the first record, so the header is not simply in
// order of first appearance. Once one row is a list, no table is made: {"a":1} is wrapped as a
// single cell. A cell object with a value shrinks to that value, while one with just a formula
// keeps its form, which parseRow reads. In {"value":1,"formula":2} the value wins, as the formula
// is not text.
INSTANTIATE_TEST_SUITE_P(
    Records, SpreadsheetRepair,
    ::testing::Values(
        SheetRepairCase{kCreate,
                   R"j({"path":"/a.xlsx","rows":[{"Naam":"Ana","Cijfer":7},{"Naam":"Bo","Opmerking":"goed"}]})j",
                   R"j({"path":"/a.xlsx","sheets":[{"name":"Blad1","rows":[["Naam","Opmerking","Cijfer"],)j"
                   R"j(["Ana",null,7],["Bo","goed",null]]}]})j"},
        SheetRepairCase{
            kCreate, R"j({"path":"/a.xlsx","rows":[{"Naam":"Ana","F":"=A1"},{"Naam":"Bo","F":"x"}]})j",
            R"j({"path":"/a.xlsx","sheets":[{"name":"Blad1","rows":[["Naam","F"],["Ana","=A1"],["Bo","x"]]}]})j"},
        SheetRepairCase{kCreate, R"j({"path":"/a.xlsx","rows":[[1,2],{"a":1}]})j",
                   R"j({"path":"/a.xlsx","sheets":[{"name":"Blad1","rows":[[1,2],[{"a":1}]]}]})j"},
        SheetRepairCase{kCreate,
                   R"j({"path":"/a.xlsx","rows":[[{"value":4},{"formula":"=SUM(A1:A3)"},{"value":1,"formula":2}]]})j",
                   R"j({"path":"/a.xlsx","sheets":[{"name":"Blad1","rows":[[4,{"formula":"=SUM(A1:A3)"},1]]}]})j"}));

// A map of addresses becomes a list of changes, so "c7":"=A1*2" turns into cell C7 with a formula;
// text starting with "=" moves from "value" to "formula". A lone "path" is taken as the file to
// edit and renamed "source", but beside a "source" it stays as the destination. A null list turns
// into an empty one here, whereas the null "worksheets" of a create call is dropped.
INSTANTIATE_TEST_SUITE_P(
    Changes, SpreadsheetRepair,
    ::testing::Values(
        SheetRepairCase{kEdit, R"j({"path":"cijfers","changes":{"c7":"=A1*2"}})j",
                   R"j({"source":"/cijfers.xlsx","changes":[{"cell":"C7","formula":"=A1*2"}]})j"},
        SheetRepairCase{kEdit, R"j({"source":"/a.xlsx","path":"/b.xlsx","cells":[{"address":"B2","value":8}]})j",
                   R"j({"source":"/a.xlsx","path":"/b.xlsx","changes":[{"cell":"B2","value":8}]})j"},
        SheetRepairCase{kEdit, R"j({"source":"/a.xlsx","changes":[{"cell":"B2","value":"=B1+1"}]})j",
                   R"j({"source":"/a.xlsx","changes":[{"cell":"B2","formula":"=B1+1"}]})j"},
        SheetRepairCase{kEdit, R"j({"source":"/a.xlsx","cells":null})j", R"j({"source":"/a.xlsx","changes":[]})j"}));

// Spaces and tabs are trimmed; a line break is part of the text.
INSTANTIATE_TEST_SUITE_P(
    LineBreaksStay, SpreadsheetRepair,
    ::testing::Values(
        SheetRepairCase{kCreate, R"j({"path":"/a.xlsx","sheets":[{"name":" \tCijfers\n","rows":[]}]})j",
                   R"j({"path":"/a.xlsx","sheets":[{"name":"Cijfers\n","rows":[]}]})j"},
        SheetRepairCase{kCreate, R"j({"path":"/a.xlsx","sheets":[{"name":"\n","rows":[]}]})j",
                   R"j({"path":"/a.xlsx","sheets":[{"name":"\n","rows":[]}]})j"},
        SheetRepairCase{kCreate, R"j({"path":"/a.xlsx","rows":[{"cell":" B3\t","value":5}]})j",
                   R"j({"path":"/a.xlsx","sheets":[{"name":"Blad1","rows":[[null,null],[null,null],[null,5]]}]})j"},
        SheetRepairCase{kCreate, R"j({"path":"/a.xlsx","rows":[{"cell":"B3\n","value":5}]})j",
                   R"j({"path":"/a.xlsx","sheets":[{"name":"Blad1","rows":[["cell","value"],["B3\n",5]]}]})j"},
        SheetRepairCase{kEdit, R"j({"source":"/a.xlsx","changes":{"b3\n":7}})j",
                   R"j({"source":"/a.xlsx","changes":[{"b3\n":7}]})j"}));

// A single object becomes a list of one, and null stays null. A missing type becomes "column", but
// a type that is not text is kept. A range is trimmed, stripped of "$" and split from its sheet
// name, and a dash or semicolon between its corners becomes a colon: 'Cijfers'!$A$1-$C$5 gives
// sheet Cijfers and A1:C5. Column text is split at ";", a list of category columns is reduced to
// its first name, and an empty one stays. The anchor "a1" is dropped while "H2" is kept.
INSTANTIATE_TEST_SUITE_P(
    Charts, SpreadsheetRepair,
    ::testing::Values(
        SheetRepairCase{kCreate, R"j({"path":"/a.xlsx","chart":{"kind":"Pie"},"formats":{"range":"A1"},"layout":null})j",
                   R"j({"path":"/a.xlsx","charts":[{"type":"pie"}],"formats":[{"range":"A1"}],"layout":null})j"},
        SheetRepairCase{kCreate, R"j({"path":"/a.xlsx","charts":null})j", R"j({"path":"/a.xlsx","charts":null})j"},
        SheetRepairCase{kCreate, R"j({"path":"/a.xlsx","charts":[{},{"type":3}]})j",
                   R"j({"path":"/a.xlsx","charts":[{"type":"column"},{"type":3}]})j"},
        SheetRepairCase{kCreate, R"j({"path":"/a.xlsx","charts":[{"range":"  'Cijfers'!$A$1-$C$5 "}]})j",
                   R"j({"path":"/a.xlsx","charts":[{"type":"column","sheet":"Cijfers","dataRange":"A1:C5"}]})j"},
        SheetRepairCase{kCreate,
                   R"j({"path":"/a.xlsx","charts":[{"sheet":"S","dataRange":"a1–c5"},{"data":"A1;C5","range":4}]})j",
                   R"j({"path":"/a.xlsx","charts":[{"type":"column","sheet":"S","dataRange":"A1:C5"},)j"
                   R"j({"type":"column","range":4,"dataRange":"A1:C5"}]})j"},
        SheetRepairCase{
            kCreate,
            R"j({"path":"/a.xlsx","charts":[{"valueColumns":"Rekenen; Taal","categoryColumn":["Klas","Vak"],"anchor":"a1"}]})j",
            R"j({"path":"/a.xlsx","charts":[{"type":"column","valueColumns":["Rekenen","Taal"],"categoryColumn":"Klas"}]})j"},
        SheetRepairCase{
            kCreate, R"j({"path":"/a.xlsx","charts":[{"dataRange":"A:C","anchor":"H2","categoryColumn":[]}]})j",
            R"j({"path":"/a.xlsx","charts":[{"type":"column","dataRange":"A:C","anchor":"H2","categoryColumn":[]}]})j"}));

// The word as given and the type expected after repair.
struct TypeCase {
  const char* given;
  const char* type;
};

class ChartTypeWords : public ::testing::TestWithParam<TypeCase> {};

// The word is set on a parsed skeleton instead of being pasted into JSON text, so it needs no
// escaping. A word that matches no type comes back unchanged, as "scatter" does, and the create
// tool then refuses it.
TEST_P(ChartTypeWords, MapOntoTheFourTypes) {
  JSONValue arguments = JSONValue::parse(R"j({"path":"/a.xlsx","charts":[{}]})j");
  (*arguments["charts"].mutableArray())[0]["type"] = JSONValue(GetParam().given);
  const JSONValue repaired = OfficeToolArguments::repair(kCreate, arguments);
  EXPECT_EQ(repaired.member("charts")->element(0)->string("type"), GetParam().type);
}

// An exact type name wins, so "bar" stays "bar" while "Bar Chart" becomes "column". Words for
// upright bars in several languages give "column", unless a word for lying bars stands beside
// them: "staafdiagram" is a column chart, "horizontale staafgrafiek" a bar chart. Case and outer
// spaces do not count, as " Column " shows.
INSTANTIATE_TEST_SUITE_P(
    Table, ChartTypeWords,
    ::testing::Values(TypeCase{"bar", "bar"}, TypeCase{"Bar Chart", "column"}, TypeCase{"staafdiagram", "column"},
                      TypeCase{"Balkendiagramm", "column"}, TypeCase{"diagramme en barres", "column"},
                      TypeCase{"horizontale staafgrafiek", "bar"}, TypeCase{"liggende balken", "bar"},
                      TypeCase{"stacked bar", "bar"}, TypeCase{"lijngrafiek", "line"}, TypeCase{"Taartdiagram", "pie"},
                      TypeCase{"camembert", "pie"}, TypeCase{"donut", "pie"}, TypeCase{"Säulendiagramm", "column"},
                      TypeCase{"clustered", "column"}, TypeCase{"scatter", "scatter"}, TypeCase{" Column ", "column"}));

// The path gets a leading slash but no extension, since a query accepts several file types. A
// number inside the operator moves to "value", with a decimal comma read as a point: "<5,5" gives
// "<" and 5.5. A value given separately wins, so ">= 6" with 7 keeps 7. A missing operator becomes
// "=", but an unknown one such as "between" stays for the tool to judge. "threshold" becomes the
// value, yet "limit" beside a value stays. Of a "countWhere" list the first entry is kept. A null
// list is dropped, an empty one stays.
INSTANTIATE_TEST_SUITE_P(
    Queries, SpreadsheetRepair,
    ::testing::Values(
        SheetRepairCase{kQuery, R"j({"path":"cijfers","where":{"column":"Klas","operator":"equals","value":"Groep 7"}})j",
                   R"j({"path":"/cijfers","filters":[{"column":"Klas","op":"=","value":"Groep 7"}]})j"},
        SheetRepairCase{
            kQuery,
            R"j({"path":"/a.csv","filters":[{"column":"a","op":"<5,5"},{"column":"b","op":">= 6","value":7}]})j",
            R"j({"path":"/a.csv","filters":[{"column":"a","op":"<","value":5.5},{"column":"b","op":">=","value":7}]})j"},
        SheetRepairCase{
            kQuery,
            R"j({"path":"/a.csv","filters":[{"column":"a","op":"Kleiner Dan"},{"column":"b","op":"between"},{"column":"c"}]})j",
            R"j({"path":"/a.csv","filters":[{"column":"a","op":"<"},{"column":"b","op":"between"},{"column":"c","op":"="}]})j"},
        SheetRepairCase{
            kQuery,
            R"j({"path":"/a.csv","filters":[{"column":"a","threshold":5.5},{"column":"b","value":1,"limit":2}]})j",
            R"j({"path":"/a.csv","filters":[{"column":"a","op":"=","value":5.5},{"column":"b","op":"=","value":1,"limit":2}]})j"},
        SheetRepairCase{kQuery, R"j({"path":"/a.csv","countWhere":[{"column":"Rekenen, Taal","min":2},{"columns":["x"]}]})j",
                   R"j({"path":"/a.csv","countWhere":{"columns":["Rekenen","Taal"],"atLeast":2}})j"},
        SheetRepairCase{kQuery, R"j({"path":"/a.csv","groupBy":"Klas","columns":null})j",
                   R"j({"path":"/a.csv","groupBy":["Klas"]})j"},
        SheetRepairCase{kQuery, R"j({"path":"/a.csv","groupBy":3})j", R"j({"path":"/a.csv","groupBy":[3]})j"},
        SheetRepairCase{kQuery, R"j({"path":"/a.csv","aggregate":{"function":"Gemiddelde","columns":"Rekenen;Taal"}})j",
                   R"j({"path":"/a.csv","aggregates":[{"fn":"avg","columns":["Rekenen","Taal"]}]})j"},
        SheetRepairCase{kQuery,
                   R"j({"path":"/a.csv","aggregates":[{"type":"sum","op":"x"},{"fn":"median"},{"fn":"Spread"}]})j",
                   R"j({"path":"/a.csv","aggregates":[{"fn":"sum"},{"fn":"median"},{"fn":"Spread"}]})j"},
        SheetRepairCase{kQuery, R"j({"path":"/a.csv","sort":"Naam"})j", R"j({"path":"/a.csv","sort":[{"column":"Naam"}]})j"},
        SheetRepairCase{kQuery, R"j({"path":"/a.csv","filters":[]})j", R"j({"path":"/a.csv","filters":[]})j"},
        SheetRepairCase{kQuery, R"j({"path":"/a.csv","filter":null})j", R"j({"path":"/a.csv"})j"}));

}  // namespace
}  // namespace corvane::office
