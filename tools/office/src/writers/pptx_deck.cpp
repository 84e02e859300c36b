// The outline of a deck (layout words, deck title, title slide, sections)
// and the section composer that picks and builds each section's layout.
#include <algorithm>
#include <cmath>

#include <unicode/regex.h>

#include "corvane/office/writers/pptx_writer.h"
#include "markdown_text.h"
#include "ascii_text.h"

namespace corvane::office {
namespace {

using TK = InlineToken::Kind;
using BK = DocumentBlock::Kind;

// Turns Markdown into slides. build takes the layout words off the heading lines, parses what is
// left, makes the title slide and groups the blocks under their headings; addSection then chooses
// a composer from the layout word and the content. The composers pass state through members:
// metrics_ holds the text area and sizes, y_ the next free height, slide_ the slide being filled,
// currentTitle_ the latest heading. Layout words meet their headings by position alone, so both
// sequences must stay in step. Changes a composer makes to metrics_ last until addSection restores
// the standard values.
constexpr PptxWriter::Metrics kStandard{};
constexpr PptxWriter::Metrics kLarge{0.7, 11.9, 28, 0.52, 0.38, 2.15};

PptxWriter::Metrics medium(double textWidth) { return {0.7, textWidth, 24, 0.46, 0.3, 2.05}; }

// Lets hasVisibleText ignore picture tokens, so a block holding nothing but a picture does not
// count as text.
InlineTokens withoutImages(const InlineTokens& tokens) {
  InlineTokens out;
  for (const auto& t : tokens)
    if (t.kind != TK::image) out.push_back(t);
  return out;
}

bool isListItem(const DocumentBlock& b) { return b.list && b.list->item; }

// The short-text test of one block that is not a heading.
bool blockIsShort(const DocumentBlock& b) {
  // A text of 120 graphemes passes and one of 121 fails; code, blank blocks and nested list items
  // fail at any length.
  return b.kind != BK::code && hasVisibleText(b) && !(isListItem(b) && b.list->level > 0) &&
         graphemeCount(InlineToken::plainText(b.inlines)) <= 120;
}

using ascii::lowered;

}  // namespace

// Returns the text without layout words plus one entry per heading line found outside fences. A
// heading with no layout word gets an empty entry, because build looks entries up by heading
// number.
std::pair<std::string, std::vector<std::optional<std::string>>> layoutDirectives(std::string_view markdown) {
  static const markdown::Pattern fence("^\\s*(```|~~~)");
  static const markdown::Pattern headingLine("^#{1,6}\\s");
  // The lazy first group leaves the spaces before the brace out of the title: "## Plan {layout:
  // steps}" gives "## Plan" and "steps", and "{steps}" alone works too. An unknown word does not
  // match and stays in the heading text.
  static const markdown::Pattern directive(
      "^(#{1,6}\\s.*?)\\s*\\{\\s*(?:layout\\s*[:=]\\s*)?(bullets|picture|two_columns|steps|statement|section)\\s*\\}"
      "\\s*$",
      UREGEX_CASE_INSENSITIVE);
  std::string out;
  std::vector<std::optional<std::string>> directives;
  bool inFence = false;
  std::size_t start = 0;
  bool firstLine = true;
  while (true) {
    const auto nl = markdown.find('\n', start);
    std::string line(markdown.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    // Tracking fences keeps a line such as "# install" inside a code sample from adding an entry
    // and shifting the later ones.
    if (fence.found(line)) {
      inFence = !inFence;
    } else if (!inFence && headingLine.found(line)) {
      const auto groups = directive.captures(line);
      if (groups && groups->size() > 2 && (*groups)[1] && (*groups)[2]) {
        directives.push_back(lowered(*(*groups)[2]));
        line = *(*groups)[1];
      } else {
        directives.emplace_back();
      }
    }
    // The newline goes in front of each line after the first, so a final newline in the input
    // survives and none is added.
    if (!firstLine) out += '\n';
    out += line;
    firstLine = false;
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return {out, directives};
}

// Column 0 stops at the second separator, while column 1 runs to the end of the section. With
// splits {0, 3, 6} and 8 blocks, column 0 gets blocks 0 to 2 and column 1 gets 3 to 7. A heading
// that opens a column is kept, a rule is dropped.
std::vector<DocumentBlock> columnBlocks(std::size_t column, std::size_t start, const std::vector<std::size_t>& splits,
                                        const std::vector<DocumentBlock>& blocks) {
  const std::size_t end = column == 0 && splits.size() >= 2 ? splits[1] : blocks.size();
  std::vector<DocumentBlock> out;
  for (std::size_t i = start; i < end && i < blocks.size(); ++i)
    if (blocks[i].kind != BK::rule) out.push_back(blocks[i]);
  return out;
}

// Collects pictures in document order, which matters because addSection places the first one.
// Sources that yield no data URI bytes are passed over.
std::vector<OfficeImage> dataURIImages(const std::vector<DocumentBlock>& blocks) {
  std::vector<OfficeImage> images;
  for (const auto& b : blocks) {
    for (const auto& t : b.inlines) {
      if (t.kind != TK::image) continue;
      const auto bytes = dataURIBytes(t.text);
      if (!bytes) continue;
      try {
        images.push_back(OfficeImage::decode(*bytes, t.alt));
      } catch (const std::exception&) {
        // Pictures the decoder refuses are left out of the deck.
      }
    }
  }
  return images;
}

bool hasVisibleText(const DocumentBlock& block) {
  if (block.kind == BK::code) return true;
  return !trimmingWhitespace(InlineToken::plainText(withoutImages(block.inlines))).empty();
}

// Headings pass at any length. An empty list also passes, so callers check for emptiness
// themselves.
bool blocksAreShort(const std::vector<DocumentBlock>& blocks) {
  return std::all_of(blocks.begin(), blocks.end(),
                     [](const DocumentBlock& b) { return b.kind == BK::heading || blockIsShort(b); });
}

// Stricter than blocksAreShort: a heading, plain paragraph or nested item fails, and the limit is
// 90 graphemes.
bool listItemsAreShort(const std::vector<DocumentBlock>& blocks) {
  return std::all_of(blocks.begin(), blocks.end(), [](const DocumentBlock& b) {
    return isListItem(b) && b.list->level == 0 && graphemeCount(InlineToken::plainText(b.inlines)) < 91;
  });
}

// One long or empty column fails the test for both, which keeps the two columns at the same text
// size.
bool columnsAreShort(const std::vector<std::vector<DocumentBlock>>& columns) {
  return std::all_of(columns.begin(), columns.end(), [](const std::vector<DocumentBlock>& column) {
    return !column.empty() && column.size() <= 4 && blocksAreShort(column);
  });
}

void PptxWriter::build(std::string_view markdown) {
  const auto [text, directives] = layoutDirectives(markdown);
  auto blocks = DocumentBlock::parse(text);
  currentTitle_ = documentTitle(text);
  std::string title = currentTitle_;
  std::size_t directiveIndex = 0;
  // A first heading that stands alone or is directly followed by another heading becomes the deck
  // title and makes no section. "# Deck" then "## Intro" gives the title "Deck" and a first
  // section "Intro"; with a paragraph after "# Deck", it stays a section.
  if (!blocks.empty() && blocks[0].kind == BK::heading && (blocks.size() == 1 || blocks[1].kind == BK::heading)) {
    title = blocks[0].text;
    blocks.erase(blocks.begin());
    // The removed heading still owns entry 0, so the sections start reading at entry 1.
    directiveIndex = 1;
  }
  titleSlide(title);

  std::optional<DocumentBlock> heading;
  std::vector<DocumentBlock> current;
  std::optional<std::string> directive;
  auto emit = [&] {
    if (heading || !current.empty()) addSection(heading, current, directive);
  };
  for (const auto& b : blocks) {
    // Levels 1 and 2 open a section. A deeper heading does so only while no heading is open;
    // otherwise it becomes content, which twoColumnSlide can use as a column start.
    if (b.kind == BK::heading && (b.level <= 2 || !heading)) {
      // The lambda reads heading, current and directive by reference, so the finished section must
      // go out before they are overwritten.
      emit();
      heading = b;
      directive = directiveIndex < directives.size() ? directives[directiveIndex] : std::nullopt;
      ++directiveIndex;
      current.clear();
    } else {
      // Nested headings have an entry too, which must be stepped over although its layout word is
      // not used.
      if (b.kind == BK::heading) ++directiveIndex;
      current.push_back(b);
    }
  }
  emit();
  // titleSlide does not raise count_, so a document without sections still gets a content slide
  // after the title.
  if (count_ == 0) newContentSlide();
}

void PptxWriter::titleSlide(const std::string& title) {
  const bool rtl = isRightToLeftText(title);
  auto slide = std::make_shared<Slide>();
  slide->background = primary_;
  slides_.push_back(slide);
  // Reflects a shape across the 13.33 inch slide width for right-to-left titles: the bar at 0.9,
  // 1.2 wide, moves to 11.23.
  auto mirrored = [&](double x, double w) { return rtl ? 13.33 - x - w : x; };
  // An accent equal to the background would make the circle and bar disappear, so they switch to a
  // contrasting colour.
  const bool sameAccent = accent_ == primary_;
  shape(*slide, "ellipse", mirrored(8.4, 6.6), -1.9, 6.6, 6.6, "FFFFFF", 12, std::nullopt, std::nullopt);
  shape(*slide, "ellipse", mirrored(10.6, 4.0), 4.6, 4.0, 4.0, sameAccent ? "FFFFFF" : accent_, sameAccent ? 8 : 80,
        std::nullopt, std::nullopt);
  shape(*slide, "rect", mirrored(0.9, 1.2), 4.42, 1.2, 0.09,
        sameAccent ? (onPrimary_ == "FFFFFF" ? light_ : std::string("1F2937")) : accent_, std::nullopt, std::nullopt,
        std::nullopt);
  TextOptions o;
  o.size = 44;
  o.bold = true;
  o.color = onPrimary_;
  o.align = rtl ? "right" : "left";
  o.valign = "bottom";
  o.rtl = rtl;
  o.shrink = true;
  o.name = "Title";
  textBox(0.9, 2.3, 11.5, 1.9, linesOf(title), o, *slide);
}

// Builds one section. A layout word the section cannot satisfy, such as steps with one item or
// picture without a decoded image, falls through to the plain block flow.
void PptxWriter::addSection(const std::optional<DocumentBlock>& heading, const std::vector<DocumentBlock>& blocks,
                            const std::optional<std::string>& layout) {
  const auto images = dataURIImages(blocks);
  std::vector<DocumentBlock> content;
  std::vector<const DocumentBlock*> items;
  bool hasTable = false;
  for (const auto& b : blocks) {
    if (b.kind == BK::code || b.kind == BK::table || hasVisibleText(b)) content.push_back(b);
    // These pointers refer to the caller's blocks, which must stay unchanged until the section is
    // built.
    if (isListItem(b)) items.push_back(&b);
    hasTable = hasTable || b.kind == BK::table;
  }
  // An explicit layout word wins. Otherwise a section becomes a picture slide if it has an image
  // and other content but no table.
  const std::string name =
      layout ? *layout : (!images.empty() && !content.empty() && !hasTable ? "picture" : "bullets");
  metrics_ = kStandard;
  // A section without a heading keeps the title set before it.
  if (heading) currentTitle_ = heading->text;

  std::string sectionText;
  for (std::size_t i = 0; i < content.size(); ++i) {
    if (i > 0) sectionText += ' ';
    sectionText += InlineToken::plainText(content[i].inlines);
  }
  sectionText = trimmingWhitespace(sectionText);

  if (name == "section" && heading) {
    sectionSlide(*heading, sectionText);
    return;
  }
  if (name == "statement") {
    statementSlide(sectionText);
    return;
  }
  if (name == "steps" && items.size() >= 2 && items.size() <= 6) {
    stepsSlide(blocks, items);
    return;
  }
  if (name == "two_columns") {
    twoColumnSlide(blocks);
  } else if (name == "picture" && !images.empty()) {
    pictureSlide(blocks, images.front(), content.size(), blocksAreShort(content));
  } else {
    // One to five short top-level items without a picture leave room for the large type.
    if (!blocks.empty() && blocks.size() <= 5 && listItemsAreShort(blocks) && images.empty()) metrics_ = kLarge;
    if (heading) addBlock(*heading);
    for (const auto& b : blocks) addBlock(b);
  }
  // The early returns above skip this line, which works because their composers leave metrics_ as
  // it was set at the top.
  metrics_ = kStandard;
}

void PptxWriter::sectionSlide(const DocumentBlock& heading, const std::string& text) {
  auto slide = std::make_shared<Slide>();
  slide->background = primary_;
  slides_.push_back(slide);
  // The slide is made here and not by newContentSlide, so it has to be counted by hand for the
  // check at the end of build.
  ++count_;
  TextOptions t;
  t.size = 40;
  t.bold = true;
  t.color = onPrimary_;
  t.align = "l";
  t.valign = "bottom";
  t.shrink = true;
  t.name = "Title";
  textBox(0.9, 2.3, 11.5, 1.8, linesOf(heading.text), t, *slide);
  const std::string soft = onPrimary_ == "FFFFFF" ? light_ : std::string("1F2937");
  shape(*slide, "rect", 0.9, 4.25, 1.2, 0.09, accent_ != primary_ ? accent_ : soft, std::nullopt, std::nullopt,
        std::nullopt);
  if (!text.empty()) {
    TextOptions s;
    s.size = 22;
    s.color = soft;
    s.align = "l";
    s.valign = "t";
    s.shrink = true;
    textBox(0.9, 4.55, 11.5, 1.2, linesOf(text), s, *slide);
  }
  // slides_ still owns the new slide. Clearing slide_ drops the content slide from before, so
  // later blocks cannot land ahead of this divider.
  slide_.reset();
}

void PptxWriter::statementSlide(const std::string& text) {
  auto slide = newContentSlide();
  shape(*slide, "rect", 0.65, 2.2, 0.12, 3.4, accent_, std::nullopt, std::nullopt, std::nullopt);
  TextOptions t;
  // Picks the starting size by length; shrink can still reduce it further.
  t.size = graphemeCount(text) > 160 ? 28 : 36;
  t.bold = true;
  t.color = ink_;
  t.align = "l";
  t.valign = "middle";
  t.lineSpacing = 1.1;
  t.shrink = true;
  textBox(1.1, 2.0, 11.2, 3.8, linesOf(text), t, *slide);
  slide_.reset();
}

void PptxWriter::stepsSlide(const std::vector<DocumentBlock>& blocks, const std::vector<const DocumentBlock*>& items) {
  auto slide = newContentSlide();
  for (const auto& b : blocks) {
    if (b.list) continue;
    if (b.kind == BK::code) {
      addListParagraph({}, "", 0);
    } else if (hasVisibleText(b)) {
      addListParagraph(b.inlines, "", 0);
    }
  }
  const double n = static_cast<double>(items.size());
  // y_ now lies below the intro text. Cards start there or at 2.3, whichever is lower on the
  // slide, and end at 6.55.
  const double y0 = std::max(y_ + 0.1, 2.3);
  const double h = 6.55 - y0;
  // Shares 12 inches among the cards with 0.3 between them. Four items give cards 2.775 wide at a
  // pitch of 3.075, so the last one ends at 12.65.
  const double w = (12.0 - (n - 1) * 0.3) / n;
  const double pitch = w + 0.3;
  // Keeps the corner radius near 0.12 inch whatever the card size, since the value is a fraction
  // of the shorter side in 100000ths: a side of 2.775 gives 4324. The 0.01 floor avoids dividing
  // by zero and 50000 is the cap.
  const auto adj = static_cast<std::int64_t>(std::min(0.12 / std::max(std::min(w, h), 0.01) * 100000, 50000.0));
  const double textSize = items.size() <= 4 ? 20 : 16;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const double cardX = 0.65 + static_cast<double>(i) * pitch;
    const std::string stepColor = i % 2 == 0 ? primary_ : accent_;
    shape(*slide, "roundRect", cardX, y0, std::max(w, 0.0), std::max(h, 0.0), dark_ ? "1E293B" : "F5F7FA",
          std::nullopt, Outline{rule_, 9525}, adj);
    shape(*slide, "ellipse", cardX + 0.25, y0 + 0.25, 0.7, 0.7, stepColor, std::nullopt, std::nullopt, std::nullopt);
    TextOptions number;
    number.size = 22;
    number.bold = true;
    number.color = readableTextColor(stepColor);
    number.align = "center";
    number.valign = "middle";
    SlideRun digits;
    digits.text = std::to_string(i + 1);
    textBox(cardX + 0.25, y0 + 0.25, 0.7, 0.7, {{digits}}, number, *slide);
    TextOptions t;
    t.size = textSize;
    t.color = body_;
    t.align = "l";
    t.valign = "t";
    t.lineSpacing = 1.1;
    t.shrink = true;
    textBox(cardX + 0.25, y0 + 1.15, w - 0.5, h - 1.4, {slideRuns(items[i]->inlines)}, t, *slide);
  }
  slide_.reset();
}

void PptxWriter::twoColumnSlide(const std::vector<DocumentBlock>& blocks) {
  std::vector<std::size_t> separators;
  for (std::size_t i = 0; i < blocks.size(); ++i)
    if (blocks[i].kind == BK::rule || (blocks[i].kind == BK::heading && blocks[i].level >= 3)) separators.push_back(i);
  std::vector<std::vector<DocumentBlock>> columns;
  if (separators.empty()) {
    // Without separators the blocks are split in half and the left column takes the odd one: five
    // become three and two.
    const std::size_t half = (blocks.size() + 1) / 2;
    columns.emplace_back(blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(half));
    columns.emplace_back(blocks.begin() + static_cast<std::ptrdiff_t>(half), blocks.end());
  } else {
    for (std::size_t c = 0; c < std::min<std::size_t>(2, separators.size()); ++c)
      columns.push_back(columnBlocks(c, separators[c], separators, blocks));
    // Visible blocks ahead of the first separator lead the left column, so an introduction is not
    // lost.
    std::vector<DocumentBlock> before;
    for (std::size_t i = 0; i < separators[0]; ++i)
      if (blocks[i].kind == BK::code || hasVisibleText(blocks[i])) before.push_back(blocks[i]);
    columns[0].insert(columns[0].begin(), before.begin(), before.end());
  }
  if (columnsAreShort(columns)) metrics_ = medium(5.65);
  newContentSlide();
  // Both columns start from this height; filling the first one moves y_ down.
  const double y0 = y_;
  for (std::size_t c = 0; c < columns.size() && c < 2; ++c) {
    // The columns span 0.7 to 6.35 and 6.95 to 12.6, leaving a gap of 0.6.
    metrics_.textLeft = c == 0 ? 0.7 : 6.95;
    metrics_.textWidth = 5.65;
    y_ = y0;
    for (const auto& b : columns[c]) {
      if (b.kind == BK::table) continue;
      if (b.kind == BK::heading) {
        addParagraph(slideRuns(b.inlines), false, "", c == 0 ? primary_ : accent_, 0);
      } else {
        addBlock(b);
      }
    }
  }
}

void PptxWriter::pictureSlide(const std::vector<DocumentBlock>& blocks, const OfficeImage& image,
                              std::size_t contentBlocks, bool contentIsShort) {
  if (contentBlocks >= 1 && contentBlocks <= 6 && contentIsShort) metrics_ = medium(metrics_.textWidth);
  auto slide = newContentSlide();
  if (image.width > 0 && image.height > 0) {
    const double w0 = static_cast<double>(image.width), h0 = static_cast<double>(image.height);
    // The smaller ratio fits the picture into 5.6 by 4.85 inches with its proportions intact,
    // enlarging small ones. At 1600 by 900 it becomes 5.6 by 3.15 and is centred with its top at
    // 2.7.
    const double s = std::min(5.6 / w0, 4.85 / h0);
    const double w = s * w0, h = s * h0;
    picture(image, *slide, 7.08 + (5.6 - w) / 2, 1.85 + (4.85 - h) / 2, w, h);
  }
  // Narrows the text so that it ends left of the picture area, which starts at 7.08.
  metrics_.textWidth = 6.0;
  // The flag has to go back to false after the loop, because later sections use addBlock as well.
  skipImages_ = true;
  for (const auto& b : blocks) addBlock(b);
  skipImages_ = false;
}

}  // namespace corvane::office
