// Our own drawing of a presentation: one PDF page per slide with cairo, the
// text laid out by pango. Whatever a slide holds that cannot be read is left
// out of the picture; only the presentation part itself must be sound.

#include "corvane/office/renderers/slide_renderer.h"

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

#include "corvane/office/tools_office_error.h"
#include "corvane/office/writers/chart_data.h"
#include "corvane/office/writers/office_image.h"
#include "writers/png_surface.h"
#include "renderers/cairo_output.h"

namespace corvane::office {
namespace {

// Draws a presentation by walking its XML and painting straight onto a cairo PDF surface, with
// lengths in points. After open, render reads the slide size and order and calls drawSlide for
// each slide. drawSlide loads layout, master and theme, and hands their shape trees to
// drawShapeTree from back to front. Shapes, pictures, tables and charts find their box through
// shapeFrame, and text ends in drawTextBody. The theme colors, slide size and slideIndex are
// shared members that must be set before a slide's shapes are drawn; warnings gathers up along the
// way.
constexpr std::string_view kP = "http://schemas.openxmlformats.org/presentationml/2006/main";
constexpr std::string_view kA = xmlns::drawingMain;
constexpr std::string_view kR = xmlns::officeRelationships;
// English Metric Units in one point: a width of 9144000 becomes 720 points.
constexpr double kEmu = 12700;
constexpr std::size_t kMaxWarnings = 30;

// The whole text must be a number, so "12pt" gives nullopt, not 12. from_chars refuses a leading
// plus, which is why it is stepped over, and accepts "inf" and "nan", which the isfinite test
// keeps out of the geometry.
std::optional<double> finiteDecimal(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  double value = 0;
  const char* begin = text->data();
  const char* end = begin + text->size();
  if (*begin == '+') ++begin;
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Strict like finiteDecimal: "2.0" leaves ".0" unread and a value beyond 64 bits reports an error,
// so both give nullopt.
std::optional<std::int64_t> integer(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  std::int64_t value = 0;
  const char* begin = text->data();
  const char* end = begin + text->size();
  if (*begin == '+') ++begin;
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// A missing element, a missing attribute and an unreadable number all give 0. A caller that must
// tell absent from zero has to look at the attribute itself, as childSize in drawShapeTree does.
double attributePoints(const XmlNode* element, std::string_view name) {
  if (!element) return 0;
  return finiteDecimal(xmlAttribute(element, name)).value_or(0) / kEmu;
}

// The default is in EMU and also replaces an unreadable number: 91440 becomes 7.2 points and 45720
// becomes 3.6. An attribute written as 0 stays 0.
double emuPoints(std::string_view name, const XmlNode* element, double defaultEmu) {
  if (!element) return defaultEmu / kEmu;
  return finiteDecimal(xmlAttribute(element, name)).value_or(defaultEmu) / kEmu;
}

// Guards the std::stoul calls, which throw on text without digits and stop quietly at the first
// character that is not hexadecimal.
bool isHex6(const std::string& text) {
  if (text.size() != 6) return false;
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

void setColor(cairo_t* cr, const SlideRenderer::ResolvedColor& color) {
  // Any other text gives a fixed gray-blue, the same one that layParagraph writes as 0x334052:
  // 0x33 is 51, and 51 / 255 is 0.2.
  if (!isHex6(color.hex)) {
    cairo_set_source_rgba(cr, 0.2, 0.25, 0.32, color.alpha);
    return;
  }
  const unsigned value = static_cast<unsigned>(std::stoul(color.hex, nullptr, 16));
  cairo_set_source_rgba(cr, ((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0,
                        color.alpha);
}

// The relationship id of an element: r:<name> by namespace, else as written.
std::optional<std::string> relationshipId(const XmlNode* element, std::string_view name) {
  return xmlAttributeNS(element, name, kR, "r:" + std::string(name));
}

// The ph mark sits in the shape's non-visual properties, whose element name differs per kind of
// shape but starts with nv. The search stops at the first such child, so a placeholder inside a
// group does not make the group itself one.
XmlNode* placeholderElement(const XmlNode* shape) {
  for (XmlNode* child : xmlChildElements(shape)) {
    if (!xmlLocalName(child).starts_with("nv")) continue;
    const auto found = xmlDescendants(child, "ph", kP);
    return found.empty() ? nullptr : found.front();
  }
  return nullptr;
}

std::string placeholderType(const XmlNode* placeholder) {
  return xmlAttribute(placeholder, "type").value_or("body");
}

// Frees the cairo objects however render ends, also when drawing throws. The context goes before
// the surface it draws on.
struct SurfaceOwner {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  ~SurfaceOwner() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
  }
};

using renderers::appendBytes;

// A decoded picture as a cairo surface (any format the image decoder reads).
cairo_surface_t* decodeImage(const std::string& bytes) {
  // The bytes become PNG first, whatever their format, as that is what pngSurface is given. Null
  // means the picture could not be encoded; the caller must destroy the surface it gets.
  const auto png = OfficeImage::encode(bytes, false, 0);
  if (!png) return nullptr;
  return pngSurface(reinterpret_cast<const unsigned char*>(png->data()), png->size());
}

// A stretch of text in one style. A copy shares the font pointer, which is how a bullet gets the
// font of its run, so a Span must not outlive its paragraph.
struct Span {
  std::string text;
  PangoFontDescription* font = nullptr;  // owned by the paragraph
  SlideRenderer::ResolvedColor color{"000000", 1};
  bool underline = false;
  bool strike = false;
};

// What drawTextBody gathers from one a:p element for layParagraph. When a growing vector moves it,
// the font pointers in spans stay valid, because the descriptions themselves are on the heap and
// only their owners move.
struct SlideParagraph {
  PangoAlignment alignment = PANGO_ALIGN_LEFT;
  // A factor of the normal line height, 0.9 for 90 percent; when empty, pango's own spacing holds.
  std::optional<double> lineHeight;
  bool rightToLeft = false;
  double headIndent = 0;
  double firstLineIndent = 0;
  double emptySize = 18;  // the line of a paragraph without text
  std::vector<Span> spans;
  std::vector<std::unique_ptr<PangoFontDescription, void (*)(PangoFontDescription*)>> fonts;
  PangoFontDescription* font(const std::string& family, double size, bool bold, bool italic) {
    fonts.emplace_back(pango_font_description_from_string(family.c_str()), &pango_font_description_free);
    PangoFontDescription* description = fonts.back().get();
    // Parsing may read words at the end of the name as style, so the full name is set again as the
    // family.
    pango_font_description_set_family(description, family.c_str());
    // An absolute size is not scaled by a font resolution, so 18 means 18 points on this page; in
    // pango units that is 18432.
    pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
    if (bold) pango_font_description_set_weight(description, PANGO_WEIGHT_BOLD);
    if (italic) pango_font_description_set_style(description, PANGO_STYLE_ITALIC);
    return description;
  }
};

// One pango layout per paragraph: pango keeps alignment and indents per
// layout, and a slide's paragraphs each carry their own.
struct LaidParagraph {
  PangoLayout* layout = nullptr;
  double offset = 0;  // of the layout's left edge from the box
  double height = 0;
  LaidParagraph() = default;
  LaidParagraph(const LaidParagraph&) = delete;
  LaidParagraph& operator=(const LaidParagraph&) = delete;
  // Nulling the source leaves one owner, so a vector that grows does not release the same layout
  // twice.
  LaidParagraph(LaidParagraph&& other) noexcept : layout(other.layout), offset(other.offset), height(other.height) {
    other.layout = nullptr;
  }
  ~LaidParagraph() {
    if (layout) g_object_unref(layout);
  }
};

// Joins the spans into one text with styled ranges and measures it; nothing is painted yet.
// drawTextBody needs the heights of all paragraphs before it can place the first one.
LaidParagraph layParagraph(cairo_t* cr, const SlideParagraph& paragraph, double width) {
  LaidParagraph laid;
  laid.layout = pango_cairo_create_layout(cr);
  PangoLayout* layout = laid.layout;
  std::string text;
  PangoAttrList* attributes = pango_attr_list_new();
  for (const auto& span : paragraph.spans) {
    // pango counts attribute ranges in UTF-8 bytes, as text.size() does: after "é" the next span
    // starts at 2, not at 1.
    const auto start = static_cast<guint>(text.size());
    text += span.text;
    const auto end = static_cast<guint>(text.size());
    if (start == end) continue;
    auto add = [&](PangoAttribute* attribute) {
      attribute->start_index = start;
      attribute->end_index = end;
      // The list takes ownership of the attribute, so it is not freed here.
      pango_attr_list_insert(attributes, attribute);
    };
    add(pango_attr_font_desc_new(span.font));
    const unsigned value = isHex6(span.color.hex) ? static_cast<unsigned>(std::stoul(span.color.hex, nullptr, 16)) : 0x334052;
    // Multiplying by 257 stretches a byte over pango's 16 bits: 255 becomes 65535.
    add(pango_attr_foreground_new(static_cast<guint16>(((value >> 16) & 0xFF) * 257),
                                  static_cast<guint16>(((value >> 8) & 0xFF) * 257),
                                  static_cast<guint16>((value & 0xFF) * 257)));
    // pango's foreground color carries no alpha, so transparency is an attribute of its own: 0.5
    // becomes 32767. The clamp keeps the cast within 16 bits.
    const double alpha = std::clamp(span.color.alpha, 0.0, 1.0);
    if (alpha < 1) add(pango_attr_foreground_alpha_new(static_cast<guint16>(alpha * 65535)));
    if (span.underline) add(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (span.strike) add(pango_attr_strikethrough_new(TRUE));
  }
  PangoFontDescription* base = pango_font_description_from_string("Helvetica");
  // The base font counts where no span covers the text, above all in an empty paragraph, whose
  // line takes its height from emptySize.
  pango_font_description_set_absolute_size(base, paragraph.emptySize * PANGO_SCALE);
  pango_layout_set_font_description(layout, base);
  pango_font_description_free(base);
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  pango_layout_set_attributes(layout, attributes);
  pango_attr_list_unref(attributes);
  laid.offset = paragraph.headIndent;
  // Held to at least one point, because pango takes a width of -1 to mean no wrapping.
  pango_layout_set_width(layout, static_cast<int>(std::max(1.0, width - paragraph.headIndent) * PANGO_SCALE));
  pango_layout_set_indent(layout, static_cast<int>((paragraph.firstLineIndent - paragraph.headIndent) * PANGO_SCALE));
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_alignment(layout, paragraph.alignment);
  // Otherwise pango would derive the direction from the letters, and the one the paragraph asks
  // for would not hold.
  pango_layout_set_auto_dir(layout, FALSE);
  if (paragraph.rightToLeft) {
    // This context was created along with the layout, so other paragraphs keep their direction.
    // The layout has to be told of the change, or it may use results from before it.
    PangoContext* context = pango_layout_get_context(layout);
    pango_context_set_base_dir(context, PANGO_DIRECTION_RTL);
    pango_layout_context_changed(layout);
  }
  if (paragraph.lineHeight) pango_layout_set_line_spacing(layout, static_cast<float>(*paragraph.lineHeight));
  int w = 0, h = 0;
  pango_layout_get_size(layout, &w, &h);
  laid.height = static_cast<double>(h) / PANGO_SCALE;
  return laid;
}

}  // namespace

// Maps two opposite corners and sorts them, so a negative scale still gives a top left corner and
// sizes of at least 0. With a = 0.5 and c = 100, x 40 and width 60 become 120 and 30.
SlideRenderer::Rect SlideRenderer::Transform::apply(const Rect& r) const {
  const double x1 = a * r.x + c, x2 = a * (r.x + r.width) + c;
  const double y1 = d * r.y + f, y2 = d * (r.y + r.height) + f;
  return {std::min(x1, x2), std::min(y1, y2), std::fabs(x2 - x1), std::fabs(y2 - y1)};
}

SlideRenderer SlideRenderer::open(std::string_view data) {
  auto package = ZipPackage::read(data, ZipPackage::kMaxEntries, ZipPackage::kMaxTotalUncompressed);
  if (!package.contains("ppt/presentation.xml")) throw ToolsOfficeError("Ongeldige Office-documentstructuur.");
  return SlideRenderer(std::move(package));
}

// Gives nullopt for a part that is absent or does not parse, which drawSlide takes as nothing to
// draw or inherit. Targets are resolved against the part's own name here, so the drawing methods
// can look them up in the package directly.
std::optional<SlideRenderer::Part> SlideRenderer::loadPart(const std::string& name) const {
  const std::string* bytes = package_.data(name);
  if (!bytes) return std::nullopt;
  auto document = XmlDocument::tryParse(*bytes);
  if (!document || !document->root()) return std::nullopt;
  Part part{name, std::move(*document), {}};
  for (const auto& relation : packageRelationships(package_, name)) {
    // A hyperlink may point outside the package, so its target is kept as written and not resolved
    // as a part path.
    const bool hyperlink = relation.type.ends_with("/hyperlink");
    part.relations[relation.id] = hyperlink ? relation.target : resolvePartTarget(relation.target, name);
  }
  return part;
}

// The type is a full URI of which the last segment is compared; the slash in the suffix makes that
// segment match as a whole. The first relationship of the type wins.
std::optional<std::string> SlideRenderer::relatedPart(const std::string& name, std::string_view type) const {
  const std::string suffix = "/" + std::string(type);
  for (const auto& relation : packageRelationships(package_, name))
    if (relation.type.ends_with(suffix)) return resolvePartTarget(relation.target, name);
  return std::nullopt;
}

// Takes the element around the color, such as solidFill, not the color element itself. The first
// color child gives the base, its own children modify it, and the result is six uppercase hex
// digits. Nullopt means there is no color child; an unreadable base counts as black.
std::optional<SlideRenderer::ResolvedColor> SlideRenderer::resolveColor(const XmlNode* element) const {
  if (!element) return std::nullopt;
  const XmlNode* color = nullptr;
  for (XmlNode* child : xmlChildElements(element)) {
    const auto name = xmlLocalName(child);
    if (name == "srgbClr" || name == "schemeClr" || name == "sysClr" || name == "prstClr") {
      color = child;
      break;
    }
  }
  if (!color) return std::nullopt;
  const auto name = xmlLocalName(color);
  std::string base;
  if (name == "srgbClr") {
    base = xmlAttribute(color, "val").value_or("000000");
  } else if (name == "sysClr") {
    // The value saved in the file goes first, since a system color differs per machine.
    if (auto last = xmlAttribute(color, "lastClr")) base = *last;
    else base = xmlAttribute(color, "val") == std::optional<std::string>("window") ? "FFFFFF" : "000000";
  } else if (name == "prstClr") {
    static const std::map<std::string, std::string> presets = {
        {"white", "FFFFFF"}, {"black", "000000"}, {"red", "FF0000"}, {"blue", "0000FF"}, {"green", "008000"}};
    const auto found = presets.find(xmlAttribute(color, "val").value_or(""));
    base = found == presets.end() ? "000000" : found->second;
  } else {
    std::string slot = xmlAttribute(color, "val").value_or("tx1");
    // Slides may speak of text and background where the theme has dark and light, so tx1 is looked
    // up as dk1. A slot that the theme lacks becomes white if it starts with lt, else black.
    static const std::map<std::string, std::string> aliases = {
        {"tx1", "dk1"}, {"bg1", "lt1"}, {"tx2", "dk2"}, {"bg2", "lt2"}};
    if (auto alias = aliases.find(slot); alias != aliases.end()) slot = alias->second;
    const auto found = theme.find(slot);
    base = found != theme.end() ? found->second : (slot.starts_with("lt") ? "FFFFFF" : "000000");
  }
  if (!isHex6(base)) base = "000000";
  const unsigned value = static_cast<unsigned>(std::stoul(base, nullptr, 16));
  double rgb[3] = {static_cast<double>((value >> 16) & 0xFF), static_cast<double>((value >> 8) & 0xFF),
                   static_cast<double>(value & 0xFF)};
  double alpha = 1;
  for (XmlNode* modifier : xmlChildElements(color)) {
    // Values are in thousandths of a percent, so 75000 is 0.75, and they work in file order. Black
    // with lumMod 75000 and then lumOff 25000 becomes 0 * 0.75 + 0.25 * 255 = 63.75, rounded to
    // 64: 404040. The other order would give 48.
    const double v = finiteDecimal(xmlAttribute(modifier, "val")).value_or(100000) / 100000;
    const auto kind = xmlLocalName(modifier);
    for (double& c : rgb) {
      if (kind == "lumMod" || kind == "shade") c = c * v;
      else if (kind == "lumOff") c = c + v * 255;
      else if (kind == "tint") c = 255 - (255 - c) * v;
    }
    if (kind == "alpha") alpha = v;
  }
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (double c : rgb) {
    // lumOff can push a channel past 255; without the clamp the index into hex would run past its
    // sixteen digits.
    const int byte = static_cast<int>(std::lround(std::clamp(c, 0.0, 255.0)));
    out += hex[byte >> 4];
    out += hex[byte & 15];
  }
  return ResolvedColor{out, alpha};
}

// Keeps an explicit noFill apart from a fill that is absent or of a kind not read here, because
// drawShape turns to the shape's style only in the second case. A solid fill without a usable
// color counts as none.
SlideRenderer::FillSpec SlideRenderer::resolveFill(const XmlNode* element) const {
  if (!element) return {};
  if (xmlFirstChild(element, "noFill", kA)) return {FillSpec::Kind::none, {}};
  if (const XmlNode* solid = xmlFirstChild(element, "solidFill", kA)) {
    if (auto color = resolveColor(solid)) return {FillSpec::Kind::color, *color};
    return {FillSpec::Kind::none, {}};
  }
  if (const XmlNode* gradient = xmlFirstChild(element, "gradFill", kA)) {
    // A gradient is drawn flat, in the color of its first stop.
    const auto stops = xmlDescendants(gradient, "gs", kA);
    if (stops.empty()) return {};
    if (auto color = resolveColor(stops.front())) return {FillSpec::Kind::color, *color};
    return {FillSpec::Kind::none, {}};
  }
  return {};
}

// Nullopt stands both for a line switched off and for one without a solid color; drawShape looks
// for noFill itself to tell them apart.
std::optional<SlideRenderer::ResolvedColor> SlideRenderer::lineColor(const XmlNode* line) const {
  if (!line || xmlFirstChild(line, "noFill", kA)) return std::nullopt;
  const XmlNode* solid = xmlFirstChild(line, "solidFill", kA);
  return solid ? resolveColor(solid) : std::nullopt;
}

// A shape's own position wins; otherwise the box comes from a matching placeholder in the
// ancestors, in their order. The result is in the coordinates of the shape's parent, so callers
// still have to apply the transform. On nullopt they draw nothing.
std::optional<SlideRenderer::Rect> SlideRenderer::shapeFrame(const XmlNode* shape,
                                                             const std::vector<const Part*>& ancestors) const {
  const XmlNode* transform = nullptr;
  // Shapes and pictures keep their position in spPr, a graphicFrame directly below itself and a
  // group in grpSpPr.
  if (const XmlNode* properties = xmlFirstChild(shape, "spPr", kP)) transform = xmlFirstChild(properties, "xfrm", kA);
  if (!transform) transform = xmlFirstChild(shape, "xfrm", kP);
  if (!transform) {
    if (const XmlNode* group = xmlFirstChild(shape, "grpSpPr", kP)) transform = xmlFirstChild(group, "xfrm", kA);
  }
  if (transform) {
    const XmlNode* offset = xmlFirstChild(transform, "off", kA);
    const XmlNode* extent = xmlFirstChild(transform, "ext", kA);
    if (offset && extent)
      return Rect{attributePoints(offset, "x"), attributePoints(offset, "y"), attributePoints(extent, "cx"),
                  attributePoints(extent, "cy")};
  }
  const XmlNode* placeholder = placeholderElement(shape);
  if (!placeholder) return std::nullopt;
  const std::string type = placeholderType(placeholder);
  const auto index = xmlAttribute(placeholder, "idx");
  auto isTitle = [](const std::string& t) { return t == "title" || t == "ctrTitle"; };
  for (const Part* ancestor : ancestors) {
    for (XmlNode* candidate : xmlDescendants(ancestor->root(), "sp", kP)) {
      const XmlNode* own = placeholderElement(candidate);
      if (!own) continue;
      const std::string ownType = placeholderType(own);
      const auto ownIndex = xmlAttribute(own, "idx");
      // The same idx or the same type is enough. Title and ctrTitle count as one, so a ctrTitle on
      // a slide can take its box from the master's title.
      const bool matches = (index && ownIndex && *index == *ownIndex) || ownType == type ||
                           (isTitle(ownType) && isTitle(type));
      if (!matches) continue;
      // The empty list ends the recursion after one step. A match without a position of its own
      // does not end the search.
      if (auto frame = shapeFrame(candidate, {})) return frame;
    }
  }
  return std::nullopt;
}

// An unreadable slide still gets its page, left blank, so pages and listed slides keep in step;
// cairo errors on the surface end in an exception.
SlideRenderer::Rendered SlideRenderer::render() {
  const std::string* presentationBytes = package_.data("ppt/presentation.xml");
  const XmlDocument presentation = XmlDocument::parse(presentationBytes ? *presentationBytes : std::string());
  const XmlNode* root = presentation.root();

  if (root) {
    const auto sizes = xmlDescendants(root, "sldSz", kP);
    if (!sizes.empty()) {
      slideWidth = attributePoints(sizes.front(), "cx");
      slideHeight = attributePoints(sizes.front(), "cy");
    }
  }
  // A size without readable numbers comes out as 0 and lands here too; 960 by 540 is a 16:9 page.
  if (slideWidth < 10 || slideHeight < 10) {
    slideWidth = 960;
    slideHeight = 540;
  }

  std::map<std::string, std::string> relations;
  for (const auto& relation : packageRelationships(package_, "ppt/presentation.xml"))
    relations.emplace(relation.id, relation.target);  // the first of an id wins
  std::vector<std::string> slides;
  if (root) {
    // The order of these entries is the order of the slides, whatever numbers their part names
    // carry. An entry without a relationship or part is skipped.
    for (XmlNode* entry : xmlDescendants(root, "sldId", kP)) {
      const auto id = relationshipId(entry, "id");
      if (!id) continue;
      const auto found = relations.find(*id);
      if (found == relations.end()) continue;
      const auto path = resolvePartTarget(found->second, "ppt/presentation.xml");
      if (package_.contains(path)) slides.push_back(path);
    }
  }

  // Must be declared before pdf: cairo writes into this string until the surface is finished, and
  // when an exception unwinds, the surface is destroyed first and may still write.
  std::string bytes;
  SurfaceOwner pdf;
  pdf.surface = cairo_pdf_surface_create_for_stream(appendBytes, &bytes, slideWidth, slideHeight);
  if (cairo_surface_status(pdf.surface) != CAIRO_STATUS_SUCCESS)
    throw ToolsOfficeError("De dia's konden niet worden getekend.");
  pdf.cr = cairo_create(pdf.surface);
  if (cairo_status(pdf.cr) != CAIRO_STATUS_SUCCESS) throw ToolsOfficeError("De dia's konden niet worden getekend.");

  if (slides.empty()) cairo_show_page(pdf.cr);
  for (std::size_t i = 0; i < slides.size(); ++i) {
    // Counts the slides kept in the list, so the number in warnings and slide number fields is the
    // page number in the PDF.
    slideIndex = i;
    cairo_save(pdf.cr);
    drawSlide(slides[i], pdf.cr);
    cairo_restore(pdf.cr);
    cairo_show_page(pdf.cr);
  }
  cairo_destroy(pdf.cr);
  pdf.cr = nullptr;
  // Finishing writes the end of the PDF into bytes, so it must come before the last status check
  // and before bytes is moved out.
  cairo_surface_finish(pdf.surface);
  if (cairo_surface_status(pdf.surface) != CAIRO_STATUS_SUCCESS)
    throw ToolsOfficeError("De dia's konden niet worden getekend.");

  Rendered rendered{std::move(bytes), warnings};
  if (rendered.warnings.size() > kMaxWarnings) rendered.warnings.resize(kMaxWarnings);
  return rendered;
}

// Each part is found through the one before it, so a slide without a layout also goes without
// master and theme. Background, master, layout and slide are painted in that order, later ones
// covering earlier ones.
void SlideRenderer::drawSlide(const std::string& path, cairo_t* cr) {
  const auto slide = loadPart(path);
  if (!slide) return;
  std::optional<Part> layout, master, themePart;
  if (auto name = relatedPart(slide->name, "slideLayout")) layout = loadPart(*name);
  if (layout) {
    if (auto name = relatedPart(layout->name, "slideMaster")) master = loadPart(*name);
  }
  if (master) {
    if (auto name = relatedPart(master->name, "theme")) themePart = loadPart(*name);
  }

  if (themePart) {
    // The scheme must be filled before any color below is resolved, and emptied first so that no
    // slot of the previous slide's theme lingers.
    theme.clear();
    const auto schemes = xmlDescendants(themePart->root(), "clrScheme", kA);
    if (!schemes.empty()) {
      // A child such as dk1 or accent1 wraps its color the way solidFill does, so resolveColor can
      // take it as it is, and its name is the key.
      for (XmlNode* entry : xmlChildElements(schemes.front()))
        if (auto color = resolveColor(entry)) theme[xmlLocalName(entry)] = color->hex;
    }
  }

  // The background: the slide's own, else its layout's, else its master's.
  ResolvedColor background{"FFFFFF", 1};
  const std::vector<const Part*> chain = {&*slide, layout ? &*layout : nullptr, master ? &*master : nullptr};
  for (const Part* part : chain) {
    if (!part) continue;
    const auto found = xmlDescendants(part->root(), "bg", kP);
    if (found.empty()) continue;
    bool decided = false;
    if (const XmlNode* properties = xmlFirstChild(found.front(), "bgPr", kP)) {
      const auto fill = resolveFill(properties);
      if (fill.kind == FillSpec::Kind::color) {
        background = fill.color;
        decided = true;
      } else if (fill.kind == FillSpec::Kind::none) {
        decided = true;
      }
    }
    if (!decided) {
      if (const XmlNode* reference = xmlFirstChild(found.front(), "bgRef", kP)) {
        if (auto color = resolveColor(reference)) {
          background = *color;
          decided = true;
        }
      }
    }
    if (decided) break;
  }
  setColor(cr, background);
  cairo_rectangle(cr, 0, 0, slideWidth, slideHeight);
  cairo_fill(cr);

  // Set to 0 on the slide, this hides the shapes of both layout and master; on the layout, those
  // of the master.
  const bool slideHidesMaster = xmlAttribute(slide->root(), "showMasterSp") == std::optional<std::string>("0");
  const bool layoutHidesMaster =
      layout && xmlAttribute(layout->root(), "showMasterSp") == std::optional<std::string>("0");
  const Transform identity;
  if (master && !slideHidesMaster && !layoutHidesMaster && !xmlDescendants(master->root(), "cSld", kP).empty()) {
    const auto trees = xmlDescendants(master->root(), "spTree", kP);
    // The ancestors serve to place placeholders, which are skipped in an inherited tree, so the
    // list is empty.
    if (!trees.empty()) drawShapeTree(trees.front(), *master, {}, true, cr, identity);
  }
  if (layout && !slideHidesMaster && !xmlDescendants(layout->root(), "cSld", kP).empty()) {
    const auto trees = xmlDescendants(layout->root(), "spTree", kP);
    if (!trees.empty()) drawShapeTree(trees.front(), *layout, {}, true, cr, identity);
  }
  // Layout before master, because shapeFrame takes the first box it finds.
  std::vector<const Part*> ancestors;
  if (layout) ancestors.push_back(&*layout);
  if (master) ancestors.push_back(&*master);
  const auto trees = xmlDescendants(slide->root(), "spTree", kP);
  if (!trees.empty()) drawShapeTree(trees.front(), *slide, ancestors, false, cr, identity);
}

// Draws children in file order, so later ones cover earlier ones. A group calls this method again
// with its own scaling worked into the transform; elements of other names are passed over.
void SlideRenderer::drawShapeTree(const XmlNode* container, const Part& part, const std::vector<const Part*>& ancestors,
                                  bool inherited, cairo_t* cr, const Transform& transform) {
  for (XmlNode* child : xmlChildElements(container)) {
    // A placeholder on a layout or master is a mold for slides, and its prompt text must not show
    // on the page.
    if (inherited && placeholderElement(child)) continue;
    const auto name = xmlLocalName(child);
    if (name == "sp" || name == "cxnSp") {
      drawShape(child, ancestors, inherited, cr, transform);
    } else if (name == "pic") {
      drawPicture(child, part, ancestors, cr, transform);
    } else if (name == "graphicFrame") {
      drawGraphicFrame(child, part, ancestors, cr, transform);
    } else if (name == "grpSp") {
      const XmlNode* properties = xmlFirstChild(child, "grpSpPr", kP);
      const XmlNode* xfrm = properties ? xmlFirstChild(properties, "xfrm", kA) : nullptr;
      const XmlNode* offset = xfrm ? xmlFirstChild(xfrm, "off", kA) : nullptr;
      const XmlNode* extent = xfrm ? xmlFirstChild(xfrm, "ext", kA) : nullptr;
      // Without a full position the group adds no transform, and its members are drawn as if they
      // stood outside it.
      if (!offset || !extent) {
        drawShapeTree(child, part, ancestors, inherited, cr, transform);
        continue;
      }
      const XmlNode* childOffset = xmlFirstChild(xfrm, "chOff", kA);
      const XmlNode* childExtent = xmlFirstChild(xfrm, "chExt", kA);
      const Rect group{attributePoints(offset, "x"), attributePoints(offset, "y"), attributePoints(extent, "cx"),
                       attributePoints(extent, "cy")};
      auto childSize = [&](std::string_view attribute, double fallback) {
        // A size that is absent falls back to the group's own, which gives a scale of 1. The floor
        // of 0.01 keeps the divisions below from dividing by zero.
        if (childExtent && xmlAttribute(childExtent, attribute))
          return std::max(0.01, attributePoints(childExtent, attribute));
        return std::max(0.01, fallback);
      };
      const Rect inner{attributePoints(childOffset, "x"), attributePoints(childOffset, "y"),
                       childSize("cx", group.width), childSize("cy", group.height)};
      const double sx = group.width / inner.width, sy = group.height / inner.height;
      // Child to group, then the incoming transform.
      Transform composed;
      // For a group at x 100, 200 wide, whose inner space starts at 0 and is 400 wide, sx is 0.5
      // and c is 100: a member at x 40 lands at 0.5 * 40 + 100 = 120.
      composed.a = transform.a * sx;
      composed.d = transform.d * sy;
      composed.c = transform.a * (group.x - inner.x * sx) + transform.c;
      composed.f = transform.d * (group.y - inner.y * sy) + transform.f;
      drawShapeTree(child, part, ancestors, inherited, cr, composed);
    }
  }
}

// If any step fails, from the frame to the decoding, the picture is left out without a warning.
void SlideRenderer::drawPicture(const XmlNode* element, const Part& part, const std::vector<const Part*>& ancestors,
                                cairo_t* cr, const Transform& transform) {
  const auto frame = shapeFrame(element, ancestors);
  if (!frame) return;
  const auto blips = xmlDescendants(element, "blip", kA);
  if (blips.empty()) return;
  const auto id = relationshipId(blips.front(), "embed");
  if (!id) return;
  const auto target = part.relations.find(*id);
  if (target == part.relations.end()) return;
  const std::string* bytes = package_.data(target->second);
  if (!bytes) return;
  cairo_surface_t* image = decodeImage(*bytes);
  if (!image) return;
  const Rect r = transform.apply(*frame);
  const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
  // A scale of 0 cannot be inverted and would put the context in an error state, after which cairo
  // draws nothing more.
  if (w > 0 && h > 0 && r.width > 0 && r.height > 0) {
    cairo_save(cr);
    // Moving comes before scaling, so that the offset stays in points. A 400 pixel image in a box
    // of 200 points is scaled by 0.5.
    cairo_translate(cr, r.x, r.y);
    cairo_scale(cr, r.width / w, r.height / h);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  cairo_surface_destroy(image);
}

// A table stands in the frame itself, while a chart is a reference to a part of its own, found
// through part.relations. Other content is not drawn.
void SlideRenderer::drawGraphicFrame(const XmlNode* element, const Part& part,
                                     const std::vector<const Part*>& ancestors, cairo_t* cr,
                                     const Transform& transform) {
  const auto frame = shapeFrame(element, ancestors);
  if (!frame) return;
  const Rect r = transform.apply(*frame);
  const auto data = xmlDescendants(element, "graphicData", kA);
  if (data.empty()) return;
  if (const XmlNode* table = xmlFirstChild(data.front(), "tbl", kA)) {
    drawTable(table, cr, r);
    return;
  }
  const XmlNode* chart = xmlFirstChild(data.front(), "chart", xmlns::drawingChart);
  if (!chart) return;
  const auto id = relationshipId(chart, "id");
  if (!id) return;
  const auto target = part.relations.find(*id);
  if (target == part.relations.end()) return;
  const std::string* bytes = package_.data(target->second);
  if (!bytes) return;
  if (auto parsed = ChartData::parse(*bytes)) parsed->draw(cr, r.x, r.y, r.width, r.height);
}

void SlideRenderer::drawTable(const XmlNode* table, cairo_t* cr, const Rect& rect) {
  std::vector<double> columns;
  if (const XmlNode* grid = xmlFirstChild(table, "tblGrid", kA))
    for (XmlNode* column : xmlChildren(grid, "gridCol", kA)) columns.push_back(attributePoints(column, "w"));
  double y = rect.y;
  for (XmlNode* row : xmlChildren(table, "tr", kA)) {
    const double h = attributePoints(row, "h");
    double x = rect.x;
    std::size_t position = 0;
    for (XmlNode* cell : xmlChildren(row, "tc", kA)) {
      // A span below 1 (not valid in a file) counts as 1.
      const auto span = static_cast<std::size_t>(std::max<std::int64_t>(1, integer(xmlAttribute(cell, "gridSpan")).value_or(1)));
      const std::size_t first = std::min(position, columns.size());
      // Both ends stay within the grid: a gridSpan of 9 from column 1 of 3 covers columns 1 and 2,
      // and a cell past the grid is 0 wide.
      const std::size_t last = std::min(first + span, columns.size());
      double width = 0;
      for (std::size_t c = first; c < last; ++c) width += columns[c];
      const Rect box{x, y, width, h};
      x += width;
      ++position;

      const XmlNode* properties = xmlFirstChild(cell, "tcPr", kA);
      const auto fill = resolveFill(properties);
      if (fill.kind == FillSpec::Kind::color) {
        setColor(cr, fill.color);
        cairo_rectangle(cr, box.x, box.y, box.width, box.height);
        cairo_fill(cr);
      }
      std::optional<ResolvedColor> border;
      // The color of the bottom border serves for all four sides; without one they are light gray.
      if (const XmlNode* bottom = properties ? xmlFirstChild(properties, "lnB", kA) : nullptr)
        border = resolveColor(xmlFirstChild(bottom, "solidFill", kA));
      ResolvedColor stroke = border.value_or(ResolvedColor{"BFBFBF", 1});
      stroke.alpha = 1;
      setColor(cr, stroke);
      cairo_set_line_width(cr, 0.75);
      cairo_rectangle(cr, box.x, box.y, box.width, box.height);
      cairo_stroke(cr);

      if (const XmlNode* body = xmlFirstChild(cell, "txBody", kA)) {
        const double left = emuPoints("marL", properties, 91440);
        const double top = emuPoints("marT", properties, 45720);
        // Takes off beforehand the default insets that drawTextBody adds: with a left margin of 10
        // the frame starts at 2.8 and the text at 10. Passing true for inherited keeps table cells
        // out of the warnings.
        drawTextBody({box.x + left - 7.2, box.y + top - 3.6, box.width - 2 * left + 14.4, box.height}, true, cr, 18,
                     body);
      }
    }
    y += h;
  }
}

// Builds the shape as a path, fills it, strokes it and puts the text on top. For both fill and
// outline the shape's own settings go first and its style reference second.
void SlideRenderer::drawShape(const XmlNode* element, const std::vector<const Part*>& ancestors, bool inherited,
                              cairo_t* cr, const Transform& transform) {
  const auto frame = shapeFrame(element, ancestors);
  if (!frame) return;
  const Rect r = transform.apply(*frame);
  const XmlNode* properties = xmlFirstChild(element, "spPr", kP);
  const XmlNode* style = xmlFirstChild(element, "style", kP);

  // A connector starts out as a line and anything else as a rectangle; a preset not handled below
  // is drawn as the rectangle of its box.
  std::string geometry = xmlLocalName(element) == "cxnSp" ? "line" : "rect";
  if (const XmlNode* preset = properties ? xmlFirstChild(properties, "prstGeom", kA) : nullptr)
    if (auto name = xmlAttribute(preset, "prst")) geometry = *name;

  auto styleColor = [&](std::string_view reference) -> std::optional<ResolvedColor> {
    const XmlNode* ref = style ? xmlFirstChild(style, reference, kA) : nullptr;
    if (!ref) return std::nullopt;
    const auto index = integer(xmlAttribute(ref, "idx"));
    // An idx of 0 means that no style applies, so the color inside the reference is not used
    // either.
    if (!index || *index <= 0) return std::nullopt;
    return resolveColor(ref);
  };

  FillSpec fill = resolveFill(properties);
  if (fill.kind == FillSpec::Kind::unspecified) {
    if (auto color = styleColor("fillRef")) fill = {FillSpec::Kind::color, *color};
    else fill = {FillSpec::Kind::none, {}};
  }

  std::optional<ResolvedColor> outline;
  double width = 1;
  const XmlNode* line = properties ? xmlFirstChild(properties, "ln", kA) : nullptr;
  if (!line) {
    outline = styleColor("lnRef");
  } else {
    outline = lineColor(line);
    // The style still counts when ln names no solid color, but not when noFill switches the line
    // off.
    if (!outline && !xmlFirstChild(line, "noFill", kA)) outline = styleColor("lnRef");
    if (auto w = xmlAttribute(line, "w")) width = finiteDecimal(w).value_or(0) / kEmu;
  }

  cairo_new_path(cr);
  if (geometry == "ellipse") {
    // A unit circle is stretched to the box, so a size of 0 has to be skipped. Restoring before
    // the stroke keeps the path but leaves the pen unstretched.
    if (r.width > 0 && r.height > 0) {
      cairo_save(cr);
      cairo_translate(cr, r.x + r.width / 2, r.y + r.height / 2);
      cairo_scale(cr, r.width / 2, r.height / 2);
      cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
      cairo_restore(cr);
    }
  } else if (geometry == "roundRect") {
    double adjustment = 16667;
    if (properties) {
      const auto guides = xmlDescendants(properties, "gd", kA);
      if (!guides.empty()) {
        // The guide holds text such as "val 25000", a share of the shorter side in 1/100000: in a
        // box of 200 by 100 the radius becomes 25.
        std::string formula = xmlAttribute(guides.front(), "fmla").value_or("");
        if (auto at = formula.find("val "); at != std::string::npos) formula.erase(at, 4);
        adjustment = finiteDecimal(formula).value_or(16667);
      }
    }
    const double radius = adjustment / 100000 * std::min(r.width, r.height);
    // Holding the radius to half of each side keeps opposite corners from overlapping.
    const double cw = std::max(0.0, std::min(radius, r.width / 2)), ch = std::max(0.0, std::min(radius, r.height / 2));
    // Elliptical quarter arcs of cw x ch at each corner.
    auto corner = [&](double cx, double cy, double from) {
      cairo_save(cr);
      cairo_translate(cr, cx, cy);
      // The tiny floor keeps the scale invertible when a corner has no radius.
      cairo_scale(cr, std::max(cw, 1e-6), std::max(ch, 1e-6));
      cairo_arc(cr, 0, 0, 1, from, from + M_PI / 2);
      cairo_restore(cr);
    };
    // The arcs run clockwise from the top right. cairo_arc draws a straight line from the end of
    // the previous arc, which makes the sides, and closing the path makes the top.
    corner(r.x + r.width - cw, r.y + ch, -M_PI / 2);
    corner(r.x + r.width - cw, r.y + r.height - ch, 0);
    corner(r.x + cw, r.y + r.height - ch, M_PI / 2);
    corner(r.x + cw, r.y + ch, M_PI);
    cairo_close_path(cr);
  } else if (geometry == "line" || geometry == "straightConnector1") {
    cairo_move_to(cr, r.x, r.y);
    cairo_line_to(cr, r.x + r.width, r.y + r.height);
  } else if (geometry == "triangle") {
    cairo_move_to(cr, r.x + r.width / 2, r.y);
    cairo_line_to(cr, r.x + r.width, r.y + r.height);
    cairo_line_to(cr, r.x, r.y + r.height);
    cairo_close_path(cr);
  } else {
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  }
  if (fill.kind == FillSpec::Kind::color && geometry != "line") {
    setColor(cr, fill.color);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    // Keeps the path, because the outline strokes the same one.
    cairo_fill_preserve(cr);
  }
  if (!outline && geometry == "line") outline = ResolvedColor{"000000", 1};
  if (outline) {
    setColor(cr, *outline);
    // The floor keeps an outline visible when its width is 0 or unreadable.
    cairo_set_line_width(cr, std::max(0.5, width));
    cairo_stroke(cr);
  }
  // Without an outline the path is still there and would become part of whatever is drawn next.
  cairo_new_path(cr);

  if (const XmlNode* body = xmlFirstChild(element, "txBody", kP)) {
    const XmlNode* placeholder = placeholderElement(element);
    const auto type = placeholder ? xmlAttribute(placeholder, "type") : std::nullopt;
    const double size = type && (*type == "title" || *type == "ctrTitle") ? 32 : 18;
    drawTextBody(r, inherited, cr, size, body);
  }
}

// First reads all paragraphs and their plain text, then lays them out to learn the total height,
// places them by anchor and shows them. Nothing is clipped, so text that is too tall runs out of
// its box.
void SlideRenderer::drawTextBody(const Rect& frame, bool inherited, cairo_t* cr, double defaultSize,
                                 const XmlNode* body) {
  const XmlNode* bodyProperties = xmlFirstChild(body, "bodyPr", kA);
  const double left = emuPoints("lIns", bodyProperties, 91440), right = emuPoints("rIns", bodyProperties, 91440);
  const double top = emuPoints("tIns", bodyProperties, 45720), bottom = emuPoints("bIns", bodyProperties, 45720);
  const Rect inner{frame.x + left, frame.y + top, std::max(1.0, frame.width - left - right),
                   std::max(1.0, frame.height - top - bottom)};
  double scale = 1;
  // A fontScale of 62500 gives 0.625, which turns 18 points into 11.25.
  if (const XmlNode* autofit = bodyProperties ? xmlFirstChild(bodyProperties, "normAutofit", kA) : nullptr)
    scale = finiteDecimal(xmlAttribute(autofit, "fontScale")).value_or(100000) / 100000;

  std::vector<SlideParagraph> paragraphs;
  // The last number used per list level in this text body; a new level starts at 0, so its first
  // item reads 1.
  std::map<std::int64_t, std::int64_t> counters;
  std::string plain;
  for (XmlNode* p : xmlChildren(body, "p", kA)) {
    // The reference holds until the next emplace_back, which may move the paragraphs.
    SlideParagraph& paragraph = paragraphs.emplace_back();
    const XmlNode* pPr = xmlFirstChild(p, "pPr", kA);
    std::int64_t level = 0;
    std::string bullet;
    if (pPr) {
      const auto align = xmlAttribute(pPr, "algn").value_or("");
      paragraph.alignment = align == "ctr" ? PANGO_ALIGN_CENTER : align == "r" ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT;
      if (const XmlNode* spacing = xmlFirstChild(pPr, "lnSpc", kA))
        if (const XmlNode* percent = xmlFirstChild(spacing, "spcPct", kA))
          if (auto value = finiteDecimal(xmlAttribute(percent, "val"))) paragraph.lineHeight = *value / 100000;
      paragraph.rightToLeft = xmlAttribute(pPr, "rtl") == std::optional<std::string>("1");
      level = integer(xmlAttribute(pPr, "lvl")).value_or(0);
      if (const XmlNode* character = xmlFirstChild(pPr, "buChar", kA))
        if (auto c = xmlAttribute(character, "char")) bullet = *c + " ";
      if (xmlFirstChild(pPr, "buAutoNum", kA)) bullet = std::to_string(++counters[level]) + ". ";
    }
    if (!bullet.empty()) {
      paragraph.headIndent = static_cast<double>(level + 1) * 14;
      paragraph.firstLineIndent = static_cast<double>(level) * 14;
    }
    double size = defaultSize;
    // sz is in hundredths of a point, so 2400 is 24. This size sets the height of an empty
    // paragraph and is where running starts.
    if (const XmlNode* end = xmlFirstChild(p, "endParaRPr", kA))
      if (auto sz = finiteDecimal(xmlAttribute(end, "sz"))) size = *sz / 100;
    paragraph.emptySize = std::max(0.1, scale * size);
    if (paragraphs.size() > 1) plain += "\n";

    double running = size;
    bool first = true;
    for (XmlNode* child : xmlChildElements(p)) {
      const auto kind = xmlLocalName(child);
      if (!xmlIs(child, kind, kA) || (kind != "r" && kind != "fld" && kind != "br")) continue;
      const XmlNode* rPr = xmlFirstChild(child, "rPr", kA);
      if (rPr)
        if (auto sz = finiteDecimal(xmlAttribute(rPr, "sz"))) running = *sz / 100;
      const double drawn = std::max(4.0, scale * running);
      Span span;
      std::string family = "Helvetica";
      bool bold = false, italic = false;
      if (rPr) {
        if (const XmlNode* latin = xmlFirstChild(rPr, "latin", kA)) {
          const auto face = xmlAttribute(latin, "typeface");
          // A name that starts with a plus, such as +mn-lt, points to a theme font and is no
          // family name, so Helvetica stays.
          if (face && !face->empty() && !face->starts_with("+")) family = *face;
        }
        bold = xmlAttribute(rPr, "b") == std::optional<std::string>("1");
        italic = xmlAttribute(rPr, "i") == std::optional<std::string>("1");
        if (auto color = resolveColor(xmlFirstChild(rPr, "solidFill", kA))) span.color = *color;
        if (auto u = xmlAttribute(rPr, "u")) span.underline = *u != "none";
        if (auto s = xmlAttribute(rPr, "strike")) span.strike = *s != "noStrike";
      }
      span.font = paragraph.font(family, drawn, bold, italic);
      // The bullet is a span of its own in the style of the first run, so a paragraph without runs
      // shows no bullet.
      if (first && !bullet.empty()) {
        Span marker = span;
        marker.text = bullet;
        paragraph.spans.push_back(marker);
        plain += bullet;
      }
      first = false;
      if (kind == "br") {
        // U+2028 breaks the line but not the paragraph, so the text stays in one layout with one
        // alignment.
        span.text = "\u2028";
      } else if (kind == "fld" && xmlAttribute(child, "type") == std::optional<std::string>("slidenum")) {
        span.text = std::to_string(slideIndex + 1);
      } else {
        const XmlNode* t = xmlFirstChild(child, "t", kA);
        span.text = t ? xmlStringValue(t) : std::string();
      }
      plain += span.text;
      paragraph.spans.push_back(std::move(span));
    }
  }

  // Nothing but blanks and line ends: nothing to draw and nothing to warn about.
  if (slideSnippet(plain).empty()) return;

  std::vector<LaidParagraph> laid;
  double height = 0;
  for (const auto& paragraph : paragraphs) {
    laid.push_back(layParagraph(cr, paragraph, inner.width));
    height += laid.back().height;
  }

  const std::string anchor = xmlAttribute(bodyProperties, "anchor").value_or("t");
  double y = inner.y;
  // The anchor counts when the text fits; taller text starts at the top. With 100 points of room
  // and 40 of text, ctr moves it down 30 and b 60.
  if (inner.height > height) {
    if (anchor == "ctr") y += (inner.height - height) / 2;
    else if (anchor == "b") y += inner.height - height;
  }
  cairo_save(cr);
  for (const auto& paragraph : laid) {
    cairo_move_to(cr, inner.x + paragraph.offset, y);
    pango_cairo_show_layout(cr, paragraph.layout);
    y += paragraph.height;
  }
  cairo_restore(cr);

  // Text from a layout or master would otherwise be reported again for every slide that uses it.
  if (inherited) return;
  const bool autoFit = bodyProperties && xmlFirstChild(bodyProperties, "spAutoFit", kA);
  // Leaves 4 points of slack, and passes over a box that is set to grow with its text.
  const bool overflow = height > inner.height + 4 && !autoFit;
  // Looks at the whole box, not the text, with 2 points of slack: on a slide 960 wide a right edge
  // at 962 passes and one at 963 does not.
  const bool outside = frame.x + frame.width > slideWidth + 2 || frame.y + frame.height > slideHeight + 2 ||
                       frame.x < -2 || frame.y < -2;
  const std::string number = std::to_string(slideIndex + 1);
  // A text body gives at most one warning, and overflow goes before lying outside the slide.
  if (overflow)
    warnings.push_back("Dia " + number + ": de tekst past niet in het vak (\"" + slideSnippet(plain) + "\").");
  else if (outside)
    warnings.push_back("Dia " + number + ": een vak valt (deels) buiten de dia (\"" + slideSnippet(plain) + "\").");
}

}  // namespace corvane::office
