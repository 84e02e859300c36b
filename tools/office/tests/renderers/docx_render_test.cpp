/*
 * Checks the Word renderer from raw markup to finished pages. Small string helpers wrap body
 * fragments in an in-memory zip package, DocxRenderer::open takes its bytes, and a test then
 * either calls loadStylesAndNumbering and asks for single answers, or calls render and inspects
 * the outcome. After render the PDF text and the warnings come from the returned value, while the
 * laid-out runs and page measures are read from the renderer itself. Table cells, pictures and
 * paragraph blocks are checked on those runs, since the PDF text does not show their sizes or
 * borders.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../writers/writers_test_support.h"
#include "corvane/office/package/zip_package.h"
#include "corvane/office/renderers/page_images.h"
#include "corvane/office/tools_office_error.h"
#include "corvane/office/writers/attributed_document.h"
#include "corvane/office/writers/docx_renderer.h"
#include "corvane/office/writers/docx_writer.h"

namespace corvane::office {
namespace {

// Spliced into the root element of each part built here. Without it the w: prefix would be unbound
// and the markup would not be namespace-correct XML.
const std::string kW = R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")";

// Returns the bytes of a zip with just enough parts for our own renderer. The arguments are inner
// fragments, not whole parts: the root element is added here. There are no relationship parts, so
// a test that needs pictures or links uses withImage instead.
std::string docx(const std::string& body, const std::string& styles = "", const std::string& numbering = "",
                 const std::string& footer = "") {
  ZipPackage package;
  package.setEntry("[Content_Types].xml", R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)");
  package.setEntry("word/document.xml", "<w:document " + kW + "><w:body>" + body + "</w:body></w:document>");
  // An empty argument leaves the part out altogether rather than writing an empty one, so the
  // tests that pass no styles also cover a document without word/styles.xml.
  if (!styles.empty()) package.setEntry("word/styles.xml", "<w:styles " + kW + ">" + styles + "</w:styles>");
  if (!numbering.empty())
    package.setEntry("word/numbering.xml", "<w:numbering " + kW + ">" + numbering + "</w:numbering>");
  if (!footer.empty()) package.setEntry("word/footer1.xml", "<w:ftr " + kW + ">" + footer + "</w:ftr>");
  return package.write();
}

// Builds one paragraph with a single run. The text goes in unescaped, so callers must not pass
// markup characters. The xml:space attribute keeps leading and trailing blanks, and w:pPr is
// written even when it is empty.
std::string para(const std::string& text, const std::string& pPr = "") {
  return "<w:p><w:pPr>" + pPr + "</w:pPr><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

// Each style reaches its heading level by another road: Titel and Kop2 through their names, Eigen
// through a parent that is not defined here, Omtrek through its outline level. Loop1 and Loop2 are
// based on each other, so a walk up the chain has to notice that it has come round. The document
// defaults give the font and a size of 24 half-points.
const std::string kStyles =
    R"(<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Liberation Serif"/><w:sz w:val="24"/></w:rPr></w:rPrDefault></w:docDefaults>)"
    R"(<w:style w:styleId="Titel"><w:name w:val="Title"/></w:style>)"
    R"(<w:style w:styleId="Kop2"><w:name w:val="heading 2"/></w:style>)"
    R"(<w:style w:styleId="Eigen"><w:name w:val="Eigen"/><w:basedOn w:val="Heading3"/></w:style>)"
    R"(<w:style w:styleId="Omtrek"><w:name w:val="Omtrek"/><w:pPr><w:outlineLvl w:val="3"/></w:pPr></w:style>)"
    R"(<w:style w:styleId="Loop1"><w:name w:val="Loop"/><w:basedOn w:val="Loop2"/></w:style>)"
    R"(<w:style w:styleId="Loop2"><w:name w:val="Loop"/><w:basedOn w:val="Loop1"/></w:style>)";

// A style id and the level it should give; nullopt means the style is no heading.
struct HeadingCase {
  const char* style;
  std::optional<std::int64_t> level;
};

class DocxHeadingLevel : public ::testing::TestWithParam<HeadingCase> {};

// Asks for the level without rendering, so the styles have to be loaded by hand first. Heading1
// and Kop4 are absent from kStyles and must be recognised by their id alone. Omtrek has outline
// level 3, which counts from zero and so gives heading 4. Loop1 must end with no level instead of
// running on, and Onbekend is an id that nothing defines.
TEST_P(DocxHeadingLevel, FollowsIdsNamesOutlinesAndTheBasedOnChain) {
  auto renderer = DocxRenderer::open(docx(para("x"), kStyles));
  renderer.loadStylesAndNumbering();
  EXPECT_EQ(renderer.headingLevel(std::string(GetParam().style)), GetParam().level) << GetParam().style;
}

INSTANTIATE_TEST_SUITE_P(Styles, DocxHeadingLevel,
                         ::testing::Values(HeadingCase{"Heading1", 1}, HeadingCase{"Kop4", 4},
                                           HeadingCase{"Titel", 1}, HeadingCase{"Kop2", 2},
                                           HeadingCase{"Eigen", 3}, HeadingCase{"Omtrek", 4},
                                           HeadingCase{"Loop1", std::nullopt},
                                           HeadingCase{"Onbekend", std::nullopt}));

TEST(DocxRenderer, ReadsTheDocumentDefaults) {
  auto renderer = DocxRenderer::open(docx(para("x"), kStyles));
  renderer.loadStylesAndNumbering();
  // The w:sz value counts half-points, so 24 becomes 12 points.
  EXPECT_EQ(renderer.defaultSize, 12);
  EXPECT_EQ(renderer.defaultFont, "Liberation Serif");
}

// List 1 uses abstract list 5, with three levels, and list 2 uses abstract list 6, with one bullet
// level. The second level needs the R"x( delimiter because its text contains a closing parenthesis
// followed by a quote, which would end a plain raw string. The bullet line is an ordinary literal
// because raw strings do not process \x escapes.
const std::string kNumbering =
    R"(<w:abstractNum w:abstractNumId="5">)"
    R"(<w:lvl w:ilvl="0"><w:start w:val="3"/><w:numFmt w:val="decimal"/><w:lvlText w:val="%1."/></w:lvl>)"
    R"x(<w:lvl w:ilvl="1"><w:numFmt w:val="lowerLetter"/><w:lvlText w:val="%1.%2)"/></w:lvl>)x"
    R"(<w:lvl w:ilvl="2"><w:numFmt w:val="upperRoman"/><w:lvlText w:val="%3"/></w:lvl>)"
    R"(</w:abstractNum><w:abstractNum w:abstractNumId="6"><w:lvl w:ilvl="0"><w:numFmt w:val="bullet"/>)"
    "<w:lvlText w:val=\"\xEF\x82\xB7\"/></w:lvl></w:abstractNum>"
    R"(<w:num w:numId="1"><w:abstractNumId w:val="5"/></w:num><w:num w:numId="2"><w:abstractNumId w:val="6"/></w:num>)";

// The calls depend on their order: each call for list 1 advances the counter of its level, so a
// repeated call gives the next marker. Level 0 begins at 3 through w:start, while the levels
// without a start begin at one.
TEST(DocxRenderer, NumberingMarkersCountPerListAndRestartDeeperLevels) {
  auto renderer = DocxRenderer::open(docx(para("x"), "", kNumbering));
  renderer.loadStylesAndNumbering();
  EXPECT_EQ(renderer.numberingMarker("1", 0), "3.");
  // The pattern %1.%2) combines two levels: the current number of level 0, here 3, and the letter
  // of level 1. Asking for level 1 does not advance level 0.
  EXPECT_EQ(renderer.numberingMarker("1", 1), "3.a)");
  EXPECT_EQ(renderer.numberingMarker("1", 1), "3.b)");
  EXPECT_EQ(renderer.numberingMarker("1", 2), "I");
  EXPECT_EQ(renderer.numberingMarker("1", 2), "II");
  EXPECT_EQ(renderer.numberingMarker("1", 0), "4.");
  EXPECT_EQ(renderer.numberingMarker("1", 1), "4.a)");  // the deeper level starts again
  EXPECT_EQ(renderer.numberingMarker("2", 0), "\u2022");  // a symbol-font bullet
  EXPECT_EQ(renderer.numberingMarker("9", 0), "\u2022");  // an unknown list
}

// Goes through the ways a package can fail, from no zip at all to valid XML without a body. FAIL()
// sits inside each try block, so a call that does not throw ends the test there. The exact message
// is compared because each fault has its own.
TEST(DocxRenderer, RefusesBrokenOrEmptyDocuments) {
  EXPECT_THROW(DocxRenderer::open("no zip"), Error);
  try {
    ZipPackage package;
    package.setEntry("word/other.xml", "<x/>");
    DocxRenderer::open(package.write());
    FAIL();
  } catch (const ToolsOfficeError& e) {
    EXPECT_EQ(e.message(), "Ongeldige Office-documentstructuur.");
  }
  // The main part exists but its tag is never closed, so this must be reported as bad XML and not
  // as a missing part. Opening and rendering share one try block, which leaves open which of the
  // two reports it.
  ZipPackage broken;
  broken.setEntry("word/document.xml", "<w:document");
  try {
    DocxRenderer::open(broken.write()).render();
    FAIL();
  } catch (const ToolsOfficeError& e) {
    EXPECT_EQ(e.message(), "Ongeldige XML in het document.");
  }
  // Well-formed XML with the right root but no w:body, which has a message of its own.
  ZipPackage bodiless;
  bodiless.setEntry("word/document.xml", "<w:document " + kW + "/>");
  try {
    DocxRenderer::open(bodiless.write()).render();
    FAIL();
  } catch (const ToolsOfficeError& e) {
    EXPECT_EQ(e.message(), "Word-document zonder inhoud.");
  }
}

// Puts headings, mixed run formatting, a field, a list, a table, a page break and page measures in
// one document, so that their interplay is covered as well. No call to loadStylesAndNumbering is
// needed here: render brings in the styles and numbering itself, as the list markers below show.
TEST(DocxRenderer, RendersPagesWithTheirTextAndAScreenshot) {
  // The field in the third paragraph is spread over runs: begin, the code PAGE, separate, the
  // stored result and end. Its stored result is a full stop, so the sentence reads "rood cursief."
  // when the result is shown and the code is skipped. The section properties at the end of the
  // body set the page size and the left margin.
  const std::string body =
      para("Jaarverslag 2026", R"(<w:pStyle w:val="Titel"/><w:jc w:val="center"/>)") +
      para("Inleiding", R"(<w:pStyle w:val="Heading1"/>)") +
      R"(<w:p><w:r><w:t xml:space="preserve">Gewone tekst met </w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>vet</w:t></w:r>)"
      R"(<w:r><w:t xml:space="preserve"> en </w:t></w:r><w:r><w:rPr><w:i/><w:color w:val="C00000"/></w:rPr><w:t>rood cursief</w:t></w:r>)"
      R"(<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText>PAGE</w:instrText></w:r>)"
      R"(<w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>.</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>)" +
      para("Eerste punt", R"(<w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr>)") +
      para("Tweede punt", R"(<w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr>)") +
      R"(<w:tbl><w:tr><w:tc>)" + para("Cel A1") + R"(</w:tc><w:tc>)" + para("Cel B1") +
      R"(</w:tc></w:tr></w:tbl>)" +
      R"(<w:p><w:r><w:br w:type="page"/></w:r></w:p>)" + para("Tweede pagina") +
      R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:left="1134"/></w:sectPr>)";
  // The footer holds the short form of a field, w:fldSimple, with no stored result inside it.
  auto renderer = DocxRenderer::open(docx(body, kStyles, kNumbering, R"(<w:p><w:fldSimple w:instr="PAGE"/></w:p>)"));
  const auto rendered = renderer.render();
  EXPECT_TRUE(rendered.warnings.empty());
  // Page measures are given in twips, twenty to a point: 11906 / 20 = 595.3 and 1134 / 20 = 56.7.
  EXPECT_NEAR(renderer.page.width, 595.3, 0.05);
  EXPECT_NEAR(renderer.page.margin, 56.7, 0.05);

  // Pages count from one. The list markers are 3. and 4. because the list starts at 3 and both
  // paragraphs share numId 1.
  const auto first = pageTextLine(rendered.pdf, 1);
  for (const char* expected : {"Jaarverslag 2026", "Inleiding", "Gewone tekst met vet en rood cursief.", "3. Eerste punt",
                               "4. Tweede punt", "Cel A1", "Cel B1"})
    EXPECT_NE(first.find(expected), std::string::npos) << expected << " in " << first;
  EXPECT_EQ(first.find("PAGE"), std::string::npos) << "a field's code is not shown";
  EXPECT_NE(pageTextLine(rendered.pdf, 2).find("Tweede pagina"), std::string::npos);

  // Draws the same PDF to images, from page 1 and for at most 10 pages. The page count of 2
  // confirms that the w:br page break split the document once.
  testing::TempFolder folder;
  const auto pdf = folder.file("doc.pdf", rendered.pdf);
  const auto pages = OfficeProcess::renderPageImages(pdf, folder.path(), 1, 10);
  EXPECT_EQ(pages.pageCount, 2);
  // An ASSERT, because the copy below takes images[0] and would read past the end of an empty
  // list.
  ASSERT_FALSE(pages.images.empty());
  std::filesystem::create_directories(RENDERERS_SCREENSHOTS);
  std::filesystem::copy_file(pages.images[0], std::filesystem::path(RENDERERS_SCREENSHOTS) / "docx-renderer-page-1.png",
                             std::filesystem::copy_options::overwrite_existing);
}

// Puts tblPr before the grid, the order WordprocessingML prescribes. The rows come ready-made from
// row().
std::string table(const std::string& grid, const std::string& rows, const std::string& tblPr = "") {
  return "<w:tbl>" + tblPr + "<w:tblGrid>" + grid + "</w:tblGrid>" + rows + "</w:tbl>";
}
// Gives count equal columns, each twips wide; a point is 20 twips.
std::string gridColumns(int count, int twips) {
  std::string out;
  for (int i = 0; i < count; ++i) out += "<w:gridCol w:w=\"" + std::to_string(twips) + "\"/>";
  return out;
}
// Takes the inner markup of each cell. An empty string gives a w:tc without a paragraph, which one
// of the size tests uses.
std::string row(const std::vector<std::string>& cells) {
  std::string out = "<w:tr>";
  for (const auto& c : cells) out += "<w:tc>" + c + "</w:tc>";
  return out + "</w:tr>";
}

// The table cells of the laid-out document, in order.
std::vector<TableCellPlace> cellsOf(const DocxRenderer& renderer) {
  std::vector<TableCellPlace> cells;
  // A cell is recognised by a run that is exactly one line break and carries a cell place. That
  // gives one entry per cell as long as a cell holds at most one paragraph, as in the tables here.
  // The places are copied out, so the list does not depend on the renderer afterwards.
  for (const auto& run : renderer.document.text)
    if (run.paragraph.cell && run.text == "\n") cells.push_back(*run.paragraph.cell);
  return cells;
}

// With no section properties the text is 451.28 points wide. Three columns of 3000 twips make 450
// points and just fit; three of 3100 make 465 and do not.
TEST(DocxTables, WarnAboutTablesWiderThanTheText) {
  auto fits = DocxRenderer::open(docx(table(gridColumns(3, 3000), row({para("a"), para("b"), para("c")}))));
  EXPECT_TRUE(fits.render().warnings.empty());
  // Two tables that are too wide, to show that the warning is given once per document and not once
  // per table.
  auto wide = DocxRenderer::open(docx(table(gridColumns(3, 3100), row({para("a"), para("b"), para("c")})) +
                                      table(gridColumns(3, 3100), row({para("d"), para("e"), para("f")}))));
  const auto rendered = wide.render();
  EXPECT_EQ(rendered.warnings,
            std::vector<std::string>{"Een tabel is breder dan de tekstbreedte en valt buiten de marge."});
  const auto cells = cellsOf(wide);
  // Two tables of three cells each. The ASSERT protects the indexing below.
  ASSERT_EQ(cells.size(), 6u);
  EXPECT_NEAR(cells[0].widthPercent, 100.0 / 3, 1e-9);  // laid out at the full text width
  // Cells 0 and 3 are the first cells of the two tables. Tables that follow each other directly
  // must keep separate identities, or they would be laid out as one.
  EXPECT_NE(cells[0].table, cells[3].table);
}

// Widths are percentages of the text width, not of the table. The three tables cover a plain grid,
// a cell that spans columns, and a table without a grid.
TEST(DocxTables, SizeCellsFromTheGridAndSpans) {
  auto narrow = DocxRenderer::open(docx(table(gridColumns(2, 2000), row({para("a"), para("b")}))));
  narrow.render();
  auto cells = cellsOf(narrow);
  ASSERT_EQ(cells.size(), 2u);
  // Two columns of 2000 twips are 100 points each, so the table is 200 points wide. That is 44.3
  // percent of 451.28, and each cell gets half of it, about 22.2 percent.
  EXPECT_NEAR(cells[0].widthPercent, 50 * 200 / 451.28, 1e-6);
  // Columns count from zero.
  EXPECT_EQ(cells[1].column, 1);
  // Without w:tblPr a cell still gets a thin border of half a point.
  EXPECT_EQ(cells[0].box.top.border, 0.5);

  // A spanning first cell; a row without grid; an empty cell still counts.
  auto spans = DocxRenderer::open(docx(
      table(gridColumns(3, 2000),
            row({"<w:tcPr><w:gridSpan w:val=\"2\"/><w:shd w:fill=\"FFEE00\"/></w:tcPr>" + para("breed"), para("smal")}) +
                row({para("1"), "", para("3")}),
            R"(<w:tblPr><w:tblBorders><w:top w:val="none"/><w:left w:val="nil"/></w:tblBorders></w:tblPr>)")));
  spans.render();
  cells = cellsOf(spans);
  // Two cells in the first row, since one spans two columns, and three in the second, including
  // the empty one.
  ASSERT_EQ(cells.size(), 5u);
  // The table is 3 x 100 = 300 points, or 66.5 percent of the text width, and the spanning cell
  // takes two of its three columns: about 44.3 percent.
  EXPECT_NEAR(cells[0].widthPercent, 2.0 / 3 * (300 / 451.28 * 100), 1e-6);
  EXPECT_EQ(cells[0].box.background, std::optional<std::string>("FFEE00"));
  // The second cell of the first row starts at column 2, because the span before it fills columns
  // 0 and 1.
  EXPECT_EQ(cells[1].column, 2);
  EXPECT_EQ(cells[3].column, 1);  // the empty cell
  // A border value of none at table level takes away the default half point.
  EXPECT_EQ(cells[0].box.top.border, 0);

  // Without w:tblGrid the column count comes from the cells of the row, and the columns share the
  // full text width: 100 / 4 = 25 percent each.
  auto gridless = DocxRenderer::open(docx("<w:tbl>" + row({para("a"), para("b"), para("c"), para("d")}) + "</w:tbl>"));
  gridless.render();
  cells = cellsOf(gridless);
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(cells[3].columns, 4);
  EXPECT_NEAR(cells[3].widthPercent, 25, 1e-9);
}

// Like docx(), but with the extra namespaces for drawings and formulas and with a relationship
// part. In it rId5 is the picture inside the package and rId6 an external link; other ids lead
// nowhere, which the link test relies on.
std::string withImage(const std::string& body, const std::optional<std::string>& png) {
  ZipPackage package;
  package.setEntry("word/document.xml",
                   "<w:document " + kW +
                       R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")"
                       R"( xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main")"
                       R"( xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing")"
                       R"( xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math"><w:body>)" +
                       body + "</w:body></w:document>");
  package.setEntry("word/_rels/document.xml.rels",
                   R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                   R"(<Relationship Id="rId5" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/image1.png"/>)"
                   R"(<Relationship Id="rId6" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink" Target="https://example.org/" TargetMode="External"/>)"
                   R"(</Relationships>)");
  // With nullopt the relationship rId5 stays but its target is absent, which gives a dangling
  // picture reference.
  if (png) package.setEntry("word/media/image1.png", *png);
  return package.write();
}

// The size is in EMU, 12700 to a point. It comes from the markup, independent of the pixel size of
// the PNG.
std::string drawing(std::int64_t cx, std::int64_t cy) {
  return "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"" + std::to_string(cx) + "\" cy=\"" + std::to_string(cy) +
         "\"/><a:graphic><a:graphicData><a:blip r:embed=\"rId5\"/></a:graphicData></a:graphic></wp:inline></w:drawing>"
         "</w:r></w:p>";
}

// Returns the first run that holds a picture, or null if there is none. The pointer refers into
// the renderer's own document, so it must not be used after the renderer is gone.
const AttributedDocument::Run* imageRun(const DocxRenderer& renderer) {
  for (const auto& run : renderer.document.text)
    if (run.image) return &run;
  return nullptr;
}

// Covers a picture that is far too wide, one on the edge of the tolerance, and one whose file is
// absent.
TEST(DocxImages, ScaleWidePicturesToTheTextWidth) {
  const std::string png = testing::writersData("small.png");
  // 9144000 x 4572000 EMU is 720 x 360 points, well over the text width of 451.28.
  auto wide = DocxRenderer::open(withImage(drawing(9144000, 4572000), png));
  const auto rendered = wide.render();
  EXPECT_EQ(rendered.warnings,
            std::vector<std::string>{"Een afbeelding is breder dan de tekstbreedte en valt buiten de marge."});
  const auto* run = imageRun(wide);
  ASSERT_NE(run, nullptr);
  EXPECT_NEAR(run->imageWidth, 451.28, 1e-6);
  // The height shrinks by the same factor as the width, 451.28 / 720, so 360 becomes 225.64 and
  // the proportions stay.
  EXPECT_NEAR(run->imageHeight, 360 * 451.28 / 720, 1e-6);

  // Exactly one point wider is left as it is.
  auto edge = DocxRenderer::open(withImage(drawing(static_cast<std::int64_t>(452.28 * 12700), 12700 * 100), png));
  // The limit is one point above the text width: 452.28 against 451.28 gives neither a warning nor
  // scaling. The cast to whole EMU may drop a fraction, hence the wider tolerance in the width
  // check below.
  EXPECT_TRUE(edge.render().warnings.empty());
  ASSERT_NE(imageRun(edge), nullptr);
  EXPECT_NEAR(imageRun(edge)->imageWidth, 452.28, 1e-3);

  // A picture that cannot be found is left out without a warning, and the paragraph after it must
  // still reach the page.
  auto missing = DocxRenderer::open(withImage(drawing(12700 * 100, 12700 * 100) + para("daarna"), std::nullopt));
  const auto without = missing.render();
  EXPECT_TRUE(without.warnings.empty());
  EXPECT_EQ(imageRun(missing), nullptr);
  EXPECT_NE(pageTextLine(without.pdf, 1).find("daarna"), std::string::npos);
}

// Checks what becomes of content that is not plain text: formulas are written out on one line,
// links keep their target on the run, and run properties end up in the run's style.
TEST(DocxInlines, ShowMathLinksAndRunFormatting) {
  // Four formula parts separated by runs of " ; ": a fraction, a root with a degree, a bracket
  // with three elements, and a superscript.
  const std::string math =
      "<w:p><m:oMath><m:f><m:num><m:r><m:t>x</m:t></m:r></m:num><m:den><m:r><m:t>y+1</m:t></m:r></m:den></m:f>"
      "<m:r><m:t> ; </m:t></m:r><m:rad><m:deg><m:r><m:t>3</m:t></m:r></m:deg><m:e><m:r><m:t>x</m:t></m:r></m:e></m:rad>"
      "<m:r><m:t> ; </m:t></m:r><m:d><m:e><m:r><m:t>a</m:t></m:r></m:e><m:e><m:r><m:t>b</m:t></m:r></m:e>"
      "<m:e><m:r><m:t>c</m:t></m:r></m:e></m:d><m:r><m:t> ; </m:t></m:r><m:sSup><m:e><m:r><m:t>x</m:t></m:r></m:e>"
      "<m:sup><m:r><m:t>2</m:t></m:r></m:sup></m:sSup></m:oMath></w:p>";
  // The second link uses rId9, which has no relationship. Its text must be shown all the same,
  // only without a link.
  const std::string link =
      R"(<w:p><w:hyperlink r:id="rId6"><w:r><w:t>de site</w:t></w:r></w:hyperlink><w:hyperlink r:id="rId9"><w:r><w:t> zonder doel</w:t></w:r></w:hyperlink></w:p>)";
  const std::string runs =
      R"(<w:p><w:r><w:rPr><w:rFonts w:ascii="Courier New"/><w:shd w:fill="FFFF00"/><w:sz w:val="28"/></w:rPr><w:t>code</w:t></w:r></w:p>)";
  auto renderer = DocxRenderer::open(withImage(math + link + runs, std::nullopt));
  const auto rendered = renderer.render();
  const auto text = pageTextLine(rendered.pdf, 1);
  // The denominator y+1 gets parentheses, because x/y+1 would mean something else, while the
  // single x in the numerator does not. The degree comes before the root sign, the elements of the
  // bracket are joined with commas, and the superscript 2 becomes its own character.
  EXPECT_NE(text.find("x/(y+1) ; 3\u221ax ; (a, b, c) ; x\u00b2"), std::string::npos) << text;
  EXPECT_NE(text.find("de site zonder doel"), std::string::npos) << text;
  // The flags start as false, so a run that is absent or was split differently fails the test just
  // as a wrong style does.
  bool linked = false, unlinked = false, code = false;
  for (const auto& run : renderer.document.text) {
    if (run.text == "de site") linked = run.style.link == std::optional<std::string>("https://example.org/");
    if (run.text == " zonder doel") unlinked = !run.style.link;
    // All three properties must arrive on the same run: Courier New counts as monospace, 28
    // half-points are 14 points, and the shading becomes the background.
    if (run.text == "code") code = run.style.monospace && run.style.size == 14 && run.style.background == std::optional<std::string>("FFFF00");
  }
  EXPECT_TRUE(linked);
  EXPECT_TRUE(unlinked);
  EXPECT_TRUE(code);
}

// A round trip: what DocxWriter makes from Markdown must be readable by DocxRenderer without a
// single warning.
TEST(DocxRenderer, RendersTheDocumentsOurWriterMakes) {
  const auto bytes = DocxWriter({}, "Corvane").document(testing::writersData("fixture.md"));
  const auto rendered = DocxRenderer::open(bytes).render();
  std::string all;
  testing::TempFolder folder;
  const auto pages = OfficeProcess::renderPageImages(folder.file("doc.pdf", rendered.pdf), folder.path(), 1, 10);
  // The text of all pages is joined before searching, so the test does not depend on where the
  // page breaks fall. The page count comes from the image step above.
  for (std::int64_t page = 1; page <= pages.pageCount; ++page) all += pageTextLine(rendered.pdf, page);
  for (const char* expected : {"Kwartaalrapport", "Regio", "Noord", "1200", "Zuid"})
    EXPECT_NE(all.find(expected), std::string::npos) << expected << " in " << all;
  EXPECT_TRUE(rendered.warnings.empty()) << ::testing::PrintToString(rendered.warnings);
  std::filesystem::create_directories(RENDERERS_SCREENSHOTS);
  // Keeps at most two pages, and fewer if the document is shorter.
  for (std::size_t i = 0; i < pages.images.size() && i < 2; ++i)
    std::filesystem::copy_file(pages.images[i],
                               std::filesystem::path(RENDERERS_SCREENSHOTS) /
                                   ("docx-renderer-writer-page-" + std::to_string(i + 1) + ".png"),
                               std::filesystem::copy_options::overwrite_existing);
}

// Shading and paragraph borders become text blocks on the runs of the paragraph. The five
// paragraphs each have their own text, which serves as the key to find their blocks again.
TEST(DocxParagraphs, ShadeAndRuleParagraphs) {
  const std::string body =
      para("kader", R"(<w:shd w:fill="F2F2F2"/><w:pBdr><w:left w:val="single" w:color="1F3A5F"/></w:pBdr>)") +
      para("grijs", R"(<w:shd w:fill="F2F2F2"/>)") + para("auto", R"(<w:shd w:fill="auto"/>)") +
      para("lijn", R"(<w:pBdr><w:bottom w:val="single" w:sz="12" w:color="1565C0"/></w:pBdr>)") +
      para("geen", R"(<w:pBdr><w:bottom w:val="nil" w:sz="12"/></w:pBdr>)");
  auto renderer = DocxRenderer::open(docx(body));
  renderer.render();
  std::map<std::string, std::vector<TextBlock>> blocks;
  // A later run with the same text replaces an earlier one, so the texts in the body above must
  // stay unique.
  for (const auto& run : renderer.document.text) blocks[run.text] = run.paragraph.blocks;
  // Shading and a left border together make one block, not two. The ASSERT guards the [0] below,
  // because operator[] gives an empty list for an unknown text.
  ASSERT_EQ(blocks["kader"].size(), 1u);
  // The border has no w:sz here, so the renderer's own width of 3 applies.
  EXPECT_EQ(blocks["kader"][0].left.border, 3);
  EXPECT_EQ(blocks["kader"][0].left.color, std::optional<std::string>("1F3A5F"));
  EXPECT_EQ(blocks["kader"][0].background, std::optional<std::string>("F2F2F2"));
  ASSERT_EQ(blocks["grijs"].size(), 1u);
  EXPECT_EQ(blocks["grijs"][0].top.padding, 4);
  // A fill of auto sets no colour, so it must not make a block.
  EXPECT_TRUE(blocks["auto"].empty());
  ASSERT_EQ(blocks["lijn"].size(), 1u);
  // Border sizes count eighths of a point: 12 / 8 = 1.5.
  EXPECT_EQ(blocks["lijn"][0].bottom.border, 1.5);
  // A border of type nil makes no block, even though it has a size.
  EXPECT_TRUE(blocks["geen"].empty());
}

}  // namespace
}  // namespace corvane::office
