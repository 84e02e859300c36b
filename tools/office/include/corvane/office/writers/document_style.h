#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/office/writers/office_image.h"

namespace corvane::office {

// The look asked for a generated document. Colours are six upper-case hex
// digits without "#".
struct DocumentStyle {
  struct Cover {
    std::string title;
    std::optional<std::string> subtitle;
    std::vector<std::string> lines;
    std::optional<OfficeImage> logo;
  };

  std::optional<std::string> primaryColor;
  std::optional<std::string> accentColor;
  std::optional<std::string> font;
  bool dark = false;
  std::optional<Cover> cover;
  std::optional<std::string> toc;
};

struct RGB {
  double red = 0;
  double green = 0;
  double blue = 0;
};

// A colour as a model may write it ("#1565c0", "abc", "donkerblauw", "Dark
// Blue") as six upper-case hex digits, or nothing. The spreadsheet styles
// have their own `normalizedColor` (which answers "FF" + hex or throws), so
// the document form carries a name of its own.
std::optional<std::string> normalizedDocumentColor(std::optional<std::string_view> color);

// Red, green and blue 0..255 from hex digits; text that is no hex number
// reads as 1565C0.
RGB rgbFromHex(std::string_view hex);
// "%02X%02X%02X" of the rounded components.
std::string hexFromRGB(double red, double green, double blue);
// "1F2937" or "FFFFFF", whichever contrasts more with the background.
std::string readableTextColor(std::string_view background);
// The colour mixed with white: each component f·c + 255·(1 − f).
std::string lightTint(std::string_view color, double fraction);

// Whether the text is exactly six hex digits.
bool isHexColor(std::string_view text);

}  // namespace corvane::office
