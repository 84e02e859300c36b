#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/office/writers/document_style.h"

namespace corvane::office {

// Turns a Markdown document into a 16:9 PowerPoint deck. Positions are in
// inches and become EMU when the XML is written.
class PptxWriter {
 public:
  struct Slide {
    struct Relationship {
      std::string id, type, target;
      bool external = false;
    };
    std::string background;
    std::vector<std::string> shapes;
    std::vector<Relationship> relationships;
    std::int64_t nextID = 2;
    std::string addRelationship(const std::string& type, const std::string& target, bool external);
  };

  // `application` is the product name written into docProps/app.xml.
  PptxWriter(const DocumentStyle& style, std::optional<std::string> light, std::string application);

  // Fills the slides from the Markdown text.
  void build(std::string_view markdown);
  // The bytes of the deck; the writer is not changed.
  std::string packageData(std::string_view title) const;

  const std::vector<std::shared_ptr<Slide>>& slides() const { return slides_; }
  const std::string& primary() const { return primary_; }
  const std::string& accent() const { return accent_; }
  const std::string& light() const { return light_; }
  const std::string& font() const { return font_; }
  const std::string& background() const { return background_; }

 private:
  struct Line;
  void newContentSlide(const std::string& title);
  void place(const std::vector<Line>& lines, double height, std::optional<std::string> fill, bool code);
  std::string textBox(Slide& slide, double x, double y, double w, double h, const std::vector<Line>& lines,
                      std::optional<std::string> fill, std::string_view anchor) const;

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
};

// The integer nearest to inches × 914400, halves away from zero.
std::int64_t emu(double inches);

}  // namespace corvane::office
