/*
 * Checks how WorkbookPackage finds sheets, creates and reads cells, and prepares a workbook for
 * recalculation. A minimal package is assembled in memory, opened, changed through the parsed XML
 * tree, and then compared as serialised text. Cell edits live in that tree, so the helper that
 * returns the sheet text marks the part changed and flushes before it reads the package.
 */
#include "corvane/office/spreadsheet/workbook_package.h"

#include <gtest/gtest.h>

#include "corvane/office/tools_office_error.h"
#include "spreadsheet_test_support.h"

namespace corvane::office {
namespace {

constexpr const char* kSheetStart =
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheetData>";

// dangling adds a second sheet whose rId9 has no entry in the relationships. workbookTail lands
// right after the sheets element, where the calculation tests need their own elements.
WorkbookPackage workbook(const std::string& sheetData, const std::string& workbookTail = "", bool dangling = false) {
  ZipPackage p;
  p.setEntry("[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
  p.setEntry("xl/workbook.xml",
             "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
             "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
             "<sheet name=\"Blad1\" sheetId=\"1\" r:id=\"rId1\"/>" +
                 std::string(dangling ? "<sheet name=\"Zonder\" sheetId=\"2\" r:id=\"rId9\"/>" : "") + "</sheets>" +
                 workbookTail + "</workbook>");
  p.setEntry("xl/_rels/workbook.xml.rels",
             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             "<Relationship Id=\"rId1\" Type=\"t\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
  p.setEntry("xl/worksheets/sheet1.xml", std::string(kSheetStart) + sheetData + "</sheetData></worksheet>");
  return WorkbookPackage::open(std::move(p));
}

std::string sheetData(WorkbookPackage& wb) {
  wb.markChanged("xl/worksheets/sheet1.xml");
  wb.flush();
  const std::string& text = *wb.package().data("xl/worksheets/sheet1.xml");
  const std::size_t start = text.find("<sheetData>") + 11;
  return text.substr(start, text.find("</sheetData>") - start);
}

TEST(WorkbookPackage, SheetsAndMessages) {
  auto wb = workbook("", "", true);
  // Names match without regard to case, and no name at all picks the first sheet.
  EXPECT_EQ(wb.sheetPart(std::string("blad1")).path, "xl/worksheets/sheet1.xml");
  EXPECT_EQ(wb.sheetPart(std::nullopt).name, "Blad1");
  EXPECT_EQ(wb.parts()[1].path, "xl");  // a missing relationship resolves the empty target
  try {
    wb.sheetPart(std::string("Blad9"));
    FAIL();
  } catch (const ToolsOfficeError& e) {
    EXPECT_EQ(e.message(), "Werkblad \"Blad9\" bestaat niet (er zijn: Blad1, Zonder). Er is geen bestand opgeslagen.");
  }
  try {
    wb.document("xl");
    FAIL();
  } catch (const ToolsOfficeError& e) {
    EXPECT_EQ(e.message(), "Werkblad xl ontbreekt.");
  }
}

TEST(WorkbookPackage, CellsAreFoundAndCreatedInOrder) {
  auto wb = workbook(
      "<row r=\"1\"><c r=\"A1\" s=\"7\"/></row><row r=\"2\" spans=\"1:4\"><c r=\"A2\"/><c r=\"D2\" s=\"3\"/></row>"
      "<row r=\"3\"><c r=\"A3\" s=\"5\"/></row><row r=\"9\"/>");
  const std::string path = "xl/worksheets/sheet1.xml";
  // Row 5 does not exist yet and has to land between rows 3 and 9. C5 gets no style: nothing
  // stands to its left or directly above it.
  XmlNode* c5 = wb.cellElement(path, "C5", true);
  // The same pointer shows that dollar signs and case are ignored and that no second C5 is made.
  EXPECT_EQ(wb.cellElement(path, "$c$5", true), c5);
  wb.cellElement(path, "b2", true);    // between A2 and D2, takes no style (A2 has none, row 2 never looks up)
  wb.cellElement(path, "E2", true);    // left neighbour D2: s 3
  wb.cellElement(path, "A4", true);    // no left neighbour: the cell above, A3
  // With false the cell is still created, but the style 7 of A1 is not taken over.
  wb.cellElement(path, "B1", false);
  // Row 2 loses its spans attribute: 1:4 would no longer cover E2 in column 5.
  EXPECT_EQ(sheetData(wb),
            "<row r=\"1\"><c r=\"A1\" s=\"7\"/><c r=\"B1\"/></row><row r=\"2\"><c r=\"A2\"/><c r=\"B2\"/>"
            "<c r=\"D2\" s=\"3\"/><c r=\"E2\" s=\"3\"/></row><row r=\"3\"><c r=\"A3\" s=\"5\"/></row>"
            "<row r=\"4\"><c r=\"A4\" s=\"5\"/></row><row r=\"5\"><c r=\"C5\"/></row><row r=\"9\"/>");
  auto empty = workbook("");
  // Replacing the part after opening works because the sheet is not parsed until a cell is asked
  // for.
  empty.package().setEntry("xl/worksheets/sheet1.xml", "<worksheet/>");
  try {
    empty.cellElement(path, "A1", false);
    FAIL();
  } catch (const ToolsOfficeError& e) {
    EXPECT_EQ(e.message(), "Werkblad zonder gegevens.");
  }
}

TEST(WorkbookPackage, ReadsAndWritesCellContent) {
  // A1 takes index 2, counted from zero, so "c"; index 7 in B1 lies past the three strings and
  // gives empty text. In C1 the word true does not count as a true boolean, and E1 without a type
  // falls back to text because it is no number.
  auto wb = workbook(
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>2</v></c><c r=\"B1\" t=\"s\"><v>7</v></c><c r=\"C1\" t=\"b\"><v>true</v></c>"
      "<c r=\"D1\"><v>12.50</v></c><c r=\"E1\"><v>abc</v></c><c r=\"F1\" t=\"e\"><v>#DIV/0!</v></c>"
      "<c r=\"G1\"><f>A1</f></c><c r=\"H1\" t=\"str\"><f>\"\"</f><v></v></c></row>");
  const std::vector<std::string> strings = {"a", "b", "c"};
  const auto [name, cells] = wb.readSheetCells(wb.parts()[0], strings);
  EXPECT_EQ(cells.at("A1").value, CellValue::string("c"));
  EXPECT_EQ(cells.at("B1").value, CellValue::string(""));
  EXPECT_EQ(cells.at("C1").value, CellValue::boolean(false));
  EXPECT_EQ(cells.at("D1").value, CellValue::number(12.5));
  EXPECT_EQ(cells.at("E1").value, CellValue::string("abc"));
  EXPECT_EQ(cells.at("F1").value, CellValue::string("#DIV/0!"));
  // A formula without a stored value reads as null, whereas H1 has an empty value element and
  // reads as empty text.
  EXPECT_TRUE(cells.at("G1").value.isNull());
  EXPECT_EQ(cells.at("G1").formula, "A1");
  EXPECT_EQ(cells.at("H1").value, CellValue::string(""));

  XmlNode* cell = wb.cellElement("xl/worksheets/sheet1.xml", "A1", false);
  // The type changes from s to str as well; otherwise a reader would take x for a shared string
  // index.
  writeCellContent(cell, CellValue::string("x"), std::string("B1&C1"));
  EXPECT_NE(sheetData(wb).find("<c r=\"A1\" t=\"str\"><f>B1&amp;C1</f><v>x</v></c>"), std::string::npos);
  EXPECT_EQ(normalizeFormulaSeparators("SUM(A1;B1)&\";\""), "SUM(A1,B1)&\";\"");
}

TEST(WorkbookPackage, FullCalculationOnLoadKeepsOtherAttributes) {
  auto wb = workbook("", "<calcPr calcId=\"191029\"/>");
  wb.package().setEntry("xl/calcChain.xml", "<calcChain/>");
  wb.finalizeCalculation();
  EXPECT_FALSE(wb.package().contains("xl/calcChain.xml"));
  EXPECT_NE(wb.package().data("xl/workbook.xml")->find("<calcPr calcId=\"191029\" fullCalcOnLoad=\"1\"/>"),
            std::string::npos);
  // The schema wants calcPr before extLst, so it cannot simply be appended at the end.
  auto withExt = workbook("", "<extLst/>");
  withExt.finalizeCalculation();
  EXPECT_NE(withExt.package().data("xl/workbook.xml")->find("</sheets><calcPr fullCalcOnLoad=\"1\"/><extLst/>"),
            std::string::npos);
}

TEST(WorkbookPackage, SharedFormulaMasterKeepsItsAttributes) {
  auto wb = workbook(
      "<row r=\"1\"><c r=\"A1\"><v>2</v></c><c r=\"B1\"><f t=\"shared\" ref=\"B1:B2\" si=\"0\">A1*2</f><v>1</v></c>"
      "<c r=\"C1\"><f>FOO(1)</f><v>9</v></c></row>");
  // A1 is 2, so the stale 1 in B1 becomes 4. The attributes t, ref and si must survive, as other
  // cells of a shared group refer to the formula through si.
  wb.refreshFormulaResults();
  const std::string data = sheetData(wb);
  EXPECT_NE(data.find("<c r=\"B1\"><f t=\"shared\" ref=\"B1:B2\" si=\"0\">A1*2</f><v>4</v></c>"), std::string::npos);
  // Outside edited sheets a formula that cannot be computed keeps its value.
  EXPECT_NE(data.find("<c r=\"C1\"><f>FOO(1)</f><v>9</v></c>"), std::string::npos);
}

}  // namespace
}  // namespace corvane::office
