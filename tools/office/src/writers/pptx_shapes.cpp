// The shape primitives of the slide writer: every composer hands its
// content here in inches and gets PresentationML appended to a slide.
#include <algorithm>
#include <cmath>

#include "corvane/office/package/xml.h"
#include "corvane/office/writers/pptx_writer.h"
#include "markdown_text.h"
#include "writers/part_xml.h"

namespace corvane::office {
namespace {

using detail::n;

using detail::xfrm;

// Writes shapes, text boxes, pictures and tables as PresentationML strings. Each of the four slide
// methods takes the next id from the slide, converts inches to EMU and appends one finished
// element to slide.shapes, so the order of calls is also the stacking order, with later elements
// on top. Links and pictures also register a relationship on the slide, and a picture's bytes go
// into media_ for the whole deck. Text boxes that may shrink get their scale from fitFontScale,
// which estimates line breaks without measuring glyphs.
std::int64_t hundredths(double size) { return static_cast<std::int64_t>(std::llround(size * 100)); }

// Used for the runs of textBox. The paragraph ends and the table runs spell the same code out, so
// a change of language has to reach those places too.
const char* kLang = "nl-NL";

}  // namespace

// The alpha is an opacity in percent, written in thousandths: 12 becomes 12000. The colour goes in
// unescaped and must be plain hex digits without a number sign.
std::string solidFill(const std::string& color, std::optional<int> alpha) {
  if (alpha)
    return "<a:solidFill><a:srgbClr val=\"" + color + "\"><a:alpha val=\"" + n(static_cast<std::int64_t>(*alpha) * 1000) +
           "\"/></a:srgbClr></a:solidFill>";
  return "<a:solidFill><a:srgbClr val=\"" + color + "\"></a:srgbClr></a:solidFill>";
}

// Spacing is a multiple of the line height, so 1.1 becomes 110000, which means 110 percent.
std::string lineSpacingXML(double multiple) {
  return "<a:lnSpc><a:spcPct val=\"" + n(static_cast<std::int64_t>(multiple * 100000)) + "\"/></a:lnSpc>";
}

// The edge is used as the element name, for example lnL. A width of 9525 EMU is 0.75 point.
std::string cellBorderXML(const std::string& edge, const std::string& fill) {
  return "<a:" + edge + " w=\"9525\">" + fill + "</a:" + edge + ">";
}

// Lowers the scale in steps of 5 percent until the estimated text height fits the box. Returns
// nothing when full size fits, otherwise the scale in 100000ths, at least 40000 even if the text
// is still too tall.
std::optional<std::int64_t> PptxWriter::fitFontScale(double width, double height, double fontSize,
                                                     std::string_view text) {
  double scale = 1.0;
  while (true) {
    const double s = scale * fontSize;
    // Assumes an average character is 0.52 of the font size wide: 11.3 inches at 44 points gives
    // 35 characters. The minimum of 4 keeps the limit usable for very narrow or negative widths.
    const long limit = std::max(4L, static_cast<long>((width * 72) / (s * 0.52)));
    std::size_t lines = 0;
    std::size_t start = 0;
    // Lines are wrapped again at each scale, since smaller type fits more characters on a line and
    // can lower the count.
    while (true) {
      const auto nl = text.find('\n', start);
      lines += wrapText(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start), limit)
                   .size();
      if (nl == std::string_view::npos) break;
      start = nl + 1;
    }
    // Counts 1.2 times the font size per line. At 44 points two lines need 1.47 inches and fit a
    // height of 1.7, three need 2.2 and do not.
    if (s * static_cast<double>(lines) * 1.2 / 72 <= height + 0.02) break;
    scale -= 0.05;
    if (!(scale > 0.4)) break;
  }
  if (scale >= 0.999) return std::nullopt;
  // Rounding removes the residue of the repeated subtraction, so three steps give exactly 85000.
  return static_cast<std::int64_t>(std::llround(std::max(scale, 0.4) * 100000));
}

void PptxWriter::shape(Slide& slide, const std::string& kind, double x, double y, double width, double height,
                       const std::string& fill, std::optional<int> alpha, std::optional<Outline> outline,
                       std::optional<std::int64_t> adj) const {
  const std::int64_t id = slide.nextID++;
  std::string s = "<p:sp><p:nvSpPr><p:cNvPr id=\"" + n(id) + "\" name=\"" + kind + " " + n(id) +
                  "\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>" + xfrm(x, y, width, height) + "<a:prstGeom prst=\"" +
                  kind + "\">";
  // The adjustment applies to rounded rectangles alone; for other kinds adj is ignored and an
  // empty list keeps the preset form.
  if (kind == "roundRect" && adj) {
    s += "<a:avLst><a:gd name=\"adj\" fmla=\"val " + n(*adj) + "\"/></a:avLst>";
  } else {
    s += "<a:avLst/>";
  }
  s += "</a:prstGeom>";
  if (kind != "line") s += solidFill(fill, alpha);
  if (outline) {
    s += "<a:ln w=\"" + n(outline->width) + "\">" + solidFill(outline->color) + "</a:ln>";
  } else {
    s += "<a:ln><a:noFill/></a:ln>";
  }
  slide.shapes.push_back(s + "</p:spPr></p:sp>");
}

