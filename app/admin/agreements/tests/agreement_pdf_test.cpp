// The agreement document: A4 pages of our own layout, read back with the
// PDF tools (pdfinfo, pdftotext, pdfimages) to see the pages, the texts in
// their order and the pictures with the size they were drawn at.
#include "admin/agreements/agreement_pdf.h"

#include <gtest/gtest.h>

#include <fstream>
#include <algorithm>
#include <regex>
#include <sstream>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include "corvane/core/base64.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::app::admin::agreements {
namespace {

using core::JSONValue;

// Gives a white PNG of the asked pixel size, with a black stroke across its middle unless `line`
// is false. A 300 x 160 picture gets the stroke from (10, 80) to (290, 80). ARGB32 keeps an alpha
// channel, which a PDF can hold as a separate soft mask.
QByteArray pngOf(int width, int height, bool line = true) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(Qt::white);
  if (line) {
    // The painter lives in this inner block so that it has ended before the image is encoded
    // below.
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 2));
    painter.drawLine(10, height / 2, width - 10, height / 2);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

std::string dataLink(const QByteArray& png) { return "data:image/png;base64," + png.toBase64().toStdString(); }

// GoogleTest builds a new fixture for each test, so the temporary folder and its file are not
// shared between tests.
class AgreementPdfTest : public ::testing::Test {
 protected:
  // Runs a poppler tool on the PDF and returns what it printed.
  std::string tool(const QString& program, QStringList arguments, const QByteArray& pdf) {
    // The name is fixed, so a later call overwrites the PDF of an earlier one. The stream is a
    // temporary: it is flushed and closed at the end of its statement, before the tool starts
    // reading.
    const auto file = temp.path() / "agreement.pdf";
    std::ofstream(file, std::ios::binary).write(pdf.constData(), pdf.size());
    arguments << QString::fromStdString(file.string());
    // Without "-" as the output, which must follow the input file, pdftotext writes a text file
    // and prints nothing.
    if (program == "pdftotext") arguments << "-";
    QProcess process;
    process.start(program, arguments);
    // A tool that is not installed fails here too. The checks do not stop the helper, so the
    // caller still gets whatever was printed.
    EXPECT_TRUE(process.waitForFinished(20000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput().toStdString();
  }
  // -layout keeps the arrangement on the page, so a label and its answer can be sought as one
  // line.
  std::string text(const QByteArray& pdf) { return tool("pdftotext", {"-layout"}, pdf); }
  int pages(const QByteArray& pdf) {
    std::smatch match;
    const std::string info = tool("pdfinfo", {}, pdf);
    // The -1 fails every comparison the tests make with a page count.
    if (!std::regex_search(info, match, std::regex(R"(Pages:\s+(\d+))"))) return -1;
    return std::stoi(match[1]);
  }
  // The rows of `pdfimages -list` after its two header lines.
  std::vector<std::vector<std::string>> images(const QByteArray& pdf) {
    // Rows are split at white space, so the object number and its generation take two places: [2]
    // is the type, [3] and [4] the width and height in pixels, [12] and [13] the horizontal and
    // vertical ppi.
    std::istringstream lines(tool("pdfimages", {"-list"}, pdf));
    std::vector<std::vector<std::string>> rows;
    std::string line;
    for (int i = 0; std::getline(lines, line); ++i) {
      if (i < 2 || line.empty()) continue;
      std::istringstream words(line);
      std::vector<std::string> row;
      for (std::string word; words >> word;) row.push_back(word);
      // A soft mask (the alpha of a picture) is no picture of its own.
      if (row.size() > 2 && row[2] == "smask") continue;
      rows.push_back(row);
    }
    return rows;
  }

  // `elements` is the text of a whole JSON array, brackets included. It becomes the only page of
  // the definition.
  JSONValue definition(const std::string& elements) {
    return JSONValue::parse(R"({"title": {"nl": "Verwerkersovereenkomst {organisatie}", "en": "Processing agreement"},
        "pages": [{"elements": )" + elements + "}]}");
  }

  const QByteArray signature = pngOf(300, 160);
  corvane::testing::TempDir temp;
};

// Only "organisatie" is required. The title of the date is one plain string instead of a text per
// language.
const char* kElements = R"([
  {"type": "html", "name": "intro", "html": {"nl": "<p>Deze overeenkomst geldt voor <b>{organisatie}</b>.</p>",
                                              "en": "<p>This agreement binds {organisatie}.</p>"}},
  {"type": "text", "name": "organisatie", "title": {"nl": "Organisatie", "en": "Organisation"}, "isRequired": true},
  {"type": "text", "name": "ingangsdatum", "title": "Ingangsdatum", "inputType": "date"},
  {"type": "signaturepad", "name": "handtekening", "title": "Handtekening bestuurder"}])";

