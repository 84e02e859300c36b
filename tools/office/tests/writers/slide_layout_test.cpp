/*
 * Checks the slide writer from the smallest steps up: text measurement and wrapping, single
 * shapes, content slides filled from a moving cursor, then whole decks built from Markdown. Shapes
 * are strings of slide XML, so the tests search them for fragments and read positions back with
 * frameOf(). fresh() gives a writer to drive by hand, while built() runs a whole document through
 * one. Many checks index into a slide's shape list, where a content slide starts with its title,
 * rule, footer line and number, so a change in drawing order breaks them.
 */
#include <gtest/gtest.h>

#include <regex>

#include "corvane/core/base64.h"
#include "corvane/office/package/xml.h"
#include "corvane/office/package/zip_package.h"
#include "corvane/office/writers/pptx_writer.h"
#include "corvane/office/writers/slide_text.h"
#include "writers_test_support.h"

namespace corvane::office {
namespace {

// Cases are named by their place in the table.
const auto kCaseName = [](const auto& info) { return "case" + std::to_string(info.index); };

// The search goes on one character after each hit, so overlapping matches would count as well. The
// tags and names counted in these tests cannot overlap themselves.
std::size_t occurrences(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (auto p = text.find(piece); p != std::string::npos; p = text.find(piece, p + 1)) ++n;
  return n;
}
bool has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// Position and size in EMU, 914400 to the inch. The stream operator below lets a failed EXPECT_EQ
// print the four numbers.
struct Frame {
  std::int64_t x, y, cx, cy;
  bool operator==(const Frame&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Frame& f) {
  return os << f.x << "," << f.y << " " << f.cx << "x" << f.cy;
}
// The offset and extent of one shape's transform.
Frame frameOf(const std::string& shape) {
  // The offset must be directly followed by the extent, with the attributes in this order, and the
  // first such pair in the string is taken. Being static, the pattern is compiled once.
  static const std::regex r(R"re(<a:off x="(-?\d+)" y="(-?\d+)"/><a:ext cx="(-?\d+)" cy="(-?\d+)"/>)re");
  std::smatch m;
  // The writer puts out negative sizes as 0, so a frame with size -1 can only mean that no
  // transform was found.
  if (!std::regex_search(shape, m, r)) return {-1, -1, -1, -1};
  return {std::stoll(m[1]), std::stoll(m[2]), std::stoll(m[3]), std::stoll(m[4])};
}
// A search in the joined text tells that something is on the slide, not in which shape. Tests that
// need the shape use its index.
std::string allShapes(const PptxWriter::Slide& s) {
  std::string out;
  for (const auto& shape : s.shapes) out += shape;
  return out;
}
SlideRun plain(std::string text) {
  SlideRun r;
  r.text = std::move(text);
  return r;
}
PptxWriter fresh() { return PptxWriter({}, std::nullopt, "Corvane"); }
PptxWriter built(const std::string& markdown) {
  PptxWriter w = fresh();
  w.build(markdown);
  return w;
}
std::string imageMarkdown() {
  // The picture travels inside the Markdown as a data URI, so the deck refers to no outside file.
  // The alt text comes back as the picture's description.
  return "![Kaart](data:image/png;base64," + core::base64Encode(testing::writersData("small.png")) + ")";
}

// ---- Text measurement ----

struct WrapCase {
  std::string text;
  // Line width in the units of characterUnits(), where a space counts 1, an M 1.7 and a Chinese
  // character 2.
  long units;
  std::vector<std::string> lines;
};

class WrapText : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapText, BreaksAtWordsAndInsideLongWords) {
  EXPECT_EQ(wrapText(GetParam().text, GetParam().units), GetParam().lines);
}

// Three M take 5.1 of 6 units and a fourth would make 6.8, so it wraps. "een twee" fills 8 units
// exactly, but with "drie" behind it the space after "twee" counts too, which makes 9, and each
// word gets its own line. Spaces at the end of a line are not returned. A word too long for a line
// starts on a new one and is cut there.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrapText,
    ::testing::Values(WrapCase{"MMMM", 6, {"MMM", "M"}}, WrapCase{"", 10, {""}},
                      WrapCase{"a\n\nb", 10, {"a", "", "b"}}, WrapCase{"ab cdefghijkl", 5, {"ab", "cdefg", "hijkl"}},
                      WrapCase{"een twee drie", 8, {"een", "twee", "drie"}},
                      WrapCase{"een twee", 8, {"een twee"}},
                      WrapCase{"\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD", 4, {"\xE4\xB8\xAD\xE4\xB8\xAD", "\xE4\xB8\xAD"}},
                      WrapCase{"trailing   ", 20, {"trailing"}}),
    kCaseName);

TEST(SlideText, CharacterUnits) {
  EXPECT_DOUBLE_EQ(characterUnits("M"), 1.7);
  EXPECT_DOUBLE_EQ(characterUnits("@"), 1.7);
  // A capital A is 1.35 units. The product is compared with a tolerance of a few last digits,
  // since 1.35 has no exact binary form.
  EXPECT_DOUBLE_EQ(characterUnits("A") * 3, 4.05);
  EXPECT_DOUBLE_EQ(characterUnits("\xE4\xB8\xAD"), 2.0);
  EXPECT_DOUBLE_EQ(characterUnits(" "), 1.0);
  EXPECT_DOUBLE_EQ(characterUnits("\xC3\x89"), 1.0);  // É is not ASCII
  EXPECT_EQ(trimmingTrailingWhitespace("a b \t "), "a b");
}

TEST(SlideText, SliceRunsFollowsTheCursor) {
  std::vector<SlideRun> runs{plain("ab "), plain("ab")};
  runs[1].bold = true;
  const std::vector<std::string> chars{"a", "b", " ", "a", "b"};
  std::size_t cursor = 1;
  // The second "ab" is the first one at or after the cursor.
  auto line = sliceRuns("ab", cursor, chars, runs);
  ASSERT_EQ(line.size(), 1u);
  EXPECT_EQ(line[0].text, "ab");
  EXPECT_TRUE(line[0].bold);
  // The match covers indexes 3 and 4, and the cursor is left behind it. The next call goes on from
  // there, which is how a text that occurs twice gets the style of the right occurrence.
  EXPECT_EQ(cursor, 5u);
  // A line that is not there takes the next characters from the cursor.
  cursor = 1;
  line = sliceRuns("xy", cursor, chars, runs);
  ASSERT_EQ(line.size(), 1u);
  EXPECT_EQ(line[0].text, "b ");
  // Two characters were asked for and two were taken, indexes 1 and 2. The cursor moves on by the
  // length of the line even without a match, so later lines do not read the same characters again.
  EXPECT_EQ(cursor, 3u);
  // Wrapped runs keep their styles on each line.
  const auto lines = wrapRuns(runs, 3);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0][0].text, "ab");
  EXPECT_EQ(lines[1][0].text, "ab");
  EXPECT_TRUE(lines[1][0].bold);
}

