/*
 * Turns markdown into a Word package. DocxWriter::document parses the blocks, builds the optional
 * cover and contents list, then the body, and finally writes the parts of the zip. While runs are
 * produced, hyperlinks and pictures are gathered in relationships_ and media_, so the relationship
 * and content type parts must be built after the body. Helpers return XML fragments as strings:
 * text is escaped where it enters a fragment, and property strings are taken as finished XML.
 */
#include "corvane/office/writers/docx_writer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "corvane/office/package/xml.h"
#include "corvane/office/package/zip_package.h"
#include "corvane/office/tools_office_error.h"
#include "corvane/office/writers/math_node.h"
#include "corvane/office/writers/package_parts.h"
#include "corvane/office/writers/table_widths.h"
#include "markdown_text.h"
#include "writers/part_xml.h"
#include "package/ooxml_names.h"

namespace corvane::office {
namespace {

using BK = DocumentBlock::Kind;
using TK = InlineToken::Kind;

// The page width of 11906 less two side margins of 1440, in twentieths of a point. The same 9026
// stands as text in the table, cover and contents markup, so these must change together.
constexpr int kTextWidth = 9026;
// In half points, so 48 is 24 pt. Both arrays are indexed by heading level minus 1.
constexpr int kHeadingSizes[] = {48, 32, 26, 23, 22, 22};
constexpr int kHeadingBefore[] = {0, 360, 280, 200, 200, 200};

using detail::kWordMain;
const char* const kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
using detail::kRel;
const char* const kPic = "http://schemas.openxmlformats.org/drawingml/2006/picture";

using detail::n;

// Expects bare hex digits; an unset colour or one with a leading # gives the fallback.
std::string upperHex(std::optional<std::string> color, const std::string& fallback) {
  if (!color || !isHexColor(*color)) return fallback;
  std::string s = *color;
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The characters a URL may hold; anything else (blanks, quotes, angle
// brackets) means the text is no address.
bool parsesAsURL(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes above 0x7F pass, so UTF-8 letters are accepted. A plain word passes too, which is why
    // callers also ask isLinkURL.
    if (u <= 0x20 || u == 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' ||
        c == '{' || c == '|' || c == '}')
      return false;
  }
  return true;
}

std::string trimSpacesTabs(std::string_view s) { return markdown::trimBlanks(s); }

// Puts the name into attributes as it stands, so callers must escape a font name that comes from
// the style.
std::string fonts(const std::string& font) {
  return "<w:rFonts w:ascii=\"" + font + "\" w:hAnsi=\"" + font + "\" w:cs=\"" + font + "\" w:eastAsia=\"" + font +
         "\"/>";
}

// Without the preserve attribute Word drops blanks at the edges of a run, and words on both sides
// of a formatting change would run together.
std::string textElement(const std::string& text) {
  return "<w:t xml:space=\"preserve\">" + xmlEscaped(text) + "</w:t>";
}

std::int64_t roundHalfAway(double v) { return static_cast<std::int64_t>(std::llround(v)); }

}  // namespace

// The pPr element must be the first child of a paragraph. It is left out when there are no
// properties.
std::string paragraph(const std::string& runs, const std::string& properties) {
  std::string out = "<w:p>";
  if (!properties.empty()) out += "<w:pPr>" + properties + "</w:pPr>";
  return out + runs + "</w:p>";
}

// The size is in eighths of a point, so 4 draws a half point line.
std::string borderXML(std::string_view side, std::string_view style, int size, std::string_view color) {
  return "<w:" + std::string(side) + " w:val=\"" + std::string(style) + "\" w:sz=\"" + n(size) +
         "\" w:space=\"0\" w:color=\"" + std::string(color) + "\"/>";
}

// Keeps the order the caller gives. The schema fixes the order of border elements, so the lists
// passed in follow top, left, bottom, right, insideH, insideV.
std::string bordersXML(const std::vector<std::string_view>& sides, std::string_view style, int size,
                       std::string_view color) {
  std::string out;
  for (const auto side : sides) out += borderXML(side, style, size, color);
  return out;
}

std::string sectionProperties(int top, bool footer, bool pageNumbers) {
  std::string out = "<w:sectPr>";
  // rId4 must stay the footer's place in the fixed list of documentRelationshipsXML.
  if (footer) out += "<w:footerReference w:type=\"default\" r:id=\"rId4\"/>";
  // A4 in twentieths of a point. Only the top margin differs between the cover and the text
  // section.
  out += "<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"" + n(top) +
         "\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/>";
  if (pageNumbers) out += "<w:pgNumType w:start=\"1\"/>";
  return out + "</w:sectPr>";
}

DocxWriter::DocxWriter(DocumentStyle style, std::string application)
    : style_(std::move(style)), application_(std::move(application)) {
  primary_ = upperHex(style_.primaryColor, "1565C0");
  // The primary colour must be settled first, because it stands in for an absent or unusable
  // accent.
  accent_ = upperHex(style_.accentColor, primary_);
  font_ = style_.font ? trimSpacesTabs(*style_.font) : std::string();
  if (font_.empty()) font_ = "Arial";
  // Also true when no accent was given, since it then equals the primary colour.
  if (accent_ == primary_) {
    noteFill_ = "EEF4FA";
  } else {
    const RGB c = rgbFromHex(accent_);
    // Mixes 12% of the accent with 88% white, 224.4 being 255 * 0.88. Accent F57C00 gives FEEFE0.
    noteFill_ = hexFromRGB(c.red * 0.12 + 224.4, c.green * 0.12 + 224.4, c.blue * 0.12 + 224.4);
  }
}

// The text is escaped on the way in, but properties must be finished XML. They follow rFonts,
// which the schema wants ahead of the other settings used here.
std::string DocxWriter::fontRun(const std::string& text, const std::string& properties) const {
  return "<w:r><w:rPr>" + fonts(xmlEscaped(font_)) + properties + "</w:rPr>" + textElement(text) + "</w:r>";
}

// The address itself goes into the relationships part and the text refers to it by id. Content
// must be whole runs, and the target is escaped when that part is written.
std::string DocxWriter::hyperlink(const std::string& destination, const std::string& content) {
  ++hyperlinkCount_;
  const std::string id = "rIdLink" + n(hyperlinkCount_);
  relationships_.push_back({id, "hyperlink", destination, true});
  return "<w:hyperlink r:id=\"" + id + "\" w:history=\"1\">" + content + "</w:hyperlink>";
}

// Walks the tokens once, with opening and closing tokens switching flags that the following text
// runs read. Size is in half points. A null colour writes no colour element, so the run takes the
// document default.
std::string DocxWriter::runs(const InlineTokens& tokens, int size, const std::string* color, bool bold) {
  bool strong = false;
  bool em = false;
  bool strike = false;
  const std::string font = xmlEscaped(font_);
  const std::string sz = "<w:sz w:val=\"" + n(size) + "\"/><w:szCs w:val=\"" + n(size) + "\"/>";
  std::string out;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const auto& t = tokens[i];
    switch (t.kind) {
      case TK::text:
      case TK::code: {
        const bool code = t.kind == TK::code;
        // The properties are added in the order the schema fixes: fonts, bold, italic, strike,
        // colour, size, shading. A new one has to go in at its own place.
        std::string props = fonts(code ? "Courier New" : font);
        if (bold || strong) props += "<w:b/><w:bCs/>";
        if (em) props += "<w:i/><w:iCs/>";
        if (strike) props += "<w:strike/>";
        if (color) props += "<w:color w:val=\"" + *color + "\"/>";
        props += sz;
        if (code) props += "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"F1F3F5\"/>";
        out += "<w:r><w:rPr>" + props + "</w:rPr>" + textElement(t.text) + "</w:r>";
        break;
      }
      case TK::math:
        // A formula stands directly in the paragraph, beside the runs and not inside one.
        out += "<m:oMath>" + MathNode::parse(t.text).omml() + "</m:oMath>";
        break;
      case TK::linkOpen: {
        InlineTokens content;
        // Collects the tokens up to the next closing link. If none follows, the link takes all
        // remaining tokens and the outer loop ends.
        std::size_t j = i + 1;
        while (j < tokens.size() && tokens[j].kind != TK::linkClose) content.push_back(tokens[j++]);
        i = j;  // the loop steps past the closing token
        const std::string destination = trimSpacesTabs(t.text);
        const std::string linkColor = "1565C0";
        // The recursive call starts with its own flags, so the strong state of this level goes in
        // as its base weight. Link text is blue unless the address is empty.
        const std::string inner = runs(content, size, destination.empty() ? color : &linkColor, bold || strong);
        // An address that fails either test costs the link but not its text.
        if (!parsesAsURL(destination) || !isLinkURL(destination)) {
          out += inner;
        } else {
          out += hyperlink(destination, inner);
        }
        break;
      }
      case TK::image:
        out += imageToken(t, size, color);
        break;
      case TK::strongOpen:
        strong = true;
        break;
      case TK::strongClose:
        strong = false;
        break;
      case TK::emOpen:
        em = true;
        break;
      case TK::emClose:
        em = false;
        break;
      case TK::strikeOpen:
        strike = true;
        break;
      case TK::strikeClose:
        strike = false;
        break;
      case TK::linkClose:
        break;
      case TK::softBreak:
        // A line break in the source that has no meaning of its own becomes one space, so the
        // words around it stay apart.
        out += "<w:r><w:rPr>" + fonts(font) + sz + "</w:rPr>" + textElement(" ") + "</w:r>";
        break;
      case TK::hardBreak:
        out += "<w:r><w:br/></w:r>";
        break;
    }
  }
  return out;
}

// Tries three forms in turn: an embedded picture for a data URI that decodes, a link for a web
// address, and otherwise the label in italics. An image without alternative text uses its address
// as label.
std::string DocxWriter::imageToken(const InlineToken& token, int size, const std::string* color) {
  const std::string& destination = token.text;
  const std::string label = token.alt.empty() ? destination : token.alt;
  const std::string sz = "<w:sz w:val=\"" + n(size) + "\"/><w:szCs w:val=\"" + n(size) + "\"/>";
  if (const auto bytes = dataURIBytes(destination)) {
    try {
      const OfficeImage image = OfficeImage::decode(*bytes, token.alt);
      const double w = static_cast<double>(image.width);
      const double h = static_cast<double>(image.height);
      // Fits the picture into 500 by 320 without changing its proportions. The 1.0 stops small
      // pictures from growing. A picture of 1000 by 400 gets scale 0.5 and becomes 500 by 200.
      const double scale = std::min({500.0 / w, 320.0 / h, 1.0});
      return imageRun(image, roundHalfAway(w * scale), roundHalfAway(h * scale));
    } catch (const ToolsOfficeError&) {
      // Not a usable picture: shown as its label below.
    }
  }
  // A remote picture is not fetched; the reader gets a link to it.
  if (parsesAsURL(destination) && destination.rfind("http", 0) == 0 && isLinkURL(destination))
    return hyperlink(destination, fontRun(label, "<w:color w:val=\"1565C0\"/>" + sz));
  std::string props = "<w:i/><w:iCs/>";
  if (color) props += "<w:color w:val=\"" + *color + "\"/>";
  return fontRun(label, props + sz);
}

// Stores the picture bytes, registers their relationship and returns the run that shows them.
// Width and height are in pixels. Each call adds its own media entry, also for a picture used
// before.
std::string DocxWriter::imageRun(const OfficeImage& image, std::int64_t width, std::int64_t height) {
  const std::int64_t id = ++drawingID_;
  const std::string name = "velmora-image-" + n(static_cast<std::int64_t>(media_.size()) + 1) + "." +
                           image.fileExtension;
  media_.push_back({name, image.data});
  // media_ has just grown, so this number equals the one in the file name above, which added 1
  // beforehand.
  const std::string rid = "rIdImage" + n(static_cast<std::int64_t>(media_.size()));
  relationships_.push_back({rid, "image", "media/" + name, false});
  // One pixel at 96 per inch is 9525 of the drawing format's units, 914400 to the inch. A width of
  // 500 becomes 4762500.
  const std::string cx = n(width * 9525);
  const std::string cy = n(height * 9525);
  // Shortens before escaping, so the cut cannot fall inside an entity such as &amp;.
  const std::string descr = xmlEscaped(firstCharacters(image.description, 500));
  const std::string nameAttr = "Afbeelding " + n(id);
  return "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:extent cx=\"" + cx +
         "\" cy=\"" + cy + "\"/><wp:docPr id=\"" + n(id) + "\" name=\"" + nameAttr + "\" descr=\"" + descr +
         "\"/><wp:cNvGraphicFramePr><a:graphicFrameLocks noChangeAspect=\"1\"/></wp:cNvGraphicFramePr><a:graphic>"
         "<a:graphicData uri=\"" +
         std::string(kPic) + "\"><pic:pic><pic:nvPicPr><pic:cNvPr id=\"" + n(id) + "\" name=\"" + nameAttr +
         "\" descr=\"" + descr + "\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"" + rid +
         "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext "
         "cx=\"" +
         cx + "\" cy=\"" + cy +
         "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData>"
         "</a:graphic></wp:inline></w:drawing></w:r>";
}

// Estimates whether a cell stays under 30 lines. At size 22 the text is 11 points, so a full width
// of 9026 holds 9026 / 121, about 74 characters per line. widths must not be empty, because a
// column past its end uses the last width.
bool isShortCell(const std::string& text, std::size_t column, const std::vector<std::int64_t>& widths, int size) {
  const double chars = static_cast<double>(graphemeCount(text));
  const std::int64_t width = column < widths.size() ? widths[column] : widths.back();
  const std::int64_t points = size / 2;
  // At least one character per line is assumed in the division below, so a very narrow column
  // cannot shrink the divisor towards zero.
  const double perLine = points > 0 ? static_cast<double>(width) / static_cast<double>(points * 11) : 1;
  return chars / std::max(perLine, 1.0) < 30;
}

// Builds a table with a fixed layout. The plain text of the cells drives the column widths and the
// row splitting, while the formatted runs go into the cells. The first row is treated as the
// header.
std::string DocxWriter::table(const DocumentBlock& block, bool rightToLeft) {
  std::size_t columns = 1;
  // The widest row sets the number of columns, with a minimum of 1 so that an empty table still
  // has a grid.
  for (const auto& row : block.rows) columns = std::max(columns, row.size());
  TextRows texts;
  for (const auto& row : block.rows) {
    std::vector<std::string> cells;
    for (const auto& cell : row) cells.push_back(InlineToken::plainText(cell));
    texts.push_back(std::move(cells));
  }
  const auto widths = columnWidths(texts, kTextWidth);
  // Text shrinks as columns are added: 11 pt up to four columns, 10 pt for five or six, 9 pt from
  // seven.
  const int size = columns < 5 ? 22 : (columns <= 6 ? 20 : 18);
  std::string out = "<w:tbl><w:tblPr>";
  // Makes Word lay out the columns from right to left. The cells themselves are still written in
  // source order.
  if (rightToLeft) out += "<w:bidiVisual/>";
  out += "<w:tblW w:w=\"9026\" w:type=\"dxa\"/><w:tblBorders>" +
         bordersXML({"top", "left", "bottom", "right", "insideH", "insideV"}, "single", 4, "E3E7ED") +
         "</w:tblBorders><w:tblLayout w:type=\"fixed\"/><w:tblCellMar><w:top w:w=\"90\" w:type=\"dxa\"/><w:left "
         "w:w=\"120\" w:type=\"dxa\"/><w:bottom w:w=\"90\" w:type=\"dxa\"/><w:right w:w=\"120\" "
         "w:type=\"dxa\"/></w:tblCellMar><w:tblLook w:val=\"04A0\"/></w:tblPr><w:tblGrid>";
  for (const auto w : widths) out += "<w:gridCol w:w=\"" + n(w) + "\"/>";
  out += "</w:tblGrid>";
  const std::string headerColor = readableTextColor(primary_);
  for (std::size_t r = 0; r < block.rows.size(); ++r) {
    const auto& row = block.rows[r];
    bool allShort = true;
    // Runs over all columns, not just the cells present; an absent cell counts as empty and
    // therefore short.
    for (std::size_t c = 0; c < columns; ++c)
      allShort = allShort && isShortCell(c < texts[r].size() ? texts[r][c] : std::string(), c, widths, size);
    std::string trPr;
    // A row that may not split must fit on a page, so this is set just for rows whose cells are
    // all short. A row with a long cell is free to continue on the next page.
    if (allShort) trPr += "<w:cantSplit/>";
    // Repeats the first row at the top of each page the table reaches.
    if (r == 0) trPr += "<w:tblHeader/>";
    out += "<w:tr>";
    if (!trPr.empty()) out += "<w:trPr>" + trPr + "</w:trPr>";
    for (std::size_t c = 0; c < columns; ++c) {
      const InlineTokens empty;
      // Rows shorter than the widest one are filled up with empty cells, so each row matches the
      // grid.
      const InlineTokens& cell = c < row.size() ? row[c] : empty;
      out += "<w:tc><w:tcPr><w:tcW w:w=\"" + n(widths[std::min(c, widths.size() - 1)]) + "\" w:type=\"dxa\"/>";
      // The header gets the primary colour, and rows 2, 4 and so on a light grey. Row 1 stays
      // white, which sets it off from the header.
      if (r == 0) {
        out += "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" + primary_ + "\"/>";
      } else if (r % 2 == 0) {
        out += "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"F5F7FA\"/>";
      }
      out += "</w:tcPr>";
      std::string props;
      // In a right-to-left table every cell paragraph gets this mark; otherwise each cell is
      // judged by its own text.
      if (rightToLeft || isRightToLeftText(InlineToken::plainText(cell))) props += "<w:bidi/>";
      // Columns without a stated alignment fall through to left.
      const char aligned = c < block.alignments.size() ? block.alignments[c] : 0;
      props += std::string("<w:spacing w:before=\"0\" w:after=\"40\" w:line=\"240\" w:lineRule=\"auto\"/><w:jc w:val=\"") +
               (aligned == 'c' ? "center" : aligned == 'r' ? "right" : "left") + "\"/>";
      // A cell must hold a paragraph to be valid, so an empty cell still gets one with its
      // properties.
      out += paragraph(r == 0 ? runs(cell, size, &headerColor, true) : runs(cell, size, nullptr, false), props);
      out += "</w:tc>";
    }
    out += "</w:tr>";
  }
  return out + "</w:tbl>";
}

// Renders a heading, quote, list item or plain paragraph. The property string p is built in the
// order the schema fixes: style, keepNext, widowControl, numbering, borders, shading, bidi,
// spacing, indent, alignment. The steps below cannot be swapped freely. The index is needed
// because keepsWithNext looks at the following blocks.
std::string DocxWriter::blockParagraph(const std::vector<DocumentBlock>& blocks, std::size_t index) {
  const DocumentBlock& b = blocks[index];
  const bool heading = b.kind == BK::heading;
  // Limits the level to 1-6, since L - 1 indexes the two heading arrays and L names a style that
  // stylesXML defines.
  const int L = static_cast<int>(std::clamp<std::int64_t>(b.level, 1, 6));
  const bool rtl = isRightToLeftText(b.text);
  const bool note = !heading && b.quote;
  int size = 22;
  std::string color;
  if (heading) {
    size = kHeadingSizes[L - 1];
    // Level 2 takes the primary colour. Level 3 takes the accent, but if that is the same colour
    // it goes dark, so the two levels remain distinguishable.
    color = L == 2 ? primary_ : (L == 3 ? (accent_ == primary_ ? "1F2937" : accent_) : "1F2937");
  }
  std::string p;
  if (heading) p += "<w:pStyle w:val=\"Heading" + n(L) + "\"/>";
  if (keepsWithNext(blocks, index)) p += "<w:keepNext/>";
  p += "<w:widowControl/>";
  // Tested before the list, so a quote inside a list item gets the box and no bullet or number.
  if (note) {
    p += "<w:pBdr><w:top w:val=\"single\" w:sz=\"4\" w:space=\"5\" w:color=\"" + noteFill_ +
         "\"/><w:left w:val=\"single\" w:sz=\"24\" w:space=\"8\" w:color=\"" + accent_ +
         "\"/><w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"5\" w:color=\"" + noteFill_ +
         "\"/></w:pBdr><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" + noteFill_ + "\"/>";
  } else if (b.list && b.list->item) {
    // Refers to the definition numberingXML writes under the same list id.
    p += "<w:numPr><w:ilvl w:val=\"" + n(b.list->level) + "\"/><w:numId w:val=\"" + n(b.list->id) + "\"/></w:numPr>";
  }
  // Headings are never notes, so this cannot add a second border element beside the one of the
  // quote box.
  if (heading && b.level <= 1)
    p += "<w:pBdr><w:bottom w:val=\"single\" w:sz=\"18\" w:space=\"6\" w:color=\"" + accent_ + "\"/></w:pBdr>";
  if (rtl) p += "<w:bidi/>";
  int before = 0;
  int after = 0;
  if (heading) {
    before = kHeadingBefore[L - 1];
    after = b.level < 2 ? 280 : 120;
  } else if (note) {
    before = 120;
    after = 200;
  } else {
    // A loose list (blank lines between its items) is spaced as paragraphs.
    after = b.list && b.list->tight ? 80 : 160;
  }
  p += "<w:spacing w:before=\"" + n(before) + "\" w:after=\"" + n(after) + "\" w:line=\"288\" w:lineRule=\"auto\"/>";
  if (note) {
    p += "<w:ind w:left=\"200\" w:right=\"200\"/>";
  } else if (b.list && !b.list->item) {
    // A further paragraph of a list item carries no number. Its indent equals the left indent
    // numberingXML gives that level, so it lines up under the item's text: 360 for level 0, 720
    // for level 1.
    p += "<w:ind w:left=\"" + n(360 * (b.list->level + 1)) + "\"/>";
  }
  p += "<w:jc w:val=\"left\"/>";
  // Headings pass their own colour and bold; other text passes null and gets the default colour
  // from the styles part.
  return paragraph(runs(b.inlines, size, heading ? &color : nullptr, heading), p);
}

std::string DocxWriter::body(const std::vector<DocumentBlock>& blocks) {
  // Follows each table and code block. Word joins two tables that have no paragraph between them,
  // so this one also keeps neighbouring tables apart.
  static const std::string spacer = paragraph("", "<w:spacing w:after=\"80\"/>");
  std::string out;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const auto& b = blocks[i];
    switch (b.kind) {
      case BK::heading:
      case BK::paragraph:
        out += blockParagraph(blocks, i);
        break;
      case BK::code: {
        // Code in a list item stands under the item's text.
        std::size_t start = 0;
        // Writes one paragraph per line of code. Text a, empty line, b gives three paragraphs, and
        // the loop runs at least once, so empty code still shows one line.
        while (true) {
          const auto nl = b.text.find('\n', start);
          std::string line = b.text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
          // A blank stands in for an empty line, so the paragraph still holds a run in the code
          // font and size.
          if (line.empty()) line = " ";
          // The left indent is 120, plus the indent of the list level when the code belongs to an
          // item: 480 at level 0. No space before or after lets the shaded lines join into one
          // block.
          out += paragraph("<w:r><w:rPr>" + fonts("Courier New") +
                               "<w:color w:val=\"1F2937\"/><w:sz w:val=\"18\"/><w:szCs w:val=\"18\"/></w:rPr>" +
                               textElement(line) + "</w:r>",
                           "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"F3F5F8\"/><w:spacing w:before=\"0\" "
                           "w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/><w:ind w:left=\"" +
                               n(120 + (b.list ? 360 * (b.list->level + 1) : 0)) + "\" w:right=\"120\"/>");
          if (nl == std::string::npos) break;
          start = nl + 1;
        }
        out += spacer;
        break;
      }
      case BK::table:
        out += table(b, isRightToLeftText(b.text)) + spacer;
        break;
      case BK::rule:
        // A rule is an empty paragraph whose bottom border forms the line.
        out += paragraph("",
                         "<w:pBdr><w:bottom w:val=\"single\" w:sz=\"6\" w:space=\"0\" w:color=\"E3E7ED\"/></w:pBdr>"
                         "<w:spacing w:before=\"160\" w:after=\"160\"/>");
        break;
      case BK::pageBreak:
        out += paragraph("", "<w:pageBreakBefore/>");
        break;
    }
  }
  return out;
}