TEST_F(AgreementPdfTest, ASignedAgreementIsAnA4DocumentWithItsTextsAndSignature) {
  // The answer holds <, & and >, which would vanish or change the text if it were put into the
  // HTML unescaped.
  const AgreementAnswers answers{{"organisatie", "De Linde <&>"}, {"ingangsdatum", "2024-03-05"}};
  // The locale carries a region here, and the Dutch texts under "nl" are still expected.
  const QByteArray pdf = renderAgreementPDF(definition(kElements), answers, signature, "nl_NL");
  ASSERT_TRUE(pdf.startsWith("%PDF-"));
  EXPECT_NE(tool("pdfinfo", {}, pdf).find("595 x 842 pts (A4)"), std::string::npos);
  EXPECT_EQ(pages(pdf), 1);
  const std::string shown = text(pdf);
  // A missing part gives npos, the largest value, which would satisfy the right side of the order
  // checks below. The ASSERTs on presence therefore come first.
  const auto at = [&](const std::string& part) { return shown.find(part); };
  // The title first (its placeholder filled), then the blocks in order; the
  // answer's markup characters show as typed.
  ASSERT_NE(at("Verwerkersovereenkomst De Linde <&>"), std::string::npos) << shown;
  ASSERT_NE(at("Deze overeenkomst geldt voor De Linde <&>."), std::string::npos) << shown;
  ASSERT_NE(at("Organisatie: De Linde <&>"), std::string::npos) << shown;
  ASSERT_NE(at("Ingangsdatum: 2024-03-05"), std::string::npos) << shown;
  ASSERT_NE(at("Handtekening bestuurder"), std::string::npos) << shown;
  EXPECT_LT(at("Verwerkersovereenkomst"), at("Deze overeenkomst"));
  EXPECT_LT(at("Deze overeenkomst"), at("Organisatie:"));
  EXPECT_LT(at("Ingangsdatum:"), at("Handtekening"));
  // The signature, drawn at its own size (300 points wide: 72 ppi).
  const auto pictures = images(pdf);
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0][3], "300");
  EXPECT_EQ(pictures[0][12], "72");

  // English texts for an English reader.
  const std::string english = text(renderAgreementPDF(definition(kElements), answers, signature, "en"));
  EXPECT_NE(english.find("Processing agreement"), std::string::npos) << english;
  EXPECT_NE(english.find("Organisation: De Linde"), std::string::npos) << english;
}

