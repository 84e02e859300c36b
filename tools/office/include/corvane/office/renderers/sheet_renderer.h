#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::office {

// Draws the worksheets of an .xlsx workbook as PDF pages (A4 landscape):
// the grid of the used range from A1 (at most 300 rows and 40 columns),
// cell texts clipped to their cells, numbers that do not fit as "####",
// uncomputed formulas in grey; sheets wider than a page are shrunk to it.
class SheetRenderer {
 public:
  struct Rendered {
    std::string pdf;
    std::vector<std::string> warnings;
  };

  // Throws the package reader's errors for a broken workbook, and
  // ToolsOfficeError("Het werkblad kon niet worden getekend.") when no PDF
  // can be made.
  static Rendered render(std::string_view xlsxBytes);

  // Points of a column of w characters: (7w + 5) x 0.75, 0 for w <= 0.
  static double columnWidth(std::int64_t column, const std::map<std::int64_t, double>& widths, double defaultWidth);
};

}  // namespace corvane::office