// Builds the logo, the coloured title band and the lines under it. Without a logo of usable size,
// a dashed box with the word Logo takes its place. The section break after the cover is added by
// document().
std::string DocxWriter::coverPage(const DocumentStyle::Cover& cover) {
  std::string out;
  if (cover.logo && cover.logo->width > 0 && cover.logo->height > 0) {
    const double w = static_cast<double>(cover.logo->width);
    const double h = static_cast<double>(cover.logo->height);
    // Scales the longer side to exactly 160 pixels, up as well as down: 400 by 100 becomes 160 by
    // 40, and 80 by 40 becomes 160 by 80. The size test above rules out a division by zero.
    const double m = std::max(w, h);
    out += paragraph(imageRun(*cover.logo, roundHalfAway(w * 160 / m), roundHalfAway(h * 160 / m)), "");
  } else {
    out += "<w:tbl><w:tblPr><w:tblW w:w=\"2600\" w:type=\"dxa\"/><w:tblBorders>" +
           bordersXML({"top", "left", "bottom", "right"}, "dashed", 8, "A0A7B4") +
           "</w:tblBorders><w:tblLayout w:type=\"fixed\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"2600\"/></w:tblGrid>"
           "<w:tr><w:trPr><w:trHeight w:val=\"1300\" w:hRule=\"exact\"/></w:trPr><w:tc><w:tcPr><w:tcW w:w=\"2600\" "
           "w:type=\"dxa\"/><w:vAlign w:val=\"center\"/></w:tcPr>" +
           paragraph(fontRun("Logo", "<w:color w:val=\"8A93A3\"/><w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/>"),
                     "<w:jc w:val=\"center\"/>") +
           "</w:tc></w:tr></w:tbl>";
  }
  // Pushes the title band down by 180 pt and separates it from the placeholder table, which would
  // otherwise touch it.
  out += paragraph("", "<w:spacing w:before=\"3600\"/>");
  // Holds the attributes and the end of the tag, so each use below just puts an element name in
  // front.
  const std::string none = "w:val=\"none\" w:sz=\"0\" w:space=\"0\" w:color=\"FFFFFF\"/>";
  const std::string c = readableTextColor(primary_);
  // The band is a table of one cell: the fill is the primary colour and the thick bottom border,
  // 48 eighths or 6 pt, is the accent.
  out += "<w:tbl><w:tblPr><w:tblW w:w=\"9026\" w:type=\"dxa\"/><w:tblBorders><w:top " + none + "<w:left " + none +
         "<w:bottom w:val=\"single\" w:sz=\"48\" w:space=\"0\" w:color=\"" + accent_ + "\"/><w:right " + none +
         "<w:insideH " + none + "<w:insideV " + none +
         "</w:tblBorders><w:tblLayout w:type=\"fixed\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"9026\"/></w:tblGrid>"
         "<w:tr><w:tc><w:tcPr><w:tcW w:w=\"9026\" w:type=\"dxa\"/><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" +
         primary_ +
         "\"/><w:tcMar><w:top w:w=\"480\" w:type=\"dxa\"/><w:left w:w=\"400\" w:type=\"dxa\"/><w:bottom w:w=\"480\" "
         "w:type=\"dxa\"/><w:right w:w=\"400\" w:type=\"dxa\"/></w:tcMar></w:tcPr>";
  // The space below the title is needed just when a subtitle follows inside the band.
  out += paragraph(fontRun(cover.title, "<w:b/><w:bCs/><w:color w:val=\"" + c +
                                            "\"/><w:sz w:val=\"64\"/><w:szCs w:val=\"64\"/>"),
                   "<w:spacing w:after=\"" + std::string(cover.subtitle ? "160" : "0") + "\"/>");
  if (cover.subtitle)
    out += paragraph(fontRun(*cover.subtitle, "<w:color w:val=\"" + c + "\"/><w:sz w:val=\"30\"/><w:szCs w:val=\"30\"/>"),
                     "");
  out += "</w:tc></w:tr></w:tbl>";
  // The first line stands 24 pt below the band, the others 3 pt below each other.
  for (std::size_t k = 0; k < cover.lines.size(); ++k)
    out += paragraph(fontRun(cover.lines[k], "<w:color w:val=\"4B5563\"/><w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/>"),
                     "<w:spacing w:before=\"" + std::string(k == 0 ? "480" : "60") + "\"/>");
  return out;
}

