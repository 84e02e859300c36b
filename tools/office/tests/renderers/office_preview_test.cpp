/*
 * Checks the previews of office files: spreadsheets become bounded tables of text and Word
 * documents become a PDF. The tests write small files to a temporary folder and hand their paths
 * to OfficePreview, which chooses by extension in either letter case. A type it does not handle
 * gives nullopt, whereas a file that is absent throws.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../writers/writers_test_support.h"
#include "corvane/office/renderers/office_preview.h"
#include "corvane/office/package/zip_package.h"
#include "corvane/office/writers/attributed_document.h"
#include "corvane/office/writers/docx_renderer.h"
#include "corvane/office/writers/docx_writer.h"

namespace corvane::office {
namespace {

// Column numbers count from zero and carry over like a spreadsheet's: 25 is Z, 26 is AA, and a
// negative number gives an empty name.
TEST(OfficePreview, NamesColumnsAndNumbers) {
  EXPECT_EQ(OfficePreview::columnName(0), "A");
  EXPECT_EQ(OfficePreview::columnName(25), "Z");
  EXPECT_EQ(OfficePreview::columnName(26), "AA");
  EXPECT_EQ(OfficePreview::columnName(-1), "");
  // Numbers take their shortest form, as JavaScript writes them: whole values have no decimal
  // point and exponents no leading zero, so 1e-5 and not the 1e-05 of printf. 1e15 is still
  // written out in full, while 1e22 has an exponent.
  const std::pair<double, const char*> numbers[] = {{42, "42"},       {-7, "-7"},         {0.5, "0.5"},
                                                    {0.00001, "1e-5"}, {1e22, "1e+22"},   {1.5e-7, "1.5e-7"},
                                                    {1e15, "1000000000000000"}, {0.25, "0.25"}, {-1234.5, "-1234.5"}};
  for (const auto& [value, text] : numbers) EXPECT_EQ(OfficePreview::numberText(value), text) << value;
}

TEST(OfficePreview, BoundsTablesAndSkipsOtherFiles) {
  testing::TempFolder folder;
  // Two blank lines before the only text. They must stay as rows, or the row numbers would no
  // longer match the file, but the final line break adds no fourth row. A text file has one sheet,
  // without a name.
  std::string csv = "\n\n,,,x\n";
  const auto small = OfficePreview::workbook(folder.file("a.csv", csv));
  ASSERT_TRUE(small);
  ASSERT_EQ(small->sheets.size(), 1u);
  EXPECT_EQ(small->sheets[0].name, "");
  EXPECT_EQ(small->sheets[0].rows.size(), 3u);
  EXPECT_EQ(small->sheets[0].rows[2], (std::vector<std::string>{"", "", "", "x"}));
  EXPECT_FALSE(small->sheets[0].truncated);

  // 1200 blank lines and one with text make 1201 rows, which are cut to 1000 and marked as
  // truncated.
  std::string tall(1200, '\n');
  tall += "laatste\n";
  const auto cut = OfficePreview::workbook(folder.file("b.CSV", tall));
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->sheets[0].rows.size(), 1000u);
  EXPECT_TRUE(cut->sheets[0].truncated);

  // A file with nothing but blanks has no rows at all, unlike the blank lines above that have text
  // after them.
  const auto blankOnly = OfficePreview::workbook(folder.file("c.tsv", " \t  \n"));
  ASSERT_TRUE(blankOnly);
  EXPECT_TRUE(blankOnly->sheets[0].rows.empty());
  EXPECT_FALSE(blankOnly->sheets[0].truncated);

  EXPECT_EQ(OfficePreview::workbook(folder.file("d.odt", "x")), std::nullopt);
  EXPECT_EQ(OfficePreview::pdf(folder.file("d.doc", "x")), std::nullopt);
}

// A workbook of `count` sheets, each with a number and a flag in row 1.
std::string manySheets(int count) {
  const std::string main = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
  ZipPackage package;
  std::string workbook = "<workbook " + main +
                         R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)";
  std::string rels = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
  for (int i = 1; i <= count; ++i) {
    // Sheets count from one, and the same number goes into the name, the relationship id, the file
    // name and cell A1, which ties each sheet to its own content.
    const auto n = std::to_string(i);
    workbook += "<sheet name=\"Blad" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    rels += "<Relationship Id=\"rId" + n +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
            "Target=\"worksheets/sheet" + n + ".xml\"/>";
    package.setEntry("xl/worksheets/sheet" + n + ".xml", "<worksheet " + main + "><sheetData><row r=\"1\"><c r=\"A1\"><v>" +
                                                          n + "</v></c><c r=\"B1\" t=\"b\"><v>1</v></c></row></sheetData></worksheet>");
  }
  package.setEntry("xl/workbook.xml", workbook + "</sheets></workbook>");
  package.setEntry("xl/_rels/workbook.xml.rels", rels + "</Relationships>");
  return package.write();
}

TEST(OfficePreview, ReadsWorkbooksSheetBySheet) {
  testing::TempFolder folder;
  // One sheet over the limit of 50: the last is not read but is counted in omittedSheets.
  const auto preview = OfficePreview::workbook(folder.file("w.XLSX", manySheets(51)));
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->sheets.size(), 50u);
  EXPECT_EQ(preview->omittedSheets, 1);
  // Index 49 is the fiftieth sheet, so the order of the workbook is kept.
  EXPECT_EQ(preview->sheets[49].name, "Blad50");
  // The flag is stored as 1 with type b and must appear as true, not as a number.
  EXPECT_EQ(preview->sheets[0].rows, (std::vector<std::vector<std::string>>{{"1", "true"}}));
}

TEST(OfficePreview, RendersDocumentsWithOurRenderers) {
  testing::TempFolder folder;
  const auto word = DocxWriter({}, "Corvane").document("# Voorbeeld\n\nTekst.\n");
  const auto pdf = OfficePreview::pdf(folder.file("v.docx", word));
  ASSERT_TRUE(pdf);
  EXPECT_NE(pageTextLine(*pdf, 1).find("Voorbeeld"), std::string::npos);
  // The extension is supported but the file does not exist, which is an error and not the nullopt
  // given for unknown types.
  EXPECT_THROW(OfficePreview::pdf(folder.path() / "weg.docx"), std::system_error);
}

}  // namespace
}  // namespace corvane::office