TEST_F(AgreementPdfTest, ALongAgreementGoesOnOverPagesInOrderWithoutLosingALine) {
  std::string blocks = "[";
  for (int i = 1; i <= 60; ++i)
    blocks += R"({"type": "html", "name": "p)" + std::to_string(i) + R"(", "html": "<p>Artikel )" + std::to_string(i) +
              R"( van de overeenkomst beschrijft de verwerking van persoonsgegevens door de verwerker in opdracht van de school en eindigt hier.</p>"},)";
  // Each article ends with a comma, so the signature pad must come last to close the array.
  blocks += R"({"type": "signaturepad", "name": "s", "title": "Handtekening"}])";
  const QByteArray pdf = renderAgreementPDF(definition(blocks), {}, signature, "nl");
  ASSERT_GT(pages(pdf), 1);
  const std::string shown = tool("pdftotext", {}, pdf);
  // Line wraps and the form feeds between pages can fall inside a sentence, so each run of them
  // becomes one space. `shown` stays as it was, because its form feeds are counted below.
  std::string flat = std::regex_replace(shown, std::regex(R"([\s\f]+)"), " ");
  std::size_t previous = 0;
  for (int i = 1; i <= 60; ++i) {
    // The word after the number keeps "Artikel 1" from matching "Artikel 10".
    const std::string article = "Artikel " + std::to_string(i) + " van";
    const auto at = flat.find(article);
    ASSERT_NE(at, std::string::npos) << article;
    // This holds for the first article too, since the title stands before it.
    EXPECT_GT(at, previous) << article;
    previous = at;
    // A second find would mean a line repeated across a page break.
    EXPECT_EQ(flat.find(article, at + 1), std::string::npos) << article << " twice";
  }
  EXPECT_EQ(std::count(flat.begin(), flat.end(), 'e') > 0, true);
  // Every article ends on some page: no line was cut away at a page end.
  EXPECT_EQ(static_cast<int>(std::count(shown.begin(), shown.end(), '\f')), pages(pdf));
  const std::string ending = "eindigt hier.";
  // Every article closes with this phrase once: 59 would mean a lost last line, 61 a repeated one.
  std::size_t endings = 0;
  for (auto at = flat.find(ending); at != std::string::npos; at = flat.find(ending, at + 1)) ++endings;
  EXPECT_EQ(endings, 60u);
}

TEST_F(AgreementPdfTest, PicturesAreDrawnAtMostThreeHundredFiftyByTwoHundredPoints) {
  // The ppi is pixels / points x 72. 600 pixels on 350 points give 123.4, listed as 123, and the
  // height shrinks in proportion. In the second case the width is within its limit and stays 100
  // points (72 ppi), while 1000 pixels on 200 points give 360, so the proportions are not kept.
  const struct {
    int width, height;
    const char* xPpi;
    const char* yPpi;
  } cases[] = {
      {600, 160, "123", "123"},  // 350 x 93.3 points
      {100, 1000, "72", "360"},  // 100 x 200 points
  };
  for (const auto& c : cases) {
    // Of the three pictures only the embedded PNG can be drawn. The web address and the JPEG link
    // must be passed over without failing the document.
    const std::string elements = R"([{"type": "image", "name": "logo", "imageLink": ")" + dataLink(pngOf(c.width, c.height)) +
                                 R"("}, {"type": "image", "name": "web", "imageLink": "https://example.org/logo.png"},
        {"type": "image", "name": "jpeg", "imageLink": "data:image/jpeg;base64,AAAA"},
        {"type": "signaturepad", "name": "s"}])";
    const auto pictures = images(renderAgreementPDF(definition(elements), {}, signature, "nl"));
    ASSERT_EQ(pictures.size(), 2u) << c.width;  // the picture and the signature
    // The full pixel width is still there: the limit changes the drawn size, not the stored
    // picture.
    EXPECT_EQ(pictures[0][3], std::to_string(c.width));
    EXPECT_EQ(pictures[0][12], c.xPpi) << c.width;
    EXPECT_EQ(pictures[0][13], c.yPpi) << c.width;
  }
}