// Estimates page numbers by counting lines, at 46 lines per page and 95 characters per line. They
// fill the contents list until Word works out the real ones. Headings up to level 3 are listed,
// but every block adds to the count.
std::vector<TocEntry> tocEntries(const std::vector<DocumentBlock>& blocks, std::int64_t startPage) {
  std::vector<TocEntry> entries;
  double lines = 0;
  for (const auto& b : blocks) {
    switch (b.kind) {
      case BK::heading:
        if (b.level == 1) {
          lines += 4;
        } else {
          lines += 3;
        }
        // The heading's own lines are already counted. A level 2 heading that starts at 44 reaches
        // 47, and floor(47 / 46) puts it on the next page.
        if (b.level <= 3)
          entries.push_back({b.text, b.level, startPage + static_cast<std::int64_t>(std::floor(lines / 46))});
        break;
      case BK::table:
        // A table row counts for 1.6 lines because of its padding, plus 1 for the space after: ten
        // rows make 17.
        lines += static_cast<double>(std::max<std::size_t>(b.rows.size(), 1)) * 1.6 + 1;
        break;
      case BK::pageBreak:
        // Rounds up to a full page: 50 lines become 92. A count already at a page boundary, such
        // as 46, stays as it is.
        lines = std::ceil(lines / 46) * 46;
        break;
      default: {
        std::size_t images = 0;
        for (const auto& t : b.inlines) images += t.kind == TK::image;
        const double chars = static_cast<double>(graphemeCount(InlineToken::plainText(b.inlines)));
        // A picture counts for 18 lines. Text has a minimum of one line plus half a line of
        // spacing, so 200 characters give 3 + 0.5.
        lines += 18.0 * static_cast<double>(images) + std::max(std::ceil(chars / 95), 1.0) + 0.5;
        break;
      }
    }
  }
  if (entries.empty()) return entries;
  // Shifts the levels so that the highest heading in use becomes 1. A document with levels 2 and 3
  // is listed at levels 1 and 2, without an empty outer level.
  std::int64_t smallest = entries.front().level;
  for (const auto& e : entries) smallest = std::min(smallest, e.level);
  for (auto& e : entries) e.level = e.level - smallest + 1;
  return entries;
}

