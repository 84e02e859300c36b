#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../writers/writers_test_support.h"
#include "corvane/office/package/zip_package.h"
#include "corvane/office/renderers/page_images.h"
#include "corvane/office/tools_office_error.h"
#include "corvane/office/writers/attributed_document.h"
#include "corvane/office/writers/docx_renderer.h"

namespace corvane::office {
namespace {

const std::string kW = R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")";

std::string docx(const std::string& body, const std::string& styles = "", const std::string& numbering = "",
                 const std::string& footer = "") {
  ZipPackage package;
  package.setEntry("[Content_Types].xml", R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)");
  package.setEntry("word/document.xml", "<w:document " + kW + "><w:body>" + body + "</w:body></w:document>");
  if (!styles.empty()) package.setEntry("word/styles.xml", "<w:styles " + kW + ">" + styles + "</w:styles>");
  if (!numbering.empty())
    package.setEntry("word/numbering.xml", "<w:numbering " + kW + ">" + numbering + "</w:numbering>");
  if (!footer.empty()) package.setEntry("word/footer1.xml", "<w:ftr " + kW + ">" + footer + "</w:ftr>");
  return package.write();
}

std::string para(const std::string& text, const std::string& pPr = "") {
  return "<w:p><w:pPr>" + pPr + "</w:pPr><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

const std::string kStyles =
    R"(<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Liberation Serif"/><w:sz w:val="24"/></w:rPr></w:rPrDefault></w:docDefaults>)"
    R"(<w:style w:styleId="Titel"><w:name w:val="Title"/></w:style>)"
    R"(<w:style w:styleId="Kop2"><w:name w:val="heading 2"/></w:style>)"
    R"(<w:style w:styleId="Eigen"><w:name w:val="Eigen"/><w:basedOn w:val="Heading3"/></w:style>)"
    R"(<w:style w:styleId="Omtrek"><w:name w:val="Omtrek"/><w:pPr><w:outlineLvl w:val="3"/></w:pPr></w:style>)"
    R"(<w:style w:styleId="Loop1"><w:name w:val="Loop"/><w:basedOn w:val="Loop2"/></w:style>)"
    R"(<w:style w:styleId="Loop2"><w:name w:val="Loop"/><w:basedOn w:val="Loop1"/></w:style>)";

struct HeadingCase {
  const char* style;
  std::optional<std::int64_t> level;
};

class DocxHeadingLevel : public ::testing::TestWithParam<HeadingCase> {};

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
  EXPECT_EQ(renderer.defaultSize, 12);
  EXPECT_EQ(renderer.defaultFont, "Liberation Serif");
}

const std::string kNumbering =
    R"(<w:abstractNum w:abstractNumId="5">)"
    R"(<w:lvl w:ilvl="0"><w:start w:val="3"/><w:numFmt w:val="decimal"/><w:lvlText w:val="%1."/></w:lvl>)"
    R"x(<w:lvl w:ilvl="1"><w:numFmt w:val="lowerLetter"/><w:lvlText w:val="%1.%2)"/></w:lvl>)x"
    R"(<w:lvl w:ilvl="2"><w:numFmt w:val="upperRoman"/><w:lvlText w:val="%3"/></w:lvl>)"
    R"(</w:abstractNum><w:abstractNum w:abstractNumId="6"><w:lvl w:ilvl="0"><w:numFmt w:val="bullet"/>)"
    "<w:lvlText w:val=\"\xEF\x82\xB7\"/></w:lvl></w:abstractNum>"
    R"(<w:num w:numId="1"><w:abstractNumId w:val="5"/></w:num><w:num w:numId="2"><w:abstractNumId w:val="6"/></w:num>)";

TEST(DocxRenderer, NumberingMarkersCountPerListAndRestartDeeperLevels) {
  auto renderer = DocxRenderer::open(docx(para("x"), "", kNumbering));
  renderer.loadStylesAndNumbering();
  EXPECT_EQ(renderer.numberingMarker("1", 0), "3.");
  EXPECT_EQ(renderer.numberingMarker("1", 1), "3.a)");
  EXPECT_EQ(renderer.numberingMarker("1", 1), "3.b)");
  EXPECT_EQ(renderer.numberingMarker("1", 2), "I");
  EXPECT_EQ(renderer.numberingMarker("1", 2), "II");
  EXPECT_EQ(renderer.numberingMarker("1", 0), "4.");
  EXPECT_EQ(renderer.numberingMarker("1", 1), "4.a)");  // the deeper level starts again
  EXPECT_EQ(renderer.numberingMarker("2", 0), "\u2022");  // a symbol-font bullet
  EXPECT_EQ(renderer.numberingMarker("9", 0), "\u2022");  // an unknown list
}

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
  ZipPackage broken;
  broken.setEntry("word/document.xml", "<w:document");
  try {
    DocxRenderer::open(broken.write()).render();
    FAIL();
  } catch (const ToolsOfficeError& e) {
    EXPECT_EQ(e.message(), "Ongeldige XML in het document.");
  }
  ZipPackage bodiless;
  bodiless.setEntry("word/document.xml", "<w:document " + kW + "/>");
  try {
    DocxRenderer::open(bodiless.write()).render();
    FAIL();
  } catch (const ToolsOfficeError& e) {
    EXPECT_EQ(e.message(), "Word-document zonder inhoud.");
  }
}

TEST(DocxRenderer, RendersPagesWithTheirTextAndAScreenshot) {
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
  auto renderer = DocxRenderer::open(docx(body, kStyles, kNumbering, R"(<w:p><w:fldSimple w:instr="PAGE"/></w:p>)"));
  const auto rendered = renderer.render();
  EXPECT_TRUE(rendered.warnings.empty());
  EXPECT_NEAR(renderer.page.width, 595.3, 0.05);
  EXPECT_NEAR(renderer.page.margin, 56.7, 0.05);

  const auto first = pageTextLine(rendered.pdf, 1);
  for (const char* expected : {"Jaarverslag 2026", "Inleiding", "Gewone tekst met vet en rood cursief.", "3. Eerste punt",
                               "4. Tweede punt", "Cel A1", "Cel B1"})
    EXPECT_NE(first.find(expected), std::string::npos) << expected << " in " << first;
  EXPECT_EQ(first.find("PAGE"), std::string::npos) << "a field's code is not shown";
  EXPECT_NE(pageTextLine(rendered.pdf, 2).find("Tweede pagina"), std::string::npos);

  testing::TempFolder folder;
  const auto pdf = folder.file("doc.pdf", rendered.pdf);
  const auto pages = OfficeProcess::renderPageImages(pdf, folder.path(), 1, 10);
  EXPECT_EQ(pages.pageCount, 2);
  ASSERT_FALSE(pages.images.empty());
  std::filesystem::create_directories(RENDERERS_SCREENSHOTS);
  std::filesystem::copy_file(pages.images[0], std::filesystem::path(RENDERERS_SCREENSHOTS) / "docx-renderer-page-1.png",
                             std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
}  // namespace corvane::office
