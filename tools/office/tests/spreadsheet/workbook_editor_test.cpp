/*
 * Edits a small workbook fixture through editWorkbook and judges the outcome from the bytes it
 * returns. Those bytes are reopened as a ZIP package and searched for exact XML text, or handed to
 * openpyxl through a script to see which cached values another reader finds. Errors are turned
 * into their message text, so that a refusal is compared as a string. Each test loads the fixture
 * anew, so no edit carries over to another test.
 */
#include "corvane/office/spreadsheet/workbook_editor.h"

#include <gtest/gtest.h>

#include "corvane/office/package/zip_package.h"
#include "corvane/office/tools_office_error.h"
#include "spreadsheet_test_support.h"

namespace corvane::office {
namespace {

std::string fixture() { return testing::readFile(testing::dataPath("editable.xlsx")); }

// Leaves the formula field empty, so a formula can only get in this way as text starting with "=".
// Without a sheet name the edit lands on Blad1 in this fixture.
CellChange change(std::string cell, CellValue value, std::optional<std::string> sheet = std::nullopt) {
  return {std::move(sheet), std::move(cell), std::move(value), std::nullopt};
}

std::string failure(std::string_view bytes, const std::vector<CellChange>& changes) {
  try {
    editWorkbook(bytes, changes);
  } catch (const ToolsOfficeError& e) {
    return e.message();
  } catch (const ZipPackage::ZipError& e) {
    return e.message();
  }
  return "(no error)";
}

TEST(WorkbookEditor, KeepsUntouchedPartsByteIdenticalAndDropsTheCalcChain) {
  const std::string input = fixture();
  const ZipPackage before = ZipPackage::read(input);
  const auto result = editWorkbook(input, {change("b2", CellValue::number(10))});
  const ZipPackage after = ZipPackage::read(result.bytes);
  // Compared as raw bytes, not as parsed XML, so merely writing a part out again in another form
  // would fail.
  for (const char* part : {"xl/theme/theme1.xml", "xl/styles.xml", "docProps/app.xml", "docProps/core.xml", "_rels/.rels"})
    EXPECT_EQ(*after.data(part), *before.data(part)) << part;
  // The calc chain is named in three places; a relationship or content type left behind would
  // point at a part that is gone.
  EXPECT_FALSE(after.contains("xl/calcChain.xml"));
  EXPECT_EQ(after.data("xl/_rels/workbook.xml.rels")->find("calcChain"), std::string::npos);
  EXPECT_EQ(after.data("[Content_Types].xml")->find("calcChain"), std::string::npos);
  EXPECT_NE(after.data("xl/workbook.xml")->find("fullCalcOnLoad=\"1\""), std::string::npos);
  // Editing again changes nothing more: a second pass is byte-stable.
  const auto again = editWorkbook(result.bytes, {change("B2", CellValue::number(10))});
  // Byte equality also needs the ZIP writer to repeat its entry order and metadata from run to
  // run.
  EXPECT_EQ(again.bytes, result.bytes);
}

TEST(WorkbookEditor, CachedValuesOpenInOpenpyxlAndStaleValuesAreDropped) {
  // B2 becomes 10. C3 gives 8 from the text "=B3*2", so B3 is 4, and E1 shows 10 + 4 = 14: the
  // computed sum wins over the 5 passed as its value.
  const auto result = editWorkbook(fixture(), {change("B2", CellValue::number(10)),
                                               change("C3", CellValue::string("=B3*2")),
                                               {std::nullopt, "E1", CellValue::number(5), "=SUM(B2:B3)"}});
  const std::string listing = testing::openpyxlCachedValues(result.bytes);
  EXPECT_NE(listing.find("Blad1!D2\tint\t5\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("Blad1!C3\tint\t8\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("Blad1!E1\tint\t14\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("Blad2!A1\tint\t14\n"), std::string::npos) << listing;
  // FOO(A1) cannot be computed here: its old 99 must not survive the edit.
  EXPECT_EQ(listing.find("Blad1!D1"), std::string::npos) << listing;
  const ZipPackage after = ZipPackage::read(result.bytes);
  EXPECT_NE(after.data("xl/worksheets/sheet1.xml")->find("<c r=\"D1\"><f>FOO(A1)</f></c>"), std::string::npos);
}

TEST(WorkbookEditor, NewCellsTakeStylesAndNewColumnsGetWidths) {
  const auto result = editWorkbook(fixture(), {change("A4", CellValue::string("een lange tekst hier")),
                                               change("F2", CellValue::string("abc"))});
  const ZipPackage after = ZipPackage::read(result.bytes);
  const std::string sheet = *after.data("xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find("<row r=\"4\"><c r=\"A4\" t=\"inlineStr\"><is><t xml:space=\"preserve\">een lange tekst "
                       "hier</t></is></c></row>"),
            std::string::npos)
      << sheet;
  EXPECT_NE(sheet.find("<col min=\"3\" max=\"3\" width=\"8\" customWidth=\"1\"/>"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("<col min=\"6\" max=\"6\" width=\"8\" customWidth=\"1\"/>"), std::string::npos) << sheet;
  // F2 is the furthest column and A4 the furthest row, hence A1:F4.
  EXPECT_EQ(validateWorkbook(result.bytes),
            "Excel-structuur gecontroleerd: 2 werkbladen: Blad1 (A1:F4); Blad2 (A1:B1).");
}

TEST(WorkbookEditor, Failures) {
  const std::string input = fixture();
  // One over the limit. The changes all aim at A1, so repeats count separately, and removing one
  // gives an accepted 2000.
  std::vector<CellChange> many(2001, change("A1", CellValue::number(1)));
  EXPECT_EQ(failure(input, {}), "Geef 1 tot 2000 celwijzigingen, of grafieken of opmaak.");
  EXPECT_EQ(failure(input, many), "Geef 1 tot 2000 celwijzigingen, of grafieken of opmaak.");
  many.pop_back();
  EXPECT_EQ(failure(input, many), "(no error)");
  EXPECT_EQ(failure(input, {change("A1", CellValue::number(1), "Blad9")}),
            "Werkblad \"Blad9\" bestaat niet (er zijn: Blad1, Blad2). Er is geen bestand opgeslagen.");
  EXPECT_EQ(failure(input, {change("1A", CellValue::number(1))}), "Ongeldige celverwijzing: 1A");
  EXPECT_EQ(failure("not a zip at all, just some text", {change("A1", CellValue::number(1))}),
            "Geen geldig ZIP-bestand.");

  ZipPackage shared = ZipPackage::read(input);
  std::string sheet = *shared.data("xl/worksheets/sheet1.xml");
  // 12 is the length of the plain formula element. Were it absent from the fixture, find would
  // give npos and replace would throw.
  sheet.replace(sheet.find("<f>B2*C2</f>"), 12, "<f t=\"shared\" ref=\"D2:D3\" si=\"0\">B2*C2</f>");
  shared.setEntry("xl/worksheets/sheet1.xml", sheet);
  // The valid change to A1 comes first, yet the whole edit is refused; the message quotes the
  // reference as typed, in lower case.
  EXPECT_EQ(failure(shared.write(), {change("A1", CellValue::number(1)), change("d2", CellValue::number(1))}),
            "Cel d2 bevat een gedeelde formule voor meer cellen; pas die cellen elk apart aan. Er is geen bestand "
            "opgeslagen.");
}

TEST(WorkbookEditor, ThousandsOfEditsStayInOrder) {
  std::vector<CellChange> changes;
  // Highest row first, so an editor that simply appended new rows would write them backwards.
  for (int i = 2000; i >= 1; --i)
    changes.push_back(change("C" + std::to_string(i), CellValue::number(i)));
  const auto result = editWorkbook(fixture(), changes);
  const ZipPackage after = ZipPackage::read(result.bytes);
  const std::string sheet = *after.data("xl/worksheets/sheet1.xml");
  std::size_t last = 0;
  for (int i = 1; i <= 2000; ++i) {
    // The closing quote keeps a search for row 2 from matching row 20.
    const std::size_t at = sheet.find("<row r=\"" + std::to_string(i) + "\"");
    ASSERT_NE(at, std::string::npos) << i;
    EXPECT_GT(at, last);
    last = at;
  }
}

}  // namespace
}  // namespace corvane::office
