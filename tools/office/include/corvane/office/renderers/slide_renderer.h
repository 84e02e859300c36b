#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/office/package/xml.h"
#include "corvane/office/package/zip_package.h"

typedef struct _cairo cairo_t;

namespace corvane::office {

// Draws a PowerPoint presentation as a PDF, one page per slide: background,
// the master's and layout's own shapes, then the slide's shapes (preset
// geometry, pictures, tables, charts, groups, text), and warns about text
// that does not fit its box and boxes outside the slide.
class SlideRenderer {
 public:
  struct ResolvedColor {
    std::string hex;  // six upper-case hex digits
    double alpha = 1;
    friend bool operator==(const ResolvedColor&, const ResolvedColor&) = default;
  };
  struct FillSpec {
    enum class Kind { unspecified, none, color };
    Kind kind = Kind::unspecified;
    ResolvedColor color;
  };
  // One loaded part: its XML and its relationships (id to package path,
  // hyperlinks as written).
  struct Part {
    std::string name;
    XmlDocument document;
    std::map<std::string, std::string> relations;
    XmlNode* root() const { return document.root(); }
  };
  struct Rendered {
    std::string pdf;
    std::vector<std::string> warnings;  // the first 30
  };
  struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
  };
  // Maps tree coordinates to the page: x' = a x + c, y' = d y + f (groups
  // only scale and move).
  struct Transform {
    double a = 1, d = 1, c = 0, f = 0;
    Rect apply(const Rect& r) const;
  };

  // Reads the package within 5000 entries and 100 MiB (the reader's errors
  // pass unchanged); ToolsOfficeError("Ongeldige Office-documentstructuur.")
  // without ppt/presentation.xml.
  static SlideRenderer open(std::string_view data);

  // Throws ToolsOfficeError "Ongeldige XML in het document." for a broken
  // presentation part and "De dia's konden niet worden getekend." when no
  // PDF can be made. A slide that cannot be read is an empty page.
  Rendered render();

  std::optional<ResolvedColor> resolveColor(const XmlNode* element) const;
  FillSpec resolveFill(const XmlNode* element) const;
  std::optional<ResolvedColor> lineColor(const XmlNode* line) const;
  std::optional<Rect> shapeFrame(const XmlNode* shape, const std::vector<const Part*>& ancestors) const;

  std::map<std::string, std::string> theme;
  std::vector<std::string> warnings;
  std::size_t slideIndex = 0;
  double slideWidth = 960;
  double slideHeight = 540;

 private:
  explicit SlideRenderer(ZipPackage package) : package_(std::move(package)) {}
  std::optional<Part> loadPart(const std::string& name) const;
  std::optional<std::string> relatedPart(const std::string& name, std::string_view type) const;
  void drawSlide(const std::string& path, cairo_t* cr);
  void drawShapeTree(const XmlNode* container, const Part& part, const std::vector<const Part*>& ancestors,
                     bool inherited, cairo_t* cr, const Transform& transform);
  void drawShape(const XmlNode* element, const std::vector<const Part*>& ancestors, bool inherited, cairo_t* cr,
                 const Transform& transform);
  void drawPicture(const XmlNode* element, const Part& part, const std::vector<const Part*>& ancestors, cairo_t* cr,
                   const Transform& transform);
  void drawGraphicFrame(const XmlNode* element, const Part& part, const std::vector<const Part*>& ancestors,
                        cairo_t* cr, const Transform& transform);
  void drawTable(const XmlNode* table, cairo_t* cr, const Rect& rect);
  void drawTextBody(const Rect& frame, bool inherited, cairo_t* cr, double defaultSize, const XmlNode* body);

  ZipPackage package_;
};

// "Lay-outs (python-pptx prs.slide_layouts[index]): 0: Titeldia (titel,
// ondertitel); ..." for a presentation's bytes; nothing when the package
// cannot be read or has no layouts. Never throws.
std::optional<std::string> layoutCatalogue(std::string_view pptxBytes);

// Part names ordered by the number their digits make (0 without digits).
bool partNumberPrecedes(const std::string& a, const std::string& b);

// The text with white-space runs as one blank, trimmed, at most 60
// characters: how warnings quote a box.
std::string slideSnippet(const std::string& text);

}  // namespace corvane::office
