/*
 * Builds workbooks from rows of input cells and checks limits, the generated worksheet XML, cached
 * formula results and the package around them. Worksheet text is tested directly through
 * worksheetXML, while createWorkbook is judged by its error message or by reopening the bytes it
 * returns. The last test hands a workbook to openpyxl, whose listing must agree with the values
 * computed while writing. The tests share no state.
 */
#include "corvane/office/spreadsheet/workbook_writer.h"

#include <gtest/gtest.h>

#include "corvane/office/package/zip_package.h"
#include "corvane/office/tools_office_error.h"
#include "spreadsheet_test_support.h"

namespace corvane::office {
namespace {

using testing::inputNumber;
using testing::inputText;
InputCell f(std::string t) { return InputCell::ofFormula(std::move(t)); }

std::string failure(const std::vector<InputSheet>& sheets) {
  try {
    createWorkbook(sheets, "1565C0");
  } catch (const ToolsOfficeError& e) {
    return e.message();
  }
  return "(no error)";
}

struct LimitCase {
  const char* what;
  std::vector<InputSheet> sheets;
  std::string expected;
};

TEST(WorkbookWriter, LimitsAndNames) {
  const std::vector<std::vector<InputCell>> one = {{inputNumber(1)}};
  // Gives each name the same single cell, so only the names and their number can decide the
  // outcome.
  auto named = [&](std::vector<std::string> names) {
    std::vector<InputSheet> out;
    for (auto& n : names) out.push_back({n, one});
    return out;
  };
  std::vector<std::string> twenty, twentyOne;
  // S0 to S19 go into twenty and S20 alone into twentyOne, which then receives the other twenty.
  // The 21 names differ, so it is the count that is refused and not a duplicate.
  for (int i = 0; i < 21; ++i) (i < 20 ? twenty : twentyOne).push_back("S" + std::to_string(i));
  twentyOne.insert(twentyOne.end(), twenty.begin(), twenty.end());
  const std::vector<LimitCase> cases = {
      {"no sheets", {}, "Geef 1 tot 20 werkbladen."},
      {"21 sheets", named(twentyOne), "Geef 1 tot 20 werkbladen."},
      {"20 sheets", named(twenty), "(no error)"},
      {"31 characters", named({std::string(31, 'a')}), "(no error)"},
      {"31 non-ASCII characters", named({[] {
         // Each character takes two bytes in UTF-8: 62 bytes pass, so the limit of 31 counts
         // characters.
         std::string t;
         for (int i = 0; i < 31; ++i) t += "\xC3\xA9";
         return t;
       }()}),
       "(no error)"},
      {"32 characters", named({std::string(32, 'a')}), "Ongeldige of dubbele werkbladnaam: " + std::string(32, 'a')},
      {"empty name", named({""}), "Ongeldige of dubbele werkbladnaam: "},
      {"colon", named({"a:b"}), "Ongeldige of dubbele werkbladnaam: a:b"},
      {"bracket", named({"a[1]"}), "Ongeldige of dubbele werkbladnaam: a[1]"},
      {"duplicate without case", named({"Data", "data"}), "Ongeldige of dubbele werkbladnaam: data"},
      {"10,001 rows", {{"A", std::vector<std::vector<InputCell>>(10001)}},
       "Een werkblad mag hooguit 10.000 rijen en 200 kolommen hebben."},
      {"201 cells", {{"A", {std::vector<InputCell>(201, inputNumber(1))}}},
       "Een werkblad mag hooguit 10.000 rijen en 200 kolommen hebben."},
  };
  for (const auto& c : cases) EXPECT_EQ(failure(c.sheets), c.expected) << c.what;
}

TEST(WorkbookWriter, WorksheetText) {
  // Without rows there is no frozen pane; the two empty rows below are enough to bring it in.
  EXPECT_NE(worksheetXML({}).find("<dimension ref=\"A1\"/><sheetViews><sheetView workbookViewId=\"0\"></sheetView>"
                                  "</sheetViews><sheetFormatPr defaultRowHeight=\"15\"/><sheetData></sheetData>"),
            std::string::npos);
  const std::string empties = worksheetXML({{}, {}});
  EXPECT_NE(empties.find("<dimension ref=\"A1\"/>"), std::string::npos);
  EXPECT_NE(empties.find("state=\"frozen\""), std::string::npos);
  EXPECT_EQ(empties.find("<cols>"), std::string::npos);
  EXPECT_NE(empties.find("<row r=\"1\"></row><row r=\"2\"></row>"), std::string::npos);

  std::vector<std::vector<InputCell>> rows = {{inputText("abc"), f("SUM(A2;\"x;y\")"), inputText(std::string(100, 'x'))},
                                              std::vector<InputCell>(28, inputNumber(std::nan("")))};
  rows.push_back({inputNumber(1.5), InputCell::ofValue(CellValue::boolean(true)), inputText("a<&>")});
  const std::string xml = worksheetXML(rows);
  // The 28 NaN values write no cells but still count for the range: column 28 is AB.
  EXPECT_NE(xml.find("<dimension ref=\"A1:AB3\"/>"), std::string::npos);
  // Column widths follow the text within bounds: 3 characters give 8 and 100 give 60.
  EXPECT_NE(xml.find("<col min=\"1\" max=\"1\" width=\"8\" customWidth=\"1\"/>"), std::string::npos);
  EXPECT_NE(xml.find("<col min=\"3\" max=\"3\" width=\"60\" customWidth=\"1\"/>"), std::string::npos);
  // The first semicolon separates arguments and becomes a comma; the one inside the quotes is text
  // and stays.
  EXPECT_NE(xml.find("<c r=\"B1\" s=\"1\"><f>SUM(A2,&quot;x;y&quot;)</f></c>"), std::string::npos);
  EXPECT_EQ(xml.find("r=\"A2\""), std::string::npos);  // NaN writes no cell
  EXPECT_NE(xml.find("<c r=\"A3\"><v>1.5</v></c><c r=\"B3\" t=\"b\"><v>1</v></c><c r=\"C3\" t=\"inlineStr\"><is><t "
                     "xml:space=\"preserve\">a&lt;&amp;&gt;</t></is></c>"),
            std::string::npos);
}

TEST(WorkbookWriter, DecimalResultsGetTheTwoDecimalStyle) {
  // 5/2 gives 2.5 and gets style 2 in A2, but in the first row B1 keeps style 1. 6/2 is the whole
  // number 3 and gets no style, and FOO cannot be computed, so C2 has no value element.
  const auto result = createWorkbook({{"Blad1", {{inputText("x"), f("5/2")}, {f("5/2"), f("6/2"), f("FOO(1)")}}}}, "1565C0");
  const ZipPackage p = ZipPackage::read(result.bytes);
  const std::string sheet = *p.data("xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find("<c r=\"B1\" s=\"1\"><f>5/2</f><v>2.5</v></c>"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("<c r=\"A2\" s=\"2\"><f>5/2</f><v>2.5</v></c>"), std::string::npos);
  EXPECT_NE(sheet.find("<c r=\"B2\"><f>6/2</f><v>3</v></c>"), std::string::npos);
  EXPECT_NE(sheet.find("<c r=\"C2\"><f>FOO(1)</f></c>"), std::string::npos);
  const std::string styles = *p.data("xl/styles.xml");
  EXPECT_NE(styles.find("<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.##\"/></numFmts>"),
            std::string::npos);
  EXPECT_NE(p.data("xl/workbook.xml")->find("<calcPr fullCalcOnLoad=\"1\"/>"), std::string::npos);
  EXPECT_NE(p.data("docProps/core.xml")->find("<dc:title>Blad1</dc:title>"), std::string::npos);
  EXPECT_EQ(p.names().front(), "[Content_Types].xml");
}

TEST(WorkbookWriter, FailsRatherThanStoringPartialResultsWhenTheWorkBoundIsHit) {
  // Each formula spans 1,048,576 rows by 16,384 columns, over 17 billion cells, and thirty of them
  // must end in an error, not in a file with some results left out.
  std::vector<std::vector<InputCell>> rows(1, {inputNumber(1)});
  for (int i = 0; i < 30; ++i) rows.push_back({f("SUM(A1:XFD1048576)")});
  try {
    createWorkbook({{"Blad1", rows}}, "1565C0");
    FAIL() << "no error";
  } catch (const ToolsOfficeError& e) {
    EXPECT_NE(e.message().find("te grote bereiken"), std::string::npos);
  }
}

TEST(WorkbookWriter, OpensInOpenpyxlWithOurCachedValues) {
  // C2 copies 10.25, C3 adds 20 for 30.25 and C4 adds -3 for 27.25, which the sum on the second
  // sheet must equal. That sheet's name holds characters that need escaping in XML.
  const auto result = createWorkbook(
      {{"Omzet",
        {{inputText("Maand"), inputText("Bedrag"), inputText("Totaal")},
         {inputText("jan"), inputNumber(10.25), f("B2")},
         {inputText("feb"), inputNumber(20), f("C2+B3")},
         {inputText("mrt"), inputNumber(-3), f("C3+B4")},
         {inputText("tekst"), f("CONCATENATE(A2;\"-\";A3)"), f("B3>B2")}}},
       {"Tweede & <blad>", {{f("SUM(Omzet!B2:B4)"), InputCell::ofValue(CellValue::boolean(false))}}}},
      "1565C0");
  // The full listing is compared, so an extra cell, or an error line from Python, also fails. 20
  // reads back as int because no fraction is stored.
  EXPECT_EQ(testing::openpyxlCachedValues(result.bytes),
            "Omzet!A1\tstr\t'Maand'\n"
            "Omzet!A2\tstr\t'jan'\n"
            "Omzet!A3\tstr\t'feb'\n"
            "Omzet!A4\tstr\t'mrt'\n"
            "Omzet!A5\tstr\t'tekst'\n"
            "Omzet!B1\tstr\t'Bedrag'\n"
            "Omzet!B2\tfloat\t10.25\n"
            "Omzet!B3\tint\t20\n"
            "Omzet!B4\tint\t-3\n"
            "Omzet!B5\tstr\t'jan-feb'\n"
            "Omzet!C1\tstr\t'Totaal'\n"
            "Omzet!C2\tfloat\t10.25\n"
            "Omzet!C3\tfloat\t30.25\n"
            "Omzet!C4\tfloat\t27.25\n"
            "Omzet!C5\tbool\tTrue\n"
            "Tweede & <blad>!A1\tfloat\t27.25\n"
            "Tweede & <blad>!B1\tbool\tFalse\n");
}

}  // namespace
}  // namespace corvane::office