struct ScaleCase {
  // The box is measured in inches and the font size in points.
  double width, height, size;
  std::string text;
  // In thousandths of a percent, so 85000 is 85 %. No value means that the text fits at its full
  // size.
  std::optional<std::int64_t> scale;
};

class FitFontScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(FitFontScale, ShrinksInFivePercentSteps) {
  const auto& c = GetParam();
  EXPECT_EQ(PptxWriter::fitFontScale(c.width, c.height, c.size, c.text), c.scale);
}

// The last row cannot fit at all: 40 % of 40 pt is 16 pt, and one line of that is already about
// 0.22 in high, more than the box of 0.2 in. The result stops at 40000 instead of going lower.
INSTANTIATE_TEST_SUITE_P(Cases, FitFontScale,
                         ::testing::Values(ScaleCase{10, 1, 20, "kort", std::nullopt},
                                           // Ten lines at 10 pt need 1.67 in; 8.5 pt fits 1.42.
                                           ScaleCase{10, 1.40, 10, "a\na\na\na\na\na\na\na\na\na", 85000},
                                           ScaleCase{1, 0.2, 40, std::string(2000, 'x'), 40000}),
    kCaseName);

// ---- Shape primitives ----

TEST(SlideShapes, FillsSpacingAndBorders) {
  // The opacity is given in percent and written in thousandths of a percent, 12 as 12000. Without
  // it no alpha element is written.
  EXPECT_EQ(solidFill("FFFFFF", 12), "<a:solidFill><a:srgbClr val=\"FFFFFF\"><a:alpha val=\"12000\"/></a:srgbClr></a:solidFill>");
  EXPECT_EQ(solidFill("1976D2"), "<a:solidFill><a:srgbClr val=\"1976D2\"></a:srgbClr></a:solidFill>");
  EXPECT_EQ(lineSpacingXML(1.1), "<a:lnSpc><a:spcPct val=\"110000\"/></a:lnSpc>");
  EXPECT_EQ(cellBorderXML("lnL", "F"), "<a:lnL w=\"9525\">F</a:lnL>");
  EXPECT_EQ(emu(-1.67), -1527048);
  // Half a unit becomes 1, so emu() rounds to the nearest unit and does not simply cut off.
  EXPECT_EQ(emu(0.5 / 914400), 1);
}

TEST(SlideShapes, TextBoxOptions) {
  PptxWriter w = fresh();
  PptxWriter::Slide slide;
  PptxWriter::TextOptions o;
  o.valign = "top";
  o.align = "l";
  w.textBox(1, 1, 2, 1, {}, o, slide);
  EXPECT_TRUE(has(slide.shapes[0], "anchor=\"t\""));
  // A box without paragraphs still gets one empty a:p, because a text body in this format needs at
  // least one.
  EXPECT_TRUE(has(slide.shapes[0], "<a:p><a:endParaRPr lang=\"nl-NL\" dirty=\"0\"/></a:p>"));
  // Ids on a slide start at 2, and the shape's name carries its id.
  EXPECT_TRUE(has(slide.shapes[0], "name=\"Tekst 2\""));
  EXPECT_FALSE(has(slide.shapes[0], "normAutofit"));

  SlideRun code = plain("x = 1");
  code.code = true;
  SlideRun notURL = plain("hier");
  notURL.link = "geen adres";
  SlideRun web = plain("site");
  web.link = "https://example.org/a?b=1&c=2";
  o.fontFace = "Georgia";
  o.size = 13.999;
  o.valign = "middle";
  o.align = "center";
  o.rtl = true;
  o.shrink = true;
  o.lineSpacing = 1.1;
  w.textBox(-1, 1, -2, 1, {{code, notURL, web}, {plain("")}}, o, slide);
  const auto& box = slide.shapes[1];
  EXPECT_TRUE(has(box, "anchor=\"ctr\""));
  EXPECT_TRUE(has(box, "<a:pPr algn=\"ctr\" rtl=\"1\"><a:lnSpc>"));
  // A code run keeps its own typeface even though the box asks for Georgia, which the other runs
  // get.
  EXPECT_TRUE(has(box, "<a:latin typeface=\"Courier New\"/><a:cs typeface=\"Courier New\"/>"));
  EXPECT_TRUE(has(box, "<a:latin typeface=\"Georgia\"/>"));
  // 13.999 pt is 1399.9 hundredths and is rounded to 1400 here. A table cuts the same size to
  // 1399, as the next test shows.
  EXPECT_TRUE(has(box, "sz=\"1400\""));
  // Both runs with a link are underlined, but only the one whose link is a URL gets a relationship
  // and can be clicked. The first relationship added to a slide is rId2.
  EXPECT_EQ(occurrences(box, "u=\"sng\""), 2u);
  EXPECT_EQ(occurrences(box, "<a:hlinkClick r:id=\"rId2\"/>"), 1u);
  ASSERT_EQ(slide.relationships.size(), 1u);
  EXPECT_EQ(slide.relationships[0].target, "https://example.org/a?b=1&c=2");
  EXPECT_TRUE(slide.relationships[0].external);
  // Negative sizes are written as 0; positions are not clamped.
  EXPECT_EQ(frameOf(box), (Frame{-914400, 914400, 0, 914400}));
  // An all-empty paragraph keeps only its properties and end.
  EXPECT_TRUE(has(box, "<a:p><a:pPr algn=\"ctr\" rtl=\"1\"><a:lnSpc><a:spcPct val=\"110000\"/></a:lnSpc></a:pPr>"
                       "<a:endParaRPr lang=\"nl-NL\" sz=\"1400\" dirty=\"0\"/></a:p>"));
}

