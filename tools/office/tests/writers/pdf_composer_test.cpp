#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>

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

std::string pageText(const std::string& pdf, int page) {
  testing::TempFolder folder;
  const auto path = folder.file("x.pdf", pdf);
  return run("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " " + quoted(path) + " -").output;
}

// "w0001 w0002 …": numbered words, so a lost or doubled line shows.
std::string words(const std::string& prefix, int count) {
  std::string out;
  for (int i = 1; i <= count; ++i) {
    char word[16];
    std::snprintf(word, sizeof word, "%s%04d", prefix.c_str(), i);
    out += (i > 1 ? " " : "") + std::string(word);
  }
  return out;
}

// How often each whitespace-separated word of the PDF's text occurs.
std::map<std::string, int> wordCounts(const std::string& pdf) {
  testing::TempFolder folder;
  std::istringstream in(run("pdftotext " + quoted(folder.file("x.pdf", pdf)) + " -").output);
  std::map<std::string, int> counts;
  for (std::string w; in >> w;) ++counts[w];
  return counts;
}

std::string filler(int paragraphs) {
  std::string out;
  for (int i = 0; i < paragraphs; ++i) out += "Vulregel " + std::to_string(i) + "\n\n";
  return out;
}

// Table rows against the page: a row that fits on a page is never split
// (it moves to the next page whole), a row taller than a page continues on
// the following pages between lines, with every line drawn once and the
// rows after it following it.
struct TableRowCase {
  const char* name;
  std::string markdown;
  int pages;
  // Words expected on the first and on the last page.
  std::vector<std::string> firstPage, lastPage;
  // Numbered words (prefix, count) that must each occur exactly once.
  std::vector<std::pair<std::string, int>> numbered;
};

void PrintTo(const TableRowCase& c, std::ostream* os) { *os << c.name; }

class PdfTableRows : public ::testing::TestWithParam<TableRowCase> {};

TEST_P(PdfTableRows, SplitOnlyWhatDoesNotFitAPage) {
  const auto& c = GetParam();
  const std::string pdf = pdfOf(c.markdown);
  ASSERT_FALSE(pdf.empty());
  EXPECT_EQ(pageCount(pdf), c.pages);
  const std::string first = pageText(pdf, 1), last = pageText(pdf, c.pages);
  for (const auto& w : c.firstPage) EXPECT_TRUE(has(first, w)) << w << " not on page 1:\n" << first;
  for (const auto& w : c.lastPage) EXPECT_TRUE(has(last, w)) << w << " not on page " << c.pages << ":\n" << last;
  const auto counts = wordCounts(pdf);
  if (std::string(c.name) == "TwoTallCells") {
    testing::TempFolder folder;
    run("pdftoppm -png -r 40 -f 1 -l 2 " + quoted(folder.file("x.pdf", pdf)) + " " +
        quoted(testing::screenshotFolder() / "pdf-split-row"));
  }
  for (const auto& [prefix, count] : c.numbered) {
    for (int i = 1; i <= count; ++i) {
      char word[16];
      std::snprintf(word, sizeof word, "%s%04d", prefix.c_str(), i);
      const auto it = counts.find(word);
      EXPECT_EQ(it == counts.end() ? 0 : it->second, 1) << word;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PdfTableRows,
    ::testing::Values(
        // About three pages of one cell, the header and the next row around it.
        TableRowCase{"TallRowSplits",
                     "| Kop |\n|---|\n| " + words("w", 1000) + " |\n| Slotrij |\n",
                     3,
                     {"Kop", "w0001"},
                     {"w1000", "Slotrij"},
                     {{"w", 1000}}},
        // Two tall cells of different length: each continues on its own.
        TableRowCase{"TwoTallCells",
                     "| Links | Rechts |\n|---|---|\n| " + words("a", 900) + " | " + words("b", 400) + " |\n",
                     5,
                     {"a0001", "b0001"},
                     {"a0900"},
                     {{"a", 900}, {"b", 400}}},
        // A tall row below other text starts in the room left on that page.
        TableRowCase{"TallRowAfterText",
                     filler(15) + "| Kop |\n|---|\n| " + words("w", 500) + " |\n",
                     2,
                     {"Vulregel 14", "Kop", "w0001"},
                     {"w0500"},
                     {{"w", 500}}},
        // A row that fits on a page moves to the next page whole.
        TableRowCase{"RowThatFitsMovesWhole",
                     filler(25) + "| Kop |\n|---|\n| " + words("w", 100) + " |\n",
                     2,
                     {"Vulregel 24", "Kop"},
                     {"w0001", "w0100"},
                     {{"w", 100}}}),
    [](const ::testing::TestParamInfo<TableRowCase>& param) { return std::string(param.param.name); });

// A line taller than a whole page cannot be split: it is drawn at the top
// of its own page, and the layout ends.
TEST(PdfComposer, TableLineTallerThanAPageStillEnds) {
  AttributedDocument doc("Helvetica", 451.28);
  ParagraphStyle cell;
  cell.cell = TableCellPlace{};
  cell.cell->box.top = cell.cell->box.bottom = {0.75, std::string("E3E7ED"), 5};
  AttributedDocument::RunStyle huge;
  huge.size = 600;
  doc.append("R\nT\n", huge, cell);
  AttributedDocument::RunStyle body;
  doc.append("Daarna\n", body, ParagraphStyle{});
  const auto pdf = PDFComposer::render(doc, nullptr, PDFComposer::Page{});
  ASSERT_TRUE(pdf);
  EXPECT_EQ(pageCount(*pdf), 3);
  EXPECT_TRUE(has(pageText(*pdf, 1), "R"));
  EXPECT_TRUE(has(pageText(*pdf, 2), "T"));
  EXPECT_TRUE(has(pageText(*pdf, 3), "Daarna"));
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
  // The picture and the quote below it go to the second page.
  EXPECT_EQ(pageCount(pdf), 2);
  EXPECT_TRUE(has(pageText(pdf, 2), "Een opmerking in een kader."));
  for (const char* t : {"Kwartaalrapport", "belangrijkste", "Eerste punt", "Genest punt", "1.", "Stap twee", "Regio",
                        "Noord", "1200", "def som(a, b):", "return a + b", "r\u00B2", "(a+b)/2",
                        "Een opmerking in een kader."})
    EXPECT_TRUE(has(text.output, t)) << t << "\n" << text.output;
  const auto images = run("pdfimages -list " + quoted(path));
  EXPECT_TRUE(has(images.output, "image")) << images.output;
  EXPECT_EQ(testing::shootPages(path, "pdf-page", "-r 60 -f 1 -l 1").substr(0, 4), "\x89PNG");
}

}  // namespace
}  // namespace corvane::office