// An HTML block comes from the school's records: a picture of this computer
// it names (by its path or a file address) never reaches the signed PDF; a
// picture the HTML holds itself still does.
TEST_F(AgreementPdfTest, AnHtmlBlockNamingALocalPictureDrawsNoneOfIt) {
  // Each picture in this test has its own size, so the sizes alone tell which ones reached the
  // PDF.
  QImage secret(37, 23, QImage::Format_RGB32);
  secret.fill(qRgb(255, 0, 255));
  const std::string picture = (temp.path() / "secret.png").string();
  ASSERT_TRUE(secret.save(QString::fromStdString(picture), "PNG"));
  const std::string elements = R"([{"type": "html", "name": "a", "html": "<p>Voor</p><img src=\")" + picture +
                               R"(\"><img src=\"file://)" + picture + R"(\"><img src=\")" + dataLink(pngOf(41, 29)) +
                               R"(\"><p>Na</p>"},
      {"type": "signaturepad", "name": "s"}])";
  const QByteArray pdf = renderAgreementPDF(definition(elements), {}, signature, "nl");
  std::vector<std::string> sizes;
  for (const auto& row : images(pdf)) {
    ASSERT_GT(row.size(), 4u);
    sizes.push_back(row[3] + "x" + row[4]);
  }
  // Comparing the whole list checks the number and the order as well.
  EXPECT_EQ(sizes, (std::vector<std::string>{"41x29", "300x160"}));  // never 37x23
  const std::string shown = text(pdf);
  EXPECT_NE(shown.find("Voor"), std::string::npos);
  EXPECT_NE(shown.find("Na"), std::string::npos);
  // Asks the document itself as well: resource() turns to the document's loader for an address it
  // does not hold yet, so a loader that reads local files would show here.
  const auto document = agreementAttributedText("<img src=\"" + picture + "\">");
  EXPECT_FALSE(document->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(QString::fromStdString(picture)))
                   .isValid());
}

TEST_F(AgreementPdfTest, NothingIsMadeOfAnIncompleteAgreementOrAnUnreadableSignature) {
  const auto form = definition(kElements);
  const QByteArray png = signature;
  // Each case lacks one thing and is otherwise complete, so the failure can only come from that.
  // The last signature is not empty, yet has no image behind its header, so a check for emptiness
  // alone would let it through.
  const struct {
    const char* name;
    JSONValue definition;
    AgreementAnswers answers;
    QByteArray signature;
  } cases[] = {
      {"no pages", JSONValue::parse(R"({"title": "x", "elements": []})"), {{"organisatie", "x"}}, png},
      {"required answer missing", form, {}, png},
      {"no signature", form, {{"organisatie", "x"}}, QByteArray()},
      {"a PNG header only", form, {{"organisatie", "x"}}, QByteArray("\x89PNG\r\n\x1a\n\x01", 9)},
  };
  for (const auto& c : cases)
    EXPECT_THROW(renderAgreementPDF(c.definition, c.answers, c.signature, "nl"), foundation::FileFailure) << c.name;
}

TEST_F(AgreementPdfTest, ABlockTallerThanAPageStillEnds) {
  // At 900 points the letter is taller than the 842 points of an A4 page, so no page break can
  // make it fit. The renderer must still move on and reach the paragraph after it.
  const std::string elements = R"([{"type": "html", "name": "big", "html": "<p style='font-size:900pt'>X</p><p>na</p>"},
      {"type": "signaturepad", "name": "s"}])";
  const QByteArray pdf = renderAgreementPDF(definition(elements), {}, signature, "nl");
  EXPECT_GE(pages(pdf), 2);
  EXPECT_NE(text(pdf).find("na"), std::string::npos);
}

TEST_F(AgreementPdfTest, HtmlBlocksCarryTheAgreementStyle) {
  const auto document = agreementAttributedText("<p>Tekst</p>");
  EXPECT_EQ(document->toPlainText(), "Tekst");
  QTextCursor cursor(document.get());
  // charFormat() describes the character before the cursor, here the "T".
  cursor.setPosition(1);
  const QTextCharFormat format = cursor.charFormat();
  EXPECT_DOUBLE_EQ(format.fontPointSize(), 11.0);
  EXPECT_TRUE(format.fontFamilies().toStringList().contains("Arial"));
  // Markup without any text shows as the text it is.
  EXPECT_TRUE(agreementRichText("<!-- nur -->").startsWith("<p>"));
  EXPECT_TRUE(agreementRichText("<p>a</p>").contains(QString::fromUtf8(kAgreementStyle.data(), kAgreementStyle.size())));
}

}  // namespace
}  // namespace corvane::app::admin::agreements
