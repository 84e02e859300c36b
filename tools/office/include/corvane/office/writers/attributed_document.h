#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane::office {

// A box drawn around the paragraphs it frames: per edge a border width,
// its colour (six hex digits; absent or invalid is slate) and a padding.
struct TextBlock {
  struct Edge {
    double border = 0;
    std::optional<std::string> color;
    double padding = 0;
  };
  double widthPercent = 100;
  std::optional<std::string> background;
  Edge top, left, bottom, right;
  double marginAbove = 0;
  double marginBelow = 0;
};

// Membership of a paragraph in one cell of a table.
struct TableCellPlace {
  std::int64_t table = 0;
  std::int64_t row = 0;
  std::int64_t column = 0;
  std::int64_t columns = 1;
  double widthPercent = 100;
  TextBlock box;
};

struct ParagraphStyle {
  enum class Alignment { natural, left, right, center };
  Alignment alignment = Alignment::natural;
  bool rightToLeft = false;
  double spacingBefore = 0;
  double spacingAfter = 0;
  double lineHeightMultiple = 1;
  double headIndent = 0;
  double firstLineHeadIndent = 0;
  std::optional<double> tabStop;
  double defaultTabInterval = 0;
  std::vector<TextBlock> blocks;
  std::optional<TableCellPlace> cell;
};

// The styled text of a document on its way to a PDF: runs of text, each
// with its look and its paragraph's style; "\n" ends a paragraph, a form
// feed ends a page.
class AttributedDocument {
 public:
  struct RunStyle {
    double size = 11;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool underline = false;
    bool monospace = false;
    std::optional<std::string> color;
    std::optional<std::string> background;
    std::optional<std::string> link;
    bool superscript = false;
    bool subscript = false;
  };

  struct Run {
    std::string text;
    RunStyle style;
    ParagraphStyle paragraph;
    // An inline picture (PNG or JPEG bytes) shown at a size in points.
    std::optional<std::string> image;
    double imageWidth = 0;
    double imageHeight = 0;
  };

  AttributedDocument(std::string fontFamily, double textWidth) : font(std::move(fontFamily)), pageWidth(textWidth) {}

  std::vector<Run> text;
  std::string font;
  double pageWidth;
  std::vector<std::string> warnings;

  void append(std::string runText, const RunStyle& style, const ParagraphStyle& paragraph);
  // One form feed in the body font at 4 points.
  void appendPageBreak();
  // False when the bytes are no picture we can draw.
  bool appendImage(const std::string& bytes, double width, double height, const ParagraphStyle& paragraph);

  // The colour rule: six hex digits (no "#") as 0..1 components, anything
  // else slate (0.2, 0.25, 0.32).
  struct Color {
    double red, green, blue;
  };
  static Color color(const std::optional<std::string>& hex);
  // The baseline offset of a run: raised 0.33 × size, lowered 0.2 × size.
  static double baselineOffset(const RunStyle& style);

  static TextBlock ruleBlock(const std::string& color, double width, double padding);
  static TextBlock quoteBlock(const std::string& background, const std::string& border);
  static TextBlock codeBlock(const std::string& background);
};

// Flows attributed text into pages and writes them as PDF with cairo.
namespace PDFComposer {

struct Page {
  double width = 595.28;
  double height = 841.89;
  double margin = 72;
};

using Footer = std::function<std::optional<AttributedDocument::Run>(std::int64_t page)>;

// At most 2000 pages; an empty text gives one blank page. Nothing when the
// PDF surface cannot be made.
std::optional<std::string> render(const AttributedDocument& document, const Footer& footer, const Page& page);

}  // namespace PDFComposer

// The document blocks of a Markdown text as attributed text in the fixed
// colours of the PDF route.
AttributedDocument attributedDocument(const std::string& markdown, const std::string& font, double textWidth);
// The page number label: bold Helvetica 9 in 1565C0.
AttributedDocument::Run pageNumberLabel(std::int64_t page);

// "Pagina n: " and the page's text on one line (at most 400 characters).
// Throws ToolsOfficeError when the PDF engine library cannot be loaded.
std::string pageTextLine(const std::string& pdfBytes, std::int64_t page);

}  // namespace corvane::office