// Writes a real Word contents field whose stored result is the estimated list. The dirty mark asks
// Word to recompute it. One field spans all entry paragraphs: its begin sits in the first and its
// end in the last, and both are in the same paragraph when there is one entry.
std::string DocxWriter::contentsField(const std::vector<TocEntry>& entries) const {
  const std::string begin =
      "<w:r><w:fldChar w:fldCharType=\"begin\" w:dirty=\"true\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> TOC "
      "\\o \"1-3\" \\h \\z \\u </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
  const std::string end = "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
  const std::string f = fonts(xmlEscaped(font_));
  // The field is written even without entries, with a hint on updating it as its result, so the
  // user can still fill it from Word.
  if (entries.empty())
    return paragraph(begin + "<w:r><w:rPr>" + f + "<w:color w:val=\"6B7280\"/></w:rPr>" +
                         textElement("Werk de inhoudsopgave bij in Word (rechtermuisknop, Veld bijwerken).") +
                         "</w:r>" + end,
                     "");
  std::string out;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const auto& e = entries[k];
    std::string r;
    if (k == 0) r += begin;
    // The tab jumps to the right tab stop at the text edge, which draws the dots and aligns the
    // page numbers.
    r += "<w:r><w:rPr>" + f + "</w:rPr>" + textElement(e.text) + "</w:r><w:r><w:tab/></w:r><w:r><w:rPr>" + f +
         "</w:rPr>" + textElement(n(e.page)) + "</w:r>";
    if (k + 1 == entries.size()) r += end;
    out += paragraph(r, "<w:pStyle w:val=\"TOC" + n(std::clamp<std::int64_t>(e.level, 1, 3)) +
                            "\"/><w:tabs><w:tab w:val=\"right\" w:leader=\"dot\" w:pos=\"9026\"/></w:tabs>");
  }
  return out;
}