TEST(SlideShapes, PresetShapesTablesAndPictures) {
  PptxWriter w = fresh();
  PptxWriter::Slide slide;
  w.shape(slide, "line", 0.65, 6.92, 12.03, 0, "", std::nullopt, PptxWriter::Outline{"E3E7ED", 9525}, std::nullopt);
  w.shape(slide, "rect", 0, 0, 1, 1, "112233", std::nullopt, std::nullopt, std::nullopt);
  w.shape(slide, "roundRect", 0, 0, 1, 1, "112233", std::nullopt, std::nullopt, 4000);
  EXPECT_FALSE(has(slide.shapes[0], "solidFill><a:srgbClr val=\"\""));
  // The outline follows the geometry directly, with no fill element in between. A shape without an
  // outline gets an a:ln that says noFill.
  EXPECT_TRUE(has(slide.shapes[0], "</a:prstGeom><a:ln w=\"9525\">"));
  EXPECT_TRUE(has(slide.shapes[0], "name=\"line 2\""));
  EXPECT_TRUE(has(slide.shapes[1], "<a:ln><a:noFill/></a:ln>"));
  EXPECT_TRUE(has(slide.shapes[2], "<a:gd name=\"adj\" fmla=\"val 4000\"/>"));

  PptxWriter::TableCell colored;
  SlideRun red = plain("rood");
  red.color = "FF0000";
  colored.lines = {{red}};
  colored.color = "00FF00";
  PptxWriter::TableCell bare;
  bare.lines = {{plain("kaal")}};
  PptxWriter::TableCell empty;
  w.tableFrame(0.65, 2, 13.999, {{colored, bare, empty}}, {0.5}, {1, 2, 3}, slide);
  // This refers into the slide's shape list, so the checks on it are done before picture() adds to
  // that list.
  const auto& table = slide.shapes[3];
  EXPECT_TRUE(has(table, "sz=\"1399\""));
  EXPECT_TRUE(has(table, "val=\"00FF00\""));
  // The colour of the cell wins over the colour of the run inside it. A cell without a colour
  // falls back to the body colour.
  EXPECT_FALSE(has(table, "val=\"FF0000\""));
  EXPECT_TRUE(has(table, "val=\"374151\""));  // the body colour
  // The frame's size is the sum of its columns and rows: 1 + 2 + 3 in is 5486400 EMU wide, and one
  // row of 0.5 in is 457200 high.
  EXPECT_EQ(frameOf(table), (Frame{594360, 1828800, 5486400, 457200}));
  EXPECT_EQ(occurrences(table, "<a:noFill/>"), 3u);

  const OfficeImage image = OfficeImage::decode(testing::writersData("small.png"), std::string(600, 'd'));
  w.picture(image, slide, 1, 1, 2, 2);
  w.picture(image, slide, 1, 1, 2, 2);
  // The same picture placed twice is stored twice, under numbered names. Code that shares one
  // media part between them would have to change this test.
  ASSERT_EQ(w.media().size(), 2u);
  EXPECT_EQ(w.media()[0].first, "image1." + image.fileExtension);
  EXPECT_EQ(w.media()[1].first, "image2." + image.fileExtension);
  // The alt text of 600 characters is cut to 500. Three preset shapes and the table come first, so
  // index 4 is the first picture.
  EXPECT_TRUE(has(slide.shapes[4], "descr=\"" + std::string(500, 'd') + "\""));
  EXPECT_EQ(slide.relationships[1].id, "rId3");
}

// A target needs a scheme such as https or mailto. Plain words, a relative path and an empty
// string are refused.
TEST(SlideShapes, LinkTargets) {
  EXPECT_TRUE(isLinkURL("https://example.org"));
  EXPECT_TRUE(isLinkURL("mailto:a@b.nl"));
  EXPECT_FALSE(isLinkURL("geen adres"));
  EXPECT_FALSE(isLinkURL("relative/path"));
  EXPECT_FALSE(isLinkURL(""));
}

// ---- Content slides ----

