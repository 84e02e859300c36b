#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane/office/writers/document_block.h"
#include "corvane/office/writers/document_style.h"
#include "corvane/office/writers/office_image.h"
#include "corvane/office/writers/slide_text.h"

namespace corvane::office {

// Turns a Markdown document into a 16:9 PowerPoint deck (13.333 × 7.5 in).
// The composers work in inches; lengths become EMU only when XML is written.
// The writer is a plain value mutated by the building functions; a deck's
// slides are shared between `slides()` and the open content slide.
class PptxWriter {
 public:
  struct Slide {
    struct Relationship {
      std::string id, type, target;
      bool external = false;
    };
    std::string background;
    // The XML of each shape in drawing order (first at the back).
    std::vector<std::string> shapes;
    std::vector<Relationship> relationships;
    std::int64_t nextID = 2;
    // "rId" + (relationships so far + 2): rId1 is always the layout.
    std::string addRelationship(const std::string& type, const std::string& target, bool external);
  };

  // How one text box is written.
  struct TextOptions {
    double size = 22;
    bool bold = false;
    std::string color = "000000";
    std::optional<std::string> fontFace;
    std::string align = "left";  // "right", "center", else left
    std::string valign = "t";    // "bottom", "middle", else top
    bool rtl = false;
    std::optional<std::string> fill;
    double margin = 0;
    std::optional<double> lineSpacing;
    bool shrink = false;
    std::optional<std::string> name;
  };

  // One cell of a slide table: one paragraph per entry of `lines`.
  struct TableCell {
    std::vector<std::vector<SlideRun>> lines;
    std::optional<std::string> fill;
    bool bold = false;
    std::optional<std::string> color;
    bool rtl = false;
  };

  // Where body content goes and how large it is; sections change these and
  // set them back.
  struct Metrics {
    double textLeft = 0.7;
    double textWidth = 11.9;
    double bodySize = 22;
    double lineHeight = 0.4;
    double gap = 0.2;
    double top = 1.85;
  };

  struct Outline {
    std::string color;
    std::int64_t width = 9525;
  };

  using Paragraphs = std::vector<std::vector<SlideRun>>;

  // `application` is the product name written into docProps/app.xml.
  PptxWriter(const DocumentStyle& style, std::optional<std::string> light, std::string application);

  // Fills the slides from the Markdown text: a title slide, then the
  // sections. Run once on a fresh writer. Never fails.
  void build(std::string_view markdown);
  // The bytes of the deck; the writer is not changed.
  std::string packageData(std::string_view title) const;

  const std::vector<std::shared_ptr<Slide>>& slides() const { return slides_; }
  const std::vector<std::pair<std::string, std::string>>& media() const { return media_; }
  const std::string& primary() const { return primary_; }
  const std::string& accent() const { return accent_; }
  const std::string& light() const { return light_; }
  const std::string& font() const { return font_; }
  const std::string& background() const { return background_; }
  const std::string& ink() const { return ink_; }
  const std::string& body() const { return body_; }
  const std::string& rule() const { return rule_; }
  const std::string& onPrimary() const { return onPrimary_; }
  const std::string& currentTitle() const { return currentTitle_; }
  void setCurrentTitle(std::string title) { currentTitle_ = std::move(title); }
  // The content slide blocks go to, or null when the next block opens one.
  const std::shared_ptr<Slide>& openSlide() const { return slide_; }
  void closeSlide() { slide_.reset(); }
  double cursor() const { return y_; }
  void moveCursor(double y) { y_ = y; }
  std::int64_t contentSlideCount() const { return count_; }
  const Metrics& metrics() const { return metrics_; }
  void setMetrics(const Metrics& m) { metrics_ = m; }