void PptxWriter::textBox(double x, double y, double width, double height, const Paragraphs& paragraphs,
                         const TextOptions& options, Slide& slide) const {
  const std::int64_t id = slide.nextID++;
  const std::string name = options.name ? *options.name : "Tekst " + n(id);
  // Unlisted words fall back to top here and to left below, which is how the composers' short
  // forms "t" and "l" work.
  const std::string anchor = options.valign == "bottom" ? "b" : options.valign == "middle" ? "ctr" : "t";
  const std::string algn = options.align == "right" ? "r" : options.align == "center" ? "ctr" : "l";
  const std::string inset = n(emu(options.margin));
  const std::string sz = n(hundredths(options.size));

  std::string autofit;
  if (options.shrink) {
    std::string plain;
    for (std::size_t p = 0; p < paragraphs.size(); ++p) {
      // Paragraphs are joined with newlines so that fitFontScale starts a new line for each of
      // them.
      if (p > 0) plain += '\n';
      for (const auto& r : paragraphs[p]) plain += r.text;
    }
    // The margin counts on both sides, because the same value is written as the inset of all four
    // edges.
    const auto scale = fitFontScale(width - 2 * options.margin, height - 2 * options.margin, options.size, plain);
    autofit = scale ? "<a:normAutofit fontScale=\"" + n(*scale) + "\"/>" : "<a:normAutofit/>";
  }

  std::string body;
  // A text body must hold at least one paragraph, even when there is nothing to show.
  if (paragraphs.empty()) body = "<a:p><a:endParaRPr lang=\"nl-NL\" dirty=\"0\"/></a:p>";
  for (const auto& paragraph : paragraphs) {
    body += "<a:p><a:pPr algn=\"" + algn + "\"" + (options.rtl ? " rtl=\"1\"" : "") + ">" +
            (options.lineSpacing ? lineSpacingXML(*options.lineSpacing) : std::string()) + "</a:pPr>";
    for (const auto& run : paragraph) {
      if (run.text.empty()) continue;
      // Code runs use the monospaced face even if the box names its own font; the deck font comes
      // last.
      const std::string face =
          xmlEscaped(run.code ? std::string("Courier New") : options.fontFace ? *options.fontFace : font_);
      body += "<a:r><a:rPr lang=\"" + std::string(kLang) + "\" sz=\"" + sz + "\"" +
              (run.bold || options.bold ? " b=\"1\"" : "") + (run.italic ? " i=\"1\"" : "") +
              (run.strike ? " strike=\"sngStrike\"" : "") + (run.link ? " u=\"sng\"" : "") + " dirty=\"0\">" +
              solidFill(run.color ? *run.color : options.color) + "<a:latin typeface=\"" + face +
              "\"/><a:cs typeface=\"" + face + "\"/>";
      // A run with a link is underlined in any case, but becomes clickable only if the target is
      // non-empty and passes isLinkURL. The schema wants this element after the typefaces.
      if (run.link && !run.link->empty() && isLinkURL(*run.link))
        body += "<a:hlinkClick r:id=\"" + slide.addRelationship("hyperlink", *run.link, true) + "\"/>";
      body += "</a:rPr><a:t>" + xmlEscaped(run.text) + "</a:t></a:r>";
    }
    // Carries the size as well, so a paragraph whose runs are all empty keeps its line height.
    body += "<a:endParaRPr lang=\"nl-NL\" sz=\"" + sz + "\" dirty=\"0\"/></a:p>";
  }

  std::string s = "<p:sp><p:nvSpPr><p:cNvPr id=\"" + n(id) + "\" name=\"" + xmlEscaped(name) +
                  "\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr>" + xfrm(x, y, width, height) +
                  "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>" +
                  (options.fill ? solidFill(*options.fill) : std::string("<a:noFill/>")) +
                  "</p:spPr><p:txBody><a:bodyPr wrap=\"square\" lIns=\"" + inset + "\" tIns=\"" + inset +
                  "\" rIns=\"" + inset + "\" bIns=\"" + inset + "\" anchor=\"" + anchor + "\" rtlCol=\"0\"";
  // The body properties tag was left open above: it closes itself without autofit, or wraps the
  // autofit element.
  s += autofit.empty() ? "/>" : ">" + autofit + "</a:bodyPr>";
  s += "<a:lstStyle/>" + body + "</p:txBody></p:sp>";
  slide.shapes.push_back(s);
}

