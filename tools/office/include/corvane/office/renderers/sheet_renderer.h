#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::office {

class CellValue;
class ZipPackage;

// Draws the worksheets of an .xlsx workbook as PDF pages (A4 landscape):
// the grid of the used range from A1 (at most 300 rows and 40 columns),
// cell texts clipped to their cells in their fonts, colours, fills,
// alignment and number formats, numbers that do not fit as "####",
// uncomputed formulas in grey; sheets wider than a page are shrunk to it.
class SheetRenderer {
 public:
  struct Rendered {
    std::string pdf;
    std::vector<std::string> warnings;
    std::vector<std::string> charts;  // one line per chart, in sheet order
  };

  // Throws the package reader's errors for a broken workbook, and
  // ToolsOfficeError("Het werkblad kon niet worden getekend.") when no PDF
  // can be made.
  static Rendered render(std::string_view xlsxBytes);

  // What a cell format of the workbook asks for.
  struct CellStyle {
    std::string numberFormat = "General";
    bool bold = false;
    bool italic = false;
    std::optional<std::string> color;  // six upper-case hex digits
    std::optional<std::string> fill;   // a solid fill only
    std::optional<std::string> align;  // the raw "horizontal" value
    double size = 11;
  };

  // One style per cellXfs entry; one default style when the styles part is
  // missing or broken. Never fails.
  static std::vector<CellStyle> readStyles(const ZipPackage& package);

  // A value as the cell shows it under a format code (Dutch number style:
  // decimal comma, full-stop thousands, "WAAR"/"ONWAAR"; dates as
  // day-month-year). Never fails.
  static std::string formatValue(const CellValue& value, const std::string& format);

  // Points of a column of w characters: (7w + 5) x 0.75, 0 for w <= 0.
  static double columnWidth(std::int64_t column, const std::map<std::int64_t, double>& widths, double defaultWidth);
};

}  // namespace corvane::office