TEST(ContentSlides, StartWithTitleRuleFooterAndNumber) {
  PptxWriter w = fresh();
  w.setCurrentTitle("Plan");
  auto first = w.newContentSlide();
  ASSERT_EQ(first->shapes.size(), 4u);
  // The four shapes took ids 2 to 5.
  EXPECT_EQ(first->nextID, 6);
  // In inches, the title box starts at 0.65 and 0.32, the short rule stands at 1.5 from the top
  // and the footer line at 6.92. The cursor then starts at 1.85, below the rule.
  EXPECT_EQ(frameOf(first->shapes[0]), (Frame{594360, 292608, 10972800, 960120}));
  EXPECT_EQ(frameOf(first->shapes[1]), (Frame{594360, 1371600, 822960, 64008}));
  EXPECT_EQ(frameOf(first->shapes[2]), (Frame{594360, 6327648, 11000232, 0}));
  EXPECT_TRUE(has(first->shapes[3], "<a:t>1</a:t>"));
  EXPECT_TRUE(has(first->shapes[3], "name=\"Dianummer\""));
  EXPECT_DOUBLE_EQ(w.cursor(), 1.85);
  w.setCurrentTitle("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D");  // Hebrew
  auto second = w.newContentSlide();
  // With a right-to-left title the rule moves to the right end of the footer line's span: 0.65 +
  // 12.03 - 0.9 is 11.78 in. The footer line itself fills that span and stays where it is.
  EXPECT_EQ(frameOf(second->shapes[1]).x, 10771632);
  EXPECT_EQ(frameOf(second->shapes[2]).x, 594360);
  EXPECT_TRUE(has(second->shapes[0], "algn=\"r\" rtl=\"1\""));
  EXPECT_TRUE(has(second->shapes[3], "<a:t>2</a:t>"));
}

TEST(ContentSlides, ColumnBlocks) {
  std::vector<DocumentBlock> blocks(5);
  blocks[1].kind = DocumentBlock::Kind::rule;
  for (std::size_t i = 0; i < blocks.size(); ++i)
    if (i != 1) blocks[i].text = std::to_string(i);
  // The arguments are the column, the index of its first block and the starts of all columns.
  // Column 0 runs from block 0 up to the next start, 3, and loses the rule at index 1, so blocks 0
  // and 2 remain. The last column runs to the end of the list.
  const auto left = columnBlocks(0, 0, {0, 3}, blocks);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[1].text, "2");
  EXPECT_EQ(columnBlocks(1, 3, {0, 3}, blocks).size(), 2u);
}

TEST(SlideContent, LongParagraphContinuesUnderTheSameTitle) {
  PptxWriter w = fresh();
  w.setCurrentTitle("Lang");
  std::vector<SlideRun> runs;
  for (int i = 0; i < 30; ++i) runs.push_back(plain(std::string(i ? "\n" : "") + "regel"));
  // No slide is open yet, so addParagraph() opens the first one itself. The 30 lines then fill
  // slides of 12, 12 and 6, and each text box is shape 4, right after the four standard shapes.
  w.addParagraph(runs, false, "", std::nullopt, 0);
  ASSERT_EQ(w.slides().size(), 3u);
  EXPECT_EQ(occurrences(w.slides()[0]->shapes[4], "<a:p>"), 12u);
  EXPECT_EQ(occurrences(w.slides()[1]->shapes[4], "<a:p>"), 12u);
  EXPECT_EQ(occurrences(w.slides()[2]->shapes[4], "<a:p>"), 6u);
  for (const auto& s : w.slides()) EXPECT_TRUE(has(s->shapes[0], "<a:t>Lang</a:t>"));
  EXPECT_TRUE(has(w.slides()[0]->shapes[4], "name=\"Velmora paragraph\""));
}

TEST(SlideContent, ParagraphBelowTheLastLineOpensASlide) {
  PptxWriter w = fresh();
  w.newContentSlide();
  // moveCursor() sets the height on the slide in inches, it does not add to it. At 6.4 a line no
  // longer fits, at 6.2 it does.
  w.moveCursor(6.4);
  w.addParagraph({plain("kort")}, false, "", std::nullopt, 0);
  EXPECT_EQ(w.slides().size(), 2u);
  w.moveCursor(6.2);
  w.addParagraph({plain("past")}, false, "", std::nullopt, 0);
  EXPECT_EQ(w.slides().size(), 2u);
  w.addParagraph({plain(" \n ")}, false, "", std::nullopt, 0);
  // Four standard shapes and two paragraphs: text of only spaces and line breaks adds no shape and
  // opens no slide.
  EXPECT_EQ(w.slides().back()->shapes.size(), 6u);
}

TEST(SlideContent, OrderedListsNumberFromTheirStart) {
  // The paragraph in between ends the first list, so the second one counts from its own first
  // number.
  const PptxWriter w = built("## Lijst\n\n3. a\n4. b\n\nTussen\n\n1. c\n");
  const std::string shapes = allShapes(*w.slides().back());
  EXPECT_TRUE(has(shapes, "<a:t>3.</a:t>"));
  EXPECT_TRUE(has(shapes, "<a:t>4.</a:t>"));
  EXPECT_TRUE(has(shapes, "<a:t>1.</a:t>"));
  PptxWriter ten = built("## Veel\n\n10. tien\n");
  const auto& slide = *ten.slides().back();
  // The bullet box of a number of two digits is 0.55 × size / 22 wide: at
  // the large size of short lists, 28 pt, that is 0.7 in.
  EXPECT_EQ(frameOf(slide.shapes[4]).cx, emu(0.55 * 28 / 22));
}