// Defines the style ids the other methods refer to: Heading1 to Heading6 in blockParagraph and
// TOC1 to TOC3 in contentsField. The defaults hold the font, size and colour for runs that do not
// set their own.
std::string DocxWriter::stylesXML() const {
  const std::string f = xmlEscaped(font_);
  std::string s(kXmlDeclaration);
  s += "<w:styles xmlns:w=\"" + std::string(kWordMain) + "\"><w:docDefaults><w:rPrDefault><w:rPr>" + fonts(f) +
       "<w:color w:val=\"374151\"/><w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/><w:lang w:val=\"nl-NL\"/></w:rPr>"
       "</w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after=\"160\" w:line=\"288\" w:lineRule=\"auto\"/>"
       "</w:pPr></w:pPrDefault></w:docDefaults>"
       "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/><w:qFormat/>"
       "</w:style><w:style w:type=\"character\" w:default=\"1\" w:styleId=\"DefaultParagraphFont\"><w:name "
       "w:val=\"Default Paragraph Font\"/><w:uiPriority w:val=\"1\"/><w:semiHidden/></w:style><w:style "
       "w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\"><w:name w:val=\"Normal Table\"/><w:semiHidden/>"
       "<w:tblPr><w:tblInd w:w=\"0\" w:type=\"dxa\"/><w:tblCellMar><w:top w:w=\"0\" w:type=\"dxa\"/><w:left "
       "w:w=\"108\" w:type=\"dxa\"/><w:bottom w:w=\"0\" w:type=\"dxa\"/><w:right w:w=\"108\" "
       "w:type=\"dxa\"/></w:tblCellMar></w:tblPr></w:style>";
  // Outline levels count from 0, so Heading1 has level 0. The contents field finds the headings
  // through these styles and levels.
  for (int k = 1; k <= 6; ++k)
    s += "<w:style w:type=\"paragraph\" w:styleId=\"Heading" + n(k) + "\"><w:name w:val=\"heading " + n(k) +
         "\"/><w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:uiPriority w:val=\"9\"/><w:qFormat/><w:pPr>"
         "<w:keepNext/><w:keepLines/><w:outlineLvl w:val=\"" +
         n(k - 1) + "\"/></w:pPr><w:rPr><w:b/><w:bCs/></w:rPr></w:style>";
  // Spacing and indent are in twentieths of a point, size in half points.
  struct Toc {
    int before, after, left;
    bool bold;
    const char* color;
    int size;
  };
  const Toc tocs[] = {{120, 40, 0, true, "1F2937", 22}, {40, 40, 360, false, "374151", 21},
                      {40, 40, 720, false, "374151", 21}};
  for (int k = 1; k <= 3; ++k) {
    const Toc& t = tocs[k - 1];
    s += "<w:style w:type=\"paragraph\" w:styleId=\"TOC" + n(k) + "\"><w:name w:val=\"toc " + n(k) +
         "\"/><w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:qFormat/><w:pPr><w:spacing w:before=\"" +
         n(t.before) + "\" w:after=\"" + n(t.after) + "\"/><w:ind w:left=\"" + n(t.left) +
         "\"/></w:pPr><w:rPr><w:rFonts w:ascii=\"" + f + "\" w:hAnsi=\"" + f + "\"/>" +
         (t.bold ? "<w:b/><w:bCs/>" : "") + "<w:color w:val=\"" + t.color + "\"/><w:sz w:val=\"" + n(t.size) +
         "\"/></w:rPr></w:style>";
  }
  s += "<w:style w:type=\"character\" w:styleId=\"Hyperlink\"><w:name w:val=\"Hyperlink\"/><w:rPr><w:color "
       "w:val=\"1565C0\"/><w:u w:val=\"single\"/></w:rPr></w:style></w:styles>";
  return s;
}

