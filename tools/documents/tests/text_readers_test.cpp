/*
 * Feeds small HTML, plain text and RTF inputs to their readers and compares the resulting text.
 * The HTML and RTF converters return a string, while the page readers add pages and warnings to an
 * Extraction, so each of those checks starts with a fresh one.
 */
#include <gtest/gtest.h>

#include "corvane/documents/document_extractor.h"
#include "../src/readers.h"
#include "../src/rtf_reader.h"
#include "zip_writer.h"

namespace corvane::documents {
namespace {

struct HtmlCase {
  const char* html;
  const char* text;
};

class HtmlTextTest : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(HtmlTextTest, Converts) { EXPECT_EQ(readers::htmlText(GetParam().html), GetParam().text); }

// An opening p becomes a space and its closing tag a line break. &amp; is decoded before &lt;, so
// &amp;lt; ends as "<". A tag runs from "<" to the next ">" with something in between: "< 2 <>" is
// removed as one tag, but a bare "<>" stays.
INSTANTIATE_TEST_SUITE_P(Cases, HtmlTextTest,
                         ::testing::Values(HtmlCase{"<SCRIPT>var a = 1;</SCRIPT>Tekst", " Tekst"},
                                           HtmlCase{"<style>p{}</style>x", " x"},
                                           HtmlCase{"een<br/>twee", "een\ntwee"},
                                           HtmlCase{"een<BR >twee", "een\ntwee"},
                                           HtmlCase{"<p>a</p><p>b</p>", " a\n b\n"},
                                           HtmlCase{"&amp;lt;", "<"},
                                           HtmlCase{"a&nbsp;&quot;b&#39;", "a &quot;b&#39;"},
                                           HtmlCase{"a\n\n  \n \n\nb", "a\n\nb"},
                                           HtmlCase{"a \t  b", "a b"},
                                           HtmlCase{"<h2>T</h2>x", " T\nx"},
                                           HtmlCase{"1 < 2 <> 3", "1 3"},
                                           HtmlCase{"a <> b", "a <> b"}),
                         [](const auto& param) { return "case" + std::to_string(param.index); });

TEST(PlainTextTest, ByteOrderMarkAndInvalidBytes) {
  Extraction e{LocalDocumentExtractionOptions{}};
  readers::readPlainText(testing::view("\xEF\xBB\xBFhallo"), ".txt", e);
  EXPECT_EQ(e.pages.at(0).text, "hallo");
  Extraction latin{LocalDocumentExtractionOptions{}};
  // A lone E9 is not valid UTF-8. It becomes U+FFFD, the bytes EF BF BD, and is not taken for a
  // Latin-1 letter.
  readers::readPlainText(testing::view("caf\xE9"), ".txt", latin);
  EXPECT_EQ(latin.pages.at(0).text, "caf\xEF\xBF\xBD");
  EXPECT_EQ(latin.pages.at(0).source, LocalPageSource::plainText);
}

TEST(RtfTest, ReadsTextAndSkipsTablesAndPictures) {
  const std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Times New Roman;}}{\\colortbl;\\red0\\green0\\blue0;}"
      "{\\*\\generator Writer}{\\info{\\title Titel}}\r\n"
      "\\pard Hallo {\\b vet} caf\\'e9 \\u8364? en\\par\r\n"
      "{\\pict\\pngblip 89504e47}tweede\\line regel\\tab x\\par}";
  EXPECT_EQ(rtfPlainText(rtf), "Hallo vet caf\xC3\xA9 \xE2\x82\xAC en\ntweede\nregel\tx\n");
}

TEST(RtfTest, DamagedInputIsUnreadable) {
  Extraction e{LocalDocumentExtractionOptions{}};
  try {
    readers::readRichText(testing::view("not rtf at all"), e);
    FAIL();
  } catch (const LocalDocumentError& err) {
    EXPECT_EQ(err.code(), LocalDocumentErrorCode::unreadable);
    EXPECT_EQ(err.message().rfind("Dit document kan niet worden geopend: ", 0), 0U);
  }
  EXPECT_TRUE(e.pages.empty());
  // These groups are nested 5,000 deep and not closed, which must end in an RtfError.
  std::string deep = "{\\rtf1 ";
  for (int i = 0; i < 5000; ++i) deep += "{";
  EXPECT_THROW(rtfPlainText(deep), RtfError);
}

TEST(RtfTest, PageCarriesTheVisualWarning) {
  Extraction e{LocalDocumentExtractionOptions{}};
  readers::readRichText(testing::view("{\\rtf1 a\\par\\par\\par\\par b   \\par}"), e);
  ASSERT_EQ(e.pages.size(), 1U);
  // Four paragraph ends shrink to one blank line, and the white space at the end is trimmed.
  EXPECT_EQ(e.pages[0].text, "a\n\nb");
  EXPECT_EQ(e.pages[0].source, LocalPageSource::office);
  EXPECT_EQ(e.warnings.at(0), readers::kVisualNotReviewed);
}

}  // namespace
}  // namespace corvane::documents
