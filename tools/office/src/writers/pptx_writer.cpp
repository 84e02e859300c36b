#include "corvane/office/writers/pptx_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "corvane/office/package/xml.h"
#include "corvane/office/package/zip_package.h"
#include "corvane/office/tools_office_error.h"
#include "corvane/office/writers/document_block.h"
#include "corvane/office/writers/math_node.h"
#include "corvane/office/writers/office_image.h"
#include "corvane/office/writers/package_parts.h"
#include "markdown_text.h"

namespace corvane::office {
namespace {

using BK = DocumentBlock::Kind;
using TK = InlineToken::Kind;

const std::string kNS =
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";
const std::string kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
const std::string kTreeHeader =
    "<p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr><a:xfrm>"
    "<a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/><a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"0\" "
    "cy=\"0\"/></a:xfrm></p:grpSpPr>";

constexpr double kTextLeft = 0.7;
constexpr double kTextWidth = 11.9;
constexpr double kBodySize = 22;
constexpr double kLineHeight = 0.4;
constexpr double kGap = 0.2;
constexpr double kTop = 1.85;
constexpr double kBottom = 6.9;

std::string n(std::int64_t v) { return std::to_string(v); }

std::string accepted(const std::optional<std::string>& color, const std::string& fallback) {
  if (!color || !isHexColor(*color)) return fallback;
  std::string s = *color;
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string solidFill(const std::string& color) { return "<a:solidFill><a:srgbClr val=\"" + color + "\"/></a:solidFill>"; }

struct Frame {
  double x, y, w, h;
};

Frame placeholderFrame(const std::string& type, int index) {
  if (type == "ctrTitle") return {0.9, 2.3, 11.5, 1.9};
  if (type == "subTitle") return {0.9, 4.6, 11.5, 1.0};
  if (type == "title") return {0.65, 0.32, 12.0, 1.05};
  if (index == 2) return {6.95, 1.85, 5.65, 4.8};
  return {0.7, 1.85, 5.65, 4.8};
}

std::string xfrm(double x, double y, double w, double h) {
  return "<a:xfrm><a:off x=\"" + n(emu(x)) + "\" y=\"" + n(emu(y)) + "\"/><a:ext cx=\"" + n(emu(std::max(w, 0.0))) +
         "\" cy=\"" + n(emu(std::max(h, 0.0))) + "\"/></a:xfrm>";
}

std::string placeholderShape(const std::string& type, int index, int id) {
  const Frame f = placeholderFrame(type, index);
  std::string ph;
  if (type == "body") {
    ph = "<p:ph type=\"body\" idx=\"" + n(index) + "\"/>";
  } else if (type == "subTitle") {
    ph = "<p:ph type=\"subTitle\" idx=\"1\"/>";
  } else {
    ph = "<p:ph type=\"" + type + "\"/>";
  }
  return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + n(id) + "\" name=\"" + type + " " + n(id) +
         "\"/><p:cNvSpPr><a:spLocks noGrp=\"1\"/></p:cNvSpPr><p:nvPr>" + ph + "</p:nvPr></p:nvSpPr><p:spPr>" +
         xfrm(f.x, f.y, f.w, f.h) +
         "</p:spPr><p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:endParaRPr lang=\"nl-NL\"/></a:p></p:txBody></p:sp>";
}

struct LayoutRow {
  const char* name;
  const char* type;
  std::vector<std::string> placeholders;
};

const std::vector<LayoutRow>& slideLayouts() {
  static const std::vector<LayoutRow> rows = {{"Titeldia", "title", {"ctrTitle", "subTitle"}},
                                              {"Titel en inhoud", "obj", {"title", "body"}},
                                              {"Sectiekop", "secHead", {"title", "body"}},
                                              {"Twee inhoudsblokken", "twoObj", {"title", "body", "body"}},
                                              {"Alleen titel", "titleOnly", {"title"}},
                                              {"Leeg", "blank", {}}};
  return rows;
}

std::string listLevelStyle(int size) {
  return "<a:lvl1pPr><a:defRPr sz=\"" + n(size) +
         "\"><a:solidFill><a:schemeClr val=\"tx1\"/></a:solidFill><a:latin typeface=\"+mn-lt\"/></a:defRPr></a:lvl1pPr>";
}

std::string relationshipsXML(const std::vector<std::array<std::string, 4>>& rels) {
  std::string s(kXmlDeclaration);
  s += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (const auto& r : rels) {
    s += "<Relationship Id=\"" + r[0] + "\" Type=\"" + r[1] + "\" Target=\"" + xmlEscaped(r[2]) + "\"";
    if (!r[3].empty()) s += " TargetMode=\"External\"";
    s += "/>";
  }
  return s + "</Relationships>";
}

}  // namespace

std::int64_t emu(double inches) { return static_cast<std::int64_t>(std::llround(inches * 914400)); }

std::string PptxWriter::Slide::addRelationship(const std::string& type, const std::string& target, bool external) {
  const std::string id = "rId" + n(static_cast<std::int64_t>(relationships.size()) + 2);
  relationships.push_back({id, type, target, external});
  return id;
}

// One paragraph of a text box: its runs, its size and look.
struct PptxWriter::Line {
  struct Run {
    Run(std::string t, bool b = false, bool i = false, bool s = false, bool c = false,
        std::optional<std::string> l = std::nullopt)
        : text(std::move(t)), bold(b), italic(i), strike(s), code(c), link(std::move(l)) {}
    std::string text;
    bool bold, italic, strike, code;
    std::optional<std::string> link;
  };
  std::vector<Run> runs;
  double size = kBodySize;
  std::string color;
  bool bold = false;
  double indent = 0;
  bool rtl = false;
};

PptxWriter::PptxWriter(const DocumentStyle& style, std::optional<std::string> light, std::string application)
    : application_(std::move(application)) {
  font_ = style.font ? markdown::trimBlanks(*style.font) : std::string();
  if (font_.empty()) font_ = "Arial";
  primary_ = accepted(style.primaryColor, "1976D2");
  light_ = accepted(light, "E3F2FD");
  accent_ = accepted(style.accentColor, primary_);
  dark_ = style.dark;
  ink_ = dark_ ? "F8FAFC" : "1F2937";
  body_ = dark_ ? "E2E8F0" : "374151";
  muted_ = dark_ ? "94A3B8" : "6B7280";
  background_ = dark_ ? "0F172A" : "FFFFFF";
  rule_ = dark_ ? "334155" : "E3E7ED";
  zebra_ = dark_ ? "1E293B" : "F5F7FA";
  codeFill_ = dark_ ? "1E293B" : "F3F5F8";
  onPrimary_ = readableTextColor(primary_);
}

std::string PptxWriter::textBox(Slide& slide, double x, double y, double w, double h, const std::vector<Line>& lines,
                                std::optional<std::string> fill, std::string_view anchor) const {
  const std::int64_t id = slide.nextID++;
  const std::string face = xmlEscaped(font_);
  std::string s = "<p:sp><p:nvSpPr><p:cNvPr id=\"" + n(id) + "\" name=\"Tekst " + n(id) +
                  "\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr>" + xfrm(x, y, w, h) +
                  "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>" + (fill ? solidFill(*fill) : "<a:noFill/>") +
                  "</p:spPr><p:txBody><a:bodyPr wrap=\"square\" lIns=\"0\" tIns=\"0\" rIns=\"0\" bIns=\"0\" anchor=\"" +
                  std::string(anchor) + "\"><a:normAutofit/></a:bodyPr><a:lstStyle/>";
  for (const auto& line : lines) {
    const std::string sz = n(static_cast<std::int64_t>(std::llround(line.size * 100)));
    s += "<a:p><a:pPr algn=\"" + std::string(line.rtl ? "r" : "l") + "\"" + (line.rtl ? " rtl=\"1\"" : "") +
         (line.indent > 0 ? " marL=\"" + n(emu(line.indent)) + "\"" : "") + "/>";
    for (const auto& r : line.runs) {
      if (r.text.empty()) continue;
      const std::string runFace = r.code ? "Courier New" : face;
      s += "<a:r><a:rPr lang=\"nl-NL\" sz=\"" + sz + "\"" + (r.bold || line.bold ? " b=\"1\"" : "") +
           (r.italic ? " i=\"1\"" : "") + (r.strike ? " strike=\"sngStrike\"" : "") + (r.link ? " u=\"sng\"" : "") +
           " dirty=\"0\">" + solidFill(line.color) + "<a:latin typeface=\"" + runFace + "\"/><a:cs typeface=\"" +
           runFace + "\"/>";
      if (r.link && !r.link->empty())
        s += "<a:hlinkClick r:id=\"" + slide.addRelationship("hyperlink", *r.link, true) + "\"/>";
      s += "</a:rPr><a:t>" + xmlEscaped(r.text) + "</a:t></a:r>";
    }
    s += "<a:endParaRPr lang=\"nl-NL\" sz=\"" + sz + "\" dirty=\"0\"/></a:p>";
  }
  if (lines.empty()) s += "<a:p><a:endParaRPr lang=\"nl-NL\" dirty=\"0\"/></a:p>";
  return s + "</p:txBody></p:sp>";
}

void PptxWriter::newContentSlide(const std::string& title) {
  ++count_;
  slide_ = std::make_shared<Slide>();
  slide_->background = background_;
  slides_.push_back(slide_);
  Line t;
  t.runs.push_back({title});
  t.size = 32;
  t.color = ink_;
  t.bold = true;
  t.rtl = isRightToLeftText(title);
  slide_->shapes.push_back(textBox(*slide_, 0.65, 0.4, 12.0, 0.95, {t}, std::nullopt, "b"));
  // An accent rule under the title and the slide number at the foot.
  const std::int64_t id = slide_->nextID++;
  slide_->shapes.push_back("<p:sp><p:nvSpPr><p:cNvPr id=\"" + n(id) + "\" name=\"Lijn " + n(id) +
                           "\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>" + xfrm(0.7, 1.4, 1.2, 0.06) +
                           "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>" + solidFill(accent_) +
                           "<a:ln><a:noFill/></a:ln></p:spPr></p:sp>");
  Line number;
  number.runs.push_back({n(count_)});
  number.size = 12;
  number.color = accent_;
  slide_->shapes.push_back(textBox(*slide_, 12.0, 7.0, 0.6, 0.3, {number}, std::nullopt, "b"));
  y_ = kTop;
}

void PptxWriter::place(const std::vector<Line>& lines, double height, std::optional<std::string> fill, bool code) {
  if (!slide_) newContentSlide(currentTitle_.empty() ? std::string("Inhoud") : currentTitle_);
  if (y_ + height > kBottom && y_ > kTop) newContentSlide(currentTitle_);
  slide_->shapes.push_back(textBox(*slide_, kTextLeft, y_, kTextWidth, height, lines, fill, "t"));
  y_ += height + (code ? kGap : kGap / 2);
}

void PptxWriter::build(std::string_view markdown) {
  const auto blocks = DocumentBlock::parse(markdown);
  // The title slide on the primary colour.
  auto title = std::make_shared<Slide>();
  title->background = primary_;
  slides_.push_back(title);
  Line t;
  t.runs.push_back({documentTitle(markdown)});
  t.size = 40;
  t.color = onPrimary_;
  t.bold = true;
  title->shapes.push_back(textBox(*title, 0.9, 2.3, 11.5, 1.9, {t}, std::nullopt, "b"));

  std::map<std::int64_t, std::int64_t> counters;
  auto runsOf = [&](const InlineTokens& tokens) {
    std::vector<Line::Run> runs;
    bool bold = false, italic = false, strike = false;
    std::optional<std::string> link;
    for (const auto& tok : tokens) {
      switch (tok.kind) {
        case TK::text:
          runs.push_back({tok.text, bold, italic, strike, false, link});
          break;
        case TK::code:
          runs.push_back({tok.text, bold, italic, strike, true, link});
          break;
        case TK::math:
          runs.push_back({markdown::trimBlanks(mathPlainText(tok.text)), bold, true, strike, false, link});
          break;
        case TK::image:
          runs.push_back({tok.alt.empty() ? tok.text : tok.alt, bold, true, strike, false, link});
          break;
        case TK::linkOpen:
          link = tok.text;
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
        case TK::hardBreak:
          runs.push_back({" "});
          break;
      }
    }
    return runs;
  };
  // Lines a text of this many characters takes at the body size.
  auto linesFor = [](std::size_t chars, double size, double width) {
    const double perLine = std::max(1.0, width * 72 / (size * 0.5));
    return std::max(1.0, std::ceil(static_cast<double>(chars) / perLine));
  };

  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const auto& b = blocks[i];
    switch (b.kind) {
      case BK::heading:
        if (b.level <= 2) {
          currentTitle_ = b.text;
          newContentSlide(b.text);
        } else {
          Line l;
          l.runs = runsOf(b.inlines);
          l.size = 24;
          l.color = ink_;
          l.bold = true;
          place({l}, kLineHeight * 1.2, std::nullopt, false);
        }
        break;
      case BK::paragraph: {
        // A paragraph that holds a picture shows the picture.
        bool pictured = false;
        for (const auto& tok : b.inlines) {
          if (tok.kind != TK::image) continue;
          const auto bytes = dataURIBytes(tok.text);
          if (!bytes) continue;
          try {
            const OfficeImage image = OfficeImage::decode(*bytes, tok.alt);
            if (!slide_) newContentSlide(currentTitle_.empty() ? std::string("Inhoud") : currentTitle_);
            double h = std::min(3.5, kBottom - kTop);
            double w = h * static_cast<double>(image.width) / static_cast<double>(image.height);
            if (w > kTextWidth) {
              w = kTextWidth;
              h = w * static_cast<double>(image.height) / static_cast<double>(image.width);
            }
            if (y_ + h > kBottom && y_ > kTop) newContentSlide(currentTitle_);
            const std::string name = "image" + n(static_cast<std::int64_t>(media_.size()) + 1) + "." + image.fileExtension;
            media_.emplace_back(name, image.data);
            const std::string rid = slide_->addRelationship("image", "../media/" + name, false);
            const std::int64_t id = slide_->nextID++;
            slide_->shapes.push_back("<p:pic><p:nvPicPr><p:cNvPr id=\"" + n(id) + "\" name=\"Afbeelding " + n(id) +
                                     "\" descr=\"" + xmlEscaped(tok.alt) +
                                     "\"/><p:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></p:cNvPicPr><p:nvPr/>"
                                     "</p:nvPicPr><p:blipFill><a:blip r:embed=\"" +
                                     rid + "\"/><a:stretch><a:fillRect/></a:stretch></p:blipFill><p:spPr>" +
                                     xfrm(kTextLeft, y_, w, h) +
                                     "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr></p:pic>");
            y_ += h + kGap;
            pictured = true;
          } catch (const ToolsOfficeError&) {
            // Shown as its label in the text below.
          }
        }
        if (pictured) {
          bool onlyImages = true;
          for (const auto& tok : b.inlines) onlyImages = onlyImages && (tok.kind == TK::image || tok.kind == TK::softBreak);
          if (onlyImages) break;
        }
        Line l;
        l.runs = runsOf(b.inlines);
        l.color = body_;
        l.rtl = isRightToLeftText(b.text);
        double indent = 0;
        if (b.list) {
          indent = 0.4 * static_cast<double>(b.list->level);
          if (b.list->item) {
            std::string marker = "\u2022 ";
            if (b.list->ordered) {
              auto it = counters.find(b.list->id);
              const std::int64_t number = it == counters.end() ? b.list->start : it->second;
              counters[b.list->id] = number + 1;
              marker = n(number) + ". ";
            }
            l.runs.insert(l.runs.begin(), Line::Run{marker, true});
          }
          l.indent = indent;
        }
        if (b.quote) l.color = muted_;
        const double rows = linesFor(graphemeCount(b.text) + 2, kBodySize, kTextWidth - indent);
        place({l}, rows * kLineHeight, b.quote ? std::optional<std::string>(light_) : std::nullopt, false);
        break;
      }
      case BK::code: {
        std::vector<Line> lines;
        std::size_t start = 0;
        while (true) {
          const auto nl = b.text.find('\n', start);
          Line l;
          l.runs.push_back({b.text.substr(start, nl == std::string::npos ? std::string::npos : nl - start), false,
                            false, false, true});
          l.size = 16;
          l.color = ink_;
          lines.push_back(std::move(l));
          if (nl == std::string::npos) break;
          start = nl + 1;
        }
        place(lines, static_cast<double>(lines.size()) * 0.3 + 0.1, codeFill_, true);
        break;
      }
      case BK::table: {
        if (b.rows.empty()) break;
        if (!slide_) newContentSlide(currentTitle_.empty() ? std::string("Inhoud") : currentTitle_);
        std::size_t columns = 1;
        for (const auto& row : b.rows) columns = std::max(columns, row.size());
        const double rowHeight = 0.45;
        const double height = rowHeight * static_cast<double>(b.rows.size());
        if (y_ + height > kBottom && y_ > kTop) newContentSlide(currentTitle_);
        const std::int64_t id = slide_->nextID++;
        const std::int64_t colWidth = emu(kTextWidth) / static_cast<std::int64_t>(columns);
        std::string s = "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"" + n(id) + "\" name=\"Tabel " + n(id) +
                        "\"/><p:cNvGraphicFramePr><a:graphicFrameLocks noGrp=\"1\"/></p:cNvGraphicFramePr><p:nvPr/>"
                        "</p:nvGraphicFramePr><p:xfrm><a:off x=\"" +
                        n(emu(kTextLeft)) + "\" y=\"" + n(emu(y_)) + "\"/><a:ext cx=\"" +
                        n(colWidth * static_cast<std::int64_t>(columns)) + "\" cy=\"" + n(emu(height)) +
                        "\"/></p:xfrm><a:graphic><a:graphicData "
                        "uri=\"http://schemas.openxmlformats.org/drawingml/2006/table\"><a:tbl><a:tblPr "
                        "firstRow=\"1\" bandRow=\"1\"/><a:tblGrid>";
        for (std::size_t c = 0; c < columns; ++c) s += "<a:gridCol w=\"" + n(colWidth) + "\"/>";
        s += "</a:tblGrid>";
        for (std::size_t r = 0; r < b.rows.size(); ++r) {
          s += "<a:tr h=\"" + n(emu(rowHeight)) + "\">";
          for (std::size_t c = 0; c < columns; ++c) {
            const std::string text = c < b.rows[r].size() ? InlineToken::plainText(b.rows[r][c]) : std::string();
            const std::string color = r == 0 ? onPrimary_ : body_;
            s += "<a:tc><a:txBody><a:bodyPr/><a:lstStyle/><a:p>";
            if (!text.empty())
              s += "<a:r><a:rPr lang=\"nl-NL\" sz=\"1600\"" + std::string(r == 0 ? " b=\"1\"" : "") + " dirty=\"0\">" +
                   solidFill(color) + "<a:latin typeface=\"" + xmlEscaped(font_) + "\"/></a:rPr><a:t>" +
                   xmlEscaped(text) + "</a:t></a:r>";
            s += "<a:endParaRPr lang=\"nl-NL\" sz=\"1600\" dirty=\"0\"/></a:p></a:txBody><a:tcPr>";
            const std::string border = "<a:solidFill><a:srgbClr val=\"" + rule_ + "\"/></a:solidFill>";
            for (const char* side : {"lnL", "lnR", "lnT", "lnB"})
              s += "<a:" + std::string(side) + " w=\"9525\">" + border + "</a:" + side + ">";
            if (r == 0) {
              s += solidFill(primary_);
            } else if (r % 2 == 0) {
              s += solidFill(zebra_);
            } else {
              s += solidFill(background_);
            }
            s += "</a:tcPr></a:tc>";
          }
          s += "</a:tr>";
        }
        s += "</a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
        slide_->shapes.push_back(s);
        y_ += height + kGap;
        break;
      }
      case BK::rule:
        y_ += kGap;
        break;
      case BK::pageBreak:
        newContentSlide(currentTitle_);
        break;
    }
  }
}

std::string PptxWriter::packageData(std::string_view title) const {
  const std::size_t count = slides_.size();
  const std::string P = "application/vnd.openxmlformats-officedocument.presentationml";
  ZipPackage package;
  std::string types(kXmlDeclaration);
  types += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
           "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
           "ContentType=\"application/xml\"/><Default Extension=\"png\" ContentType=\"image/png\"/><Default "
           "Extension=\"jpg\" ContentType=\"image/jpeg\"/>";
  auto override = [&](const std::string& part, const std::string& type) {
    types += "<Override PartName=\"" + part + "\" ContentType=\"" + type + "\"/>";
  };
  override("/ppt/presentation.xml", P + ".presentation.main+xml");
  override("/ppt/presProps.xml", P + ".presProps+xml");
  override("/ppt/viewProps.xml", P + ".viewProps+xml");
  override("/ppt/tableStyles.xml", P + ".tableStyles+xml");
  override("/ppt/theme/theme1.xml", "application/vnd.openxmlformats-officedocument.theme+xml");
  override("/ppt/slideMasters/slideMaster1.xml", P + ".slideMaster+xml");
  override("/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml");
  override("/docProps/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml");
  for (int l = 1; l <= 6; ++l) override("/ppt/slideLayouts/slideLayout" + n(l) + ".xml", P + ".slideLayout+xml");
  for (std::size_t i = 1; i <= count; ++i)
    override("/ppt/slides/slide" + n(static_cast<std::int64_t>(i)) + ".xml", P + ".slide+xml");
  types += "</Types>";
  package.setEntry("[Content_Types].xml", types);
  package.setEntry("_rels/.rels", packageRelationshipsXML("ppt/presentation.xml"));
  package.setEntry("docProps/core.xml", corePropertiesXML(title));
  package.setEntry("docProps/app.xml", appPropertiesXML(application_));

  std::vector<std::array<std::string, 4>> rels = {{"rId1", kRel + "slideMaster", "slideMasters/slideMaster1.xml", ""},
                                                  {"rId2", kRel + "theme", "theme/theme1.xml", ""},
                                                  {"rId3", kRel + "presProps", "presProps.xml", ""},
                                                  {"rId4", kRel + "viewProps", "viewProps.xml", ""},
                                                  {"rId5", kRel + "tableStyles", "tableStyles.xml", ""}};
  for (std::size_t i = 1; i <= count; ++i)
    rels.push_back({"rId" + n(static_cast<std::int64_t>(i) + 9), kRel + "slide",
                    "slides/slide" + n(static_cast<std::int64_t>(i)) + ".xml", ""});
  package.setEntry("ppt/_rels/presentation.xml.rels", relationshipsXML(rels));

  std::string pres(kXmlDeclaration);
  pres += "<p:presentation" + kNS +
          " saveSubsetFonts=\"1\"><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" "
          "r:id=\"rId1\"/></p:sldMasterIdLst><p:sldIdLst>";
  for (std::size_t i = 1; i <= count; ++i)
    pres += "<p:sldId id=\"" + n(255 + static_cast<std::int64_t>(i)) + "\" r:id=\"rId" +
            n(static_cast<std::int64_t>(i) + 9) + "\"/>";
  pres += "</p:sldIdLst><p:sldSz cx=\"12192000\" cy=\"6858000\"/><p:notesSz cx=\"6858000\" "
          "cy=\"9144000\"/></p:presentation>";
  package.setEntry("ppt/presentation.xml", pres);
  package.setEntry("ppt/presProps.xml", std::string(kXmlDeclaration) + "<p:presentationPr" + kNS + "/>");
  package.setEntry("ppt/viewProps.xml", std::string(kXmlDeclaration) + "<p:viewPr" + kNS +
                                            "><p:normalViewPr><p:restoredLeft sz=\"15620\"/><p:restoredTop "
                                            "sz=\"94660\"/></p:normalViewPr><p:gridSpacing cx=\"76200\" "
                                            "cy=\"76200\"/></p:viewPr>");
  package.setEntry("ppt/tableStyles.xml",
                   std::string(kXmlDeclaration) +
                       "<a:tblStyleLst xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                       "def=\"{5C22544A-7EE6-4342-B048-85BDC9FD1C3A}\"/>");
  const std::string face = xmlEscaped(font_);
  std::string theme(kXmlDeclaration);
  theme += "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
           "name=\"Velmora\"><a:themeElements><a:clrScheme name=\"Velmora\">";
  const std::pair<const char*, std::string> colours[] = {
      {"dk1", "1F2937"},   {"lt1", "FFFFFF"},   {"dk2", "374151"},   {"lt2", "F5F7FA"},
      {"accent1", primary_}, {"accent2", accent_}, {"accent3", "2E7D32"}, {"accent4", "C62828"},
      {"accent5", "6A1B9A"}, {"accent6", "00838F"}, {"hlink", "1565C0"}, {"folHlink", "6A1B9A"}};
  for (const auto& [name, value] : colours)
    theme += "<a:" + std::string(name) + "><a:srgbClr val=\"" + value + "\"/></a:" + name + ">";
  theme += "</a:clrScheme><a:fontScheme name=\"Velmora\"><a:majorFont><a:latin typeface=\"" + face +
           "\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:majorFont><a:minorFont><a:latin typeface=\"" + face +
           "\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:minorFont></a:fontScheme><a:fmtScheme "
           "name=\"Velmora\"><a:fillStyleLst>";
  const std::string ph = "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>";
  theme += ph + ph + ph + "</a:fillStyleLst><a:lnStyleLst>";
  for (const int w : {6350, 12700, 19050}) theme += "<a:ln w=\"" + n(w) + "\">" + ph + "</a:ln>";
  theme += "</a:lnStyleLst><a:effectStyleLst><a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/>"
           "</a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle></a:effectStyleLst><a:bgFillStyleLst>" +
           ph + ph + ph + "</a:bgFillStyleLst></a:fmtScheme></a:themeElements><a:objectDefaults/><a:extraClrSchemeLst/></a:theme>";
  package.setEntry("ppt/theme/theme1.xml", theme);

  std::string master(kXmlDeclaration);
  master += "<p:sldMaster" + kNS + "><p:cSld><p:bg><p:bgRef idx=\"1001\"><a:schemeClr val=\"bg1\"/></p:bgRef></p:bg>" +
            kTreeHeader + placeholderShape("title", 0, 2) + placeholderShape("body", 1, 3) +
            "</p:spTree></p:cSld><p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" "
            "accent2=\"accent2\" accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" accent6=\"accent6\" "
            "hlink=\"hlink\" folHlink=\"folHlink\"/><p:sldLayoutIdLst>";
  for (int l = 1; l <= 6; ++l)
    master += "<p:sldLayoutId id=\"" + n(2147483648LL + l) + "\" r:id=\"rId" + n(l) + "\"/>";
  master += "</p:sldLayoutIdLst><p:txStyles><p:titleStyle>" + listLevelStyle(3000) + "</p:titleStyle><p:bodyStyle>" +
            listLevelStyle(2200) + "</p:bodyStyle><p:otherStyle>" + listLevelStyle(1800) +
            "</p:otherStyle></p:txStyles></p:sldMaster>";
  package.setEntry("ppt/slideMasters/slideMaster1.xml", master);
  std::vector<std::array<std::string, 4>> masterRels;
  for (int l = 1; l <= 6; ++l)
    masterRels.push_back({"rId" + n(l), kRel + "slideLayout", "../slideLayouts/slideLayout" + n(l) + ".xml", ""});
  masterRels.push_back({"rId7", kRel + "theme", "../theme/theme1.xml", ""});
  package.setEntry("ppt/slideMasters/_rels/slideMaster1.xml.rels", relationshipsXML(masterRels));

  int l = 0;
  for (const auto& row : slideLayouts()) {
    ++l;
    std::string layout(kXmlDeclaration);
    layout += "<p:sldLayout" + kNS + " type=\"" + row.type + "\" preserve=\"1\"><p:cSld name=\"" +
              xmlEscaped(row.name) + "\">" + kTreeHeader;
    int id = 2;
    int bodies = 0;
    for (const auto& type : row.placeholders)
      layout += placeholderShape(type, type == "body" ? ++bodies : 0, id++);
    layout += "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>";
    package.setEntry("ppt/slideLayouts/slideLayout" + n(l) + ".xml", layout);
    package.setEntry("ppt/slideLayouts/_rels/slideLayout" + n(l) + ".xml.rels",
                     relationshipsXML({{"rId1", kRel + "slideMaster", "../slideMasters/slideMaster1.xml", ""}}));
  }

  for (std::size_t i = 0; i < count; ++i) {
    const auto& s = *slides_[i];
    std::string part(kXmlDeclaration);
    part += "<p:sld" + kNS + "><p:cSld><p:bg><p:bgPr>" + solidFill(s.background) + "<a:effectLst/></p:bgPr></p:bg>" +
            kTreeHeader;
    for (const auto& shape : s.shapes) part += shape;
    part += "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>";
    const std::string number = n(static_cast<std::int64_t>(i) + 1);
    package.setEntry("ppt/slides/slide" + number + ".xml", part);
    std::vector<std::array<std::string, 4>> slideRels = {
        {"rId1", kRel + "slideLayout", "../slideLayouts/slideLayout6.xml", ""}};
    for (const auto& r : s.relationships) slideRels.push_back({r.id, kRel + r.type, r.target, r.external ? "1" : ""});
    package.setEntry("ppt/slides/_rels/slide" + number + ".xml.rels", relationshipsXML(slideRels));
  }
  for (const auto& [name, data] : media_) package.setEntry("ppt/media/" + name, data);
  return package.write();
}

}  // namespace corvane::office
