// Hostile packages are refused or cut short within memory bounds.

#include <gtest/gtest.h>

#include "corvane/documents/document_extractor.h"
#include "corvane/documents/office_readers.h"
#include "corvane/documents/spreadsheet_reader.h"
#include "zip_writer.h"

namespace corvane::documents {
namespace {

using testing::makeZip;
using testing::ZipEntrySpec;

core::Bytes docx(const std::string& documentXml, std::optional<std::uint32_t> declared = std::nullopt) {
  return makeZip({ZipEntrySpec{"word/document.xml", documentXml, true, declared}});
}

LocalDocumentExtractionOptions named(std::string name) {
  LocalDocumentExtractionOptions o;
  o.fileName = std::move(name);
  o.ocr = LocalOCRMode::off;
  return o;
}

LocalDocumentError errorOf(const core::Bytes& bytes, LocalDocumentExtractionOptions o) {
  try {
    LocalDocumentExtractor::extractData(bytes, std::move(o));
  } catch (const LocalDocumentError& e) {
    return e;
  }
  ADD_FAILURE() << "extraction succeeded";
  return {"", LocalDocumentErrorCode::empty};
}

TEST(BombsTest, SmallEntryDeclaringHalfAGibibyte) {
  std::string xml = "<document><body><p><r><t>";
  xml += std::string(1 << 20, 'x');
  xml += "</t></r></p></body></document>";
  const auto bytes = docx(xml, 536870912);
  ASSERT_LT(bytes.size(), 4096U);
  const auto err = errorOf(bytes, named("bom.docx"));
  EXPECT_EQ(err.code(), LocalDocumentErrorCode::unreadable);
  EXPECT_EQ(err.message(), "Dit document kan niet worden geopend: Het ZIP-pakket is beschadigd (lengte van word/document.xml).");
}

TEST(BombsTest, BillionLaughsInADocumentPart) {
  std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\">";
  std::string prev = "a";
  for (int i = 0; i < 9; ++i) {
    const std::string name = "e" + std::to_string(i);
    xml += "<!ENTITY " + name + " \"";
    for (int k = 0; k < 10; ++k) xml += "&" + prev + ";";
    xml += "\">";
    prev = name;
  }
  xml += "]><document><body><p><r><t>&" + prev + ";</t></r></p></body></document>";
  const auto err = errorOf(docx(xml), named("lach.docx"));
  EXPECT_EQ(err.code(), LocalDocumentErrorCode::unreadable);
  EXPECT_NE(err.message().find("documenttypedefinitie"), std::string::npos);
}

TEST(BombsTest, DeepNesting) {
  std::string xml = "<document><body>";
  for (int i = 0; i < 50000; ++i) xml += "<sdt><sdtContent>";
  for (int i = 0; i < 50000; ++i) xml += "</sdtContent></sdt>";
  xml += "</body></document>";
  EXPECT_EQ(errorOf(docx(xml), named("diep.docx")).code(), LocalDocumentErrorCode::unreadable);
}

TEST(BombsTest, HugeDeclaredSpreadsheetDimension) {
  const std::string workbook =
      R"(<workbook xmlns:r="urn:r"><sheets><sheet name="S" r:id="rId1"/></sheets></workbook>)";
  const std::string rels =
      R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)";
  const std::string sheet =
      R"(<worksheet><dimension ref="A1:XFD1048576"/><sheetData>)"
      R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Naam</t></is></c><c r="B1" t="inlineStr"><is><t>Getal</t></is></c></row>)"
      R"(<row r="2"><c r="A2" t="inlineStr"><is><t>a</t></is></c><c r="B2"><v>1</v></c></row>)"
      R"(</sheetData></worksheet>)";
  const auto bytes = makeZip({{"xl/workbook.xml", workbook},
                              {"xl/_rels/workbook.xml.rels", rels},
                              {"xl/worksheets/sheet1.xml", sheet}});
  const auto sheets = SpreadsheetReader::readWorkbook(bytes);
  ASSERT_EQ(sheets.size(), 1U);
  EXPECT_EQ(sheets[0].range, (SpreadsheetReader::CellRange{0, 0, 1, 1}));
  const auto r = LocalDocumentExtractor::extractData(bytes, named("groot.xlsx"));
  EXPECT_EQ(r.text, R"({"sheet":"S","headers":["Naam","Getal"],"rows":[{"Naam":"a","Getal":1}]})");
}

TEST(BombsTest, SparseSheetSpanningTheWholeGridStopsAtTheCellBudget) {
  const std::string workbook =
      R"(<workbook xmlns:r="urn:r"><sheets><sheet name="S" r:id="rId1"/></sheets></workbook>)";
  const std::string rels =
      R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)";
  std::string sheet = R"(<worksheet><sheetData><row r="1"><c r="A1"><v>1</v></c><c r="XFD1"><v>2</v></c></row>)";
  for (int row = 2; row < 3000; ++row) sheet += "<row r=\"" + std::to_string(row) + "\"><c r=\"A" + std::to_string(row) + "\"><v>3</v></c></row>";
  sheet += "</sheetData></worksheet>";
  const auto bytes = makeZip({{"xl/workbook.xml", workbook},
                              {"xl/_rels/workbook.xml.rels", rels},
                              {"xl/worksheets/sheet1.xml", sheet}});
  auto o = named("dun.xlsx");
  o.maxCells = 200'000;
  const auto r = LocalDocumentExtractor::extractData(bytes, o);
  EXPECT_TRUE(r.incomplete);
  // Every cell of a row is a key and a value: bounded by the cells taken.
  EXPECT_LT(r.text.size(), 200'000U * 40);
}

TEST(BombsTest, OpenDocumentRepeatsAreBoundedByTheBudget) {
  // Each row declares 1000 copies of 1000 filled cells.
  std::string content = "<document-content><body><spreadsheet><table>";
  for (int i = 0; i < 50; ++i)
    content += R"(<table-row number-rows-repeated="1000"><table-cell number-columns-repeated="1000"><p>x</p></table-cell></table-row>)";
  content += "</table></spreadsheet></body></document-content>";
  auto o = named("herhaal.ods");
  o.maxCells = 100'000;
  const auto r = LocalDocumentExtractor::extractData(makeZip({{"content.xml", content}}), o);
  EXPECT_TRUE(r.incomplete);
  EXPECT_LT(r.text.size(), 100'000U * 8);
  EXPECT_EQ(r.warnings.back().rfind("Niet alle pagina's zijn gelezen", 0), 0U);
}

}  // namespace
}  // namespace corvane::documents
