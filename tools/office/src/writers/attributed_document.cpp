/*
 * Turns markdown into a flat list of styled runs in reading order, each holding text or image
 * bytes with its character and paragraph style. attributedDocument parses the blocks, sends tables
 * to appendTable and inline tokens to appendInlineRuns, and those add runs through the document's
 * append methods. Text blocks, rules and table cells end with a newline run that carries the same
 * paragraph style as the runs before it. Two separate helpers make a page number label and a
 * one-line text summary of a PDF page.
 */
#include "corvane/office/writers/attributed_document.h"

#include <cmath>
#include <map>
#include <memory>

#include "corvane/office/tools_office_error.h"
#include "corvane/office/writers/document_block.h"
#include "corvane/office/writers/document_style.h"
#include "corvane/office/writers/math_node.h"
#include "corvane/office/writers/office_image.h"
#include "corvane/office/writers/table_widths.h"
#include "markdown_text.h"
#include "office_pdf.h"
#include "writers/office_vips.h"

namespace corvane::office {

void AttributedDocument::append(std::string runText, const RunStyle& style, const ParagraphStyle& paragraph) {
  text.push_back(Run{std::move(runText), style, paragraph, std::nullopt, 0, 0});
}

void AttributedDocument::appendPageBreak() {
  RunStyle style;
  style.size = 4;
  text.push_back(Run{"\f", style, ParagraphStyle{}, std::nullopt, 0, 0});
}

// Opens the bytes with libvips only to learn whether they are an image it knows. The run stores
// the encoded bytes and the size to draw at, which need not be the pixel size. On failure nothing
// is appended.
bool AttributedDocument::appendImage(const std::string& bytes, double width, double height,
                                     const ParagraphStyle& paragraph) {
  const vips::VipsLibrary& v = officeVips();
  VipsImage* image = v.imageNewFromBuffer(bytes.data(), bytes.size(), "", nullptr);
  if (!image) {
    // libvips gathers messages in a shared error buffer, so without this the text would turn up in
    // a later, unrelated error.
    v.errorClear();
    return false;
  }
  v.objectUnref(image);
  Run run;
  run.paragraph = paragraph;
  run.image = bytes;
  run.imageWidth = width;
  run.imageHeight = height;
  text.push_back(std::move(run));
  return true;
}

// A missing or malformed colour gives a dark grey-blue instead of an error. Channels are scaled
// from 0-255 to 0-1, so "1565C0" becomes about 0.08, 0.40, 0.75.
AttributedDocument::Color AttributedDocument::color(const std::optional<std::string>& hex) {
  if (!hex || !isHexColor(*hex)) return {0.2, 0.25, 0.32};
  const RGB c = rgbFromHex(*hex);
  return {c.red / 255, c.green / 255, c.blue / 255};
}

double AttributedDocument::baselineOffset(const RunStyle& style) {
  if (style.superscript) return style.size * 0.33;
  if (style.subscript) return style.size * -0.2;
  return 0;
}

TextBlock AttributedDocument::ruleBlock(const std::string& color, double width, double padding) {
  TextBlock b;
  b.bottom = {width, color, padding};
  return b;
}

// Only the left edge gets a width and a colour here, which makes the bar beside the quote; the
// other edges get padding alone.
TextBlock AttributedDocument::quoteBlock(const std::string& background, const std::string& border) {
  TextBlock b;
  b.background = background;
  b.left = {3, border, 8};
  b.top.padding = b.right.padding = b.bottom.padding = 8;
  b.marginAbove = b.marginBelow = 4;
  return b;
}

TextBlock AttributedDocument::codeBlock(const std::string& background) {
  TextBlock b;
  b.background = background;
  b.top.padding = b.left.padding = b.bottom.padding = b.right.padding = 4;
  return b;
}

namespace {

using BK = DocumentBlock::Kind;
using TK = InlineToken::Kind;
using RunStyle = AttributedDocument::RunStyle;

// Both tables are indexed by heading level minus one, so level 2 is 16 points with 18 before it.
// They need six entries, since the level is clamped to 1-6.
constexpr double kHeadingPointSizes[] = {24, 16, 13, 11.5, 11, 11};
constexpr double kHeadingPointsBefore[] = {0, 18, 14, 10, 10, 10};

RunStyle styleOf(double size, bool bold, const std::string& color) {
  RunStyle s;
  s.size = size;
  s.bold = bold;
  s.color = color;
  return s;
}

// current follows the open and close tokens and base holds the style of the whole block. Tokens
// that style only themselves, such as code and math, work on a copy, so nothing leaks into the
// text after them.
void appendInlineRuns(const InlineTokens& tokens, const RunStyle& base, AttributedDocument& doc,
                      const ParagraphStyle& paragraph) {
  RunStyle current = base;
  for (const auto& t : tokens) {
    switch (t.kind) {
      case TK::text:
        doc.append(t.text, current, paragraph);
        break;
      case TK::code: {
        RunStyle s = current;
        s.monospace = true;
        s.background = "F1F3F5";
        doc.append(t.text, s, paragraph);
        break;
      }
      case TK::math: {
        RunStyle s = current;
        s.italic = true;
        doc.append(markdown::trimBlanks(mathPlainText(t.text)), s, paragraph);
        break;
      }
      case TK::linkOpen:
        // Only web and mail addresses become links; any other target is
        // drawn as the text around it.
        if (isLinkURL(t.text)) {
          current.link = t.text;
        } else {
          current.link.reset();
        }
        break;
      case TK::linkClose:
        current.link.reset();
        break;
      case TK::strongOpen:
        current.bold = true;
        break;
      case TK::strongClose:
        // Going back to base instead of false keeps the rest of a heading or table header bold
        // after a strong span.
        current.bold = base.bold;
        break;
      case TK::emOpen:
        current.italic = true;
        break;
      case TK::emClose:
        current.italic = false;
        break;
      case TK::strikeOpen:
        current.strike = true;
        break;
      case TK::strikeClose:
        current.strike = false;
        break;
      case TK::softBreak:
        doc.append(" ", current, paragraph);
        break;
      case TK::hardBreak:
        // A line separator breaks the line within the paragraph; a newline would end it and bring
        // in the paragraph spacing.
        doc.append("\u2028", current, paragraph);
        break;
      case TK::image: {
        // Only images embedded as data URIs are drawn. Other targets, and data that fails to
        // decode, fall through to the label.
        if (const auto bytes = dataURIBytes(t.text)) {
          try {
            const OfficeImage image = OfficeImage::decode(*bytes, "");
            const double w = static_cast<double>(image.width);
            const double h = static_cast<double>(image.height);
            // Shrinks to fit the page width and a height of 320 but never enlarges. On a page 500
            // wide, a 1000 by 800 image gets the smallest of 1, 0.5 and 0.4, and so is drawn at
            // 400 by 320.
            const double scale = std::min({1.0, doc.pageWidth / w, 320.0 / h});
            doc.appendImage(image.data, scale * w, scale * h, paragraph);
            break;
          } catch (const ToolsOfficeError&) {
            // Shown as its label below.
          }
        }
        RunStyle s = current;
        // The label links to the image only for an http address. Otherwise a link already open
        // around the image is dropped for this run as well.
        if (t.text.rfind("http", 0) == 0 && isLinkURL(t.text)) {
          s.link = t.text;
        } else {
          s.link.reset();
        }
        doc.append(t.alt.empty() ? t.text : t.alt, s, paragraph);
        break;
      }
    }
  }
}

// Writes each cell as a paragraph of its own, row by row, whose style tells where it stands in the
// table. The widest row sets the column count and shorter rows are filled up with empty cells, so
// every row is complete.
void appendTable(const DocumentBlock& block, AttributedDocument& doc, bool rightToLeft, std::int64_t id) {
  if (block.rows.empty()) return;
  std::size_t columns = 1;
  TextRows texts;
  for (const auto& row : block.rows) {
    columns = std::max(columns, row.size());
    std::vector<std::string> cells;
    for (const auto& c : row) cells.push_back(InlineToken::plainText(c));
    texts.push_back(std::move(cells));
  }
  const auto fractions = columnWidthFractions(texts);
  // More columns get smaller type: 10 points up to four columns, 9 for five or six, 8 from seven
  // on.
  const double size = columns < 5 ? 10 : (columns <= 6 ? 9 : 8);
  const std::string header = readableTextColor("1565C0");
  for (std::size_t r = 0; r < block.rows.size(); ++r) {
    for (std::size_t c = 0; c < columns; ++c) {
      TableCellPlace place;
      place.table = id;
      place.row = static_cast<std::int64_t>(r);
      place.column = static_cast<std::int64_t>(c);
      place.columns = static_cast<std::int64_t>(columns);
      place.widthPercent = fractions[std::min(c, fractions.size() - 1)] * 100;
      place.box.top = place.box.left = place.box.bottom = place.box.right = {0.75, std::string("E3E7ED"), 5};
      if (r == 0) {
        // Row 0 is the header. Of the rows below it, the even ones are shaded, so 2 and 4 but not
        // 1 and 3.
        place.box.background = "1565C0";
      } else if (r % 2 == 0) {
        place.box.background = "F5F7FA";
      }
      ParagraphStyle p;
      // The text direction gives the default, which an explicit column alignment then overrides;
      // the order of these assignments matters.
      p.alignment = rightToLeft ? ParagraphStyle::Alignment::right : ParagraphStyle::Alignment::natural;
      const char aligned = c < block.alignments.size() ? block.alignments[c] : 0;
      if (aligned == 'c') p.alignment = ParagraphStyle::Alignment::center;
      if (aligned == 'r') p.alignment = ParagraphStyle::Alignment::right;
      if (aligned == 'l') p.alignment = ParagraphStyle::Alignment::left;
      p.rightToLeft = rightToLeft;
      p.lineHeightMultiple = 1.1;
      p.cell = place;
      const RunStyle base = styleOf(size, r == 0, r == 0 ? header : "374151");
      // A cell the row lacks still gets the newline below, which holds its place in the grid.
      if (c < block.rows[r].size()) appendInlineRuns(block.rows[r][c], base, doc, p);
      doc.append("\n", styleOf(size, false, "374151"), p);
    }
  }
  // This small paragraph has no cell, so it ends the table and sets it apart from what follows.
  ParagraphStyle after;
  after.spacingAfter = 4;
  after.lineHeightMultiple = 1.2;
  doc.append("\n", styleOf(6, false, "374151"), after);
}

}  // namespace

AttributedDocument attributedDocument(const std::string& markdown, const std::string& font, double textWidth) {
  AttributedDocument doc(font, textWidth);
  const auto blocks = DocumentBlock::parse(markdown);
  // The next number for each list, by list id. Other blocks or a nested list between two items do
  // not disturb the count.
  std::map<std::int64_t, std::int64_t> counters;
  std::int64_t tables = 0;
  for (const auto& b : blocks) {
    const bool rtl = isRightToLeftText(b.text);
    switch (b.kind) {
      case BK::code: {
        ParagraphStyle p;
        p.spacingAfter = 10;
        p.lineHeightMultiple = 1.1;
        p.blocks.push_back(AttributedDocument::codeBlock("F3F5F8"));
        RunStyle s = styleOf(9, false, "1F2937");
        s.monospace = true;
        // Line separators keep the code one paragraph, so it stands in one
        // box and the spacing after comes once.
        std::string code;
        // Going byte by byte is fine for UTF-8, since the newline byte cannot occur inside a
        // longer character.
        for (const char c : b.text) code += c == '\n' ? std::string("\u2028") : std::string(1, c);
        doc.append(code + "\n", s, p);
        continue;
      }
      case BK::table:
        appendTable(b, doc, rtl, ++tables);
        continue;
      case BK::rule: {
        ParagraphStyle p;
        p.spacingBefore = 6;
        p.spacingAfter = 10;
        p.lineHeightMultiple = 1.2;
        p.blocks.push_back(AttributedDocument::ruleBlock("E3E7ED", 0.75, 0));
        // The paragraph is empty; what shows is the bottom edge of its block.
        doc.append("\n", styleOf(4, false, "374151"), p);
        continue;
      }
      case BK::pageBreak:
        doc.appendPageBreak();
        continue;
      default:
        break;
    }
    const bool heading = b.kind == BK::heading;
    const int L = static_cast<int>(std::clamp<std::int64_t>(b.level, 1, 6));
    const double size = heading ? kHeadingPointSizes[L - 1] : 11;
    const std::string color = heading ? (L == 2 ? "1565C0" : "1F2937") : "374151";
    ParagraphStyle p;
    p.alignment = rtl ? ParagraphStyle::Alignment::right : ParagraphStyle::Alignment::natural;
    p.rightToLeft = rtl;
    p.lineHeightMultiple = 1.2;
    // The heading rule comes first, so a top-level heading inside a quote gets the rule and not
    // the quote box.
    if (heading && b.level <= 1) {
      p.blocks.push_back(AttributedDocument::ruleBlock("1565C0", 2, 4));
    } else if (b.quote) {
      p.blocks.push_back(AttributedDocument::quoteBlock("EEF4FA", "1565C0"));
    }
    std::string marker;
    if (!b.list) {
      p.spacingBefore = heading ? kHeadingPointsBefore[L - 1] : 0;
      p.spacingAfter = heading ? (L == 1 ? 14 : 6) : 8;
    } else {
      const double indent = static_cast<double>(b.list->level + 1) * 18;
      p.headIndent = indent;
      p.firstLineHeadIndent = indent;
      // A list block not marked as an item keeps the indent but gets no marker and uses no number.
      if (b.list->item) {
        auto it = counters.find(b.list->id);
        const std::int64_t number = it == counters.end() ? b.list->start : it->second;
        counters[b.list->id] = number + 1;
        marker = b.list->ordered ? std::to_string(number) + ".\t" : "\u2022\t";
        // The marker starts 12 points before the text, and the tab stop brings the first line
        // level with the wrapped ones. At list level 0 the marker is at 6 and the text at 18.
        p.firstLineHeadIndent = indent - 12;
        p.tabStop = indent;
        p.defaultTabInterval = 36;
      }
      if (heading) {
        p.spacingBefore = kHeadingPointsBefore[L - 1];
        p.spacingAfter = L == 1 ? 14 : 6;
      } else {
        p.spacingAfter = 4;
      }
    }
    if (!marker.empty()) doc.append(marker, styleOf(size, true, "1565C0"), p);
    appendInlineRuns(b.inlines, styleOf(size, heading, color), doc, p);
    doc.append("\n", styleOf(size, false, "374151"), p);
  }
  return doc;
}

AttributedDocument::Run pageNumberLabel(std::int64_t page) {
  AttributedDocument::Run run;
  run.text = std::to_string(page);
  run.style = styleOf(9, true, "1565C0");
  return run;
}

// Gives a line for any input: a file that does not open, a page out of range and a page without
// text all end in the same placeholder. Pages count from 1 here and from 0 in the engine.
std::string pageTextLine(const std::string& pdfBytes, std::int64_t page) {
  std::string text;
  const documents::PdfDocument doc(pdfDocumentEngine(), core::byteView(pdfBytes));
  if (doc.opened() && page >= 1 && page <= doc.pageCount())
    text = doc.pageText(static_cast<int>(page - 1), CORVANE_PDF_TEXT_PHYSICAL).value_or(std::string());
  // White space runs become one space; the ends are trimmed.
  std::string clean;
  const markdown::Graphemes g(text);
  // A space is written only once a visible character follows, which joins runs and trims both
  // ends: "  a \n b " becomes "a b".
  bool space = false;
  for (std::size_t i = 0; i < g.size(); ++i) {
    if (u_isUWhiteSpace(g.first[i])) {
      space = true;
      continue;
    }
    if (space && !clean.empty()) clean += ' ';
    space = false;
    clean += g.chars[i];
  }
  if (clean.empty()) clean = "(geen tekst: alleen afbeeldingen, of leeg)";
  const markdown::Graphemes cg(clean);
  // Cutting by grapheme keeps an accented letter or a joined emoji whole, which a cut by bytes
  // would not.
  if (cg.size() > 400) clean = cg.join(0, 400) + "\u2026";
  return "Pagina " + std::to_string(page) + ": " + clean;
}

}  // namespace corvane::office