void PptxWriter::picture(const OfficeImage& image, Slide& slide, double x, double y, double width, double height) {
  const std::int64_t id = slide.nextID++;
  // The number comes from the deck-wide media_ list before the picture is added, so the first file
  // is image1 and names do not repeat across slides. Reusing a picture stores it again.
  const std::string name =
      "image" + n(static_cast<std::int64_t>(media_.size()) + 1) + "." + image.fileExtension;
  media_.emplace_back(name, image.data);
  const std::string rid = slide.addRelationship("image", "../media/" + name, false);
  slide.shapes.push_back(
      "<p:pic><p:nvPicPr><p:cNvPr id=\"" + n(id) + "\" name=\"Afbeelding " + n(id) + "\" descr=\"" +
      xmlEscaped(markdown::Graphemes(image.description).join(0, 500)) +
      "\"/><p:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></p:cNvPicPr><p:nvPr/></p:nvPicPr><p:blipFill><a:blip "
      "r:embed=\"" +
      rid + "\"/><a:stretch><a:fillRect/></a:stretch></p:blipFill><p:spPr>" + xfrm(x, y, width, height) +
      "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr></p:pic>");
}

// Column widths define the grid, so rows should have one cell per width; this is not checked here.
// The frame size is the sum of the widths and heights.
void PptxWriter::tableFrame(double x, double y, double fontSize, const std::vector<std::vector<TableCell>>& rows,
                            const std::vector<double>& rowHeights, const std::vector<double>& columnWidths,
                            Slide& slide) const {
  const std::int64_t id = slide.nextID++;
  double totalWidth = 0, totalHeight = 0;
  for (const double w : columnWidths) totalWidth += w;
  for (const double h : rowHeights) totalHeight += h;
  // Table text sizes cut the hundredths off instead of rounding them.
  const std::string sz = n(static_cast<std::int64_t>(fontSize * 100));
  const std::string border = solidFill(rule_);
  std::string s = "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"" + n(id) + "\" name=\"Tabel " + n(id) +
                  "\"/><p:cNvGraphicFramePr><a:graphicFrameLocks noGrp=\"1\"/></p:cNvGraphicFramePr><p:nvPr/>"
                  "</p:nvGraphicFramePr><p:xfrm><a:off x=\"" +
                  n(emu(x)) + "\" y=\"" + n(emu(y)) + "\"/><a:ext cx=\"" + n(emu(totalWidth)) + "\" cy=\"" +
                  n(emu(totalHeight)) +
                  "\"/></p:xfrm><a:graphic><a:graphicData "
                  "uri=\"http://schemas.openxmlformats.org/drawingml/2006/table\"><a:tbl><a:tblPr firstRow=\"1\" "
                  "bandRow=\"1\"/><a:tblGrid>";
  for (const double w : columnWidths) s += "<a:gridCol w=\"" + n(emu(w)) + "\"/>";
  s += "</a:tblGrid>";
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // Rows beyond the given heights are written with height 0 instead of reading past the vector.
    s += "<a:tr h=\"" + n(emu(r < rowHeights.size() ? rowHeights[r] : 0.0)) + "\">";
    for (const auto& cell : rows[r]) {
      s += "<a:tc><a:txBody><a:bodyPr/><a:lstStyle/>";
      const std::string pPr = cell.rtl ? "<a:pPr algn=\"r\" rtl=\"1\"/>" : "<a:pPr algn=\"l\"/>";
      const std::string end = "<a:endParaRPr lang=\"nl-NL\" sz=\"" + sz + "\" dirty=\"0\"/>";
      // A table cell needs a paragraph too, so an empty one gets a bare paragraph at the table's
      // text size.
      if (cell.lines.empty()) s += "<a:p>" + pPr + end + "</a:p>";
      for (const auto& line : cell.lines) {
        s += "<a:p>" + pPr;
        for (const auto& run : line) {
          if (run.text.empty()) continue;
          // The cell colour overrides the run colour, the reverse of textBox, where the run wins
          // over the box.
          const std::string color = cell.color ? *cell.color : run.color ? *run.color : body_;
          s += "<a:r><a:rPr lang=\"nl-NL\" sz=\"" + sz + "\"" + (run.bold || cell.bold ? " b=\"1\"" : "") +
               (run.italic ? " i=\"1\"" : "") + (run.strike ? " strike=\"sngStrike\"" : "") + " dirty=\"0\">" +
               solidFill(color) + "<a:latin typeface=\"" + xmlEscaped(run.code ? std::string("Courier New") : font_) +
               "\"/></a:rPr><a:t>" + xmlEscaped(run.text) + "</a:t></a:r>";
        }
        s += end + "</a:p>";
      }
      // The margins are 0.1 inch at the sides and 0.08 inch above and below.
      s += "</a:txBody><a:tcPr marL=\"91440\" marR=\"91440\" marT=\"73152\" marB=\"73152\">";
      // The schema expects the borders in this order and ahead of the cell fill.
      for (const char* edge : {"lnL", "lnR", "lnT", "lnB"}) s += cellBorderXML(edge, border);
      s += (cell.fill ? solidFill(*cell.fill) : std::string("<a:noFill/>")) + "</a:tcPr></a:tc>";
    }
    s += "</a:tr>";
  }
  slide.shapes.push_back(s + "</a:tbl></a:graphicData></a:graphic></p:graphicFrame>");
}

}  // namespace corvane::office
