#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <string>

#include "../writers/writers_test_support.h"
#include "corvane/office/package/xml.h"
#include "corvane/office/package/zip_package.h"
#include "corvane/office/renderers/page_images.h"
#include "corvane/office/renderers/slide_renderer.h"
#include "corvane/office/tools_office_error.h"
#include "corvane/office/writers/attributed_document.h"
#include "corvane/office/writers/pptx_writer.h"
#include "../../src/renderers/renderer_files.h"

namespace corvane::office {
namespace {

const std::string kNs =
    R"( xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main")"
    R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")"
    R"( xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main")";
const std::string kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

std::string rels(const std::vector<std::pair<std::string, std::string>>& list) {
  std::string out = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
  for (std::size_t i = 0; i < list.size(); ++i)
    out += "<Relationship Id=\"rId" + std::to_string(i + 1) + "\" Type=\"" + kRel + list[i].first + "\" Target=\"" +
           list[i].second + "\"/>";
  return out + "</Relationships>";
}

std::string sp(const std::string& inner) { return "<p:sp>" + inner + "</p:sp>"; }
std::string xfrm(int x, int y, int w, int h) {
  auto emu = [](int points) { return std::to_string(points * 12700); };
  return "<a:xfrm><a:off x=\"" + emu(x) + "\" y=\"" + emu(y) + "\"/><a:ext cx=\"" + emu(w) + "\" cy=\"" + emu(h) +
         "\"/></a:xfrm>";
}
std::string textBody(const std::string& text, const std::string& bodyPr = "<a:bodyPr/>") {
  return "<p:txBody>" + bodyPr + "<a:p><a:r><a:rPr sz=\"1800\"/><a:t>" + text + "</a:t></a:r></a:p></p:txBody>";
}

// A hand-made deck: a theme, a master with a title placeholder and a logo
// bar, a layout whose body placeholder (idx 1) has a frame, and the slides.
std::string handMadeDeck(const std::vector<std::string>& slideTrees, const std::string& layoutBackground = "") {
  ZipPackage package;
  package.setEntry("[Content_Types].xml",
                   R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)");
  std::string presentation = "<p:presentation" + kNs + "><p:sldIdLst>";
  std::vector<std::pair<std::string, std::string>> presentationRels;
  // Listed in reverse: the list's order, not the part names, decides.
  for (std::size_t i = slideTrees.size(); i-- > 0;) {
    presentation += "<p:sldId id=\"" + std::to_string(256 + i) + "\" r:id=\"rId" +
                    std::to_string(presentationRels.size() + 1) + "\"/>";
    presentationRels.push_back({"slide", "slides/slide" + std::to_string(i + 1) + ".xml"});
  }
  presentation += "<p:sldId id=\"999\" r:id=\"rId99\"/>";  // no such relationship: skipped
  presentation += "</p:sldIdLst><p:sldSz cx=\"9144000\" cy=\"6858000\"/></p:presentation>";
  package.setEntry("ppt/presentation.xml", presentation);
  package.setEntry("ppt/_rels/presentation.xml.rels", rels(presentationRels));
  for (std::size_t i = 0; i < slideTrees.size(); ++i) {
    const std::string name = "ppt/slides/slide" + std::to_string(i + 1) + ".xml";
    package.setEntry(name, "<p:sld" + kNs + "><p:cSld><p:spTree>" + slideTrees[i] + "</p:spTree></p:cSld></p:sld>");
    package.setEntry("ppt/slides/_rels/slide" + std::to_string(i + 1) + ".xml.rels",
                     rels({{"slideLayout", "../slideLayouts/slideLayout1.xml"}, {"image", "../media/missing.png"}}));
  }
  package.setEntry("ppt/slideLayouts/slideLayout1.xml",
                   "<p:sldLayout" + kNs + "><p:cSld name=\"Titel en inhoud\">" + layoutBackground +
                       "<p:spTree>" +
                       sp("<p:nvSpPr><p:cNvPr id=\"2\" name=\"t\"/><p:cNvSpPr/><p:nvPr><p:ph type=\"title\"/></p:nvPr>"
                          "</p:nvSpPr><p:spPr/>") +
                       sp("<p:nvSpPr><p:cNvPr id=\"3\" name=\"b\"/><p:cNvSpPr/><p:nvPr><p:ph type=\"pic\" idx=\"1\"/>"
                          "</p:nvPr></p:nvSpPr><p:spPr>" + xfrm(40, 120, 400, 360) + "</p:spPr>") +
                       "</p:spTree></p:cSld></p:sldLayout>");
  package.setEntry("ppt/slideLayouts/_rels/slideLayout1.xml.rels", rels({{"slideMaster", "../slideMasters/slideMaster1.xml"}}));
  package.setEntry(
      "ppt/slideMasters/slideMaster1.xml",
      "<p:sldMaster" + kNs + "><p:cSld><p:bg><p:bgRef idx=\"1001\"><a:schemeClr val=\"bg2\"/></p:bgRef></p:bg><p:spTree>" +
          sp("<p:nvSpPr><p:cNvPr id=\"2\" name=\"t\"/><p:cNvSpPr/><p:nvPr><p:ph type=\"ctrTitle\"/></p:nvPr></p:nvSpPr>"
             "<p:spPr>" + xfrm(40, 20, 640, 80) + "</p:spPr>" + textBody("Mastertitel")) +
          // The master's own bar (no placeholder): drawn on every slide.
          sp("<p:nvSpPr><p:cNvPr id=\"4\" name=\"bar\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>" + xfrm(0, 530, 720, 10) +
             "<a:prstGeom prst=\"rect\"/><a:solidFill><a:schemeClr val=\"accent1\"/></a:solidFill></p:spPr>") +
          "</p:spTree></p:cSld></p:sldMaster>");
  package.setEntry("ppt/slideMasters/_rels/slideMaster1.xml.rels", rels({{"theme", "../theme/theme1.xml"}}));
  package.setEntry("ppt/theme/theme1.xml",
                   "<a:theme" + kNs + "><a:themeElements><a:clrScheme name=\"t\">"
                   "<a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1><a:lt1><a:sysClr val=\"window\"/></a:lt1>"
                   "<a:dk2><a:srgbClr val=\"1F2937\"/></a:dk2><a:lt2><a:srgbClr val=\"E7F0FB\"/></a:lt2>"
                   "<a:accent1><a:srgbClr val=\"4472C4\"/></a:accent1><a:accent2><a:schemeClr val=\"accent1\"><a:lumMod val=\"75000\"/></a:schemeClr></a:accent2>"
                   "</a:clrScheme></a:themeElements></a:theme>");
  return package.write();
}