TEST(SlideContent, RightToLeftBulletStandsAtTheRightEnd) {
  PptxWriter w = fresh();
  w.newContentSlide();
  w.addListParagraph({InlineToken::make(InlineToken::Kind::text, "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D")}, "\u2022 ", 0);
  const auto& s = *w.slides().back();
  // The box of a one-character bullet is 0.4 × size / 22 wide, here 0.4 in. It ends where the body
  // width ends, so it starts at 0.7 + 11.9 - 0.4 = 12.2 in, while the text box keeps the left edge
  // at 0.7.
  const double bw = 22 * 0.4 / 22;
  EXPECT_EQ(frameOf(s.shapes[5]).x, emu(0.7));
  EXPECT_EQ(frameOf(s.shapes[4]).x, emu(0.7 + 11.9 - bw));
  EXPECT_TRUE(has(s.shapes[5], "algn=\"r\" rtl=\"1\""));
}

TEST(SlideContent, LinksAndFormulas) {
  const auto runs = slideRuns(parseInline("zie [de site](https://a.nl) en $x^2$"));
  // Stops the test before runs[1] is read from a list that is too short.
  ASSERT_GE(runs.size(), 3u);
  EXPECT_EQ(runs[1].link, "https://a.nl");
  EXPECT_EQ(runs[1].color, "1565C0");
  EXPECT_FALSE(runs.back().code);
  EXPECT_EQ(runs.back().text, "x²");
}

TEST(SlideContent, PicturesOpenASlideLowOnThePage) {
  PptxWriter w = fresh();
  w.newContentSlide();
  w.moveCursor(3.2);
  DocumentBlock b;
  b.inlines = parseInline(imageMarkdown());
  w.addBlock(b);
  ASSERT_EQ(w.slides().size(), 2u);
  ASSERT_EQ(w.media().size(), 1u);
  // The picture goes to the top of a new slide, at the starting cursor of 1.85 in, and not into
  // the room left below 3.2 in.
  const auto f = frameOf(w.slides()[1]->shapes[4]);
  EXPECT_EQ(f.y, emu(1.85));
  EXPECT_TRUE(has(w.slides()[1]->shapes[4], "descr=\"Kaart\""));
}

TEST(SlideContent, TablesChooseSizeOrParagraphs) {
  auto table = [](std::size_t columns, std::size_t rows) {
    std::string md = "## T\n\n|";
    for (std::size_t c = 0; c < columns; ++c) md += " k" + std::to_string(c) + " |";
    md += "\n|";
    for (std::size_t c = 0; c < columns; ++c) md += "---|";
    for (std::size_t r = 0; r < rows; ++r) {
      md += "\n|";
      for (std::size_t c = 0; c < columns; ++c) md += " v" + std::to_string(r) + " |";
    }
    return md + "\n";
  };
  // The number of columns decides the form: six give 16 pt, seven give 12 pt, and eleven are
  // written as paragraphs without a table frame.
  const PptxWriter seven = built(table(7, 2));
  EXPECT_TRUE(has(allShapes(*seven.slides().back()), "sz=\"1200\""));
  const PptxWriter six = built(table(6, 2));
  EXPECT_TRUE(has(allShapes(*six.slides().back()), "sz=\"1600\""));
  const PptxWriter eleven = built(table(11, 1));
  std::string text;
  for (const auto& slide : eleven.slides()) text += allShapes(*slide);
  EXPECT_FALSE(has(text, "graphicFrame"));
  // Every cell, the first row's included, is labelled with its column's
  // first-row text.
  auto labelled = [&](const std::string& value) {
    // The label and the value are separate runs, so the pattern lets the second run's properties
    // stand between them. The limit of 300 characters keeps it from pairing a label with a value
    // much further on.
    return std::regex_search(text, std::regex("<a:t>k3: </a:t></a:r><a:r><a:rPr[^>]*>.{0,300}?<a:t>" + value + "</a:t>"));
  };
  EXPECT_TRUE(labelled("k3"));
  EXPECT_TRUE(labelled("v0"));
}

TEST(SlideContent, TablesSplitOverSlidesWithTheirHeader) {
  PptxWriter w = fresh();
  w.setCurrentTitle("Tabel");
  w.newContentSlide();
  w.moveCursor(4.8);
  DocumentBlock b;
  b.kind = DocumentBlock::Kind::table;
  b.text = "| a | b |";
  b.rows.push_back({parseInline("Kop"), parseInline("Tweede")});
  std::string tall;
  for (int i = 0; i < 40; ++i) tall += (i ? "<br>" : "") + std::string("r") + std::to_string(i);
  b.rows.push_back({parseInline("kort"), parseInline(tall)});
  std::vector<InlineTokens> lines;
  // The cell is rebuilt from tokens, 40 texts with a hard break between each two, so its 40 lines
  // do not depend on how the Markdown parser reads the tags in the string.
  b.rows[1][1].clear();
  for (int i = 0; i < 40; ++i) {
    if (i) b.rows[1][1].push_back(InlineToken::make(InlineToken::Kind::hardBreak));
    b.rows[1][1].push_back(InlineToken::make(InlineToken::Kind::text, "r" + std::to_string(i)));
  }
  w.addTable(b);
  // Starts on a new slide (4.8 > 4.7) and continues on at least one more.
  ASSERT_GE(w.slides().size(), 3u);
  EXPECT_EQ(occurrences(allShapes(*w.slides()[0]), "graphicFrame"), 0u);
  std::size_t frames = 0;
  for (std::size_t i = 1; i < w.slides().size(); ++i) {
    const std::string s = allShapes(*w.slides()[i]);
    if (!has(s, "graphicFrame")) continue;
    ++frames;
    // The header row is repeated on each slide that carries a piece of the table, so a piece can
    // be read alone.
    EXPECT_TRUE(has(s, "<a:t>Kop</a:t>")) << i;
  }
  EXPECT_GE(frames, 2u);
  EXPECT_TRUE(has(allShapes(*w.slides().back()), "<a:t>r39</a:t>"));
}