  // Shape primitives: each appends one shape to the slide with its next id.
  void textBox(double x, double y, double width, double height, const Paragraphs& paragraphs,
               const TextOptions& options, Slide& slide) const;
  void shape(Slide& slide, const std::string& kind, double x, double y, double width, double height,
             const std::string& fill, std::optional<int> alpha, std::optional<Outline> outline,
             std::optional<std::int64_t> adj) const;
  void picture(const OfficeImage& image, Slide& slide, double x, double y, double width, double height);
  void tableFrame(double x, double y, double fontSize, const std::vector<std::vector<TableCell>>& rows,
                  const std::vector<double>& rowHeights, const std::vector<double>& columnWidths,
                  Slide& slide) const;
  // One paragraph of one plain run per line of the text.
  static Paragraphs linesOf(const std::string& text);
  // The autofit scale in thousandths of a percent, or nothing at 100 %.
  static std::optional<std::int64_t> fitFontScale(double width, double height, double fontSize,
                                                  std::string_view text);

  // Content slides and the blocks on them.
  std::shared_ptr<Slide> newContentSlide();
  void addParagraph(const std::vector<SlideRun>& runs, bool code, const std::string& bullet,
                    std::optional<std::string> color, double indent);
  void addListParagraph(const InlineTokens& tokens, const std::string& marker, double indent);
  void addBlock(const DocumentBlock& block);
  void addTable(const DocumentBlock& block);
  std::vector<TableCell> headerRowCells(std::size_t columns, const std::vector<std::vector<InlineTokens>>& rows,
                                        const std::vector<std::vector<std::string>>& texts,
                                        const std::vector<long>& maxUnits, bool rtl) const;
  // One section of the outline: its heading (absent only before the first
  // heading), its blocks and its layout word.
  void addSection(const std::optional<DocumentBlock>& heading, const std::vector<DocumentBlock>& blocks,
                  const std::optional<std::string>& layout);

 private:
  void titleSlide(const std::string& title);
  void sectionSlide(const DocumentBlock& heading, const std::string& text);
  void statementSlide(const std::string& text);
  void stepsSlide(const std::vector<DocumentBlock>& blocks, const std::vector<const DocumentBlock*>& items);
  void twoColumnSlide(const std::vector<DocumentBlock>& blocks);
  void pictureSlide(const std::vector<DocumentBlock>& blocks, const OfficeImage& image, std::size_t contentBlocks,
                    bool contentIsShort);

  std::string font_, primary_, light_, accent_;
  bool dark_ = false;
  std::string ink_, body_, muted_, background_, rule_, zebra_, codeFill_, onPrimary_;
  std::string application_;
  std::vector<std::shared_ptr<Slide>> slides_;
  std::vector<std::pair<std::string, std::string>> media_;
  std::string currentTitle_;
  std::shared_ptr<Slide> slide_;
  double y_ = 1.75;
  std::int64_t count_ = 0;
  Metrics metrics_;
  std::map<std::int64_t, std::int64_t> counters_;
  bool skipImages_ = false;
};

// The integer nearest to inches × 914400, halves away from zero.
std::int64_t emu(double inches);

// DrawingML solid fill; an alpha in percent (12 → 12000) when given.
std::string solidFill(const std::string& color, std::optional<int> alpha = std::nullopt);
// Line spacing as a multiple (1.1 → 110000).
std::string lineSpacingXML(double multiple);
// One cell border edge ("lnL", ...) holding the fill.
std::string cellBorderXML(const std::string& edge, const std::string& fill);

// Styled runs from inline tokens (images that decode give no run).
std::vector<SlideRun> slideRuns(const InlineTokens& tokens);

// The Markdown without the "{layout: …}" words at the ends of heading lines,
// and one entry per heading line outside code fences (the word or nothing).
std::pair<std::string, std::vector<std::optional<std::string>>> layoutDirectives(std::string_view markdown);

// The blocks of a column of a two-column section, without rules.
std::vector<DocumentBlock> columnBlocks(std::size_t column, std::size_t start, const std::vector<std::size_t>& splits,
                                        const std::vector<DocumentBlock>& blocks);
// The images of the blocks' base64 data URIs that decode.
std::vector<OfficeImage> dataURIImages(const std::vector<DocumentBlock>& blocks);
bool hasVisibleText(const DocumentBlock& block);
bool blocksAreShort(const std::vector<DocumentBlock>& blocks);
bool listItemsAreShort(const std::vector<DocumentBlock>& blocks);
bool columnsAreShort(const std::vector<std::vector<DocumentBlock>>& columns);

}  // namespace corvane::office