// The colour of a page image's pixel at a fraction of its width and height.
std::string pixel(const std::filesystem::path& png, double fx, double fy) {
  cairo_surface_t* surface = cairo_image_surface_create_from_png(png.c_str());
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  const int x = std::min(w - 1, static_cast<int>(fx * w)), y = std::min(h - 1, static_cast<int>(fy * h));
  const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
  const auto value = *reinterpret_cast<const std::uint32_t*>(row + 4 * x);
  cairo_surface_destroy(surface);
  char out[8];
  std::snprintf(out, sizeof out, "%06X", value & 0xFFFFFF);
  return out;
}

struct Rendered {
  SlideRenderer::Rendered result;
  OfficeProcess::PageImages pages;
};

Rendered renderToImages(const std::string& deck, const testing::TempFolder& folder) {
  Rendered out{SlideRenderer::open(deck).render(), {}};
  const auto pdf = folder.file("deck.pdf", out.result.pdf);
  out.pages = OfficeProcess::renderPageImages(pdf, folder.path(), 1, 10);
  return out;
}

void keepScreenshot(const std::filesystem::path& image, const std::string& name) {
  std::filesystem::copy_file(image, testing::screenshotFolder() / name, std::filesystem::copy_options::overwrite_existing);
}

TEST(SlideRenderer, RefusesWhatIsNoPresentation) {
  EXPECT_THROW(SlideRenderer::open("dit is geen zip"), ZipPackage::ZipError);
  ZipPackage word;
  word.setEntry("word/document.xml", "<w:document/>");
  try {
    SlideRenderer::open(word.write());
    FAIL();
  } catch (const ToolsOfficeError& e) {
    EXPECT_EQ(e.message(), "Ongeldige Office-documentstructuur.");
  }
  ZipPackage broken;
  broken.setEntry("ppt/presentation.xml", "<p:presentation");
  try {
    SlideRenderer::open(broken.write()).render();
    FAIL();
  } catch (const ToolsOfficeError& e) {
    EXPECT_EQ(e.message(), "Ongeldige XML in het document.");
  }
}