// Writes one numbering definition per list. The map merges the blocks of one list by id, with the
// last block's settings winning, and a sorted map gives a stable order of output.
std::string DocxWriter::numberingXML(const std::vector<DocumentBlock>& blocks) const {
  std::map<std::int64_t, DocumentBlock::ListInfo> lists;
  for (const auto& b : blocks)
    if (b.list) lists[b.list->id] = *b.list;
  std::string s(kXmlDeclaration);
  s += "<w:numbering xmlns:w=\"" + std::string(kWordMain) + "\">";
  for (const auto& [id, info] : lists) {
    s += "<w:abstractNum w:abstractNumId=\"" + n(id) + "\"><w:multiLevelType w:val=\"hybridMultilevel\"/>";
    for (int l = 0; l <= 8; ++l) {
      // The start number of the source applies to the outer level of an ordered list; deeper
      // levels begin at 1.
      const std::int64_t start = info.ordered && l == 0 ? info.start : 1;
      // Word replaces %1 by the number of the first level, so level index l needs %(l + 1). Just
      // the level's own number is shown: 2. and not 1.2.
      s += "<w:lvl w:ilvl=\"" + n(l) + "\"><w:start w:val=\"" + n(start) + "\"/><w:numFmt w:val=\"" +
           (info.ordered ? "decimal" : "bullet") + "\"/><w:lvlText w:val=\"" +
           (info.ordered ? "%" + n(l + 1) + "." : std::string("\u2022")) +
           "\"/><w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"" + n(360 * (l + 1)) +
           "\" w:hanging=\"240\"/></w:pPr><w:rPr><w:b/><w:color w:val=\"" + accent_ + "\"/></w:rPr></w:lvl>";
    }
    s += "</w:abstractNum>";
  }
  // A second pass, because the schema wants all abstract definitions ahead of the num elements
  // that point to them.
  for (const auto& entry : lists)
    s += "<w:num w:numId=\"" + n(entry.first) + "\"><w:abstractNumId w:val=\"" + n(entry.first) + "\"/></w:num>";
  return s + "</w:numbering>";
}