TEST(SlideContent, RightToLeftTablesMirrorTheirColumns) {
  const PptxWriter w = built("## T\n\n| \xD7\x90 | \xD7\x91 |\n|---|---|\n| 1 | 2 |\n");
  const std::string s = allShapes(*w.slides().back());
  // The second column comes first in the XML: the writer reverses the order of the cells itself.
  EXPECT_LT(s.find("<a:t>\xD7\x91</a:t>"), s.find("<a:t>\xD7\x90</a:t>"));
  EXPECT_TRUE(has(s, "<a:pPr algn=\"r\" rtl=\"1\"/>"));
}

// ---- Outline and composition ----

struct DirectiveCase {
  std::string markdown;
  std::string text;
  // One entry for each heading line outside code fences, empty where the heading has no directive.
  // The entries are matched to headings by position, so a heading may not be left out.
  std::vector<std::optional<std::string>> directives;
};

class LayoutDirectives : public ::testing::TestWithParam<DirectiveCase> {};

TEST_P(LayoutDirectives, ComeOffHeadingLines) {
  const auto [text, directives] = layoutDirectives(GetParam().markdown);
  EXPECT_EQ(text, GetParam().text);
  EXPECT_EQ(directives, GetParam().directives);
}

// The value is lower-cased and trimmed, and "layout =" may stand before it, but the form with a
// colon is left in the text. A heading line inside a fence is no heading and adds no entry, nor
// does "#y" without a space, which is why the last row expects an empty list.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutDirectives,
    ::testing::Values(DirectiveCase{"## Plan {Layout = Two_Columns}", "## Plan", {"two_columns"}},
                      DirectiveCase{"## Plan {steps}  ", "## Plan", {"steps"}},
                      DirectiveCase{"## Plan {layout: grid}", "## Plan {layout: grid}", {std::nullopt}},
                      DirectiveCase{"text {steps}\n# A", "text {steps}\n# A", {std::nullopt}},
                      DirectiveCase{"```\n## In {steps}\n```\n## Uit {statement}",
                                    "```\n## In {steps}\n```\n## Uit",
                                    {"statement"}},
                      DirectiveCase{"  ~~~\n# x {section}\n~~~\n#y {steps}", "  ~~~\n# x {section}\n~~~\n#y {steps}", {}}),
    kCaseName);

TEST(DeckOutline, EmptyMarkdownGivesTitleAndOneContentSlide) {
  // Without a heading or any text the title falls back to "Export", and the content slide holds
  // only its four standard shapes.
  const PptxWriter w = built("\n\n\n");
  ASSERT_EQ(w.slides().size(), 2u);
  EXPECT_TRUE(has(allShapes(*w.slides()[0]), "<a:t>Export</a:t>"));
  EXPECT_EQ(w.slides()[1]->shapes.size(), 4u);
  EXPECT_TRUE(has(w.slides()[1]->shapes[0], "<a:t>Export</a:t>"));
}

TEST(DeckOutline, TitleSlideGeometry) {
  PptxWriter w = built("# Deck\n\n## Deel A\n\ntekst");
  const auto& t = *w.slides()[0];
  ASSERT_EQ(t.shapes.size(), 4u);
  EXPECT_EQ(t.background, w.primary());
  // Both circles reach past the edges of the slide. The large one starts at 8.4 in and -1.9 in and
  // is 6.6 in wide, the small one at 10.6 in and 4.6 in and is 4 in wide.
  EXPECT_EQ(frameOf(t.shapes[0]), (Frame{7680960, -1737360, 6035040, 6035040}));
  EXPECT_EQ(frameOf(t.shapes[1]), (Frame{9692640, 4206240, 3657600, 3657600}));
  EXPECT_EQ(frameOf(t.shapes[2]), (Frame{822960, 4041648, 1097280, 82296}));
  EXPECT_TRUE(has(t.shapes[0], "<a:alpha val=\"12000\"/>"));
  // Accent equals primary: the small circle is white at 8 %.
  EXPECT_TRUE(has(t.shapes[1], "val=\"FFFFFF\"><a:alpha val=\"8000\"/>"));
  EXPECT_TRUE(has(t.shapes[2], "val=\"E3F2FD\""));
  EXPECT_TRUE(has(t.shapes[3], "<a:t>Deck</a:t>"));
  EXPECT_TRUE(has(t.shapes[3], "sz=\"4400\""));
  // Deck is the deck title only; the first section is Deel A.
  ASSERT_EQ(w.slides().size(), 2u);
  EXPECT_TRUE(has(w.slides()[1]->shapes[0], "<a:t>Deel A</a:t>"));

  const PptxWriter rtl = built("# \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D\n");
  const auto& r = *rtl.slides()[0];
  // Each x is mirrored in a width of 13.33 in: 13.33 - 8.4 - 6.6 is -1.67 for the large circle,
  // and 13.33 - 0.9 - 1.2 is 11.23 for the rule. The title box stays in place and only its
  // alignment changes.
  EXPECT_EQ(frameOf(r.shapes[0]).x, -1527048);
  EXPECT_EQ(frameOf(r.shapes[1]).x, -1161288);
  EXPECT_EQ(frameOf(r.shapes[2]).x, 10268712);
  EXPECT_EQ(frameOf(r.shapes[3]).x, emu(0.9));
  EXPECT_TRUE(has(r.shapes[3], "algn=\"r\""));

  DocumentStyle pale;
  pale.primaryColor = "FFF59D";
  PptxWriter light(pale, std::nullopt, "Corvane");
  light.build("# Licht");
  // On a pale primary colour the rule is dark, as the light tint would hardly show on that
  // background.
  EXPECT_TRUE(has(light.slides()[0]->shapes[2], "val=\"1F2937\""));
}