TEST(SlideRenderer, APresentationWithoutSlidesIsOneEmptyPage) {
  ZipPackage package;
  package.setEntry("ppt/presentation.xml", "<p:presentation" + kNs + "><p:sldSz cx=\"100000\" cy=\"6858000\"/></p:presentation>");
  auto renderer = SlideRenderer::open(package.write());
  const auto rendered = renderer.render();
  EXPECT_TRUE(rendered.warnings.empty());
  EXPECT_DOUBLE_EQ(renderer.slideWidth, 960);  // under 10 points: the default
  EXPECT_DOUBLE_EQ(renderer.slideHeight, 540);
  testing::TempFolder folder;
  const auto pages = OfficeProcess::renderPageImages(folder.file("x.pdf", rendered.pdf), folder.path(), 1, 10);
  EXPECT_EQ(pages.pageCount, 1);
}

// Colours as the shapes, tables and text name them, against the theme.
struct ColorCase {
  const char* name;
  std::string xml;  // the children of a solidFill
  std::optional<SlideRenderer::ResolvedColor> expected;
};

class SlideColors : public ::testing::TestWithParam<ColorCase> {};

TEST_P(SlideColors, Resolve) {
  ZipPackage package;
  package.setEntry("ppt/presentation.xml", "<p:presentation" + kNs + "/>");
  auto renderer = SlideRenderer::open(package.write());
  renderer.theme = {{"accent1", "4472C4"}, {"lt2", "E7F0FB"}, {"dk1", "000000"}};
  const auto document = XmlDocument::parse("<a:solidFill" + kNs + ">" + GetParam().xml + "</a:solidFill>");
  EXPECT_EQ(renderer.resolveColor(document.root()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SlideColors,
    ::testing::Values(
        ColorCase{"LowerCaseHex", R"(<a:srgbClr val="1565c0"/>)", SlideRenderer::ResolvedColor{"1565C0", 1}},
        ColorCase{"HashIsNoHex", R"(<a:srgbClr val="#1565C0"/>)", SlideRenderer::ResolvedColor{"000000", 1}},
        ColorCase{"LumModRoundsHalfUp", R"(<a:schemeClr val="accent1"><a:lumMod val="75000"/></a:schemeClr>)",
                  SlideRenderer::ResolvedColor{"335693", 1}},
        ColorCase{"Bg2IsLt2", R"(<a:schemeClr val="bg2"/>)", SlideRenderer::ResolvedColor{"E7F0FB", 1}},
        ColorCase{"UnknownDarkSlot", R"(<a:schemeClr val="accent6"/>)", SlideRenderer::ResolvedColor{"000000", 1}},
        ColorCase{"LumOffWithoutValue", R"(<a:srgbClr val="102030"><a:lumOff/></a:srgbClr>)",
                  SlideRenderer::ResolvedColor{"FFFFFF", 1}},
        ColorCase{"Alpha", R"(<a:srgbClr val="FF0000"><a:alpha val="50000"/></a:srgbClr>)",
                  SlideRenderer::ResolvedColor{"FF0000", 0.5}},
        ColorCase{"Tint", R"(<a:srgbClr val="000000"><a:tint val="50000"/></a:srgbClr>)",
                  SlideRenderer::ResolvedColor{"808080", 1}},
        ColorCase{"SystemLastColor", R"(<a:sysClr val="windowText" lastClr="123456"/>)",
                  SlideRenderer::ResolvedColor{"123456", 1}},
        ColorCase{"SystemWindow", R"(<a:sysClr val="window"/>)", SlideRenderer::ResolvedColor{"FFFFFF", 1}},
        ColorCase{"PresetGreen", R"(<a:prstClr val="green"/>)", SlideRenderer::ResolvedColor{"008000", 1}},
        ColorCase{"NoColour", R"(<a:noFill/>)", std::nullopt}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(SlideRenderer, FillsFollowTheirKind) {
  ZipPackage package;
  package.setEntry("ppt/presentation.xml", "<p:presentation" + kNs + "/>");
  auto renderer = SlideRenderer::open(package.write());
  auto fill = [&](const std::string& xml) {
    const auto document = XmlDocument::parse("<p:spPr" + kNs + ">" + xml + "</p:spPr>");
    return renderer.resolveFill(document.root());
  };
  using Kind = SlideRenderer::FillSpec::Kind;
  EXPECT_EQ(fill("<a:noFill/>").kind, Kind::none);
  EXPECT_EQ(fill("<a:solidFill/>").kind, Kind::none);  // no colour inside counts as no fill
  const auto gradient = fill(R"(<a:gradFill><a:gsLst><a:gs pos="0"><a:srgbClr val="00FF00"/></a:gs>)"
                             R"(<a:gs pos="100000"><a:srgbClr val="0000FF"/></a:gs></a:gsLst></a:gradFill>)");
  EXPECT_EQ(gradient.kind, Kind::color);
  EXPECT_EQ(gradient.color.hex, "00FF00");
  EXPECT_EQ(fill("<a:gradFill/>").kind, Kind::unspecified);
  EXPECT_EQ(fill("<a:pattFill/>").kind, Kind::unspecified);
}

TEST(SlideRenderer, DrawsBackgroundsShapesAndInheritedFrames) {
  testing::TempFolder folder;
  const std::string ellipse = sp(
      "<p:nvSpPr><p:cNvPr id=\"5\" name=\"e\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>" + xfrm(500, 150, 200, 200) +
      "<a:prstGeom prst=\"ellipse\"/><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></p:spPr>");
  // A body placeholder without a frame takes the layout's idx 1 frame even
  // though the layout's type differs; its fill shows where it landed.
  const std::string inherited = sp(
      "<p:nvSpPr><p:cNvPr id=\"6\" name=\"b\"/><p:cNvSpPr/><p:nvPr><p:ph idx=\"1\"/></p:nvPr></p:nvSpPr>"
      "<p:spPr><a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill></p:spPr>" + textBody("Inhoud"));
  // A title without a frame finds the master's centred title.
  const std::string title = sp(
      "<p:nvSpPr><p:cNvPr id=\"7\" name=\"t\"/><p:cNvSpPr/><p:nvPr><p:ph type=\"title\"/></p:nvPr></p:nvSpPr>"
      "<p:spPr/>" + textBody("Kwartaalcijfers"));
  const std::string noFrame = sp("<p:nvSpPr><p:cNvPr id=\"8\" name=\"x\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr/>" +
                                 textBody("Nergens"));
  const std::string missingPicture =
      "<p:pic><p:nvPicPr><p:cNvPr id=\"9\" name=\"p\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill>"
      "<a:blip r:embed=\"rId2\"/></p:blipFill><p:spPr>" + xfrm(0, 0, 100, 100) + "</p:spPr></p:pic>";
  const auto deck = handMadeDeck({ellipse + inherited + title + noFrame + missingPicture,
                                  sp("<p:nvSpPr><p:cNvPr id=\"2\" name=\"s\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>" +
                                     xfrm(100, 100, 100, 50) + "</p:spPr>" + textBody("Tweede dia"))});
  const auto rendered = renderToImages(deck, folder);
  ASSERT_EQ(rendered.pages.pageCount, 2);
  // 720 x 540 points from sldSz; the list names slide 2 first.
  const auto first = rendered.pages.images[1];
  EXPECT_EQ(pixel(first, 600.0 / 720, 250.0 / 540), "FF0000");  // the ellipse's centre
  EXPECT_EQ(pixel(first, 502.0 / 720, 152.0 / 540), "E7F0FB");  // outside the ellipse: master bg2 = lt2
  EXPECT_EQ(pixel(first, 60.0 / 720, 470.0 / 540), "00FF00");   // the inherited body frame
  EXPECT_EQ(pixel(first, 360.0 / 720, 535.0 / 540), "4472C4");  // the master's own bar (accent1)
  const auto pdf = renderers::readFileBytes(folder.path() / "deck.pdf").value_or("");
  EXPECT_EQ(pageTextLine(pdf, 1), "Pagina 1: Tweede dia");
  const auto firstText = pageTextLine(pdf, 2);
  EXPECT_NE(firstText.find("Kwartaalcijfers"), std::string::npos) << firstText;
  EXPECT_NE(firstText.find("Inhoud"), std::string::npos);
  EXPECT_EQ(firstText.find("Nergens"), std::string::npos);
  EXPECT_EQ(firstText.find("Mastertitel"), std::string::npos);  // master placeholders are never drawn
  keepScreenshot(first, "slides-handmade-page-2.png");
}

TEST(SlideRenderer, WarnsAboutOverflowAndBoxesOutsideTheSlide) {
  std::string words;
  for (int i = 0; i < 80; ++i) words += "woord ";
  const std::string overflow =
      sp("<p:nvSpPr><p:cNvPr id=\"2\" name=\"a\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>" + xfrm(40, 40, 200, 40) +
         "</p:spPr>" + textBody(words));
  const std::string grows =
      sp("<p:nvSpPr><p:cNvPr id=\"3\" name=\"b\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>" + xfrm(300, 40, 200, 40) +
         "</p:spPr>" + textBody(words, "<a:bodyPr><a:spAutoFit/></a:bodyPr>"));
  const std::string outside =
      sp("<p:nvSpPr><p:cNvPr id=\"4\" name=\"c\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>" + xfrm(-3, 300, 200, 60) +
         "</p:spPr>" + textBody("Links   buiten\tde dia"));
  const std::string blank =
      sp("<p:nvSpPr><p:cNvPr id=\"5\" name=\"d\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>" + xfrm(-50, -50, 10, 10) +
         "</p:spPr>" + textBody("   "));
  auto renderer = SlideRenderer::open(handMadeDeck({overflow + grows + outside + blank}));
  const auto rendered = renderer.render();
  // The box that grows with its text and the blank one outside say nothing.
  ASSERT_EQ(rendered.warnings.size(), 2u) << ::testing::PrintToString(rendered.warnings);
  EXPECT_EQ(rendered.warnings[0], "Dia 1: de tekst past niet in het vak (\"" + slideSnippet(words) + "\").");
  EXPECT_EQ(rendered.warnings[1], "Dia 1: een vak valt (deels) buiten de dia (\"Links buiten de dia\").");
}

TEST(SlideRenderer, KeepsTheFirstThirtyWarnings) {
  std::string tree;
  for (int i = 0; i < 45; ++i)
    tree += sp("<p:nvSpPr><p:cNvPr id=\"" + std::to_string(i + 2) + "\" name=\"a\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr>"
               "<p:spPr>" + xfrm(700, 10 * i, 100, 20) + "</p:spPr>" + textBody("vak " + std::to_string(i)));
  auto renderer = SlideRenderer::open(handMadeDeck({tree}));
  const auto rendered = renderer.render();
  EXPECT_EQ(rendered.warnings.size(), 30u);
  EXPECT_EQ(renderer.warnings.size(), 45u);
}

TEST(SlideRenderer, DrawsTablesGroupsAndPresetShapes) {
  testing::TempFolder folder;
  const std::string table =
      "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"2\" name=\"t\"/><p:cNvGraphicFramePr/><p:nvPr/></p:nvGraphicFramePr>"
      "<p:xfrm><a:off x=\"635000\" y=\"1270000\"/><a:ext cx=\"5486400\" cy=\"741680\"/></p:xfrm><a:graphic><a:graphicData "
      "uri=\"http://schemas.openxmlformats.org/drawingml/2006/table\"><a:tbl><a:tblGrid><a:gridCol w=\"2743200\"/>"
      "<a:gridCol w=\"2743200\"/></a:tblGrid><a:tr h=\"370840\"><a:tc><a:txBody><a:bodyPr/><a:p><a:r><a:t>Maand</a:t>"
      "</a:r></a:p></a:txBody><a:tcPr><a:solidFill><a:srgbClr val=\"0000FF\"/></a:solidFill></a:tcPr></a:tc><a:tc>"
      "<a:txBody><a:bodyPr/><a:p><a:r><a:t>Omzet</a:t></a:r></a:p></a:txBody></a:tc></a:tr><a:tr h=\"370840\">"
      "<a:tc gridSpan=\"2\"><a:txBody><a:bodyPr/><a:p><a:r><a:t>Samen</a:t></a:r></a:p></a:txBody><a:tcPr>"
      "<a:solidFill><a:srgbClr val=\"FFFF00\"/></a:solidFill></a:tcPr></a:tc></a:tr></a:tbl></a:graphicData></a:graphic>"
      "</p:graphicFrame>";
  // A group that halves its children: child (0, 0, 400, 200) lands on
  // (100, 300, 200, 100).
  const std::string group =
      "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"3\" name=\"g\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr><a:xfrm>"
      "<a:off x=\"1270000\" y=\"3810000\"/><a:ext cx=\"2540000\" cy=\"1270000\"/><a:chOff x=\"0\" y=\"0\"/>"
      "<a:chExt cx=\"5080000\" cy=\"2540000\"/></a:xfrm></p:grpSpPr>" +
      sp("<p:nvSpPr><p:cNvPr id=\"4\" name=\"r\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>" + xfrm(0, 0, 400, 200) +
         "<a:prstGeom prst=\"triangle\"/><a:solidFill><a:srgbClr val=\"00AA00\"/></a:solidFill></p:spPr>") +
      "</p:grpSp>";
  const std::string rounded =
      sp("<p:nvSpPr><p:cNvPr id=\"5\" name=\"rr\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>" + xfrm(450, 300, 200, 100) +
         "<a:prstGeom prst=\"roundRect\"><a:avLst><a:gd name=\"adj\" fmla=\"val 50000\"/></a:avLst></a:prstGeom>"
         "<a:solidFill><a:srgbClr val=\"AA00AA\"/></a:solidFill></p:spPr>");
  const std::string connector =
      "<p:cxnSp><p:nvCxnSpPr><p:cNvPr id=\"6\" name=\"c\"/><p:cNvCxnSpPr/><p:nvPr/></p:nvCxnSpPr><p:spPr>" +
      xfrm(300, 450, 100, 0) + "</p:spPr></p:cxnSp>";
  const auto rendered = renderToImages(handMadeDeck({table + group + rounded + connector}), folder);
  const auto page = rendered.pages.images[0];
  EXPECT_EQ(pixel(page, 60.0 / 720, 128.0 / 540), "0000FF");   // first cell
  EXPECT_EQ(pixel(page, 320.0 / 720, 145.0 / 540), "FFFF00");  // the spanning cell reaches column two
  EXPECT_EQ(pixel(page, 200.0 / 720, 390.0 / 540), "00AA00");  // triangle, scaled into the group
  EXPECT_EQ(pixel(page, 110.0 / 720, 310.0 / 540), "E7F0FB");  // beside the triangle's tip
  EXPECT_EQ(pixel(page, 550.0 / 720, 350.0 / 540), "AA00AA");  // the rounded rectangle's middle
  EXPECT_EQ(pixel(page, 452.0 / 720, 302.0 / 540), "E7F0FB");  // its corner is cut at 50 pt
  const auto stroke = pixel(page, 350.0 / 720, 450.0 / 540);  // a connector is stroked black
  EXPECT_LT(std::stoul(stroke, nullptr, 16) >> 16, 0x80u) << stroke;
  const auto text = pageTextLine(rendered.result.pdf, 1);
  EXPECT_NE(text.find("Maand"), std::string::npos) << text;
  EXPECT_NE(text.find("Samen"), std::string::npos);
  keepScreenshot(page, "slides-shapes-page-1.png");
}

TEST(SlideRenderer, RendersTheDecksOurWriterMakes) {
  testing::TempFolder folder;
  PptxWriter writer({}, std::nullopt, "Corvane");
  writer.build("# Kwartaalplan\n\nOverzicht van het kwartaal\n\n## Doelen\n\n- Omzet groeit\n- Klanten blijven\n\n"
               "## Cijfers\n\n| Maand | Omzet |\n|---|---|\n| Jan | 1200 |\n| Feb | 1400 |\n");
  const auto rendered = renderToImages(writer.packageData("Kwartaalplan"), folder);
  ASSERT_GE(rendered.pages.pageCount, 2);
  const auto pdf = rendered.result.pdf;
  std::string all;
  for (std::int64_t page = 1; page <= rendered.pages.pageCount; ++page) all += pageTextLine(pdf, page) + "\n";
  for (const char* text : {"Kwartaalplan", "Omzet groeit", "Klanten blijven", "Jan", "1400"})
    EXPECT_NE(all.find(text), std::string::npos) << text << " in " << all;
  EXPECT_TRUE(rendered.result.warnings.empty()) << ::testing::PrintToString(rendered.result.warnings);
  for (std::size_t i = 0; i < rendered.pages.images.size() && i < 3; ++i)
    keepScreenshot(rendered.pages.images[i], "slides-writer-page-" + std::to_string(i + 1) + ".png");
}

TEST(LayoutCatalogue, NamesLayoutsAndTheirPlaceholders) {
  ZipPackage package;
  package.setEntry("ppt/presentation.xml", "<p:presentation/>");
  package.setEntry("ppt/slideLayouts/slideLayout10.xml", R"(<p:sldLayout><p:cSld name=""><p:ph type="media"/></p:cSld></p:sldLayout>)");
  package.setEntry("ppt/slideLayouts/slideLayout2.xml",
                   R"(<p:sldLayout><p:cSld name="Titel en object"><p:ph type="title"/><p:ph idx="1"/><p:ph type="sldNum" idx="12"/></p:cSld></p:sldLayout>)");
  package.setEntry("ppt/slideLayouts/slideLayout1.xml",
                   R"(<p:sldLayout><p:cSld name="Titeldia"><p:ph type="ctrTitle"/><p:ph type="subTitle" idx="1"/><p:ph type="dt"/><p:ph type="ftr"/></p:cSld></p:sldLayout>)");
  package.setEntry("ppt/slideLayouts/slideLayoutX.xml", R"(<p:sldLayout><p:cSld name="Geen"/></p:sldLayout>)");
  package.setEntry("ppt/slideLayouts/_rels/slideLayout1.xml.rels", "<Relationships/>");
  package.setEntry("ppt/slideLayouts/slideLayout3.xml", R"(<p:sldLayout><p:cSld name="Leeg"><p:spTree/></p:cSld></p:sldLayout>)");
  EXPECT_EQ(layoutCatalogue(package.write()),
            "Lay-outs (python-pptx prs.slide_layouts[index]): 0: Titeldia (titel, ondertitel); 1: Titel en object "
            "(titel, tekst); 2: Leeg; 3: Lay-out 4 (media)");
  EXPECT_EQ(layoutCatalogue("geen zip"), std::nullopt);
  ZipPackage none;
  none.setEntry("ppt/presentation.xml", "<p:presentation/>");
  EXPECT_EQ(layoutCatalogue(none.write()), std::nullopt);
}

// A layout is outside input: attributes far longer than any real one (a few
// kilobytes once packed) are read like short ones, in this process.
TEST(LayoutCatalogue, ReadsVeryLongAttributes) {
  const std::string longText(1u << 20, 'x');
  ZipPackage package;
  package.setEntry("ppt/slideLayouts/slideLayout1.xml", R"(<p:sldLayout><p:cSld a=")" + longText +
                                                            R"(" name="Titeldia"><p:ph type="title" b=")" + longText +
                                                            R"("/><p:ph idx="1"/></p:cSld></p:sldLayout>)");
  package.setEntry("ppt/slideLayouts/slideLayout2.xml", R"(<p:sldLayout><p:cSld name=")" + longText + R"("><p:ph type=")" +
                                                            longText + R"("/></p:cSld></p:sldLayout>)");
  EXPECT_EQ(layoutCatalogue(package.write()), "Lay-outs (python-pptx prs.slide_layouts[index]): 0: Titeldia (titel, "
                                              "tekst); 1: " + longText + " (" + longText + ")");
}

TEST(LayoutCatalogue, ListsTheLayoutsOfOurWriter) {
  PptxWriter writer({}, std::nullopt, "Corvane");
  writer.build("# Plan\n\n- Punt\n");
  const auto catalogue = layoutCatalogue(writer.packageData("Plan"));
  ASSERT_TRUE(catalogue);
  EXPECT_TRUE(catalogue->starts_with("Lay-outs (python-pptx prs.slide_layouts[index]): 0: ")) << *catalogue;
  EXPECT_NE(catalogue->find("; 5: "), std::string::npos) << *catalogue;  // six layouts
}

TEST(SlideSnippet, CollapsesTrimsAndCuts) {
  EXPECT_EQ(slideSnippet("  een   twee\n\tdrie  "), "een twee drie");
  EXPECT_EQ(slideSnippet(std::string(100, 'a')).size(), 60u);
  EXPECT_EQ(slideSnippet("a\u2028b"), "a b");
  EXPECT_TRUE(partNumberPrecedes("ppt/slideLayouts/slideLayout2.xml", "ppt/slideLayouts/slideLayout10.xml"));
  EXPECT_FALSE(partNumberPrecedes("slideLayoutX.xml", "slideLayout0.xml"));
}

}  // namespace
}  // namespace corvane::office