std::string DocxWriter::settingsXML() const {
  std::string s(kXmlDeclaration);
  s += "<w:settings xmlns:w=\"" + std::string(kWordMain) + "\"><w:defaultTabStop w:val=\"708\"/>";
  // Asks Word to refresh fields on opening, which replaces the estimated page numbers. Without a
  // contents list the request is left out.
  if (style_.toc) s += "<w:updateFields w:val=\"true\"/>";
  s += "<w:compat><w:compatSetting w:name=\"compatibilityMode\" w:uri=\"http://schemas.microsoft.com/office/word\" "
       "w:val=\"15\"/></w:compat></w:settings>";
  return s;
}

// Writes the page number as a field in five runs: begin, instruction, separator, stored result and
// end. The stored 1 is a placeholder that Word replaces on each page.
std::string DocxWriter::footerXML() const {
  const std::string rpr = "<w:b/><w:color w:val=\"" + accent_ + "\"/><w:sz w:val=\"18\"/>";
  const std::string f = xmlEscaped(font_);
  std::string s(kXmlDeclaration);
  s += "<w:ftr xmlns:w=\"" + std::string(kWordMain) + "\" xmlns:r=\"" + std::string(kR) +
       "\"><w:p><w:pPr><w:pBdr><w:top w:val=\"single\" w:sz=\"4\" w:space=\"6\" w:color=\"E3E7ED\"/></w:pBdr><w:jc "
       "w:val=\"right\"/></w:pPr>";
  s += "<w:r><w:rPr><w:rFonts w:ascii=\"" + f + "\" w:hAnsi=\"" + f + "\"/>" + rpr +
       "</w:rPr><w:fldChar w:fldCharType=\"begin\"/></w:r>";
  s += "<w:r><w:rPr>" + rpr + "</w:rPr><w:instrText xml:space=\"preserve\"> PAGE </w:instrText></w:r>";
  s += "<w:r><w:rPr>" + rpr + "</w:rPr><w:fldChar w:fldCharType=\"separate\"/></w:r>";
  s += "<w:r><w:rPr>" + rpr + "</w:rPr><w:t>1</w:t></w:r>";
  s += "<w:r><w:rPr>" + rpr + "</w:rPr><w:fldChar w:fldCharType=\"end\"/></w:r></w:p></w:ftr>";
  return s;
}

std::string DocxWriter::documentRelationshipsXML() const {
  std::string s(kXmlDeclaration);
  s += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  // The order matters: entry k gets id rId(k + 1), and sectionProperties counts on the footer
  // being rId4. Gathered entries use the prefixes rIdLink and rIdImage, so they cannot clash with
  // these.
  const char* fixed[][2] = {{"styles", "styles.xml"}, {"numbering", "numbering.xml"}, {"settings", "settings.xml"},
                            {"footer", "footer1.xml"}};
  for (int k = 0; k < 4; ++k)
    s += "<Relationship Id=\"rId" + n(k + 1) + "\" Type=\"" + kRel + fixed[k][0] + "\" Target=\"" + fixed[k][1] +
         "\"/>";
  for (const auto& r : relationships_) {
    // The target comes from the markdown for links, and an ampersand in a query string would break
    // the XML unescaped.
    s += "<Relationship Id=\"" + r.id + "\" Type=\"" + kRel + r.type + "\" Target=\"" + xmlEscaped(r.target) + "\"";
    // Marks an address outside the package; without it the target would be read as a part name
    // inside the zip.
    if (r.external) s += " TargetMode=\"External\"";
    s += "/>";
  }
  return s + "</Relationships>";
}

