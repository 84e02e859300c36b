#include "corvane/office/renderers/sheet_renderer.h"

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <set>

#include "corvane/office/formulas/cell_value.h"
#include "corvane/office/formulas/formula_evaluator.h"
#include "corvane/office/package/xml.h"
#include "corvane/office/package/zip_package.h"
#include "corvane/office/spreadsheet/workbook_package.h"
#include "corvane/office/tools_office_error.h"

namespace corvane::office {
namespace {

constexpr double kPageWidth = 841.89;
constexpr double kPageHeight = 595.28;
constexpr double kMargin = 28;
constexpr double kBandWidth = kPageWidth - 2 * kMargin;
constexpr double kBandHeight = 523.28;
constexpr std::int64_t kMaxRows = 300;
constexpr std::int64_t kMaxColumns = 40;
const char* const kDrawFailure = "Het werkblad kon niet worden getekend.";

std::optional<double> decimal(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  double value = 0;
  const auto* end = text->data() + text->size();
  const auto [ptr, ec] = std::from_chars(text->data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

struct GridCell {
  std::string text;
  bool numeric = false;
  bool pending = false;
};

struct Sheet {
  std::string name;
  std::map<std::int64_t, std::map<std::int64_t, GridCell>> grid;
  std::int64_t rows = 0;     // full extent
  std::int64_t columns = 0;  // full extent
  std::map<std::int64_t, double> widths;
  double defaultWidth = 8.43;
  std::map<std::int64_t, double> heights;
};

std::string valueText(const CellValue& value) {
  switch (value.kind()) {
    case CellValue::Kind::number:
      return spreadsheetNumberText(value.numberPayload());
    case CellValue::Kind::string:
      return value.stringPayload();
    case CellValue::Kind::boolean:
      return value.boolPayload() ? "TRUE" : "FALSE";
    case CellValue::Kind::null:
      break;
  }
  return {};
}

struct Surface {
  std::string bytes;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  ~Surface() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
  }
};

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

struct Font {
  PangoFontDescription* description;
  explicit Font(double size, bool bold) : description(pango_font_description_from_string("Helvetica")) {
    pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
    pango_font_description_set_weight(description, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  }
  ~Font() { pango_font_description_free(description); }
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
};

struct LayoutRef {
  PangoLayout* layout;
  ~LayoutRef() { g_object_unref(layout); }
};

void setHex(cairo_t* cr, unsigned hex) {
  cairo_set_source_rgb(cr, ((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0);
}

// Text at (x, y), its top left corner; returns its width in points.
double textWidth(cairo_t* cr, const std::string& text, const Font& font) {
  LayoutRef layout{pango_cairo_create_layout(cr)};
  pango_layout_set_font_description(layout.layout, font.description);
  pango_layout_set_text(layout.layout, text.data(), static_cast<int>(text.size()));
  int width = 0, height = 0;
  pango_layout_get_size(layout.layout, &width, &height);
  return static_cast<double>(width) / PANGO_SCALE;
}

void drawText(cairo_t* cr, const std::string& text, const Font& font, double x, double y) {
  LayoutRef layout{pango_cairo_create_layout(cr)};
  pango_layout_set_font_description(layout.layout, font.description);
  pango_layout_set_text(layout.layout, text.data(), static_cast<int>(text.size()));
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout.layout);
}

void readGeometry(const XmlNode* root, Sheet& sheet) {
  if (const XmlNode* format = xmlFirstChild(root, "sheetFormatPr", xmlns::spreadsheet))
    sheet.defaultWidth = decimal(xmlAttribute(format, "defaultColWidth")).value_or(8.43);
  if (const XmlNode* cols = xmlFirstChild(root, "cols", xmlns::spreadsheet)) {
    for (const XmlNode* col : xmlChildren(cols, "col", xmlns::spreadsheet)) {
      const auto min = parseInteger(xmlAttribute(col, "min").value_or("")).value_or(0);
      const auto max = std::min<std::int64_t>(parseInteger(xmlAttribute(col, "max").value_or("")).value_or(0), kMaxColumns);
      const double width =
          xmlAttribute(col, "hidden") == "1" ? 0 : decimal(xmlAttribute(col, "width")).value_or(sheet.defaultWidth);
      if (min > 0 && min <= max)
        for (auto c = min; c <= max; ++c) sheet.widths[c] = width;
    }
  }
  for (const XmlNode* row : xmlDescendants(root, "row", xmlns::spreadsheet)) {
    const auto r = parseInteger(xmlAttribute(row, "r").value_or(""));
    const auto height = decimal(xmlAttribute(row, "ht"));
    if (!r || !height) continue;
    sheet.heights[*r] = xmlAttribute(row, "hidden") == "1" ? 0 : *height;
  }
}

void drawSheet(cairo_t* cr, const Sheet& sheet, std::vector<std::string>& warnings) {
  const std::int64_t rows = std::min(sheet.rows, kMaxRows);
  const std::int64_t columns = std::min(sheet.columns, kMaxColumns);
  if (rows < 1 || columns < 1) {
    const Font font(10, false);
    setHex(cr, 0x000000);
    // The name's baseline sits 40 points below the top edge.
    drawText(cr, sheet.name + " (leeg)", font, kMargin, kPageHeight - 555.28 - 10);
    cairo_show_page(cr);
    return;
  }
  std::vector<double> x(static_cast<std::size_t>(columns) + 2, 0), y(static_cast<std::size_t>(rows) + 2, 0);
  for (std::int64_t c = 1; c <= columns; ++c)
    x[c + 1] = x[c] + SheetRenderer::columnWidth(c, sheet.widths, sheet.defaultWidth);
  for (std::int64_t r = 1; r <= rows; ++r) {
    const auto found = sheet.heights.find(r);
    y[r + 1] = y[r] + (found == sheet.heights.end() ? 15.0 : found->second);
  }
  const double total = x[columns + 1];
  const double scale = total < 1 ? 1 : std::min(1.0, kBandWidth / total);

  std::set<std::int64_t> narrow;
  for (std::int64_t first = 1; first <= rows;) {
    std::int64_t last = first;
    while (last + 1 <= rows && y[last + 2] - y[first] <= kBandHeight / scale) ++last;

    cairo_save(cr);
    const Font title(9, true);
    setHex(cr, 0x6B7280);
    drawText(cr, sheet.name, title, kMargin, 12 - 9);
    cairo_translate(cr, kMargin, kMargin);
    cairo_scale(cr, scale, scale);
    for (std::int64_t r = first; r <= last; ++r) {
      const auto rowFound = sheet.grid.find(r);
      const double height = y[r + 1] - y[r];
      for (std::int64_t c = 1; c <= columns; ++c) {
        const double left = x[c], top = y[r] - y[first], width = x[c + 1] - x[c];
        if (width <= 0 || height <= 0) continue;
        cairo_rectangle(cr, left, top, width, height);
        setHex(cr, 0xD9D9D9);
        cairo_set_line_width(cr, 0.5);
        cairo_stroke(cr);
        if (rowFound == sheet.grid.end()) continue;
        const auto cellFound = rowFound->second.find(c);
        if (cellFound == rowFound->second.end() || cellFound->second.text.empty()) continue;
        const GridCell& cell = cellFound->second;
        const Font font(std::min(11.0, height * 0.75) * 0.9, false);
        std::string text = cell.text;
        double textLeft = left + 2;
        const double measured = textWidth(cr, text, font);
        if (cell.numeric && measured > width - 4) {
          narrow.insert(c);
          text.assign(static_cast<std::size_t>(std::max(1.0, std::floor(width / 6))), '#');
        }
        // Numbers align right, everything else left.
        if (cell.numeric) textLeft = left + width - 2 - textWidth(cr, text, font);
        cairo_save(cr);
        cairo_rectangle(cr, left + 2, top + 1, width - 4, height - 2);
        cairo_clip(cr);
        setHex(cr, cell.pending ? 0x9CA3AF : 0x000000);
        drawText(cr, text, font, textLeft, top + 1);
        cairo_restore(cr);
      }
    }
    cairo_restore(cr);
    cairo_show_page(cr);
    first = last + 1;
  }
  if (sheet.rows > kMaxRows || sheet.columns > kMaxColumns) {
    warnings.push_back(
                    "Blad " + sheet.name + ": alleen A1:" + columnLetters(columns) + std::to_string(rows) +
                        " is getekend (het blad loopt tot " + columnLetters(sheet.columns) +
                        std::to_string(sheet.rows) + ").");
  }
  for (const auto c : narrow)
    warnings.push_back("Blad " + sheet.name + ": kolom " + columnLetters(c) +
                       " is te smal voor de getallen; Excel toont dan ####.");
}

}  // namespace

double SheetRenderer::columnWidth(std::int64_t column, const std::map<std::int64_t, double>& widths,
                                  double defaultWidth) {
  const auto found = widths.find(column);
  const double w = found == widths.end() ? defaultWidth : found->second;
  return w > 0 ? (7 * w + 5) * 0.75 : 0;
}

SheetRenderer::Rendered SheetRenderer::render(std::string_view xlsxBytes) {
  auto workbook = WorkbookPackage::open(ZipPackage::read(xlsxBytes));
  const WorkbookSheets values = workbook.sheetValues();
  const auto results = FormulaEvaluator::evaluateWorkbook(values);

  std::vector<Sheet> sheets;
  std::int64_t uncomputed = 0;
  for (std::size_t i = 0; i < values.size() && i < workbook.parts().size(); ++i) {
    Sheet sheet;
    sheet.name = values[i].first;
    for (const auto& [reference, stored] : values[i].second) {
      std::pair<std::int64_t, std::int64_t> place;
      try {
        place = parseCellReference(reference);
      } catch (const ToolsOfficeError&) {
        continue;
      }
      const auto [column, row] = place;
      CellValue value = stored.value;
      bool pending = false;
      if (stored.formula && value.isNull()) {
        const auto found = results.find(sheet.name + "!" + reference);
        if (found != results.end()) {
          value = found->second;
        } else {
          value = CellValue::string("=" + *stored.formula);
          pending = true;
          ++uncomputed;
        }
      }
      if (value.isNull()) continue;
      sheet.rows = std::max(sheet.rows, row);
      sheet.columns = std::max(sheet.columns, column);
      if (row <= kMaxRows && column <= kMaxColumns)
        sheet.grid[row][column] = GridCell{valueText(value), value.isNumber(), pending};
    }
    const XmlDocument& document = workbook.document(workbook.parts()[i].path);
    if (document.root()) readGeometry(document.root(), sheet);
    sheets.push_back(std::move(sheet));
  }

  Surface pdf;
  pdf.surface = cairo_pdf_surface_create_for_stream(appendBytes, &pdf.bytes, kPageWidth, kPageHeight);
  if (cairo_surface_status(pdf.surface) != CAIRO_STATUS_SUCCESS) throw ToolsOfficeError(kDrawFailure);
  pdf.cr = cairo_create(pdf.surface);
  if (cairo_status(pdf.cr) != CAIRO_STATUS_SUCCESS) throw ToolsOfficeError(kDrawFailure);

  Rendered out;
  for (const auto& sheet : sheets) drawSheet(pdf.cr, sheet, out.warnings);
  if (sheets.empty()) cairo_show_page(pdf.cr);
  if (uncomputed > 0)
    out.warnings.push_back(std::to_string(uncomputed) + " " + (uncomputed == 1 ? "formule heeft" : "formules hebben") +
                           " nog geen berekende waarde (grijs getoond); Excel rekent ze uit bij openen.");
  cairo_destroy(pdf.cr);
  pdf.cr = nullptr;
  cairo_surface_finish(pdf.surface);
  if (cairo_surface_status(pdf.surface) != CAIRO_STATUS_SUCCESS) throw ToolsOfficeError(kDrawFailure);
  cairo_surface_destroy(pdf.surface);
  pdf.surface = nullptr;
  out.pdf = std::move(pdf.bytes);
  return out;
}

}  // namespace corvane::office
