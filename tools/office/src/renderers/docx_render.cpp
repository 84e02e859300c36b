// The layout of a Word document's body into attributed text, and the PDF
// composed from it. Tables are laid out cell by cell as paragraphs.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <set>

#include "corvane/office/drawing/office_drawing.h"
#include "corvane/office/package/xml.h"
#include "corvane/office/tools_office_error.h"
#include "corvane/office/writers/docx_renderer.h"
#include "corvane/office/writers/math_node.h"
#include "renderers/renderer_files.h"
#include "package/ooxml_names.h"

namespace corvane::office {
namespace {

using detail::kWordMain;
constexpr std::string_view kM = "http://schemas.openxmlformats.org/officeDocument/2006/math";
using detail::kWordDrawing;
// Fixed texts, so that repeated warnings compare equal and render() can report each of them once.
const char* const kWideImage = "Een afbeelding is breder dan de tekstbreedte en valt buiten de marge.";
const char* const kWideTable = "Een tabel is breder dan de tekstbreedte en valt buiten de marge.";

// Accepts a null element, as child() does, so that lookups can be chained through optional
// elements without a check at each step.
std::optional<std::string> wAttr(const XmlNode* element, std::string_view name) {
  if (!element) return std::nullopt;
  return xmlAttributeNS(element, name, kWordMain, "w:" + std::string(name));
}

// The whole text must be a number: "12" gives 12, while "12pt", "+5" and a value too large for 64
// bits give nothing.
std::optional<std::int64_t> integer(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  std::int64_t value = 0;
  const auto* end = text->data() + text->size();
  const auto [ptr, ec] = std::from_chars(text->data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::optional<double> number(const std::optional<std::string>& text) { return renderers::attributeNumber(text); }

XmlNode* child(const XmlNode* element, std::string_view name) {
  return element ? xmlFirstChild(element, name, kWordMain) : nullptr;
}

// An on/off property: present means on unless its value says otherwise.
bool isOn(const XmlNode* element) {
  if (!element) return false;
  const auto value = wAttr(element, "val");
  if (!value) return true;
  return !(*value == "0" || *value == "false" || *value == "off" || *value == "none");
}

// Word measures in twentieths of a point: 1440 becomes 72, one inch. A missing or unreadable value
// gives nothing, so that the caller picks the default.
std::optional<double> twipsPoints(const XmlNode* element, std::string_view name) {
  if (!element) return std::nullopt;
  const auto value = number(wAttr(element, name));
  if (!value) return std::nullopt;
  return *value / 20.0;
}

// Point sizes for headings whose style sets none. Levels outside 1 to 6 are clamped, so level 9
// gets the 11 of level 6.
double headingSize(std::int64_t level) {
  static constexpr double sizes[] = {20, 16, 13, 12, 11, 11};
  return sizes[std::clamp<std::int64_t>(level, 1, 6) - 1];
}

// Passes on six hex digits only. Word's "auto" therefore gives nothing, and callers fall back on
// their own default.
std::optional<std::string> hexColor(const std::optional<std::string>& value) {
  if (!value || value->size() != 6 ||
      !std::all_of(value->begin(), value->end(), [](unsigned char c) { return std::isxdigit(c) != 0; }))
    return std::nullopt;
  return value;
}

// Takes the largest value that fits, over and over; the table must stay in descending order. 1994
// gives m, cm, xc and iv: "mcmxciv". Numbers outside 1 to 3999 stay in digits.
std::string roman(std::int64_t n, bool upper) {
  if (n <= 0 || n >= 4000) return std::to_string(n);
  static constexpr std::pair<int, const char*> table[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"},
                                                          {100, "c"},  {90, "xc"},  {50, "l"},  {40, "xl"},
                                                          {10, "x"},   {9, "ix"},   {5, "v"},   {4, "iv"},
                                                          {1, "i"}};
  std::string out;
  for (const auto& [value, letters] : table)
    while (n >= value) {
      out += letters;
      n -= value;
    }
  if (upper)
    for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Letters cover 1 to 26 only, so 3 gives "c" and 27 falls through to "27". Unknown formats are
// also written as plain digits.
std::string formatted(std::int64_t n, const std::string& format) {
  if ((format == "lowerLetter" || format == "upperLetter") && n >= 1 && n <= 26)
    return std::string(1, static_cast<char>((format == "lowerLetter" ? 'a' : 'A') + n - 1));
  if (format == "lowerRoman") return roman(n, false);
  if (format == "upperRoman") return roman(n, true);
  return std::to_string(n);
}

XmlNode* mathChild(const XmlNode* element, std::string_view name) {
  return element ? xmlFirstChild(element, name, kM) : nullptr;
}

// Whether a part of a fraction or root needs parentheses to read right.
std::string enclosed(const std::string& text) {
  if (text.size() <= 1) return text;
  // Bytes from 0x80 up belong to multi-byte characters and count as plain. So "12" stays as it is
  // and "x+1" becomes "(x+1)".
  const bool plain = std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isalnum(c) || c >= 0x80; });
  return plain ? text : "(" + text + ")";
}

// Declared ahead because mathPart() and mathText() call each other for nested formulas.
std::string mathText(const XmlNode* element);

std::string mathPart(const XmlNode* element, std::string_view name) {
  const XmlNode* part = mathChild(element, name);
  return part ? mathText(part) : std::string();
}

// Office Math as one line of text.
std::string mathText(const XmlNode* element) {
  std::string out;
  for (XmlNode* node : xmlChildElements(element)) {
    const std::string name = xmlLocalName(node);
    if (name == "r") {
      for (XmlNode* t : xmlDescendants(node, "t", kM)) out += xmlStringValue(t);
    } else if (name == "f") {
      // A numerator a+b over 2 reads "(a+b)/2".
      out += enclosed(mathPart(node, "num")) + "/" + enclosed(mathPart(node, "den"));
    } else if (name == "sSup" || name == "sSub" || name == "sSubSup") {
      auto text = [](std::string value) {
        auto leaf = std::make_shared<MathNode>();
        leaf->kind = MathNode::Kind::text;
        leaf->text = std::move(value);
        return std::shared_ptr<const MathNode>(leaf);
      };
      MathNode scripts;
      scripts.kind = MathNode::Kind::scripts;
      // The order is base, superscript, subscript. A null child marks the script that this element
      // does not have, and MathNode::plainText() writes the result.
      scripts.children = {text(mathPart(node, "e")), name == "sSub" ? nullptr : text(mathPart(node, "sup")),
                          name == "sSup" ? nullptr : text(mathPart(node, "sub"))};
      out += scripts.plainText();
    } else if (name == "rad") {
      out += mathPart(node, "deg") + "\u221a" + enclosed(mathPart(node, "e"));
    } else if (name == "d") {
      std::string joined;
      for (XmlNode* part : xmlChildren(node, "e", kM)) joined += (joined.empty() ? "" : ", ") + mathText(part);
      out += "(" + joined + ")";
    } else if (name == "rPr" || name == "fPr" || name == "radPr" || name == "sSupPr" || name == "sSubPr" ||
               name == "dPr" || name == "ctrlPr") {
      // Property elements describe looks, not content, so they are not searched for text.
      continue;
    } else {
      // An element without a case of its own still contributes the text inside it, so nothing is
      // lost except its layout.
      out += mathText(node);
    }
  }
  return out;
}

// Every border of a table's tblBorders says "none" or "nil".
bool bordersOff(const XmlNode* table) {
  const XmlNode* borders = child(child(table, "tblPr"), "tblBorders");
  // Without tblBorders the table counts as having borders and gets thin lines. Only the table's
  // own properties are read here, not its style.
  if (!borders) return false;
  for (XmlNode* edge : xmlChildElements(borders)) {
    const auto value = wAttr(edge, "val");
    if (!value || (*value != "none" && *value != "nil")) return false;
  }
  return true;
}

// Walks the body and appends styled text to renderer.document in reading order. blocks() sorts out
// paragraphs, tables and content controls, paragraph() works out the styles, and inlines() and
// run() add the text. While a table cell is being laid out, cell holds its place and paragraph()
// copies it into each paragraph. The renderer is held by reference and must outlive this object;
// list counters and field state live there too.
struct Layout {
  DocxRenderer& renderer;
  std::optional<TableCellPlace> cell{};
  std::int64_t tables = 0;

  void table(const XmlNode* tbl) {
    const auto rows = xmlChildren(tbl, "tr", kWordMain);
    if (rows.empty()) return;
    std::vector<double> grid;
    if (const XmlNode* tblGrid = child(tbl, "tblGrid"))
      for (XmlNode* column : xmlChildren(tblGrid, "gridCol", kWordMain))
        if (auto w = number(wAttr(column, "w"))) grid.push_back(*w);
    double total = 0;
    for (double w : grid) total += w;
    // The number of grid columns a cell covers; missing, zero or negative values count as one.
    auto span = [](const XmlNode* tc) {
      return std::max<std::int64_t>(1, integer(wAttr(child(child(tc, "tcPr"), "gridSpan"), "val")).value_or(1));
    };
    // The widest row counts when it has more columns than tblGrid declares, or when there is no
    // grid. The result is at least 1, as it is divided by below.
    std::int64_t columns = static_cast<std::int64_t>(grid.size());
    for (const XmlNode* row : rows) {
      std::int64_t sum = 0;
      for (const XmlNode* tc : xmlChildren(row, "tc", kWordMain)) sum += span(tc);
      columns = std::max(columns, sum);
    }
    columns = std::max<std::int64_t>(columns, 1);
    const double textWidth = renderer.page.width - 2 * renderer.page.margin;
    const double tableWidth = total / 20;
    // Four points of slack keep small overruns from raising a warning.
    if (textWidth + 4 < tableWidth) renderer.document.warnings.push_back(kWideTable);
    // The table's share of the text width, at most 100. A grid of 4000 twips is 200 points, which
    // is 50 percent of a 400-point text width; without a grid the table takes the full width.
    const double tablePercent = total > 0 ? std::min(tableWidth / textWidth * 100, 100.0) : 100;
    const double border = bordersOff(tbl) ? 0 : 0.5;
    const std::int64_t id = ++tables;

    for (std::size_t r = 0; r < rows.size(); ++r) {
      std::int64_t cursor = 0;
      for (const XmlNode* tc : xmlChildren(rows[r], "tc", kWordMain)) {
        const std::int64_t cells = span(tc);
        // Equal shares when the table has no grid.
        double percent = 100.0 / static_cast<double>(columns);
        if (!grid.empty()) {
          double sum = 0;
          const auto size = static_cast<std::int64_t>(grid.size());
          // Adds up the grid columns the cell covers. Both bounds are held to the grid's size,
          // because a row may have more cells than the grid has columns.
          for (std::int64_t c = std::min(cursor, size); c < std::min(cursor + cells, size); ++c)
            sum += grid[static_cast<std::size_t>(c)];
          percent = sum / std::max(total, 1.0) * 100;
        }
        TableCellPlace place;
        place.table = id;
        place.row = static_cast<std::int64_t>(r);
        place.column = std::min(cursor, columns - 1);
        place.columns = columns;
        // The composer measures cells against the text width.
        place.widthPercent = percent * tablePercent / 100;
        place.box.top = place.box.left = place.box.bottom = place.box.right = {border, std::string("A0A7B4"), 4};
        place.box.background = hexColor(wAttr(child(child(tc, "tcPr"), "shd"), "fill"));
        const auto before = renderer.document.text.size();
        // Must be set before blocks(), since paragraph() reads it for each paragraph it appends.
        cell = place;
        blocks(tc, true);
        // A cell that added no text would have nothing to carry its place, so it gets one empty
        // line.
        if (renderer.document.text.size() == before) {
          ParagraphStyle empty;
          empty.lineHeightMultiple = 1.2;
          empty.cell = place;
          AttributedDocument::RunStyle style;
          style.size = renderer.defaultSize;
          renderer.document.append("\n", style, empty);
        }
        // Cleared again so that the text after the table is not taken for part of its last cell.
        cell.reset();
        cursor += cells;
      }
    }
    // Ends the table: the next paragraph stands below it.
  }

  // Elements other than paragraphs, tables and content controls are passed over, such as the
  // section properties at the end of the body.
  void blocks(const XmlNode* container, bool inCell) {
    for (auto* node : xmlChildElements(container)) {
      if (xmlIs(node, "p", kWordMain)) {
        paragraph(node, inCell);
      } else if (xmlIs(node, "tbl", kWordMain)) {
        if (!inCell) {
          table(node);
        } else {
          // A table inside a cell is flattened into that cell.
          for (auto* row : xmlChildren(node, "tr", kWordMain))
            for (auto* inner : xmlChildren(row, "tc", kWordMain)) blocks(inner, true);
        }
      } else if (xmlIs(node, "sdt", kWordMain)) {
        // The content of a control is handled as if it stood directly in the container.
        if (auto* content = child(node, "sdtContent")) blocks(content, inCell);
      }
    }
  }

  // Appends one paragraph: an optional page break, then a list marker, the runs and a closing
  // newline. The paragraph style must be complete before the first append, because the same style
  // goes with each piece.
  void paragraph(const XmlNode* p, bool inCell) {
    auto& document = renderer.document;
    const XmlNode* pPr = child(p, "pPr");
    const auto styleId = wAttr(child(pPr, "pStyle"), "val");
    const auto level = renderer.headingLevel(styleId);
    const DocxRenderer::Style* style = nullptr;
    if (styleId) {
      const auto found = renderer.styleTable.find(*styleId);
      if (found != renderer.styleTable.end()) style = &found->second;
    }

    AttributedDocument::RunStyle base;
    // The style's own size wins, then the size for the heading level, then the document default. A
    // level 2 heading without a size becomes 16 points and bold. Only the named style is consulted
    // here; the basedOn chain is followed in headingLevel() alone.
    base.size = style && style->size ? *style->size : level ? headingSize(*level) : renderer.defaultSize;
    base.bold = style && style->bold ? *style->bold : level.has_value();
    base.color = style && style->color && *style->color != "auto" ? hexColor(style->color).value_or("000000") : "000000";

    ParagraphStyle paragraph;
    const auto jc = wAttr(child(pPr, "jc"), "val").value_or("");
    if (jc == "center") paragraph.alignment = ParagraphStyle::Alignment::center;
    else if (jc == "right" || jc == "end") paragraph.alignment = ParagraphStyle::Alignment::right;
    else if (jc == "left" || jc == "start") paragraph.alignment = ParagraphStyle::Alignment::left;
    const XmlNode* spacing = child(pPr, "spacing");
    paragraph.spacingBefore = twipsPoints(spacing, "before").value_or(0);
    // Without an explicit value there are 8 points after a paragraph. Inside a cell the space is
    // zero, even when the document sets one.
    paragraph.spacingAfter = inCell ? 0 : twipsPoints(spacing, "after").value_or(8);
    const auto line = number(wAttr(spacing, "line"));
    // Line spacing is counted in 240ths of a line, so 360 gives 1.5.
    paragraph.lineHeightMultiple = line && *line > 0 ? *line / 240.0 : 1.08;
    const XmlNode* ind = child(pPr, "ind");
    paragraph.headIndent = twipsPoints(ind, "left").value_or(twipsPoints(ind, "start").value_or(0));
    // The first line is relative to the left indent. With left 720 and hanging 360, the text
    // stands at 36 points and the first line at 18.
    paragraph.firstLineHeadIndent = paragraph.headIndent + twipsPoints(ind, "firstLine").value_or(0) -
                                    twipsPoints(ind, "hanging").value_or(0);
    if (isOn(child(pPr, "bidi"))) paragraph.rightToLeft = true;
    paragraph.cell = cell;
    // Shading and borders outside tables: a callout, a shaded box or a rule.
    if (!inCell) {
      const XmlNode* borders = child(pPr, "pBdr");
      // Shading with a coloured left border becomes a quote block, shading alone a code block. A
      // bottom border counts as a rule only when there is no shading.
      if (auto fill = hexColor(wAttr(child(pPr, "shd"), "fill"))) {
        if (auto left = hexColor(wAttr(child(borders, "left"), "color")))
          paragraph.blocks.push_back(AttributedDocument::quoteBlock(*fill, *left));
        else
          paragraph.blocks.push_back(AttributedDocument::codeBlock(*fill));
      } else if (const XmlNode* bottom = child(borders, "bottom")) {
        const auto value = wAttr(bottom, "val").value_or("none");
        if (value != "none" && value != "nil") {
          const auto size = number(wAttr(bottom, "sz"));
          paragraph.blocks.push_back(AttributedDocument::ruleBlock(hexColor(wAttr(bottom, "color")).value_or("000000"),
                                                                   size ? *size * 0.125 : 0.5, 4));
        }
      }
    }

    // Comes before the marker and text, so that the whole paragraph lands on the new page.
    if (isOn(child(pPr, "pageBreakBefore"))) document.appendPageBreak();

    std::string marker;
    if (const XmlNode* numPr = child(pPr, "numPr")) {
      const auto numId = wAttr(child(numPr, "numId"), "val");
      // Word uses numId 0 to take a paragraph out of a list.
      if (numId && *numId != "0") {
        const auto ilvl = integer(wAttr(child(numPr, "ilvl"), "val")).value_or(0);
        // This call advances the list's counter, so it must run exactly once for each numbered
        // paragraph.
        marker = renderer.numberingMarker(*numId, ilvl);
        // A list level without an indent gets 18 points per level, so ilvl 1 stands at 36. The
        // marker starts 18 points to the left of that, and the tab stop brings the first line's
        // text level with the wrapped lines.
        if (paragraph.headIndent == 0) paragraph.headIndent = 18.0 * static_cast<double>(ilvl + 1);
        paragraph.firstLineHeadIndent = std::max(0.0, paragraph.headIndent - 18.0);
        paragraph.tabStop = paragraph.headIndent;
        paragraph.defaultTabInterval = 36;
      }
    }
    if (!marker.empty()) document.append(marker + "\t", base, paragraph);
    for (auto* node : xmlChildElements(p)) inlines(node, base, paragraph, std::nullopt);
    // Appended for empty paragraphs as well, so blank lines keep their height and spacing.
    document.append("\n", base, paragraph);
  }

  // Unwraps containers until it reaches runs and passes the link target down. Tracked insertions
  // are shown as ordinary text; tracked deletions have no case here, so their text is left out.
  void inlines(const XmlNode* node, const AttributedDocument::RunStyle& base, const ParagraphStyle& paragraph,
               const std::optional<std::string>& link) {
    if (xmlIs(node, "r", kWordMain)) {
      AttributedDocument::RunStyle style = base;
      style.link = link;
      run(node, style, paragraph);
    } else if (xmlIs(node, "hyperlink", kWordMain)) {
      // Stays empty when the relationship is unknown or the link has no id; the text is then shown
      // without a link.
      std::optional<std::string> target;
      if (auto id = xmlAttributeNS(node, "id", xmlns::officeRelationships, "r:id")) {
        if (auto found = renderer.links.find(*id); found != renderer.links.end()) target = found->second;
      }
      for (auto* inner : xmlChildElements(node)) inlines(inner, base, paragraph, target);
    } else if (xmlIs(node, "ins", kWordMain) || xmlIs(node, "smartTag", kWordMain) ||
               xmlIs(node, "customXml", kWordMain) || xmlIs(node, "fldSimple", kWordMain)) {
      for (auto* inner : xmlChildElements(node)) inlines(inner, base, paragraph, link);
    } else if (xmlIs(node, "sdt", kWordMain)) {
      if (auto* content = child(node, "sdtContent"))
        for (auto* inner : xmlChildElements(content)) inlines(inner, base, paragraph, link);
    } else if (xmlIs(node, "oMath", kM) || xmlIs(node, "oMathPara", kM)) {
      AttributedDocument::RunStyle style = base;
      style.italic = true;
      renderer.document.append(mathText(node), style, paragraph);
    }
  }

  // Draws the first image of the drawing. A missing id or an image that was not loaded ends
  // quietly, without a gap or a warning.
  void picture(const XmlNode* drawing, const ParagraphStyle& paragraph) {
    const auto blips = xmlDescendants(drawing, "blip", xmlns::drawingMain);
    if (blips.empty()) return;
    const auto id = xmlAttributeNS(blips.front(), "embed", xmlns::officeRelationships, "r:embed");
    if (!id) return;
    const auto found = renderer.images.find(*id);
    if (found == renderer.images.end()) return;
    // A size for drawings without a readable extent. There are 12700 EMU to a point, so this is
    // about 157 by 118 points.
    double width = 2000000.0 / 12700, height = 1500000.0 / 12700;
    const auto extents = xmlDescendants(drawing, "extent", kWordDrawing);
    if (!extents.empty()) {
      if (auto cx = number(xmlAttribute(extents.front(), "cx"))) width = *cx / 12700;
      if (auto cy = number(xmlAttribute(extents.front(), "cy"))) height = *cy / 12700;
    }
    auto& document = renderer.document;
    if (width > document.pageWidth + 1) {
      document.warnings.push_back(kWideImage);
      // The height is scaled first, because it needs the old width. An image of 600 by 300 on a
      // width of 450 becomes 450 by 225.
      height *= document.pageWidth / width;
      width = document.pageWidth;
    }
    if (width <= 0 || height <= 0) return;
    document.appendImage(found->second, width, height, paragraph);
  }

  // Takes the style by value, so that formatting set on this run does not carry over to the next
  // one.
  void run(const XmlNode* r, AttributedDocument::RunStyle style, const ParagraphStyle& paragraph) {
    auto& document = renderer.document;
    if (const XmlNode* rPr = child(r, "rPr")) {
      // Checks for the element before reading it: absent keeps the paragraph's setting, while an
      // explicit "off" removes bold that came from the style.
      if (auto* b = child(rPr, "b")) style.bold = isOn(b);
      if (auto* i = child(rPr, "i")) style.italic = isOn(i);
      if (auto* strike = child(rPr, "strike")) style.strike = isOn(strike);
      if (auto* u = child(rPr, "u")) style.underline = wAttr(u, "val").value_or("single") != "none";
      // Font sizes are in half-points: 24 gives 12.
      if (auto size = number(wAttr(child(rPr, "sz"), "val")); size && *size > 0) style.size = *size / 2.0;
      if (auto color = hexColor(wAttr(child(rPr, "color"), "val"))) style.color = color;
      if (auto fill = hexColor(wAttr(child(rPr, "shd"), "fill"))) style.background = fill;
      if (auto font = wAttr(child(rPr, "rFonts"), "ascii")) {
        std::string lowered = *font;
        for (auto& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lowered.find("courier") != std::string::npos) style.monospace = true;
      }
      if (const XmlNode* vertAlign = child(rPr, "vertAlign")) {
        const auto vertical = wAttr(vertAlign, "val").value_or("");
        style.superscript = vertical == "superscript";
        style.subscript = vertical == "subscript";
      }
    }
    for (auto* node : xmlChildElements(r)) {
      if (xmlIs(node, "fldChar", kWordMain)) {
        const auto type = wAttr(node, "fldCharType").value_or("");
        if (type == "begin") {
          ++renderer.fieldDepth;
          // Kept on the renderer because the begin, separate and end marks of a field usually sit
          // in different runs. Text is held back from begin until separate, after which the
          // field's result is shown.
          renderer.inFieldInstruction = true;
        } else if (type == "separate") {
          renderer.inFieldInstruction = false;
        } else if (type == "end") {
          renderer.fieldDepth = std::max<std::int64_t>(0, renderer.fieldDepth - 1);
          renderer.inFieldInstruction = false;
        }
      } else if (xmlIs(node, "drawing", kWordMain)) {
        picture(node, paragraph);
      } else if (renderer.inFieldInstruction) {
        continue;  // the field's code, not its shown result
      } else if (xmlIs(node, "t", kWordMain)) {
        document.append(xmlStringValue(node), style, paragraph);
      } else if (xmlIs(node, "tab", kWordMain)) {
        document.append("\t", style, paragraph);
      } else if (xmlIs(node, "br", kWordMain)) {
        if (wAttr(node, "type").value_or("") == "page") {
          // Closes the current line first; the rest of the run continues after the break with the
          // same paragraph style.
          document.append("\n", style, paragraph);
          document.appendPageBreak();
        } else {
          // U+2028 breaks the line without ending the paragraph, so no paragraph spacing is added.
          document.append("\u2028", style, paragraph);
        }
      }
    }
  }
};

}  // namespace

// Fills the tables that the layout looks things up in, so it must run before the body is walked. A
// missing or unreadable styles or numbering part is skipped, and the defaults stay in force.
void DocxRenderer::loadStylesAndNumbering() {
  for (const auto& relation : packageRelationships(package, "word/document.xml")) {
    if (relation.type.ends_with("/hyperlink")) {
      links[relation.id] = relation.target;
    } else if (relation.type.ends_with("/image")) {
      // The target is relative to the document part and is resolved to a package name first. An
      // image whose bytes are absent is not registered, and picture() then finds nothing to draw.
      if (const std::string* bytes = package.data(resolvePartTarget(relation.target, "word/document.xml")))
        images[relation.id] = *bytes;
    }
  }
  if (const auto text = package.text("word/styles.xml")) {
    if (auto parsed = XmlDocument::tryParse(*text); parsed && parsed->root()) {
      const XmlNode* root = parsed->root();
      if (const XmlNode* defaults = child(root, "docDefaults")) {
        const auto rPrs = xmlDescendants(defaults, "rPr", kWordMain);
        if (!rPrs.empty()) {
          if (auto size = number(wAttr(child(rPrs.front(), "sz"), "val")); size && *size > 0) defaultSize = *size / 2;
          if (auto font = wAttr(child(rPrs.front(), "rFonts"), "ascii"); font && !font->empty()) defaultFont = *font;
        }
      }
      for (auto* node : xmlChildren(root, "style", kWordMain)) {
        const auto id = wAttr(node, "styleId");
        if (!id) continue;
        Style style;
        const XmlNode* rPr = child(node, "rPr");
        const XmlNode* pPr = child(node, "pPr");
        style.outlineLevel = integer(wAttr(child(pPr, "outlineLvl"), "val"));
        if (auto size = number(wAttr(child(rPr, "sz"), "val"))) style.size = *size / 2;
        if (auto* b = child(rPr, "b")) style.bold = isOn(b);
        style.color = wAttr(child(rPr, "color"), "val");
        style.name = wAttr(child(node, "name"), "val").value_or(*id);
        style.basedOn = wAttr(child(node, "basedOn"), "val");
        // Copies the name before the next line moves the style away.
        styles[*id] = style.name;
        styleTable[*id] = std::move(style);
      }
    }
  }
  if (const auto text = package.text("word/numbering.xml")) {
    if (auto parsed = XmlDocument::tryParse(*text); parsed && parsed->root()) {
      // Word numbers in two steps: a num refers to an abstractNum that holds the levels. The
      // abstract ones are gathered first, so that each num can copy its levels whatever their
      // order in the part.
      std::map<std::string, std::map<std::int64_t, Level>> abstracts;
      for (auto* node : xmlChildren(parsed->root(), "abstractNum", kWordMain)) {
        const auto id = wAttr(node, "abstractNumId");
        if (!id) continue;
        auto& levels = abstracts[*id];
        for (auto* lvl : xmlChildren(node, "lvl", kWordMain)) {
          Level level;
          level.format = wAttr(child(lvl, "numFmt"), "val").value_or("bullet");
          level.text = wAttr(child(lvl, "lvlText"), "val").value_or("\u2022");
          level.start = integer(wAttr(child(lvl, "start"), "val")).value_or(1);
          levels[integer(wAttr(lvl, "ilvl")).value_or(0)] = level;
        }
      }
      for (auto* node : xmlChildren(parsed->root(), "num", kWordMain)) {
        const auto id = wAttr(node, "numId");
        const auto abstractId = wAttr(child(node, "abstractNumId"), "val");
        if (!id || !abstractId) continue;
        const auto found = abstracts.find(*abstractId);
        // An unknown abstract list gives an empty set of levels, and numberingMarker() then works
        // with a default Level.
        levelTable[*id] = found == abstracts.end() ? std::map<std::int64_t, Level>{} : found->second;
        numbering[*id] = *abstractId;
      }
    }
  }
}

std::optional<std::int64_t> DocxRenderer::headingLevel(const std::optional<std::string>& styleId) const {
  // Heading1, Kop2, heading3: a built-in heading style by its id.
  const auto builtInLevel = [](const std::string& id) -> std::optional<std::int64_t> {
    if (id.empty() || !std::isdigit(static_cast<unsigned char>(id.back()))) return std::nullopt;
    const std::string name = id.substr(0, id.size() - 1);
    if (name != "Heading" && name != "Kop" && name != "heading") return std::nullopt;
    return id.back() - '0';
  };
  std::optional<std::string> id = styleId;
  // Follows basedOn for at most eight styles, which also ends a chain that refers back to itself.
  for (int examined = 0; id && examined < 8; ++examined) {
    // The id is tried before the table, so a heading id is recognised even when styles.xml does
    // not define it.
    if (const auto level = builtInLevel(*id)) return *level;
    const auto found = styleTable.find(*id);
    if (found == styleTable.end()) return std::nullopt;
    const Style& style = found->second;
    // Outline levels count from zero, so 0 is heading 1. Word uses 9 for body text, which is why
    // the search then goes on with the name and the base style.
    if (style.outlineLevel && *style.outlineLevel < 9) return *style.outlineLevel + 1;
    std::string name = style.name;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (name.starts_with("heading ")) {
      if (auto level = integer(name.substr(8))) return level;
    }
    if (name == "title") return 1;
    id = style.basedOn;
  }
  return std::nullopt;
}

// Advances the counter for this list and level and returns the marker text. Counters are kept per
// numId, so two lists with the same abstract definition count separately.
std::string DocxRenderer::numberingMarker(const std::string& numId, std::int64_t level) {
  const auto levelsFound = levelTable.find(numId);
  const std::map<std::int64_t, Level> none;
  const auto& levels = levelsFound == levelTable.end() ? none : levelsFound->second;
  const auto definitionFound = levels.find(level);
  const Level definition = definitionFound == levels.end() ? Level{} : definitionFound->second;
  auto& numbers = levelCounters[numId];
  const auto current = numbers.find(level);
  // The first use gives the start value itself, as it begins one below and adds one.
  numbers[level] = (current == numbers.end() ? definition.start - 1 : current->second) + 1;
  // Drops the deeper counters so that they start again under a new parent: 1, 1.1, 1.2, 2, 2.1.
  numbers.erase(numbers.upper_bound(level), numbers.end());

  if (definition.format == "bullet") {
    const std::string& text = definition.text;
    // Symbol-font bullets sit in the private use area from U+F000.
    const bool symbol = text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
                        static_cast<unsigned char>(text[1]) >= 0x80;
    return text.empty() || symbol ? "\u2022" : text;
  }
  std::string marker = definition.text;
  for (std::int64_t l = 0; l <= level; ++l) {
    const auto found = numbers.find(l);
    const auto levelDefinition = levels.find(l);
    // Each number takes the format of its own level, not that of the level being marked. A parent
    // level that has not been counted yet is shown as 1.
    const std::string value = formatted(found == numbers.end() ? 1 : found->second,
                                        levelDefinition == levels.end() ? "decimal" : levelDefinition->second.format);
    const std::string placeholder = "%" + std::to_string(l + 1);
    // With the text "%1.%2" and counters 2 and 3 the result is "2.3". The search resumes after the
    // inserted value, so replaced text is not scanned again.
    for (auto at = marker.find(placeholder); at != std::string::npos; at = marker.find(placeholder, at + value.size()))
      marker.replace(at, placeholder.size(), value);
  }
  return marker;
}

// Looks for the field name in the raw bytes of the footer parts, without parsing them. One hit
// turns page numbers on for the whole PDF.
bool DocxRenderer::hasPageNumberFooter() const {
  for (const auto& name : package.names()) {
    if (!name.starts_with("word/footer")) continue;
    if (const auto* bytes = package.data(name); bytes && bytes->find("PAGE") != std::string::npos) return true;
  }
  return false;
}

// The order matters: styles and default font first, then the page size, then the empty document
// built from both, and only then the layout that fills it.
DocxRenderer::Rendered DocxRenderer::render() {
  loadStylesAndNumbering();
  const auto bytes = package.text("word/document.xml").value_or("");
  const auto parsed = XmlDocument::parse(bytes);
  const XmlNode* root = parsed.root();
  const XmlNode* body = root ? child(root, "body") : nullptr;
  if (!body) throw ToolsOfficeError("Word-document zonder inhoud.");

  const auto sections = xmlChildren(body, "sectPr", kWordMain);
  if (!sections.empty()) {
    // The last section directly under the body sets the page for the entire document; section
    // properties inside paragraphs are not consulted.
    const XmlNode* section = sections.back();
    if (auto w = twipsPoints(child(section, "pgSz"), "w"); w && *w > 0) page.width = *w;
    if (auto h = twipsPoints(child(section, "pgSz"), "h"); h && *h > 0) page.height = *h;
    // The left margin stands for both sides, as the text width is taken as the page width less
    // twice this value.
    if (auto left = twipsPoints(child(section, "pgMar"), "left"); left && *left >= 0) page.margin = *left;
  }
  // A margin that leaves no room for text falls back to the usual inch.
  if (page.width - 2 * page.margin < 36) page.margin = std::min(72.0, page.width / 4);
  document = AttributedDocument(defaultFont, page.width - 2 * page.margin);

  Layout{*this}.blocks(body, false);

  const bool numbers = hasPageNumberFooter();
  const std::string font = defaultFont;
  const PDFComposer::Footer footer = [numbers](std::int64_t number) -> std::optional<AttributedDocument::Run> {
    // Returning nothing leaves the page without a footer.
    if (!numbers) return std::nullopt;
    AttributedDocument::Run run;
    run.text = std::to_string(number);
    run.style.size = 9;
    run.style.bold = true;
    run.style.color = "6B7280";
    return run;
  };
  auto pdf = composePdf(document, footer, page);
  if (!pdf) throw ToolsOfficeError("Het document kon niet als PDF worden opgemaakt.");

  Rendered out;
  out.pdf = std::move(*pdf);
  std::set<std::string> seen;
  for (const auto& warning : document.warnings)
    if (seen.insert(warning).second && out.warnings.size() < 20) out.warnings.push_back(warning);
  return out;
}

}  // namespace corvane::office
