/*
 * Puts the same link into documents of four formats (DOCX, HTML, PDF and PPTX) and searches the
 * finished output for the marks of a live link. Each row of the table runs once per format, so a
 * new row is checked in all four. The zipped formats are read back as packages first; the page and
 * the PDF are searched as they are. Text around the link is there to show, where it is checked,
 * that refusing a target does not swallow the sentence.
 */
#include <gtest/gtest.h>

#include <string>

#include "corvane/office/package/zip_package.h"
#include "corvane/office/writers/attributed_document.h"
#include "corvane/office/writers/docx_writer.h"
#include "corvane/office/writers/html_writer.h"
#include "corvane/office/writers/pptx_writer.h"
#include "../office_test_files.h"

namespace corvane::office {
namespace {

using testing::has;

// A link written into an answer, and whether the documents made of it may
// carry it as a live link. Only web and mail addresses may; every other
// target (one that runs code, opens a file, or only looks like a web
// address behind a trick) stays text.
struct LinkCase {
  // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  // A std::string and not a char pointer, because the tests join it to literals with +.
  std::string markdown;
  // Compared for equality, so a false row demands that the link marks are absent, not merely that
  // nothing fails.
  bool live;
};

// The refused rows differ in where they stop. A bare target with a tab is no link in CommonMark,
// but &#106; is decoded to "j" while reading, so that target arrives as a plain javascript:
// address and has to be refused by its scheme.
const LinkCase kLinkCases[] = {
    {"Https", "[klik](https://example.org/a)", true},
    {"HttpUpperCase", "[klik](HTTP://EXAMPLE.ORG)", true},
    {"Mail", "[klik](mailto:a@b.nl)", true},
    {"WebAutolink", "<https://example.org/a>", true},
    {"JavaScript", "[klik](javascript:alert(1))", false},
    {"JavaScriptMixedCase", "[klik](JaVaScRiPt:alert(1))", false},
    {"JavaScriptBehindABlank", "[klik](< javascript:alert(1)>)", false},
    {"JavaScriptWithATab", "[klik](java\tscript:alert(1))", false},
    {"JavaScriptAsEntity", "[klik](&#106;avascript:alert(1))", false},
    {"JavaScriptPercentEncoded", "[klik](%6Aavascript:alert(1))", false},
    {"JavaScriptColonEncoded", "[klik](javascript%3Aalert(1))", false},
    {"JavaScriptAutolink", "<javascript:alert(1)>", false},
    {"JavaScriptPicture", "![klik](javascript:alert(1))", false},
    {"VBScript", "[klik](vbscript:msgbox(1))", false},
    {"Data", "[klik](data:text/html;base64,PHNjcmlwdD4=)", false},
    {"File", "[klik](file:///etc/passwd)", false},
    {"FileAutolink", "<file:///etc/passwd>", false},
    {"OtherScheme", "[klik](ftp://example.org/x)", false},
    {"AbsolutePath", "[klik](/etc/passwd)", false},
    {"RelativePath", "[klik](docs/a.md)", false},
    {"RelativePicture", "![klik](p.png)", false},
    {"Anchor", "[klik](#inhoud)", false},
};

class LinkTargets : public ::testing::TestWithParam<LinkCase> {};

// WordprocessingML keeps the target in the relationships part and the clickable element in the
// main part. Both are checked, so neither may be left without the other.
TEST_P(LinkTargets, DocxHasAHyperlinkRelationshipOnlyForWebAndMail) {
  DocxWriter writer({}, "Velmora");
  const auto package = ZipPackage::read(writer.document("Zie " + GetParam().markdown + " nu."));
  const std::string rels = *package.text("word/_rels/document.xml.rels");
  const std::string main = *package.text("word/document.xml");
  EXPECT_EQ(has(rels, "relationships/hyperlink"), GetParam().live) << rels;
  EXPECT_EQ(has(main, "<w:hyperlink"), GetParam().live);
  EXPECT_TRUE(has(main, "Zie ")) << main;
}

TEST_P(LinkTargets, HtmlHasAnHrefOnlyForWebAndMail) {
  const std::string page = htmlDocument("Zie " + GetParam().markdown + " nu.");
  // The search covers the whole page, so the head may not contain "href=" either.
  EXPECT_EQ(has(page, "href="), GetParam().live) << page;
  // A refused target must lose its anchor altogether; an anchor with an empty address would still
  // be clickable.
  EXPECT_FALSE(has(page, "<a href=\"\"")) << page;
  EXPECT_TRUE(has(page, " nu.</p>")) << page;
}

TEST_P(LinkTargets, PdfHasAUriActionOnlyForWebAndMail) {
  const auto document = attributedDocument("Zie " + GetParam().markdown + " nu.", "Helvetica", 451.28);
  // A failed render becomes an empty string, which the assertion below stops. Otherwise the checks
  // for absent marks would pass on no PDF at all.
  const std::string pdf = PDFComposer::render(document, pageNumberLabel, PDFComposer::Page{}).value_or("");
  ASSERT_FALSE(pdf.empty());
  // The live rows also prove that this mark can be found in the raw bytes, without which the
  // refused rows would show nothing.
  EXPECT_EQ(has(pdf, "/URI"), GetParam().live);
  EXPECT_FALSE(has(pdf, "/Launch"));
  EXPECT_FALSE(has(pdf, "/JavaScript"));
}

TEST_P(LinkTargets, SlidesHaveAHyperlinkRelationshipOnlyForWebAndMail) {
  PptxWriter writer({}, std::nullopt, "Velmora");
  writer.build("# Links\n\nZie " + GetParam().markdown + " nu.");
  const auto package = ZipPackage::read(writer.packageData("Links"));
  std::string rels;
  std::string slides;
  // The link may land on any slide, so all slides are joined before searching. The second prefix
  // does not match the relationship parts, whose names continue with "_rels/".
  for (const auto& name : package.names()) {
    if (name.rfind("ppt/slides/_rels/", 0) == 0) rels += *package.text(name);
    if (name.rfind("ppt/slides/slide", 0) == 0) slides += *package.text(name);
  }
  EXPECT_EQ(has(rels, "relationships/hyperlink"), GetParam().live) << rels;
  EXPECT_EQ(has(slides, "<a:hlinkClick"), GetParam().live);
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkTargets, ::testing::ValuesIn(kLinkCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace corvane::office