TEST(DeckOutline, HeadingFollowedByTextStaysASection) {
  const PptxWriter w = built("# Deck\n\nEerste alinea.\n");
  ASSERT_EQ(w.slides().size(), 2u);
  EXPECT_TRUE(has(allShapes(*w.slides()[0]), "<a:t>Deck</a:t>"));
  EXPECT_TRUE(has(w.slides()[1]->shapes[0], "<a:t>Deck</a:t>"));
}

TEST(DeckOutline, DirectivesFollowHeadingLines) {
  // The deck title takes entry 0, the level-3 heading entry 2, so Deel B
  // gets "statement".
  const PptxWriter w =
      built("# Deck {section}\n\n## Deel A {bullets}\n\ntekst\n\n### Sub {steps}\n\nmeer\n\n## Deel B {statement}\n\nZin.");
  // If level-3 headings took no entry, Deel B would read "steps" from Sub. The size of 36 pt shows
  // that it got the statement layout.
  const auto& last = *w.slides().back();
  EXPECT_TRUE(has(allShapes(last), "<a:t>Zin.</a:t>"));
  EXPECT_TRUE(has(allShapes(last), "sz=\"3600\""));
}

TEST(DeckOutline, TextBeforeTheFirstHeadingIsASectionWithoutHeading) {
  // The text before the heading gets a slide of its own between the title slide and the first
  // section.
  const PptxWriter w = built("Inleiding.\n\n## Deel {section}\n\nUitleg.");
  ASSERT_EQ(w.slides().size(), 3u);
  EXPECT_TRUE(has(allShapes(*w.slides()[1]), "<a:t>Inleiding.</a:t>"));
  EXPECT_EQ(w.slides()[2]->background, w.primary());
  EXPECT_TRUE(has(allShapes(*w.slides()[2]), "<a:t>Uitleg.</a:t>"));
}

TEST(DeckComposition, StatementSizeDependsOnLength) {
  // 160 characters is the last length shown at 36 pt, and one more drops the text to 28 pt.
  const PptxWriter longer = built("## S {statement}\n\n" + std::string(161, 'a'));
  EXPECT_TRUE(has(allShapes(*longer.slides().back()), "sz=\"2800\""));
  const PptxWriter shorter = built("## S {statement}\n\n" + std::string(160, 'a'));
  EXPECT_TRUE(has(allShapes(*shorter.slides().back()), "sz=\"3600\""));
  // A statement slide is not left open for further content, so there is no current slide at the
  // end.
  EXPECT_EQ(shorter.openSlide(), nullptr);
}

TEST(DeckComposition, StepsNeedTwoToSixItems) {
  auto steps = [](int n) {
    std::string md = "## Stappen {steps}\n\nIntro.\n\n";
    for (int i = 0; i < n; ++i) md += "- stap " + std::to_string(i) + "\n";
    return built(md);
  };
  const PptxWriter three = steps(3);
  const std::string s = allShapes(*three.slides().back());
  EXPECT_EQ(occurrences(s, "prst=\"roundRect\""), 3u);
  EXPECT_EQ(occurrences(s, "prst=\"ellipse\""), 3u);
  EXPECT_TRUE(has(s, "<a:t>Intro.</a:t>"));
  // This is the number in the third circle. The slide's own number is 1, because the title slide
  // is not counted.
  EXPECT_TRUE(has(s, "<a:t>3</a:t>"));
  // One item or seven fall outside the range, so the list is set as ordinary bullets without
  // cards.
  for (const int n : {1, 7}) {
    const PptxWriter flowing = steps(n);
    EXPECT_EQ(occurrences(allShapes(*flowing.slides().back()), "roundRect"), 0u) << n;
  }
}

TEST(DeckComposition, SectionSlideNeedsAHeading) {
  const PptxWriter w = built("## Hoofdstuk {section}\n\n- \n");
  const auto& s = *w.slides().back();
  EXPECT_EQ(s.background, w.primary());
  EXPECT_EQ(s.shapes.size(), 2u);  // no subtitle without visible text
  // The rule stands 4.25 in from the top, in the place it has when there is no subtitle.
  EXPECT_EQ(frameOf(s.shapes[1]), (Frame{822960, 3886200, 1097280, 82296}));
}

TEST(DeckComposition, PictureLayoutUnlessATableIsThere) {
  const PptxWriter picture = built("## Beeld\n\n" + imageMarkdown() + "\n\nKorte tekst.");
  ASSERT_EQ(picture.slides().size(), 2u);
  const auto& slide = *picture.slides()[1];
  const std::string s = allShapes(slide);
  EXPECT_EQ(occurrences(s, "<p:pic>"), 1u);
  // The picture is drawn first and stands in the right half, and the text follows it as shape 5.
  EXPECT_GE(frameOf(slide.shapes[4]).x, emu(7.08));
  // The text stands in the 6.0 in column at the medium size.
  EXPECT_TRUE(has(s, "sz=\"2400\""));
  EXPECT_EQ(frameOf(slide.shapes[5]).cx, emu(6.0));
  const PptxWriter withTable = built("## Beeld\n\n" + imageMarkdown() + "\n\n| a |\n|---|\n| b |\n");
  // A table in the section turns the side-by-side layout off, and the picture goes back to the
  // left edge of the normal flow.
  EXPECT_EQ(frameOf(withTable.slides()[1]->shapes[4]).x, emu(0.7));
}

