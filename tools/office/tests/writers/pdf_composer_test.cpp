#include <gtest/gtest.h>

#include <cstdio>

#include "corvane/office/writers/attributed_document.h"
#include "writers_test_support.h"

namespace corvane::office {
namespace {

using testing::quoted;
using testing::run;

bool has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

std::string pdfOf(const std::string& markdown) {
  const auto doc = attributedDocument(markdown, "Helvetica", 451.28);
  const auto pdf = PDFComposer::render(doc, pageNumberLabel, PDFComposer::Page{});
  return pdf.value_or("");
}

int pageCount(const std::string& pdf) {
  testing::TempFolder folder;
  const auto info = run("pdfinfo " + quoted(folder.file("x.pdf", pdf)));
  const auto at = info.output.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(info.output.substr(at + 6));
}

TEST(PdfComposer, EmptyTextIsOneBlankPage) {
  const std::string pdf = pdfOf("");
  ASSERT_FALSE(pdf.empty());
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  EXPECT_EQ(pageCount(pdf), 1);
  EXPECT_EQ(pageTextLine(pdf, 1), "Pagina 1: 1");  // only the page number label
}

TEST(PdfComposer, PageBreaksAndLongText) {
  EXPECT_EQ(pageCount(pdfOf("een\n\n<!-- DOCUMENT_BREAK -->\n\ntwee")), 2);
  std::string many;
  for (int i = 0; i < 300; ++i) many += "Regel " + std::to_string(i) + " met wat tekst om de pagina te vullen.\n\n";
  const std::string pdf = pdfOf(many);
  EXPECT_GT(pageCount(pdf), 3);
  EXPECT_TRUE(has(pageTextLine(pdf, 1), "Regel 0 met"));
}

TEST(PdfComposer, LinksAreClickable) {
  const std::string pdf = pdfOf("Zie [de site](https://example.org/pad) en [dit](geen adres) ook.");
  std::size_t uris = 0;
  for (auto p = pdf.find("/URI (https://example.org/pad)"); p != std::string::npos;
       p = pdf.find("/URI (https://example.org/pad)", p + 1))
    ++uris;
  EXPECT_EQ(uris, 1u);
  EXPECT_FALSE(has(pdf, "geen adres"));
  // The annotation covers the words on the page, inside the margins.
  const auto at = pdf.find("/Rect [");
  ASSERT_NE(at, std::string::npos);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  ASSERT_EQ(std::sscanf(pdf.c_str() + at + 7, "%lf %lf %lf %lf", &x1, &y1, &x2, &y2), 4);
  EXPECT_GT(x1, 72);
  EXPECT_LT(x2, 595.28 - 72);
  EXPECT_GT(x2 - x1, 20);
  EXPECT_GT(y2, y1);
  EXPECT_GT(y1, 700);  // on the first line, near the top of the page
}

TEST(PdfComposer, ColourRule) {
  const auto slate = AttributedDocument::color("#1565C0");
  EXPECT_DOUBLE_EQ(slate.red, 0.2);
  const auto blue = AttributedDocument::color("1565c0");
  EXPECT_DOUBLE_EQ(blue.blue, 0xC0 / 255.0);
  AttributedDocument::RunStyle s;
  s.size = 12;
  s.superscript = true;
  s.subscript = true;
  EXPECT_DOUBLE_EQ(AttributedDocument::baselineOffset(s), 3.96);
  s.superscript = false;
  EXPECT_DOUBLE_EQ(AttributedDocument::baselineOffset(s), -2.4);
}

TEST(PageTextLine, Cleanup) {
  const std::string pdf = pdfOf("a\tb\n\nc");
  EXPECT_TRUE(has(pageTextLine(pdf, 1), "Pagina 1: a b c"));
  EXPECT_EQ(pageTextLine(pdf, 3), "Pagina 3: (geen tekst: alleen afbeeldingen, of leeg)");
  EXPECT_EQ(pageTextLine("not a pdf", 1), "Pagina 1: (geen tekst: alleen afbeeldingen, of leeg)");
  const std::string longer = pageTextLine(pdfOf(std::string(500, 'x')), 1);
  EXPECT_TRUE(has(longer, "\u2026"));
}

TEST(PdfComposer, FixtureShowsItsTexts) {
  const std::string pdf = pdfOf(testing::writersData("fixture.md"));
  ASSERT_FALSE(pdf.empty());
  testing::TempFolder folder;
  const auto path = folder.file("fixture.pdf", pdf);
  const auto text = run("pdftotext -layout " + quoted(path) + " -");
  ASSERT_EQ(text.status, 0) << text.output;
  for (const char* t : {"Kwartaalrapport", "belangrijkste", "Eerste punt", "Genest punt", "1.", "Stap twee", "Regio",
                        "Noord", "1200", "def som(a, b):", "return a + b", "r\u00B2", "(a+b)/2",
                        "Een opmerking in een kader."})
    EXPECT_TRUE(has(text.output, t)) << t << "\n" << text.output;
  const auto images = run("pdfimages -list " + quoted(path));
  EXPECT_TRUE(has(images.output, "image")) << images.output;
  run("pdftoppm -png -r 60 -f 1 -l 1 " + quoted(path) + " " + quoted(testing::screenshotFolder() / "pdf-page"));
}

}  // namespace
}  // namespace corvane::office
