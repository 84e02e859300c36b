/*
 * Turns small PDFs, written by hand in memory, into page images and render answers, and checks
 * both. The first tests pass such a PDF to OfficeProcess::renderPageImages and look at the page
 * count, the file names, the pixel sizes and the errors. The later ones fill a RenderResultInput
 * and check what renderResult makes of it: the Dutch text, the image blocks and what happens to
 * the source copy. Tests that need files make a TempFolder of their own, so they share none on
 * that side. Several expected texts are compared in full, so a change of wording in the answer has
 * to be made here too.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../writers/writers_test_support.h"
#include "corvane/office/renderers/page_images.h"
#include "corvane/office/renderers/render_result.h"
#include "corvane/office/tools_office_error.h"
#include "corvane/office/writers/office_image.h"
#include "../../src/renderers/renderer_files.h"

namespace corvane::office {
namespace {

using core::JSONValue;

using testing::TempFolder;

// Sizes are in PDF points with the page upright before rotation; the defaults are about A4. rotate
// goes unchecked into /Rotate, which the PDF format defines as clockwise degrees in multiples of
// 90.
struct TestPage {
  double width = 595;
  double height = 842;
  int rotate = 0;
  // Goes unescaped between the parentheses of a PDF string, so a backslash or an unbalanced
  // parenthesis here would break the page's content.
  std::string text;  // drawn near the top left when set
};

// A small, well-formed PDF with the given pages (media box = crop box).
std::string makePdf(const std::vector<TestPage>& pages) {
  // An object's number is its index here plus one, so the order of the push_back calls must match
  // the numbers written into the references.
  std::vector<std::string> objects;
  std::string kids;
  const std::size_t first = 4;  // 1 catalog, 2 pages, 3 font
  // A page takes two numbers, itself and then its content stream. Two pages give "4 0 R 6 0 R ",
  // with their contents in objects 5 and 7.
  for (std::size_t i = 0; i < pages.size(); ++i) kids += std::to_string(first + 2 * i) + " 0 R ";
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const auto& p = pages[i];
    // A black square of 20 by 20 points near the bottom left corner, so that a page without text
    // still has something on it.
    std::string content = "0 0 0 rg 10 10 20 20 re f\n";
    if (!p.text.empty())
      content += "BT /F1 12 Tf 20 " + std::to_string(static_cast<int>(p.height - 40)) + " Td (" + p.text + ") Tj ET\n";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(p.width) + " " +
                      std::to_string(p.height) + "] /Rotate " + std::to_string(p.rotate) +
                      " /Resources << /Font << /F1 3 0 R >> >> /Contents " + std::to_string(first + 2 * i + 1) +
                      " 0 R >>");
    // The content ends in a newline that Length counts as well, so endstream starts on its own
    // line right after the counted bytes.
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
  }
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // Taken before the object is appended, because the cross-reference table needs the byte
    // position where "N 0 obj" begins.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const auto xref = pdf.size();
  // The table has one entry more than there are objects: entry 0 is the head of the free list,
  // which the format requires. One page makes five objects and so six entries.
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const auto offset : offsets) {
    char line[32];
    // A cross-reference entry must be exactly 20 bytes long, since readers may seek by entry
    // number. The space before the newline is part of that: 10 digits, a space, 5 digits, a space,
    // n, a space and the newline.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// A file that can't be read gives an empty string, so the failure shows up in the check on the
// bytes and not here.
std::string readAll(const std::filesystem::path& path) { return renderers::readFileBytes(path).value_or(""); }
struct SizeCase {
  // Becomes the last part of the test's name. gtest accepts letters, digits and underscores there,
  // and two rows of one table can't share a name.
  const char* name;
  TestPage page;
  std::int64_t width;
  std::int64_t height;
};

class PageImageSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PageImageSize, ScalesTheUprightCropBox) {
  TempFolder folder;
  const auto pdf = folder.file("doc.pdf", makePdf({GetParam().page}));
  const auto result = OfficeProcess::renderPageImages(pdf, folder.path(), 1, 10);
  // Both asserts stop the test before images[0] is read, which would be out of bounds on an empty
  // list.
  ASSERT_EQ(result.pageCount, 1);
  ASSERT_EQ(result.images.size(), 1u);
  EXPECT_EQ(result.images[0], folder.path() / "page-1.png");
  const auto image = OfficeImage::decode(readAll(result.images[0]), "");
  EXPECT_EQ(image.fileExtension, "png");
  EXPECT_EQ(image.width, GetParam().width);
  EXPECT_EQ(image.height, GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(Pages, PageImageSize,
                         ::testing::Values(SizeCase{"A4", {595, 842, 0, ""}, 1000, 1415},
                                           SizeCase{"SmallCappedAtTwice", {400, 300, 0, ""}, 800, 600},
                                           SizeCase{"Rotated90", {595, 842, 90, ""}, 1000, 707},
                                           SizeCase{"Rotated270", {400, 300, 270, ""}, 600, 800},
                                           SizeCase{"Rotated180", {400, 300, 180, ""}, 800, 600}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(PageImageSize, TinyPageUsesTwice) {
  // The factor 2 holds for sizes below one point too: 0.5 becomes 1 pixel and 3 becomes 6.
  const auto size = OfficeProcess::pageImageSize(0.5, 3);
  EXPECT_EQ(size.width, 1);
  EXPECT_EQ(size.height, 6);
}

struct WindowCase {
  const char* name;
  int pages;
  std::int64_t first;
  std::int64_t last;
  // Page numbers, counted from 1, in the order in which their files must be listed.
  std::vector<int> written;
};

class PageWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(PageWindow, WritesOnlyTheExistingPagesOfTheWindow) {
  TempFolder folder;
  const auto pdf = folder.file("doc.pdf", makePdf(std::vector<TestPage>(GetParam().pages, TestPage{200, 100, 0, ""})));
  const auto result = OfficeProcess::renderPageImages(pdf, folder.path(), GetParam().first, GetParam().last);
  EXPECT_EQ(result.pageCount, GetParam().pages);
  // File names carry the page's number in the document, not its place in the window: pages 2 to 3
  // give page-2.png and page-3.png. An empty window expects an empty list, while pageCount still
  // tells the full length.
  std::vector<std::filesystem::path> expected;
  for (int n : GetParam().written) expected.push_back(folder.path() / ("page-" + std::to_string(n) + ".png"));
  EXPECT_EQ(result.images, expected);
  for (const auto& p : expected) EXPECT_TRUE(std::filesystem::exists(p)) << p;
}

INSTANTIATE_TEST_SUITE_P(Windows, PageWindow,
                         ::testing::Values(WindowCase{"Whole", 3, 1, 10, {1, 2, 3}},
                                           WindowCase{"Middle", 5, 2, 3, {2, 3}},
                                           WindowCase{"BeyondTheEnd", 2, 3, 5, {}},
                                           WindowCase{"LastBeforeFirst", 6, 4, 2, {}}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(PageImages, RefusesAFileThatIsNoPdf) {
  TempFolder folder;
  const auto notPdf = folder.file("x.pdf", "just some text, not a PDF");
  try {
    OfficeProcess::renderPageImages(notPdf, folder.path(), 1, 10);
    // Reached when nothing was thrown; FAIL then returns from the test, so the check on the
    // missing file below is not run.
    FAIL() << "no error";
  } catch (const ToolsOfficeError& e) {
    EXPECT_EQ(e.message(), "De PDF kon niet worden geopend.");
  }
  EXPECT_THROW(OfficeProcess::renderPageImages(folder.path() / "missing.pdf", folder.path(), 1, 10), ToolsOfficeError);
}

TEST(PageImages, AnUnwritableFolderFailsWithTheFileSystemError) {
  TempFolder folder;
  const auto pdf = folder.file("doc.pdf", makePdf({TestPage{200, 100, 0, ""}}));
  // The renderer doesn't create the output folder. A caller that handles ToolsOfficeError alone
  // would not catch this error, as it comes from the standard library.
  EXPECT_THROW(OfficeProcess::renderPageImages(pdf, folder.path() / "no-such-folder", 1, 1),
               std::filesystem::filesystem_error);
}

TEST(PageImages, PaintsThePageOnWhite) {
  TempFolder folder;
  const auto pdf = folder.file("doc.pdf", makePdf({TestPage{595, 842, 0, "Hallo wereld"}}));
  const auto result = OfficeProcess::renderPageImages(pdf, folder.path(), 1, 1);
  ASSERT_EQ(result.images.size(), 1u);
  std::filesystem::create_directories(RENDERERS_SCREENSHOTS);
  // Keeps the picture outside the temporary folder for a person to look at. Without
  // overwrite_existing the copy would throw on a second run, when the file is already there.
  std::filesystem::copy_file(result.images[0], std::filesystem::path(RENDERERS_SCREENSHOTS) / "pdf-page-image.png",
                             std::filesystem::copy_options::overwrite_existing);
  EXPECT_TRUE(OfficeImage::encode(readAll(result.images[0]), true, 80).has_value());
}

// The answer of the render tool.

RenderResultInput inputFor(const TempFolder& folder, int pages, std::int64_t first, std::int64_t last) {
  // Prepares an answer for a .docx source, with the PDF, the images and the source copy together
  // in .render. Page n reads "Tekst n", which lets a test tell the pages apart; callers then
  // change the fields their case is about.
  RenderResultInput input;
  std::vector<TestPage> list;
  for (int i = 0; i < pages; ++i) list.push_back(TestPage{300, 200, 0, "Tekst " + std::to_string(i + 1)});
  std::filesystem::create_directories(folder.path() / ".render");
  input.pdf = folder.file(".render/doc.pdf", makePdf(list));
  input.outputFolder = folder.path() / ".render";
  input.pathArgument = "/doc.docx";
  input.extension = ".docx";
  input.sourceCopy = folder.file(".render/doc.docx", "copy");
  // Brings its own leading space, so an empty note leaves no gap before the full stop.
  input.engineNote = " (eigen renderer)";
  input.firstPage = first;
  input.lastPage = last;
  input.renderImageBlocks = true;
  const auto root = folder.path();
  // Holds root by value because the function outlives this call. It maps a path below root to one
  // that starts with a slash, such as /.render/doc.pdf, and gives nothing for a path outside it.
  input.virtualPath = [root](const std::filesystem::path& p) -> std::optional<std::string> {
    const auto rel = p.lexically_relative(root);
    if (rel.empty() || rel.native().starts_with("..")) return std::nullopt;
    return "/" + rel.string();
  };
  return input;
}

std::string answerText(const JSONValue& answer) {
  if (answer.isString()) return *answer.stringValue();
  // Expects an array with at least one element, the text block that comes before the images.
  return answer.element(0)->string("text").value_or("");
}

struct AnswerCase {
  const char* name;
  int pages;
  std::int64_t first;
  std::int64_t last;
  bool describe;
  bool blocks;
  std::string expected;
  std::size_t imageBlocks;  // 0: a string answer
};

class RenderAnswer : public ::testing::TestWithParam<AnswerCase> {};

// The fixed end of the line that announces the images; the cases put the page range in front of
// it.
const std::string kLook =
    " volgen hieronder als je model afbeeldingen kan bekijken; open ze niet met read_file en render niet opnieuw om "
    "ze terug te zien: alle beelden van deze beurt blijven zichtbaar. Render alleen opnieuw nadat het bestand is "
    "veranderd.";

TEST_P(RenderAnswer, BuildsTheLinesOfTheWindow) {
  TempFolder folder;
  auto input = inputFor(folder, GetParam().pages, GetParam().first, GetParam().last);
  input.describePages = GetParam().describe;
  input.renderImageBlocks = GetParam().blocks;
  const auto answer = renderResult(input);
  EXPECT_EQ(answerText(answer), GetParam().expected);
  if (GetParam().imageBlocks == 0) {
    EXPECT_TRUE(answer.isString());
  } else {
    ASSERT_TRUE(answer.isArray());
    const auto& blocks = *answer.arrayValue();
    // One more than the images, for the text block at index 0; the loop below therefore starts at
    // 1.
    ASSERT_EQ(blocks.size(), GetParam().imageBlocks + 1);
    EXPECT_EQ(blocks[0].string("type"), "text");
    for (std::size_t i = 1; i < blocks.size(); ++i) {
      EXPECT_EQ(blocks[i].string("type"), "image_url");
      const auto bytes = dataURIBytes(blocks[i].member("image_url")->string("url").value_or(""));
      ASSERT_TRUE(bytes);
      // The files on disk are PNG, but the blocks carry the picture as JPEG.
      EXPECT_EQ(OfficeImage::decode(*bytes, "").fileExtension, "jpg");
    }
  }
  // renderResult removes the source copy, also when the window holds no pages.
  EXPECT_FALSE(std::filesystem::exists(input.sourceCopy));
}

// The range in the text is cut to the pages that exist: 1 to 10 of one page reads 1–1. The hint
// for the next pages uses lastPage + 1 if that page exists, so a window of 5 to 2 in ten pages
// still says firstPage=3, while 30 to 39 of two pages gives no hint. Describing pages wins over
// image blocks and yields a plain string.
INSTANTIATE_TEST_SUITE_P(
    Windows, RenderAnswer,
    ::testing::Values(
        AnswerCase{"OnePage", 1, 1, 10, false, true,
                   "Gerenderd: /doc.docx \u2192 1 pagina (eigen renderer).\nPDF: /.render/doc.pdf\n"
                   "Paginabeelden: /.render/page-1.png\nDe beelden van pagina 1\u20131" + kLook,
                   1},
        AnswerCase{"MorePagesFollow", 3, 1, 2, false, true,
                   "Gerenderd: /doc.docx \u2192 3 pagina's (eigen renderer).\nPDF: /.render/doc.pdf\n"
                   "Paginabeelden: /.render/page-1.png, /.render/page-2.png\nDe beelden van pagina 1\u20132" + kLook +
                       "\nBekijk de volgende pagina's met firstPage=3.",
                   2},
        AnswerCase{"BeyondTheEnd", 2, 30, 39, false, true,
                   "Gerenderd: /doc.docx \u2192 2 pagina's (eigen renderer).\nPDF: /.render/doc.pdf\n"
                   "Geen pagina's in het bereik 30\u201339.",
                   0},
        AnswerCase{"LastBeforeFirst", 10, 5, 2, false, true,
                   "Gerenderd: /doc.docx \u2192 10 pagina's (eigen renderer).\nPDF: /.render/doc.pdf\n"
                   "Geen pagina's in het bereik 5\u20132.\nBekijk de volgende pagina's met firstPage=3.",
                   0},
        AnswerCase{"DescribedInText", 2, 1, 10, true, true,
                   "Gerenderd: /doc.docx \u2192 2 pagina's (eigen renderer).\nPDF: /.render/doc.pdf\n"
                   "Paginabeelden: /.render/page-1.png, /.render/page-2.png\n"
                   "Je model kan de paginabeelden niet zien. De tekst per pagina (controleer volgorde, lege pagina's "
                   "en de waarschuwingen):\nPagina 1: Tekst 1\nPagina 2: Tekst 2",
                   0},
        AnswerCase{"NoImageBlocksStillAnnounces", 1, 1, 10, false, false,
                   "Gerenderd: /doc.docx \u2192 1 pagina (eigen renderer).\nPDF: /.render/doc.pdf\n"
                   "Paginabeelden: /.render/page-1.png\nDe beelden van pagina 1\u20131" + kLook,
                   0}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(RenderAnswer, AddsWarningsChartsAndTheCatalogue) {
  TempFolder folder;
  auto input = inputFor(folder, 1, 1, 10);
  input.pathArgument = "C:\\les.pptx";
  input.extension = ".pptx";
  input.sourceCopy = folder.file(".render/les.pptx", "pptx bytes");
  input.warnings = {"Tekst loopt over op dia 2", "Lettertype vervangen"};
  input.chartLines = {"Omzet (staaf)", "Kosten (lijn)"};
  std::string seen;
  // Receives the contents of the source copy, so these must be read before renderResult removes
  // that file.
  input.layoutCatalogue = [&seen](const std::string& bytes) -> std::optional<std::string> {
    seen = bytes;
    return std::string("Indelingen: Titel");
  };
  const auto text = answerText(renderResult(input));
  EXPECT_EQ(seen, "pptx bytes");
  EXPECT_TRUE(text.starts_with("Gerenderd: C:\\les.pptx \u2192 1 pagina (eigen renderer).\n")) << text;
  // Fixes the order of the closing parts: warnings one per line, then the charts on one line
  // joined by semicolons, then the catalogue.
  EXPECT_TRUE(text.ends_with("\nWaarschuwingen bij het renderen:\n- Tekst loopt over op dia 2\n- Lettertype vervangen\n"
                             "Grafieken: Omzet (staaf); Kosten (lijn).\nIndelingen: Titel"))
      << text;
}

TEST(RenderAnswer, APdfSourceHasNoNoteAndKeepsItsCopy) {
  TempFolder folder;
  auto input = inputFor(folder, 1, 1, 10);
  input.extension = ".pdf";
  input.pathArgument = "/doc.pdf";
  input.engineNote.clear();
  // Here the source and the PDF are one file, so removing the copy as for other sources would
  // delete the result itself.
  input.sourceCopy = input.pdf;
  // Without a mapping the answer falls back to a slash and the bare file name, so .render is
  // absent from the paths expected below.
  input.virtualPath = nullptr;
  const auto text = answerText(renderResult(input));
  EXPECT_TRUE(text.starts_with("Gerenderd: /doc.pdf \u2192 1 pagina.\nPDF: /doc.pdf\nPaginabeelden: /page-1.png\n"))
      << text;
  EXPECT_TRUE(std::filesystem::exists(input.pdf));
}

TEST(RenderAnswer, OnlyAnUnopenablePdfFails) {
  TempFolder folder;
  auto input = inputFor(folder, 3, 1, 10);
  const auto answer = renderResult(input);
  ASSERT_TRUE(answer.isArray());
  EXPECT_EQ(answer.arrayValue()->size(), 4u);
  EXPECT_THROW(
      {
        auto bad = inputFor(folder, 1, 1, 10);
        bad.pdf = folder.file("broken.pdf", "no pdf");
        renderResult(bad);
      },
      ToolsOfficeError);
  // Unlike renderResult, pageTexts answers a PDF it can't open with an empty result instead of an
  // exception.
  EXPECT_TRUE(pageTexts(folder.path() / "missing.pdf", 1, 10).empty());
}

}  // namespace
}  // namespace corvane::office
