/*
 * Turns a finished list of slides into the bytes of a .pptx package. The constructor settles font
 * and colours from the style, with a fallback for each unusable value. Slides gather ready-made
 * shape XML and relationships, and packageData then writes the content types, presentation, theme,
 * master, layouts, slides and media as separate parts. These parts refer to each other by
 * relationship id and part name, so numbers computed in one place must match those in another. The
 * free functions build the XML fragments that several parts share.
 */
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
#include "writers/part_xml.h"
#include "package/ooxml_names.h"

namespace corvane::office {
namespace {

using BK = DocumentBlock::Kind;
using TK = InlineToken::Kind;

// Starts with a space because it is appended straight after an element name such as "<p:sld".
const std::string kNS =
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";
using detail::kRel;
// Opens the shape tree and leaves it open: each user must append "</p:spTree>" after its shapes.
// The group itself takes shape id 1, so shapes placed inside it number from 2.
const std::string kTreeHeader =
    "<p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr><a:xfrm>"
    "<a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/><a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"0\" "
    "cy=\"0\"/></a:xfrm></p:grpSpPr>";

using detail::n;

// A missing or malformed colour yields the fallback unchanged, so the fallback must already be a
// usable hex value. An accepted colour is upper-cased, for example "e3f2fd" becomes "E3F2FD". The
// cast to unsigned char keeps toupper defined for negative char values.
std::string accepted(const std::optional<std::string>& color, const std::string& fallback) {
  if (!color || !isHexColor(*color)) return fallback;
  std::string s = *color;
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Position and size in inches, measured from the top left corner of the slide.
struct Frame {
  double x, y, w, h;
};

// The index matters only for types other than the three named here. Body 1 spans 0.7 to 6.35 and
// body 2 spans 6.95 to 12.6, which leaves a gap of 0.6 between them on a slide 13.33 inches wide
// (12192000 / 914400).
Frame placeholderFrame(const std::string& type, int index) {
  if (type == "ctrTitle") return {0.9, 2.3, 11.5, 1.9};
  if (type == "subTitle") return {0.9, 4.6, 11.5, 1.0};
  if (type == "title") return {0.65, 0.32, 12.0, 1.05};
  if (index == 2) return {6.95, 1.85, 5.65, 4.8};
  return {0.7, 1.85, 5.65, 4.8};
}

using detail::xfrm;

// Builds an empty placeholder for the master or a layout. The type goes into the XML unescaped, so
// pass only literal type names such as those in slideLayouts().
std::string placeholderShape(const std::string& type, int index, int id) {
  const Frame f = placeholderFrame(type, index);
  std::string ph;
  // Two bodies in one layout share a type, so idx is what tells them apart. A subtitle gets idx 1
  // whatever index was passed, and titles carry none.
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

// Row order is part of the contract: row 1 becomes slideLayout1.xml and so on, and slides link to
// number 6, the blank one. The loops in packageData that run to 6 and the theme id rId7 in the
// master's relationships also depend on there being six rows, so change them together.
const std::vector<LayoutRow>& slideLayouts() {
  static const std::vector<LayoutRow> rows = {{"Titeldia", "title", {"ctrTitle", "subTitle"}},
                                              {"Titel en inhoud", "obj", {"title", "body"}},
                                              {"Sectiekop", "secHead", {"title", "body"}},
                                              {"Twee inhoudsblokken", "twoObj", {"title", "body", "body"}},
                                              {"Alleen titel", "titleOnly", {"title"}},
                                              {"Leeg", "blank", {}}};
  return rows;
}

// The size is in hundredths of a point, so 3000 means 30 pt. Colour and typeface refer to the
// theme instead of fixed values, so they follow what packageData writes there.
std::string listLevelStyle(int size) {
  return "<a:lvl1pPr><a:defRPr sz=\"" + n(size) +
         "\"><a:solidFill><a:schemeClr val=\"tx1\"/></a:solidFill><a:latin typeface=\"+mn-lt\"/></a:defRPr></a:lvl1pPr>";
}

// Each array holds id, type, target and mode, in that order. Any non-empty mode marks the target
// as external. Only the target is escaped, so ids and types must already be valid attribute text.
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

// There are 914400 EMU in an inch, so 0.5 gives 457200. Rounding to the nearest unit, instead of
// truncating, keeps a product just below a whole number from losing one.
std::int64_t emu(double inches) { return static_cast<std::int64_t>(std::llround(inches * 914400)); }

// Makes one paragraph with a single run for each line. Empty lines are kept: "a\n" gives "a" and
// an empty paragraph, and empty text gives one empty paragraph, so the result is never empty.
PptxWriter::Paragraphs PptxWriter::linesOf(const std::string& text) {
  Paragraphs out;
  std::size_t start = 0;
  while (true) {
    const auto nl = text.find('\n', start);
    SlideRun run;
    run.text = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    out.push_back({run});
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return out;
}

// Numbering starts at rId2 because packageData reserves rId1 on each slide for its layout. The id
// follows from the list size, so removing an earlier entry would make a later id repeat. Pass only
// the last part of the type, since packageData puts kRel in front.
std::string PptxWriter::Slide::addRelationship(const std::string& type, const std::string& target, bool external) {
  const std::string id = "rId" + n(static_cast<std::int64_t>(relationships.size()) + 2);
  relationships.push_back({id, type, target, external});
  return id;
}

PptxWriter::PptxWriter(const DocumentStyle& style, std::optional<std::string> light, std::string application)
    : application_(std::move(application)) {
  // A font name of only blanks counts as missing, which is why the test for empty comes after
  // trimming.
  font_ = style.font ? markdown::trimBlanks(*style.font) : std::string();
  if (font_.empty()) font_ = "Arial";
  primary_ = accepted(style.primaryColor, "1976D2");
  light_ = accepted(light, "E3F2FD");
  // Without a usable accent the primary colour serves for both, so primary_ has to be set before
  // this line. onPrimary_ below depends on it as well.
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

// Builds the whole package in memory and leaves the writer unchanged. The title goes only into the
// core properties; it adds no text to a slide.
std::string PptxWriter::packageData(std::string_view title) const {
  const std::size_t count = slides_.size();
  const std::string P = "application/vnd.openxmlformats-officedocument.presentationml";
  ZipPackage package;
  std::string types(kXmlDeclaration);
  // The png and jpg defaults cover the files under ppt/media, which get no override of their own.
  // An image with another extension would need its own entry here.
  types += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
           "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
           "ContentType=\"application/xml\"/><Default Extension=\"png\" ContentType=\"image/png\"/><Default "
           "Extension=\"jpg\" ContentType=\"image/jpeg\"/>";
  // Part names here are absolute, with a leading slash, while the entry names given to setEntry
  // have none.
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
  // Slide ids start at rId10 (1 + 9), clear of the fixed rId1 to rId5 above. The slide list in
  // presentation.xml uses the same sum, and the two must stay equal.
  for (std::size_t i = 1; i <= count; ++i)
    rels.push_back({"rId" + n(static_cast<std::int64_t>(i) + 9), kRel + "slide",
                    "slides/slide" + n(static_cast<std::int64_t>(i)) + ".xml", ""});
  package.setEntry("ppt/_rels/presentation.xml.rels", relationshipsXML(rels));

  std::string pres(kXmlDeclaration);
  pres += "<p:presentation" + kNS +
          " saveSubsetFonts=\"1\"><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" "
          "r:id=\"rId1\"/></p:sldMasterIdLst><p:sldIdLst>";
  // Slide 1 gets id 256, the lowest value the format allows for a slide, and points to rId10. The
  // order of this list is the order in which the slides are shown.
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
  // The font name comes from the style and lands in an XML attribute, so it must be escaped before
  // use in the theme.
  const std::string face = xmlEscaped(font_);
  std::string theme(kXmlDeclaration);
  theme += "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
           "name=\"Velmora\"><a:themeElements><a:clrScheme name=\"Velmora\">";
  // Only accent1 and accent2 follow the writer's style. The dark and light entries stay the same
  // in dark mode, because each slide writes its own background further down.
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
  // phClr stands for the colour of whichever shape refers to the style. Each style list in the
  // theme needs at least three entries, hence the repeats.
  const std::string ph = "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>";
  theme += ph + ph + ph + "</a:fillStyleLst><a:lnStyleLst>";
  // Line widths are in EMU at 12700 to the point, so these are 0.5, 1 and 1.5 pt.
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
  // Master and layout ids share one number space. The master has 2147483648, so the layouts take
  // 2147483649 to 2147483654. The relationship ids rId1 to rId6 must match masterRels below.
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
    // Ids start at 2 because the tree header holds id 1. For "Twee inhoudsblokken" this gives
    // title id 2, body idx 1 with id 3 and body idx 2 with id 4, so the bodies land left and
    // right.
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
    // Shapes are inserted as finished XML without escaping, in list order, so later shapes are
    // drawn on top of earlier ones.
    for (const auto& shape : s.shapes) part += shape;
    part += "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>";
    const std::string number = n(static_cast<std::int64_t>(i) + 1);
    package.setEntry("ppt/slides/slide" + number + ".xml", part);
    // Every slide links to the blank layout, so no placeholder of a layout shows through. This
    // entry takes the rId1 that addRelationship leaves free.
    std::vector<std::array<std::string, 4>> slideRels = {
        {"rId1", kRel + "slideLayout", "../slideLayouts/slideLayout6.xml", ""}};
    for (const auto& r : s.relationships) slideRels.push_back({r.id, kRel + r.type, r.target, r.external ? "1" : ""});
    package.setEntry("ppt/slides/_rels/slide" + number + ".xml.rels", relationshipsXML(slideRels));
  }
  // The keys are bare file names, and a slide relationship has to target the same name under
  // ../media/ to reach the image.
  for (const auto& [name, data] : media_) package.setEntry("ppt/media/" + name, data);
  return package.write();
}

}  // namespace corvane::office