TEST(DeckComposition, ShortBulletsGetTheLargeSize) {
  const PptxWriter big = built("## Punten\n\n- een\n- twee\n- drie\n");
  EXPECT_TRUE(has(allShapes(*big.slides().back()), "sz=\"2800\""));
  const PptxWriter nested = built("## Punten\n\n- een\n  - twee\n- drie\n");
  // One nested item is enough to lose the large size, and so is a single item of 91 characters.
  EXPECT_FALSE(has(allShapes(*nested.slides().back()), "sz=\"2800\""));
  const PptxWriter wide = built("## Punten\n\n- " + std::string(91, 'x') + "\n");
  EXPECT_FALSE(has(allShapes(*wide.slides().back()), "sz=\"2800\""));
}

TEST(DeckComposition, RulesAndSubheadingsOpenSlides) {
  const PptxWriter w = built("## A\n\neen\n\n---\n\ntwee\n\n### B\n\ndrie");
  // The title slide, A, A again after the rule, and B. The slide after a rule repeats the section
  // title, while a subheading puts its own text there.
  ASSERT_EQ(w.slides().size(), 4u);
  EXPECT_TRUE(has(w.slides()[2]->shapes[0], "<a:t>A</a:t>"));
  EXPECT_TRUE(has(w.slides()[3]->shapes[0], "<a:t>B</a:t>"));
  EXPECT_TRUE(has(w.slides()[3]->shapes[3], "<a:t>3</a:t>"));
}

TEST(DeckComposition, TwoColumnsSplitAtSubheadings) {
  // The second column starts at R and also takes R2 and what follows it, since there are only two
  // columns. The table inside a column is not drawn as a table frame.
  const PptxWriter w = built("# Deck\n\n## Twee {two_columns}\n\n### L\n\nlinks\n\n### R\n\nrechts\n\n### R2\n\nmeer\n\n| t |\n|---|\n| x |\n");
  ASSERT_EQ(w.slides().size(), 2u);
  const auto& slide = *w.slides()[1];
  const std::string s = allShapes(slide);
  EXPECT_FALSE(has(s, "graphicFrame"));
  for (const char* t : {"<a:t>L</a:t>", "<a:t>links</a:t>", "<a:t>R</a:t>", "<a:t>rechts</a:t>", "<a:t>R2</a:t>"})
    EXPECT_TRUE(has(s, t)) << t;
  // The second column's heading stands at 6.95 in.
  for (const auto& shape : slide.shapes)
    if (has(shape, "<a:t>R</a:t>")) {
      // The loop checks nothing if no shape holds this heading, but the presence check above has
      // already failed in that case.
      EXPECT_EQ(frameOf(shape).x, emu(6.95));
    }
}

TEST(DeckPackage, DecksOpenInOtherReaders) {
  // One deck with each special layout, a picture and a table, so the conversion meets them
  // together.
  const std::string markdown = "# Jaarplan\n\n## Doelen {steps}\n\n- Groeien\n- Leren\n- Delen\n\n"
                               "## Kernzin {statement}\n\nWe bouwen samen.\n\n## Deel twee {section}\n\nOverzicht.\n\n"
                               "## Vergelijking {two_columns}\n\n### Voor\n\n- traag\n\n### Na\n\n- snel\n\n"
                               "## Beeld\n\n" +
                               imageMarkdown() + "\n\nUitleg bij het beeld.\n\n## Cijfers\n\n| Regio | Omzet |\n|---|---|\n"
                               "| Noord | 1200 |\n| Zuid | 950 |\n";
  PptxWriter w = fresh();
  w.build(markdown);
  const std::string pptx = w.packageData(documentTitle(markdown));
  const auto package = ZipPackage::read(pptx);
  for (const auto& name : package.names())
    if (name.size() > 4 && (name.substr(name.size() - 4) == ".xml" || name.substr(name.size() - 5) == ".rels")) {
      // A part that does not parse is reported by name, and the loop goes on to the others.
      EXPECT_NO_THROW(XmlDocument::parse(*package.data(name))) << name;
    }
  testing::TempFolder folder;
  const auto path = folder.file("deck.pptx", pptx);
  const auto zip = testing::run("unzip -t " + testing::quoted(path));
  EXPECT_EQ(zip.status, 0) << zip.output;
  // The package checks above run in any case; only the conversion needs LibreOffice.
  if (!testing::haveCommand("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  const auto convert = testing::run("cd " + testing::quoted(folder.path()) + " && HOME=" +
                                    testing::quoted(folder.path()) +
                                    " timeout 180 soffice --headless --convert-to pdf deck.pptx");
  ASSERT_TRUE(std::filesystem::exists(folder.path() / "deck.pdf")) << convert.output;
  const auto info = testing::run("pdfinfo " + testing::quoted(folder.path() / "deck.pdf"));
  // Each slide must become exactly one page. The text searched for includes the spaces with which
  // pdfinfo lines up its values.
  EXPECT_TRUE(has(info.output, "Pages:           " + std::to_string(w.slides().size()))) << info.output;
  const auto text = testing::run("pdftotext " + testing::quoted(folder.path() / "deck.pdf") + " -");
  for (const char* t : {"Jaarplan", "Groeien", "We bouwen samen.", "Overzicht.", "snel", "Uitleg bij het beeld.", "Noord"})
    EXPECT_TRUE(has(text.output, t)) << t << "\n" << text.output;
  // Leaves small pictures of the pages in the screenshot folder to look at. The outcome is not
  // checked, so a failure here does not fail the test.
  testing::run("pdftoppm -png -r 40 " + testing::quoted(folder.path() / "deck.pdf") + " " +
               testing::quoted(testing::screenshotFolder() / "pptx-layouts"));
}

}  // namespace
}  // namespace corvane::office