// Lists the type of each part. Picture types are declared per extension and just for the
// extensions found in media_, so the body must have been rendered before.
std::string DocxWriter::contentTypesXML() const {
  bool png = false;
  bool jpg = false;
  for (const auto& m : media_) {
    png = png || (m.name.size() >= 4 && m.name.compare(m.name.size() - 4, 4, ".png") == 0);
    jpg = jpg || (m.name.size() >= 4 && m.name.compare(m.name.size() - 4, 4, ".jpg") == 0);
  }
  const std::string wml = "application/vnd.openxmlformats-officedocument.wordprocessingml";
  std::string s(kXmlDeclaration);
  s += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
       "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
       "ContentType=\"application/xml\"/>";
  if (png) s += "<Default Extension=\"png\" ContentType=\"image/png\"/>";
  if (jpg) s += "<Default Extension=\"jpg\" ContentType=\"image/jpeg\"/>";
  const char* parts[][2] = {{"document", ".document.main+xml"},
                            {"styles", ".styles+xml"},
                            {"numbering", ".numbering+xml"},
                            {"settings", ".settings+xml"},
                            {"footer1", ".footer+xml"}};
  for (const auto& p : parts)
    s += "<Override PartName=\"/word/" + std::string(p[0]) + ".xml\" ContentType=\"" + wml + p[1] + "\"/>";
  s += "<Override PartName=\"/docProps/core.xml\" "
       "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/><Override "
       "PartName=\"/docProps/app.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/></Types>";
  return s;
}

// Assembles the document text in reading order and then writes the parts. Everything that can
// create a link or picture runs before the relationships and content types are written.
std::string DocxWriter::document(std::string_view markdown) {
  const auto blocks = DocumentBlock::parse(markdown);
  std::string bodyText;
  if (style_.cover) {
    bodyText += coverPage(*style_.cover);
    // Section properties inside a paragraph end the section there. The cover thus gets its own
    // section without footer, and the numbering in the next section starts at 1.
    bodyText += "<w:p><w:pPr>" + sectionProperties(1200, false, false) + "</w:pPr></w:p>";
  }
  if (style_.toc) {
    bodyText += paragraph(fontRun(*style_.toc, "<w:b/><w:bCs/><w:color w:val=\"" + primary_ +
                                                   "\"/><w:sz w:val=\"32\"/><w:szCs w:val=\"32\"/>"),
                          "<w:spacing w:after=\"240\"/>");
    // The contents list is taken to fill page 1 and ends with a page break, so the text is counted
    // from page 2.
    bodyText += contentsField(tocEntries(blocks, 2));
    bodyText += "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
  }
  // Also fills relationships_ and media_, which the parts written below read.
  bodyText += body(blocks);
  // The properties of the last section belong at the very end of the body element, after all
  // paragraphs.
  bodyText += sectionProperties(1440, true, true);
  std::string main(kXmlDeclaration);
  main += "<w:document xmlns:w=\"" + std::string(kWordMain) + "\" xmlns:r=\"" + kR +
          "\" xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
          "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" xmlns:pic=\"" +
          kPic + "\" xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"><w:body>" + bodyText +
          "</w:body></w:document>";
  ZipPackage package;
  package.setEntry("[Content_Types].xml", "");
  package.setEntry("_rels/.rels", packageRelationshipsXML("word/document.xml"));
  package.setEntry("docProps/core.xml", corePropertiesXML(documentTitle(markdown)));
  package.setEntry("docProps/app.xml", appPropertiesXML(application_));
  package.setEntry("word/document.xml", main);
  package.setEntry("word/styles.xml", stylesXML());
  package.setEntry("word/numbering.xml", numberingXML(blocks));
  package.setEntry("word/settings.xml", settingsXML());
  package.setEntry("word/footer1.xml", footerXML());
  package.setEntry("word/_rels/document.xml.rels", documentRelationshipsXML());
  // The names match the targets imageRun registered, which are relative to the word folder.
  for (const auto& m : media_) package.setEntry("word/media/" + m.name, m.data);
  // The content types name the media formats, known only now.
  package.setEntry("[Content_Types].xml", contentTypesXML());
  return package.write();
}

// Gives the label for a list number in a Word number format. Letters cover 1 to 26, and other
// values fall back to digits, so 27 gives 27. An unknown format also gives digits.
std::string listLabel(std::int64_t value, std::string_view format) {
  if (format == "lowerLetter" || format == "upperLetter") {
    if (value >= 1 && value <= 26)
      return std::string(1, static_cast<char>((format == "lowerLetter" ? 'a' : 'A') + value - 1));
    return n(value);
  }
  if (format == "lowerRoman" || format == "upperRoman") {
    // Ordered from large to small with the subtractive pairs included, so taking the largest
    // fitting value each time gives the usual spelling: 1994 becomes m, cm, xc, iv.
    static const std::pair<std::int64_t, const char*> table[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"},
                                                                 {100, "c"},  {90, "xc"},  {50, "l"},  {40, "xl"},
                                                                 {10, "x"},   {9, "ix"},   {5, "v"},   {4, "iv"},
                                                                 {1, "i"}};
    // A forged numbering value would otherwise spell out millions of "m".
    if (value > 100'000) return n(value);
    std::string out;
    std::int64_t rest = value;
    for (const auto& [v, text] : table)
      while (rest >= v) {
        out += text;
        rest -= v;
      }
    if (format == "upperRoman")
      for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
  }
  return n(value);
}

}  // namespace corvane::office
