/*
 * Checks the RTF that richRtf writes for a list of runs, mostly by searching for the exact groups
 * expected from a piece of markdown. The table cases also verify that the document is closed
 * properly, whatever the runs hold. The remaining tests cover the empty document, damaged text in
 * a hand-made run, and the RTF placed on the clipboard beside the other formats.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "rendering/rtf_writer.h"

namespace corvane::rendering {
namespace {

struct RtfCase {
  const char* name;
  const char* markdown;
  // Each piece is searched for on its own, so their order is not checked. Where order matters, one
  // piece spans both runs and the \par between them.
  std::vector<const char*> contains;
};

class RichRtf : public ::testing::TestWithParam<RtfCase> {};

// The body after the header, so the cases read as what the runs became.
std::string body(const std::string& rtf) {
  // The header ends with these default settings. Without this cut a piece could match inside the
  // font table; if the marker is absent the whole text is returned, so the failure message still
  // shows it.
  const auto start = rtf.find("\\pard\\plain\\f0\\fs26 ");
  return start == std::string::npos ? rtf : rtf.substr(start);
}

TEST_P(RichRtf, WritesTheRuns) {
  const std::string rtf = richRtf(markdownRichText(GetParam().markdown));
  ASSERT_TRUE(rtf.starts_with("{\\rtf1\\ansi")) << rtf;
  ASSERT_TRUE(rtf.ends_with("}")) << rtf;
  for (const char* piece : GetParam().contains) EXPECT_NE(body(rtf).find(piece), std::string::npos) << piece << "\n" << rtf;
  // Groups balance: every unescaped brace opens or closes one.
  int depth = 0;
  for (std::size_t i = 0; i < rtf.size(); ++i) {
    // A backslash takes the next character with it, so \{ and \} in the text are not counted as
    // groups.
    if (rtf[i] == '\\') {
      ++i;
      continue;
    }
    if (rtf[i] == '{') ++depth;
    if (rtf[i] == '}') --depth;
    // Checked at each step, because "}{" would also end at zero.
    ASSERT_GE(depth, 0) << rtf;
  }
  EXPECT_EQ(depth, 0) << rtf;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RichRtf,
    ::testing::Values(
        RtfCase{"Paragraph", "Hello", {"{\\f0\\fs26 Hello}"}},
        RtfCase{"BoldAndItalic", "a **b** *c*", {"{\\f0\\fs26 a }", "{\\f0\\fs26\\b b}", "{\\f0\\fs26\\i c}"}},
        RtfCase{"HeadingThenParagraph", "# Title\n\nText", {"{\\f0\\fs44\\b Title}\\par\n{\\f0\\fs26 Text}"}},
        RtfCase{"InlineCode", "run `x()`", {"{\\f1\\fs26 x()}"}},
        RtfCase{"CodeBlockKeepsLines", "```\na\nb\n```", {"{\\f1\\fs24 a\\line b}"}},
        RtfCase{"Bullets", "- a\n- b", {"{\\f0\\fs26 \\u8226? a}\\par\n{\\f0\\fs26 \\u8226? b}"}},
        RtfCase{"Numbers", "1. a\n2. b", {"{\\f0\\fs26 1. a}\\par\n{\\f0\\fs26 2. b}"}},
        RtfCase{"Link",
                "see [site](https://x.org/a?b=\"c\")",
                {"{\\field{\\*\\fldinst{HYPERLINK \"https://x.org/a?b=\\\\\"c\\\\\"\"}}{\\fldrslt{\\ul\\cf1{\\f0\\fs26 site}}}}"}},
        RtfCase{"EscapesRtfCharacters", "a \\\\ {b}", {"{\\f0\\fs26 a \\\\ \\{b\\}}"}},
        RtfCase{"UnicodeAsUtf16", "Grüße 😀", {"Gr\\u252?\\u223?e \\u-10179?\\u-8704?"}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(RichRtfDocument, EmptyAnswerIsAnEmptyDocument) {
  EXPECT_EQ(richRtf({}), "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Helvetica;}"
                         "{\\f1\\fmodern\\fcharset0 Courier;}}{\\colortbl;\\red0\\green0\\blue238;}\\pard\\plain\\f0\\fs26 }");
}

TEST(RichRtfDocument, InvalidUtf8AndControlCharactersDoNotBreakTheDocument) {
  RichRun run;
  // The literal is split because \x01b would be read as one hex escape. The byte 0xFF is not UTF-8
  // and becomes U+FFFD, written as 65533 - 65536 = -3; the control character 0x01 vanishes and the
  // tab becomes \tab.
  run.text = std::string("a\xff\x01" "b\tc", 6);
  const std::string rtf = richRtf({run});
  EXPECT_NE(rtf.find("a\\u-3?b\\tab c"), std::string::npos) << rtf;
}

TEST(RichText, CopyPutsRtfBesideMarkdownAndHtml) {
  copyMarkdownToClipboard("Hello **world**");
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->text(), "Hello **world**");
  EXPECT_TRUE(data->hasHtml());
  EXPECT_TRUE(data->data("text/rtf").contains("{\\f0\\fs26\\b world}"));
}

}  // namespace
}  // namespace corvane::rendering
