// What a PDF page draws, counted from its content streams: images (image
// objects and inline images), painting operators, forms followed three
// levels deep and at most 200 a page; the page kinds those counts give; and
// page text beyond ASCII as UTF-8.

#include <gtest/gtest.h>

#include <algorithm>
#include <stop_token>
#include <string>
#include <vector>

#include "corvane/core/cancellation.h"
#include "corvane/documents/document_extractor.h"
#include "corvane/documents/pdf_engine.h"

namespace corvane::documents {
namespace {

// A PDF of one page, written object by object with a correct cross-reference
// table. Objects 1–4 are the catalogue, the page tree, the page and its
// content; `extra` are objects 5, 6, … in order.
std::string stream(const std::string& dict, const std::string& data) {
  // Length counts just the data bytes; the line breaks around them belong to the stream syntax. A
  // wrong count would make the reader look for the end in the wrong place.
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// The resources argument is a complete dictionary, brackets included. Content refers to extra
// objects by fixed number, so the order of that vector matters: its first element is "5 0 R".
std::string onePagePdf(const std::string& content, const std::string& resources,
                       const std::vector<std::string>& extra = {}) {
  std::vector<std::string> objects{
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + resources + " /Contents 4 0 R >>",
      stream("", content)};
  objects.insert(objects.end(), extra.begin(), extra.end());
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // The table needs the byte position of each "n 0 obj" header, so it is noted just before that
    // header is written. The first object sits at 9, right after the version line.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  // One more than the number of objects, because entry 0 is the mandatory head of the free list.
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    std::string number = std::to_string(offset);
    // Table entries have a fixed length of 20 bytes, which is why the offset is padded to ten
    // digits (9 becomes 0000000009) and a space stands before the line break.
    pdf += std::string(10 - number.size(), '0') + number + " 00000 n \n";
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// A single grey pixel of 8 bits, so the data is exactly one byte.
const std::string kImage = stream(
    "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", "\x80");

// The resources text is pasted directly into the form's own dictionary, so it needs a leading
// space and may hold any entry, not just /Resources. One case below relies on that.
std::string form(const std::string& resources, const std::string& content) {
  return stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10]" + resources, content);
}

std::string repeated(const std::string& op, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += op + "\n";
  return out;
}

// A chain of `depth` forms below the page (object 6 first), the last one
// drawing the image (object 5).
std::string nestedImagePdf(int depth) {
  // Level 1 is object 6 and each level names the next object. With depth 3 the chain runs 6, 7, 8,
  // and form 8 draws the image.
  std::vector<std::string> extra{kImage};
  for (int level = 1; level <= depth; ++level) {
    const int next = 6 + level;
    extra.push_back(level < depth ? form(" /Resources << /XObject << /Fx " + std::to_string(next) + " 0 R >> >>",
                                         "/Fx Do")
                                  : form(" /Resources << /XObject << /Im 5 0 R >> >>", "/Im Do"));
  }
  return onePagePdf("/Fx Do", "<< /XObject << /Fx 6 0 R >> >>", extra);
}

// Uses EXPECT because ASSERT only works in functions returning void. If the page cannot be read,
// the failure is recorded and zero counts are returned.
PdfPageContent countPage(const std::string& pdf) {
  const PdfDocument doc(core::byteView(pdf));
  EXPECT_TRUE(doc.opened());
  const auto content = doc.pageContent(0);
  EXPECT_TRUE(content.has_value());
  return content.value_or(PdfPageContent{});
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores. The other numbers are the expected counts.
struct ContentCase {
  const char* name;
  std::string pdf;
  std::int64_t images;
  std::int64_t paths;
};

class PdfContentTest : public ::testing::TestWithParam<ContentCase> {};

TEST_P(PdfContentTest, CountsWhatThePageDraws) {
  const auto& c = GetParam();
  const PdfPageContent content = countPage(c.pdf);
  EXPECT_EQ(content.images, c.images);
  EXPECT_EQ(content.paths, c.paths);
}

std::vector<ContentCase> contentCases() {
  // A single form with one fill, reachable under 250 names. Each drawing adds one path, so the
  // path count shows how many forms were followed: 200, not 250.
  std::vector<std::string> manyForms{form("", "0 0 1 1 re f")};
  std::string manyFormNames;
  std::string manyFormsDrawn;
  for (int i = 0; i < 250; ++i) {
    manyFormNames += "/F" + std::to_string(i) + " 5 0 R ";
    manyFormsDrawn += "/F" + std::to_string(i) + " Do\n";
  }
  // The painting case has nine operators that fill or stroke; the rectangles ended by n paint
  // nothing and do not count. The form drawing itself is followed for three levels with one fill
  // in each, hence 3, and the depth limit is also what ends the recursion. The form whose
  // resources hold only fonts finds the image through the page's resources. In the last case a
  // PostScript object, an unknown name, a number and a missing operand are all passed over without
  // an error.
  return {
      {"nothing", onePagePdf("", "<< >>"), 0, 0},
      {"painting_operators",
       onePagePdf("0 0 m 1 1 l f F f* S s B B* b b*\n0 0 1 1 re n\n0 0 1 1 re W n\nBT ET", "<< >>"), 0, 9},
      {"one_hundred_fifty_fills", onePagePdf(repeated("0 0 0.1 0.1 re f", 150), "<< >>"), 0, 150},
      {"image_object", onePagePdf("q /Im Do Q", "<< /XObject << /Im 5 0 R >> >>", {kImage}), 1, 0},
      {"inline_image", onePagePdf("q BI /W 2 /H 1 /CS /G /BPC 8 ID \x01\x02 EI Q", "<< >>"), 2, 0},
      {"image_in_three_nested_forms", nestedImagePdf(3), 1, 0},
      {"image_in_four_nested_forms", nestedImagePdf(4), 0, 0},
      {"form_without_resources_uses_its_own_dictionary",
       onePagePdf("/Fx Do", "<< /XObject << /Fx 6 0 R >> >>", {kImage, form(" /XObject << /Im 5 0 R >>", "/Im Do")}),
       1, 0},
      {"form_inherits_the_page_resources",
       onePagePdf("/Fx Do", "<< /XObject << /Fx 6 0 R /Im 5 0 R >> >>",
                  {kImage, form(" /Resources << /Font << >> >>", "/Im Do")}),
       1, 0},
      {"forms_capped_at_two_hundred", onePagePdf(manyFormsDrawn, "<< /XObject << " + manyFormNames + ">> >>", manyForms),
       0, 200},
      {"form_drawing_itself", onePagePdf("/Fx Do", "<< /XObject << /Fx 5 0 R >> >>",
                                         {form(" /Resources << /XObject << /Fx 5 0 R >> >>", "/Fx Do 0 0 1 1 re f")}),
       0, 3},
      {"other_subtype_and_unknown_name",
       onePagePdf("/Ps Do /Missing Do 12 Do Do", "<< /XObject << /Ps 5 0 R >> >>",
                  {stream("/Type /XObject /Subtype /PS", "")}),
       0, 0},
  };
}

INSTANTIATE_TEST_SUITE_P(Pages, PdfContentTest, ::testing::ValuesIn(contentCases()),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(PdfContentTest, DamagedContentCountsWhatCameBeforeTheDamage) {
  // A content stream that ends inside a string: the fills before it count.
  const PdfPageContent content = countPage(onePagePdf("0 0 1 1 re f\n0 0 1 1 re S\n(unterminated", "<< >>"));
  // The fill and the stroke both count, although the broken string follows them.
  EXPECT_EQ(content.paths, 2);
}

// OCR is off, so text and page kinds come from the PDF itself and not from recognised images.
LocalDocumentResult extract(const std::string& pdf) {
  LocalDocumentExtractionOptions options;
  options.fileName = "tekening.pdf";
  options.ocr = LocalOCRMode::off;
  return LocalDocumentExtractor::extractData(core::byteView(pdf), options);
}

// An entry without surrounding brackets, so that textPage can place more resources beside it.
// Helvetica is one of the standard PDF fonts and needs no embedded font file.
const std::string kFont = "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>";

// The text goes unescaped into a PDF string, so parentheses and backslashes must be escaped by the
// caller. Further resources need a leading space.
std::string textPage(const std::string& text, const std::string& drawing, const std::string& resources = "",
                     const std::vector<std::string>& extra = {}) {
  return onePagePdf("BT /F1 12 Tf 72 720 Td (" + text + ") Tj ET\n" + drawing, "<< " + kFont + resources + " >>",
                    extra);
}

TEST(PdfContentTest, ThinPageWithManyTinyPathsIsAScan) {
  // Text drawn as 150 specks: too little ink for a rendering to notice, but
  // the painting operators say it is a drawn page.
  const auto r = extract(textPage("Tekening van de aanbouw", repeated("0 0 0.1 0.1 re f", 150)));
  ASSERT_EQ(r.pages.size(), 1U);
  EXPECT_EQ(r.pages[0].kind, PDFPageKind::scan);
}

TEST(PdfContentTest, ThinPageWithFewPathsIsEmptyAndWithAnImageMixed) {
  const std::string text24 = "Tekening van de aanbouw";  // 20 non-blank characters
  // One path fewer than in the test above, 149 against 150, and the thin page is no longer a scan.
  // The two tests together fix that limit.
  EXPECT_EQ(extract(textPage(text24 + " ABC", repeated("0 0 0.1 0.1 re f", 149))).pages.at(0).kind,
            PDFPageKind::empty);
  // 29 non-blank characters and no painted paths, so the image is what makes this page mixed.
  const std::string text30 = "Plattegrond van de nieuwe aanbouw";
  EXPECT_EQ(
      extract(textPage(text30, "q 10 0 0 10 0 0 cm /Im Do Q", " /XObject << /Im 5 0 R >>", {kImage})).pages.at(0).kind,
      PDFPageKind::mixed);
}

// A page of a few words counts as empty, but its words are text: no
// warning that the PDF has no text layer beside them.
TEST(PdfContentTest, NoTextLayerIsSaidOnlyWithoutText) {
  // The sentence is matched in full. Keep it equal to the extractor's wording, or the check below
  // can no longer notice the warning.
  const auto hasNoLayerWarning = [](const LocalDocumentResult& r) {
    return std::any_of(r.warnings.begin(), r.warnings.end(),
                       [](const std::string& w) { return w == "De PDF bevat geen tekstlaag en geen afbeeldingen."; });
  };
  const auto words = extract(textPage("Hallo", ""));
  EXPECT_EQ(words.pages.at(0).kind, PDFPageKind::empty);
  EXPECT_NE(words.text.find("Hallo"), std::string::npos);
  EXPECT_FALSE(hasNoLayerWarning(words));
}

TEST(PdfTextTest, TextBeyondAsciiComesOutAsUtf8) {
  // WinAnsi's é (two bytes of UTF-8) and € (three), and a character the
  // font's ToUnicode map gives outside the basic plane (four; a surrogate
  // pair inside poppler).
  const std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
      "1 begincodespacerange <00> <FF> endcodespacerange\n"
      "1 beginbfchar <41> <D83DDE00> endbfchar\n"
      "endcmap CMapName currentdict /CMap defineresource pop end end";
  // The doubled backslashes leave the octal codes for the PDF reader: 351 is é and 200 is € in
  // WinAnsi. The ToUnicode map covers only code 41, the letter A, so the other characters must
  // still come from the font's encoding.
  const std::string pdf = onePagePdf(
      "BT /F1 12 Tf 72 720 Td (caf\\351 \\200 A) Tj ET",
      "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding "
      "/ToUnicode 5 0 R >> >> >>",
      {stream("", cmap)});
  // The surrogate pair D83D DE00 is U+1F600, which UTF-8 writes as the last four bytes here.
  // Encoding the halves separately would give six invalid bytes.
  const std::string expected = "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80";
  const PdfDocument doc(core::byteView(pdf));
  ASSERT_TRUE(doc.opened());
  for (const auto layout : {CORVANE_PDF_TEXT_READING, CORVANE_PDF_TEXT_PHYSICAL}) {
    const auto text = doc.pageText(0, layout);
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find(expected), std::string::npos) << *text;
  }
  EXPECT_NE(extract(pdf).text.find(expected), std::string::npos);
}

// A PDF of `pages` pages, page n saying "Pagina n van het verslag".
std::string manyPagesPdf(int pages) {
  // Object 2, the page tree, stays empty until the page numbers are known. Object 3 is the font
  // shared by the pages.
  std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", "",
                                   "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string kids;
  for (int p = 0; p < pages; ++p) {
    // Pages and their contents alternate from object 4 on: with p counted from 0, the page is 4 +
    // 2p and its content 5 + 2p, so the third page is object 8 with content 9. The pushes below
    // must keep this order.
    kids += std::to_string(4 + 2 * p) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> "
                      "/Contents " +
                      std::to_string(5 + 2 * p) + " 0 R >>");
    objects.push_back(stream("", "BT /F1 12 Tf 72 720 Td (Pagina " + std::to_string(p + 1) + " van het verslag) Tj ET"));
  }
  // Must be filled in before the objects are written out, since the offsets depend on its length.
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    std::string number = std::to_string(offset);
    pdf += std::string(10 - number.size(), '0') + number + " 00000 n \n";
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

TEST(PdfTextTest, PagesReadTogetherKeepTheirOwnTextAndOrder) {
  // Few pages are read by one thread, many by several at once.
  for (const int pages : {3, 70}) {
    // Names the page count in a failure message, as both rounds run the same checks.
    SCOPED_TRACE(pages);
    const auto r = extract(manyPagesPdf(pages));
    ASSERT_EQ(r.pages.size(), static_cast<std::size_t>(pages));
    std::string expected;
    for (int p = 1; p <= pages; ++p) {
      EXPECT_EQ(r.pages[static_cast<std::size_t>(p - 1)].page, p);
      // A page's own text keeps its two closing line breaks. The document text drops them, puts a
      // numbered line above each page and joins pages with one blank line.
      EXPECT_EQ(r.pages[static_cast<std::size_t>(p - 1)].text, "Pagina " + std::to_string(p) + " van het verslag\n\n");
      if (p > 1) expected += "\n\n";
      expected += "--- Pagina " + std::to_string(p) + " ---\nPagina " + std::to_string(p) + " van het verslag";
    }
    EXPECT_EQ(r.text, expected);
  }
}

TEST(PdfTextTest, AStopWhilePagesAreReadEndsTheReading) {
  std::stop_source stop;
  LocalDocumentExtractionOptions options;
  options.fileName = "verslag.pdf";
  options.ocr = LocalOCRMode::off;
  options.stop = stop.get_token();
  // The first progress report asks for the stop, so it arrives once extraction is under way and
  // not before the call. Later reports may ask again; request_stop can be repeated and called from
  // several threads.
  options.onProgress = [&](const LocalDocumentProgress&) { stop.request_stop(); };
  const std::string pdf = manyPagesPdf(70);
  // A stopped extraction must end in an exception, not in a result that holds only some of the
  // pages.
  EXPECT_THROW(LocalDocumentExtractor::extractData(core::byteView(pdf), options), core::CancelledError);
}

}  // namespace
}  // namespace corvane::documents
