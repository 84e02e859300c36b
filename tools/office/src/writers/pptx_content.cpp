// Content slides and the blocks placed on them: paragraphs, list items,
// code, embedded pictures and tables, continued on new slides when full.
#include <algorithm>
#include <cmath>

#include "corvane/office/tools_office_error.h"
#include "corvane/office/writers/math_node.h"
#include "corvane/office/writers/pptx_writer.h"
#include "corvane/office/writers/table_widths.h"
#include "markdown_text.h"

namespace corvane::office {
namespace {

using TK = InlineToken::Kind;
using BK = DocumentBlock::Kind;

// Bottoms of the slide area, from the slide top.
constexpr double kParagraphBottom = 6.7;
constexpr double kImageBottom = 6.5;
// A picture begins no lower than this, which leaves it at least 3.5 inches of height above
// kImageBottom.
constexpr double kImageStartLimit = 3.0;
// A table begins no lower than this, so at least 1.95 inches remain for its header and first rows.
constexpr double kTableStartLimit = 4.7;
constexpr double kTableBottom = 6.65;
constexpr double kTableLeft = 0.65;
constexpr double kTableWidth = 12.0;

const char* kLinkColor = "1565C0";

// Empty for any token that is not a picture embedded as a data URI, and also when its bytes cannot
// be decoded: one bad picture does not stop the presentation. Other kinds of exception pass
// through.
std::optional<OfficeImage> decodedImage(const InlineToken& token) {
  if (token.kind != TK::image) return std::nullopt;
  const auto bytes = dataURIBytes(token.text);
  if (!bytes) return std::nullopt;
  try {
    return OfficeImage::decode(*bytes, token.alt);
  } catch (const ToolsOfficeError&) {
    return std::nullopt;
  }
}

}  // namespace

// Walks the tokens once. Opening and closing tokens only set or clear flags, and each piece of
// text takes a copy of the flags as they stand. They are not counters, so the first closing token
// ends a style even when it was opened twice.
std::vector<SlideRun> slideRuns(const InlineTokens& tokens) {
  std::vector<SlideRun> runs;
  bool bold = false, italic = false, strike = false;
  std::optional<std::string> link;
  auto styled = [&](std::string text, bool code) {
    SlideRun r;
    r.text = std::move(text);
    r.bold = bold;
    r.italic = italic;
    r.strike = strike;
    r.code = code;
    r.link = link;
    if (link) r.color = kLinkColor;
    return r;
  };
  for (const auto& tok : tokens) {
    switch (tok.kind) {
      case TK::text:
        runs.push_back(styled(tok.text, false));
        break;
      case TK::code:
        runs.push_back(styled(tok.text, true));
        break;
      case TK::math:
        runs.push_back(styled(markdown::trimBlanks(mathPlainText(tok.text)), false));
        break;
      case TK::linkOpen:
        // A target that is no web or mail address stays plain text.
        if (isLinkURL(tok.text)) {
          link = tok.text;
        } else {
          link.reset();
        }
        break;
      case TK::linkClose:
        link.reset();
        break;
      case TK::strongOpen:
        bold = true;
        break;
      case TK::strongClose:
        bold = false;
        break;
      case TK::emOpen:
        italic = true;
        break;
      case TK::emClose:
        italic = false;
        break;
      case TK::strikeOpen:
        strike = true;
        break;
      case TK::strikeClose:
        strike = false;
        break;
      case TK::softBreak:
      case TK::hardBreak: {
        // A line break travels as a run of its own, without link or link colour.
        SlideRun r = styled("\n", false);
        r.link.reset();
        r.color.reset();
        runs.push_back(r);
        break;
      }
      case TK::image:
        // A picture that decodes is placed as a picture, not as text.
        if (dataURIBytes(tok.text)) break;
        {
          SlideRun r = styled(tok.alt, false);
          r.color.reset();
          runs.push_back(r);
        }
        break;
    }
  }
  return runs;
}

// Makes a new slide the current one and moves y_ to the top of its content area, so any room a
// caller computed before is out of date. The title comes from currentTitle_, which is how
// continuation slides repeat the last heading.
std::shared_ptr<PptxWriter::Slide> PptxWriter::newContentSlide() {
  slide_ = std::make_shared<Slide>();
  slide_->background = background_;
  // slides_ keeps the slide. slide_ only names the one being filled, so addBlock() can reset it
  // without losing anything.
  slides_.push_back(slide_);
  ++count_;
  const bool rtl = isRightToLeftText(currentTitle_);
  TextOptions title;
  title.size = 30;
  title.bold = true;
  title.color = ink_;
  title.align = rtl ? "right" : "left";
  title.valign = "bottom";
  title.rtl = rtl;
  title.shrink = true;
  title.name = "Title";
  textBox(0.65, 0.32, 12.0, 1.05, linesOf(currentTitle_), title, *slide_);
  // For right-to-left titles the bar is mirrored: it starts at 13.33 - 0.65 - 0.9 = 11.78 and ends
  // at 12.68, where the line below and the slide number end too.
  shape(*slide_, "rect", rtl ? 13.33 - 0.65 - 0.9 : 0.65, 1.5, 0.9, 0.07, accent_, std::nullopt, std::nullopt,
        std::nullopt);
  shape(*slide_, "line", 0.65, 6.92, 12.03, 0, "", std::nullopt, Outline{rule_, 9525}, std::nullopt);
  TextOptions number;
  number.size = 11;
  number.bold = true;
  number.color = accent_;
  number.align = "right";
  number.valign = "t";
  number.name = "Dianummer";
  SlideRun digits;
  digits.text = std::to_string(count_);
  textBox(12.0, 7.02, 0.68, 0.22, {{digits}}, number, *slide_);
  y_ = metrics_.top;
  return slide_;
}

// Wraps the whole paragraph first and then deals out its lines, as many per slide as fit. Text of
// nothing but white space adds neither a box nor a gap.
void PptxWriter::addParagraph(const std::vector<SlideRun>& runs, bool code, const std::string& bullet,
                              std::optional<std::string> color, double indent) {
  std::string joined;
  for (const auto& r : runs) joined += r.text;
  if (trimmingWhitespace(joined).empty()) return;
  const bool rtl = isRightToLeftText(joined);
  const Metrics& m = metrics_;
  // Width of the column for the bullet, scaled with the text. At a body size of 22, "1." takes 0.4
  // inches and "10.", being longer than two characters, takes 0.55.
  const double bw =
      bullet.empty() ? 0.0 : m.bodySize * (markdown::Graphemes(bullet).size() > 2 ? 0.55 : 0.4) / 22;
  double size = m.bodySize;
  long maxUnits = 0;
  if (code) {
    size = 16;
    maxUnits = static_cast<long>(m.textWidth * 96 / 11.9);
  } else {
    // The line length given to wrapRuns, less what indent and bullet use up. A body size of 22, a
    // text width of 11.9, an indent of 0.3 and a bullet of 0.4 give 68 - 1.8 - 2.4, cut to 63. The
    // minimum of 12 below keeps deep indents from leaving no room.
    maxUnits = static_cast<long>((1496 / m.bodySize) * (m.textWidth / 11.9) - 6 * indent - 6 * bw);
  }
  maxUnits = std::max(maxUnits, 12L);
  const auto lines = wrapRuns(runs, maxUnits);
  const std::string align = rtl ? "right" : "left";

  std::size_t next = 0;
  bool first = true;
  while (next < lines.size()) {
    if (!slide_ || y_ + m.lineHeight > kParagraphBottom) newContentSlide();
    // Whole lines down to kParagraphBottom: from 5.4 with a line height of 0.4 there is room for
    // 3. At least one is taken even if none fits, or the loop would never end.
    const std::size_t capacity =
        static_cast<std::size_t>(std::max(1L, static_cast<long>((kParagraphBottom - y_) / m.lineHeight)));
    const std::size_t take = std::min(capacity, lines.size() - next);
    const double bwid = m.textWidth - indent - bw;
    // In right-to-left text the indent and the bullet lie to the right of the box, so the box
    // itself begins at the left edge of the text area.
    const double boxX = rtl ? m.textLeft : m.textLeft + indent + bw;
    // Only the first part carries the bullet, so a list item continued on another slide does not
    // look like a new one.
    if (first && !bullet.empty()) {
      TextOptions b;
      b.size = m.bodySize;
      b.bold = true;
      b.color = accent_;
      b.align = align;
      b.valign = "t";
      SlideRun r;
      r.text = bullet;
      textBox(m.textLeft + (rtl ? bwid : indent), y_, bw, m.lineHeight, {{r}}, b, *slide_);
    }
    TextOptions t;
    t.size = size;
    t.bold = color.has_value();
    t.color = color ? *color : code ? ink_ : body_;
    t.fontFace = code ? std::string("Courier New") : font_;
    t.align = align;
    t.valign = "t";
    t.rtl = rtl;
    if (code) t.fill = codeFill_;
    t.margin = code ? 0.08 : 0;
    t.lineSpacing = 1.1;
    t.name = "Velmora paragraph";
    const Paragraphs chunk(lines.begin() + static_cast<std::ptrdiff_t>(next),
                           lines.begin() + static_cast<std::ptrdiff_t>(next + take));
    textBox(boxX, y_, bwid, m.lineHeight * static_cast<double>(take), chunk, t, *slide_);
    y_ += m.lineHeight * static_cast<double>(take) + m.gap;
    next += take;
    first = false;
  }
}

// A bullet or a number such as "3. " gets a column of its own. Any other marker, like the column
// labels from addTable(), becomes the first run and wraps with the text. The two forms tested here
// are those addBlock() builds, so both places must change together.
void PptxWriter::addListParagraph(const InlineTokens& tokens, const std::string& marker, double indent) {
  static const markdown::Pattern numbered("^\\d+\\. $");
  if (marker == "\u2022 " || numbered.found(marker)) {
    std::string bullet = marker;
    while (!bullet.empty() && bullet.back() == ' ') bullet.pop_back();
    addParagraph(slideRuns(tokens), false, bullet, std::nullopt, indent);
    return;
  }
  std::vector<SlideRun> runs;
  SlideRun label;
  label.text = marker;
  runs.push_back(label);
  for (auto& r : slideRuns(tokens)) runs.push_back(std::move(r));
  addParagraph(runs, false, "", std::nullopt, indent);
}

void PptxWriter::addBlock(const DocumentBlock& block) {
  switch (block.kind) {
    case BK::rule:
    case BK::pageBreak:
      // No slide is made yet; the next content opens it. Several rules in a row therefore leave no
      // empty slides.
      slide_.reset();
      return;
    case BK::table:
      addTable(block);
      return;
    case BK::heading:
      currentTitle_ = block.text;
      newContentSlide();
      return;
    case BK::paragraph:
    case BK::code:
      break;
  }
  const Metrics& m = metrics_;
  if (!skipImages_) {
    for (const auto& tok : block.inlines) {
      const auto image = decodedImage(tok);
      // A size of zero would divide by zero in the scale below.
      if (!image || image->width <= 0 || image->height <= 0) continue;
      if (!slide_ || y_ > kImageStartLimit) newContentSlide();
      const double w = static_cast<double>(image->width), h = static_cast<double>(image->height);
      // The largest scale that fits both the height left and the text width; small pictures grow
      // too. With y_ at 1.7 and a text width of 11.9, 1600 x 800 pixels get min(0.006, 0.0074) and
      // measure 9.6 x 4.8 inches. y_ then stands at 6.68, so text after it opens a new slide.
      const double s = std::min((kImageBottom - y_) / h, m.textWidth / w);
      picture(*image, *slide_, m.textLeft, y_, s * w, s * h);
      y_ += s * h + 0.18;
    }
  }
  std::string marker;
  if (block.list && block.list->item) {
    // Numbers are kept per list id, so a list goes on counting after a nested list or other blocks
    // in between. Its first item takes the list's start value.
    auto it = counters_.find(block.list->id);
    const std::int64_t number = it == counters_.end() ? block.list->start : it->second;
    counters_[block.list->id] = number + 1;
    marker = block.list->ordered ? std::to_string(number) + ". " : std::string("\u2022 ");
  }
  if (block.kind == BK::code) {
    SlideRun r;
    r.text = block.text;
    r.code = true;
    addParagraph({r}, true, "", std::nullopt, 0);
    return;
  }
  const double indent = block.list ? 0.3 * static_cast<double>(block.list->level) : 0.0;
  addListParagraph(block.inlines, marker, indent);
}

std::vector<PptxWriter::TableCell> PptxWriter::headerRowCells(std::size_t columns,
                                                              const std::vector<std::vector<InlineTokens>>& rows,
                                                              const std::vector<std::vector<std::string>>& texts,
                                                              const std::vector<long>& maxUnits, bool rtl) const {
  std::vector<TableCell> cells;
  for (std::size_t c = 0; c < columns; ++c) {
    // A header shorter than the widest row is filled up with empty cells, so that every grid
    // column has one.
    const bool present = !rows.empty() && c < rows[0].size();
    TableCell cell;
    cell.lines = wrapRuns(present ? slideRuns(rows[0][c]) : std::vector<SlideRun>{}, maxUnits[c]);
    cell.fill = primary_;
    cell.bold = true;
    cell.color = onPrimary_;
    cell.rtl = rtl || isRightToLeftText(present ? texts[0][c] : std::string());
    cells.push_back(std::move(cell));
  }
  return cells;
}

void PptxWriter::addTable(const DocumentBlock& block) {
  if (!slide_ || y_ > kTableStartLimit) newContentSlide();
  const bool rtl = isRightToLeftText(block.text);
  auto rows = block.rows;
  // Reversed before `texts` is built from the rows, so the same index means the same cell in both.
  if (rtl)
    for (auto& row : rows) std::reverse(row.begin(), row.end());
  std::vector<std::vector<std::string>> texts;
  for (const auto& row : rows) {
    std::vector<std::string> line;
    for (const auto& cell : row) line.push_back(InlineToken::plainText(cell));
    texts.push_back(std::move(line));
  }
  std::size_t columns = 0;
  for (const auto& row : rows) columns = std::max(columns, row.size());
  // A frame needs at least one grid column, also for a table of empty rows.
  columns = std::max<std::size_t>(columns, 1);

  // Paragraph form for tables too wide or with too tall a header.
  auto asParagraphs = [&] {
    for (const auto& row : rows) {
      for (std::size_t c = 0; c < row.size(); ++c) {
        std::string label;
        // A cell beyond the last header column borrows the label of that last column.
        if (!texts.empty() && !texts[0].empty()) label = texts[0][std::min(c, texts[0].size() - 1)] + ": ";
        addListParagraph(row[c], label, 0);
      }
    }
  };

  const auto fractions = columnWidthFractions(texts);
  std::vector<double> widths;
  for (std::size_t c = 0; c < columns; ++c) widths.push_back((c < fractions.size() ? fractions[c] : 0.0) * kTableWidth);
  const double fontSize = columns <= 6 ? 16 : 12;
  std::vector<long> maxUnits;
  // Line length per column: 4 inches at 16 points give 3.84 * 72 / 9.6 = 28.8, so 28. Very narrow
  // columns still get 5.
  for (const double w : widths) maxUnits.push_back(std::max(5L, static_cast<long>((w - 0.16) * 72 / (fontSize * 0.6))));

  std::size_t headerLines = 1;
  if (!rows.empty() && !rows[0].empty()) {
    headerLines = 0;
    for (std::size_t c = 0; c < rows[0].size(); ++c)
      headerLines = std::max(headerLines, wrapText(texts[0][c], maxUnits[c]).size());
  }
  const double lh = fontSize / 72 * 1.25;
  const double hh = lh * static_cast<double>(headerLines) + 0.18;
  if (columns > 10 || hh > 2.0) {
    asParagraphs();
    return;
  }

  const auto header = headerRowCells(columns, rows, texts, maxUnits, rtl);
  // `current`, `heights` and `th` belong together: one height per collected row, the header first,
  // and th as their sum. flush() resets all three.
  std::vector<std::vector<TableCell>> current{header};
  std::vector<double> heights{hh};
  double th = hh;
  // Places the rows collected so far and goes on with a new slide that repeats the header. A
  // header without rows below it is not placed.
  auto flush = [&] {
    if (current.size() > 1 && slide_) {
      tableFrame(kTableLeft, y_, fontSize, current, heights, widths, *slide_);
      y_ += th + 0.2;
    }
    newContentSlide();
    current = {header};
    heights = {hh};
    th = hh;
  };

  std::size_t k = 0;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    std::vector<Paragraphs> cellLines;
    std::vector<bool> cellRtl;
    std::size_t most = 0;
    for (std::size_t c = 0; c < columns; ++c) {
      const bool present = c < rows[r].size();
      cellLines.push_back(wrapRuns(present ? slideRuns(rows[r][c]) : std::vector<SlideRun>{}, maxUnits[c]));
      cellRtl.push_back(rtl || isRightToLeftText(present ? texts[r][c] : std::string()));
      most = std::max(most, cellLines.back().size());
    }
    const double rh = lh * static_cast<double>(std::max<std::size_t>(most, 1)) + 0.18;
    // Moves a row to a new slide only if it can stand there whole; a taller one starts here and is
    // split between lines.
    if (y_ + th + rh > kTableBottom && rh <= 4.9 - hh) flush();
    std::vector<std::size_t> used(columns, 0);
    auto linesLeft = [&] {
      std::size_t left = 0;
      for (std::size_t c = 0; c < columns; ++c) left = std::max(left, cellLines[c].size() - used[c]);
      return left;
    };
    while (linesLeft() > 0) {
      // Lines that still fit below the collected rows. With y_ at 1.7, th at 4.0 and 16 point
      // text, 0.77 / 0.278 gives 2. If not even one fits, a new slide is tried, and after that one
      // line is taken regardless, so the loop always moves on.
      long avail = static_cast<long>(((kTableBottom - y_) - th - 0.18) / lh);
      if (avail < 1) {
        flush();
        avail = static_cast<long>(((kTableBottom - y_) - th - 0.18) / lh);
      }
      avail = std::max(avail, 1L);
      const std::size_t take = std::min(static_cast<std::size_t>(avail), linesLeft());
      std::vector<TableCell> row;
      for (std::size_t c = 0; c < columns; ++c) {
        TableCell cell;
        // Shorter cells run out first and stay blank in the remaining parts of the row.
        const std::size_t give = std::min(take, cellLines[c].size() - used[c]);
        for (std::size_t i = 0; i < give; ++i) cell.lines.push_back(cellLines[c][used[c] + i]);
        used[c] += give;
        if (k % 2 == 0) cell.fill = zebra_;
        cell.rtl = cellRtl[c];
        row.push_back(std::move(cell));
      }
      current.push_back(std::move(row));
      const double h = lh * static_cast<double>(take) + 0.18;
      heights.push_back(h);
      th += h;
    }
    // Counts table rows, not parts, so all parts of a split row have the same shade.
    ++k;
  }
  // Places what is left. A header standing alone is placed only when the table has no other row.
  if ((current.size() > 1 || rows.size() == 1) && slide_) {
    tableFrame(kTableLeft, y_, fontSize, current, heights, widths, *slide_);
    y_ += th + 0.2;
  }
}

}  // namespace corvane::office
