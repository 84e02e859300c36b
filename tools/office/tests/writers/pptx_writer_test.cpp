/*
 * Checks the PowerPoint writer as a package: the colours and font it derives from a style, the
 * parts and relationship ids it writes, and whether other programs can open the result. The tests
 * build slides from Markdown, turn them into package bytes with packageData() and read those bytes
 * back, either part by part or through command line tools.
 */
#include <gtest/gtest.h>

#include "corvane/office/package/xml.h"
#include "corvane/office/package/zip_package.h"
#include "corvane/office/writers/document_block.h"
#include "corvane/office/writers/pptx_writer.h"
#include "writers_test_support.h"

namespace corvane::office {
namespace {

using testing::quoted;
using testing::run;

bool has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

TEST(PptxWriter, ColoursAndFont) {
  DocumentStyle style;
  PptxWriter plain(style, std::nullopt, "Velmora");
  EXPECT_EQ(plain.primary(), "1976D2");
  EXPECT_EQ(plain.accent(), "1976D2");
  EXPECT_EQ(plain.light(), "E3F2FD");
  // Colours lose their # and become upper case, and the font name is trimmed. The second
  // constructor argument replaces the light colour, not the primary one.
  style.primaryColor = "#1976d2";
  style.font = " Calibri ";
  style.dark = true;
  PptxWriter dark(style, "abcdef", "Velmora");
  EXPECT_EQ(dark.primary(), "1976D2");
  EXPECT_EQ(dark.light(), "ABCDEF");
  EXPECT_EQ(dark.font(), "Calibri");
  EXPECT_EQ(dark.background(), "0F172A");
  EXPECT_EQ(emu(1), 914400);
  // 13.333 × 914400 is 12191695.2, so the fraction goes.
  EXPECT_EQ(emu(13.333), 12191695);
}

TEST(PptxWriter, PackageParts) {
  PptxWriter writer({}, std::nullopt, "Tarnwick");
  writer.build("# Een\n\ntekst [link](https://a.nl)\n\n# Twee\n\n- punt");
  ASSERT_EQ(writer.slides().size(), 3u);
  const auto package = ZipPackage::read(writer.packageData("Deck & co"));
  const auto rels = *package.text("ppt/_rels/presentation.xml.rels");
  for (const char* id : {"rId1", "rId5", "rId10", "rId12"}) EXPECT_TRUE(has(rels, std::string("Id=\"") + id + "\""));
  // The relationship ids have a gap before the slides, which start at rId10. Slide ids start at
  // 256 and run in step, so the third slide is 258 with rId12.
  EXPECT_FALSE(has(rels, "Id=\"rId6\""));
  const auto pres = *package.text("ppt/presentation.xml");
  EXPECT_TRUE(has(pres, "<p:sldId id=\"256\" r:id=\"rId10\"/>"));
  EXPECT_TRUE(has(pres, "<p:sldId id=\"258\" r:id=\"rId12\"/>"));
  EXPECT_TRUE(has(*package.text("docProps/core.xml"), "<dc:title>Deck &amp; co</dc:title>"));
  EXPECT_TRUE(has(*package.text("docProps/app.xml"), "<Application>Tarnwick</Application>"));
  EXPECT_TRUE(has(*package.text("ppt/slides/_rels/slide2.xml.rels"), "Id=\"rId2\""));
  EXPECT_TRUE(has(*package.text("ppt/slides/_rels/slide2.xml.rels"), "slideLayout6.xml"));
  // 6355080 EMU is 6.95 in, the left edge of the second column.
  EXPECT_TRUE(has(*package.text("ppt/slideLayouts/slideLayout4.xml"), "<a:off x=\"6355080\""));
  // Nothing is compared here: a part that is not well-formed makes parse() throw, which fails the
  // test. The length check also keeps size() - 5 from wrapping below zero.
  for (const auto& name : package.names())
    if (name.size() > 4 && (name.substr(name.size() - 4) == ".xml" || name.substr(name.size() - 5) == ".rels"))
      XmlDocument::parse(*package.data(name));
}

TEST(PptxWriter, FixtureOpensInOtherReaders) {
  PptxWriter writer({}, std::nullopt, "Velmora");
  const std::string markdown = testing::writersData("fixture.md");
  writer.build(markdown);
  const std::string pptx = writer.packageData(documentTitle(markdown));
  testing::TempFolder folder;
  const auto path = folder.file("fixture.pptx", pptx);
  const auto zip = run("unzip -t " + quoted(path));
  EXPECT_EQ(zip.status, 0) << zip.output;
  EXPECT_TRUE(ZipPackage::read(pptx).contains("ppt/media/image1.png"));
  // The checks above need no LibreOffice, so they still count where it is missing.
  if (!testing::haveCommand("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  // HOME points into the temporary folder, so LibreOffice keeps its profile there and not in the
  // user's own. The timeout stops a conversion that hangs.
  const auto convert = run("cd " + quoted(folder.path()) + " && HOME=" + quoted(folder.path()) +
                           " timeout 180 soffice --headless --convert-to pdf fixture.pptx");
  ASSERT_TRUE(std::filesystem::exists(folder.path() / "fixture.pdf")) << convert.output;
  const auto info = run("pdfinfo " + quoted(folder.path() / "fixture.pdf"));
  EXPECT_TRUE(has(info.output, "Pages:           " + std::to_string(writer.slides().size()))) << info.output;
  EXPECT_EQ(writer.slides().size(), 7u);
  const auto text = run("pdftotext " + quoted(folder.path() / "fixture.pdf") + " -");
  for (const char* t : {"Kwartaalrapport", "Eerste punt", "Noord", "return a + b", "Formule", "(a+b)/2"})
    EXPECT_TRUE(has(text.output, t)) << t << "\n" << text.output;
  EXPECT_EQ(testing::shootPages(folder.path() / "fixture.pdf", "pptx-slide", "-r 40").substr(0, 4), "\x89PNG");
}

}  // namespace
}  // namespace corvane::office
