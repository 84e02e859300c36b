/*
 * Turns the bytes of a workbook into a landscape PDF, with warnings and a line of description for
 * each chart. Control starts in render, which reads the styles, evaluates the formulas and fills a
 * Sheet per worksheet: first cells, then column and row sizes, then charts, each step able to add
 * to what drawSheet later needs. drawSheet works only from that filled Sheet, scales it to the
 * page width and cuts it into bands of rows, one page each. Cell texts are made Dutch by
 * formatValue before any drawing. All pages go to one cairo surface, whose output gathers in a
 * string that must outlive it.
 */
#include "corvane/office/renderers/sheet_renderer.h"

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <set>
#include <sstream>

#include "corvane/office/formulas/cell_value.h"
#include "corvane/office/formulas/formula_evaluator.h"
#include "corvane/office/package/xml.h"
#include "corvane/office/package/zip_package.h"
#include "corvane/office/spreadsheet/sheet_reading.h"
#include "corvane/office/spreadsheet/workbook_package.h"
#include "corvane/office/tools_office_error.h"
#include "corvane/office/writers/chart_data.h"
#include "renderers/renderer_files.h"
#include "renderers/cairo_output.h"

namespace corvane::office {
namespace {

// Sizes are in PDF points.
constexpr double kPageWidth = 841.89;
constexpr double kPageHeight = 595.28;
constexpr double kMargin = 28;
constexpr double kBandWidth = kPageWidth - 2 * kMargin;
// Measured from the top margin, so a band ends at 28 + 523.28 = 551.28 and leaves 44 points below
// it.
constexpr double kBandHeight = 523.28;
// Cells past these limits still count towards a sheet's extent but are not kept or drawn;
// drawSheet compares the two to warn about the cut.
constexpr std::int64_t kMaxRows = 300;
constexpr std::int64_t kMaxColumns = 40;
const char* const kDrawFailure = "Het werkblad kon niet worden getekend.";

std::optional<double> decimal(const std::optional<std::string>& text) { return renderers::attributeNumber(text); }

// A number format comes from the workbook, so it is read by plain scans in
// one pass (std::regex recurses per character and a long quoted text in a
// format would overflow the stack).

// The format without what a format shows as written: quoted texts,
// bracketed codes ([Red], [$-413]) and characters escaped by a backslash.
// A quote or bracket that is never closed stays, as does a backslash at the
// end or before a line break.
std::string withoutLiterals(const std::string& format) {
  // One pass that drops the marked stretches: 0.00" EUR" becomes 0.00, and [Red]0 becomes 0.
  // formatValue depends on this, because letters inside a literal would otherwise look like date
  // codes.
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c == '"' || c == '[') {
      const auto close = format.find(c == '"' ? '"' : ']', i + 1);
      if (close != std::string::npos) {
        // The loop's own increment then steps past the closing mark.
        i = close;
        continue;
      }
    } else if (c == '\\' && i + 1 < format.size() && format[i + 1] != '\n' && format[i + 1] != '\r') {
      // Skips the escaped character too, so an escaped quote does not open a quoted text here.
      ++i;
      continue;
    }
    out += c;
  }
  return out;
}

// The quoted texts of a format, in order, joined.
std::string quotedTexts(const std::string& format) {
  std::string out;
  // An opening quote without a partner ends the search; what was gathered before it is kept.
  for (std::size_t open = format.find('"'); open != std::string::npos; open = format.find('"', open + 1)) {
    const auto close = format.find('"', open + 1);
    if (close == std::string::npos) break;
    out += format.substr(open + 1, close - open - 1);
    // Continues after the closing quote; otherwise that quote would be taken for the next opening
    // one.
    open = close;
  }
  return out;
}

// The length of the first run of "0" and "#" right after a ".", 0 when no
// "." has one.
std::size_t fractionDigits(const std::string& format) {
  for (std::size_t dot = format.find('.'); dot != std::string::npos; dot = format.find('.', dot + 1)) {
    // For "0.00" the dot is at 1 and no other character follows the zeros, so the run is 4 - 1 - 1
    // = 2.
    const auto end = format.find_first_not_of("0#", dot + 1);
    const std::size_t run = (end == std::string::npos ? format.size() : end) - dot - 1;
    if (run > 0) return run;
  }
  return 0;
}

// One cell ready to draw: its text is already formatted. The numeric flag decides the default
// alignment and whether a text that is too wide turns into # signs; pending marks a formula shown
// as its own text, in grey.
struct GridCell {
  std::string text;
  SheetRenderer::CellStyle style;
  bool numeric = false;
  bool pending = false;
};

// Optional sign and decimal digits only.
std::optional<std::int64_t> styleInteger(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  std::string_view digits = *text;
  // from_chars takes a minus sign but refuses a plus, so the plus is removed first. Negative
  // results are possible, which is why callers check the sign before using one as an index.
  if (digits.front() == '+') digits.remove_prefix(1);
  std::int64_t value = 0;
  const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// The last six digits of an ARGB (or RGB) colour, upper-cased.
std::optional<std::string> styleColor(const XmlNode* element) {
  // FFFF0000 gives FF0000. A colour given without an rgb attribute yields nothing, and the cell
  // then gets the default colour or no fill. The digits are not checked here; hexValue does that.
  if (!element) return std::nullopt;
  const auto rgb = xmlAttribute(element, "rgb");
  if (!rgb || rgb->size() < 6) return std::nullopt;
  std::string hex = rgb->substr(rgb->size() - 6);
  for (auto& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return hex;
}

unsigned hexValue(const std::optional<std::string>& hex, unsigned fallback) {
  // stoul throws on text that is not a number, so the six digits are checked before it is called.
  if (!hex || hex->size() != 6 ||
      !std::all_of(hex->begin(), hex->end(), [](unsigned char c) { return std::isxdigit(c) != 0; }))
    return fallback;
  return static_cast<unsigned>(std::stoul(*hex, nullptr, 16));
}

// "1234567,5" style: the digits with full stops between thousands.
std::string grouped(const std::string& digits) {
  std::string out;
  const std::size_t count = digits.size();
  for (std::size_t i = 0; i < count; ++i) {
    // A full stop goes where the number of digits still to come is a multiple of three: in 1234567
    // that is before the 2 and the 5, giving 1.234.567. The caller passes the whole part only,
    // without sign or fraction.
    if (i > 0 && (count - i) % 3 == 0) out += '.';
    out += digits[i];
  }
  return out;
}

// A number in the Dutch style with at most `maximum` and at least
// `minimum` fraction digits; ties of the decimal value go to even.
std::string dutchNumber(double value, int minimum, int maximum, bool grouping) {
  // With minimum and maximum 2 and grouping on, 1234.5 is printed as 1234.50 and becomes 1.234,50;
  // with minimum 0 the trailing zero goes and it becomes 1.234,5.
  if (!std::isfinite(value)) return spreadsheetNumberText(value);
  // Large enough for the longest result: a double has at most 309 digits before the point, and the
  // clamp allows 30 after it.
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%.*f", std::clamp(maximum, 0, 30), value);
  std::string text = buffer;
  bool negative = false;
  // The sign is taken off first so that grouping counts digits only.
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.erase(0, 1);
  }
  std::string whole = text, fraction;
  if (const auto point = text.find('.'); point != std::string::npos) {
    whole = text.substr(0, point);
    fraction = text.substr(point + 1);
  }
  while (static_cast<int>(fraction.size()) > minimum && !fraction.empty() && fraction.back() == '0') fraction.pop_back();
  std::string out = grouping ? grouped(whole) : whole;
  if (!fraction.empty()) out += "," + fraction;
  // A small negative can round to nothing: -0.001 with two digits prints as -0.00, and is shown as
  // 0,00 without the sign.
  const bool zero = std::all_of(out.begin(), out.end(), [](char c) { return c == '0' || c == ',' || c == '.'; });
  return (negative && !zero ? "-" : "") + out;
}

// A chart and the cells its corners fall in, counted from 1. These cells may lie beyond the drawn
// part of the sheet, so drawSheet limits them before looking up an edge.
struct Placement {
  ChartData chart;
  std::int64_t fromColumn = 1, fromRow = 1, toColumn = 9, toRow = 16;
};

// What drawSheet needs of one worksheet. The grid is sparse, by row and then column, and holds
// cells within the drawing limits only, while rows and columns give the real extent, charts
// included. Widths are in the file's own column units and pass through columnWidth; heights are
// used as points. A size of 0 hides the column or row.
struct Sheet {
  std::vector<Placement> charts;
  std::string name;
  std::map<std::int64_t, std::map<std::int64_t, GridCell>> grid;
  std::int64_t rows = 0;     // full extent
  std::int64_t columns = 0;  // full extent
  std::map<std::int64_t, double> widths;
  double defaultWidth = 8.43;
  std::map<std::int64_t, double> heights;
};


// Owns the cairo objects and the string they write to. The surface holds the address of bytes, so
// this object must stay where it is while the surface lives. Destroying an unfinished surface can
// still write; the destructor body runs before bytes is destroyed, so an exception halfway leaves
// no dangling target.
struct PageSurface {
  std::string bytes;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  ~PageSurface() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
  }
};

using renderers::appendBytes;

// Owns a Pango description; copying is off because two owners would free it twice.
struct Font {
  PangoFontDescription* description;
  explicit Font(double size, bool bold, bool italic = false)
      : description(pango_font_description_from_string("Helvetica")) {
    // An absolute size is in the units of the drawing, here points. An ordinary size would be
    // multiplied by the font map's resolution, at the default 96 dpi a third larger.
    pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
    pango_font_description_set_weight(description, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    if (italic) pango_font_description_set_style(description, PANGO_STYLE_ITALIC);
  }
  ~Font() { pango_font_description_free(description); }
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
};

// Releases the layout at the end of the scope. It has to stay uncopied, since each copy would drop
// the same reference again.
struct LayoutRef {
  PangoLayout* layout;
  ~LayoutRef() { g_object_unref(layout); }
};

// Takes 0xRRGGBB: 0x6B7280 gives about 0.42, 0.45 and 0.50.
void setHex(cairo_t* cr, unsigned hex) {
  cairo_set_source_rgb(cr, ((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0);
}

// Text at (x, y), its top left corner; returns its width in points.
double textWidth(cairo_t* cr, const std::string& text, const Font& font) {
  // Only measures and draws nothing. The result is in the context's current units, so inside the
  // scaled part of drawSheet it compares directly with column widths.
  LayoutRef layout{pango_cairo_create_layout(cr)};
  pango_layout_set_font_description(layout.layout, font.description);
  pango_layout_set_text(layout.layout, text.data(), static_cast<int>(text.size()));
  int width = 0, height = 0;
  pango_layout_get_size(layout.layout, &width, &height);
  return static_cast<double>(width) / PANGO_SCALE;
}

// Uses the colour already set on the context, so setHex comes first. Pango places the top of the
// layout at y, not the baseline.
void drawText(cairo_t* cr, const std::string& text, const Font& font, double x, double y) {
  LayoutRef layout{pango_cairo_create_layout(cr)};
  pango_layout_set_font_description(layout.layout, font.description);
  pango_layout_set_text(layout.layout, text.data(), static_cast<int>(text.size()));
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout.layout);
}

constexpr std::string_view kSpreadsheetDrawing = xmlns::spreadsheetDrawing;

// (column, row) from 1 of an anchor's marker; a negative one is raised to 1.
std::optional<std::pair<std::int64_t, std::int64_t>> anchorCell(std::string_view marker, const XmlNode* anchor) {
  // Nothing when the marker itself is absent, so that the caller can choose its own default; a
  // marker that lacks a usable column or row gets 1 for it.
  const XmlNode* found = xmlFirstChild(anchor, marker, kSpreadsheetDrawing);
  if (!found) return std::nullopt;
  auto part = [&](std::string_view name) {
    const XmlNode* element = xmlFirstChild(found, name, kSpreadsheetDrawing);
    const auto value = element ? parseInteger(xmlStringValue(element)) : std::nullopt;
    // The file counts from 0: a stored column 3 is column 4 here.
    return std::max<std::int64_t>(1, value.value_or(0) + 1);
  };
  return std::make_pair(part("col"), part("row"));
}

// The charts of a worksheet's drawing, in the order of its anchors; every
// unreadable piece is skipped.
void readCharts(const ZipPackage& package, const std::string& sheetPart, Sheet& sheet) {
  // Follows the chain from sheet to drawing to chart parts. Only the first drawing relation is
  // used, and each anchor gives at most one chart.
  std::optional<std::string> drawing;
  for (const auto& relation : packageRelationships(package, sheetPart))
    if (relation.type.ends_with("/drawing")) {
      drawing = resolvePartTarget(relation.target, sheetPart);
      break;
    }
  if (!drawing) return;
  // The relation ids belong to the drawing, so their targets are resolved against the drawing's
  // path and not the sheet's.
  std::map<std::string, std::string> targets;
  for (const auto& relation : packageRelationships(package, *drawing))
    targets.emplace(relation.id, resolvePartTarget(relation.target, *drawing));
  const std::string* bytes = package.data(*drawing);
  auto document = bytes ? XmlDocument::tryParse(*bytes) : std::nullopt;
  if (!document || !document->root()) return;
  for (const XmlNode* anchor : xmlChildElements(document->root())) {
    // The anchor kinds differ in the start of their name but share this ending.
    if (!xmlLocalName(anchor).ends_with("Anchor")) continue;
    const auto charts = xmlDescendants(anchor, "chart", xmlns::drawingChart);
    if (charts.empty()) continue;
    const auto id = xmlAttributeNS(charts.front(), "id", xmlns::officeRelationships, "r:id");
    if (!id) continue;
    const auto target = targets.find(*id);
    if (target == targets.end()) continue;
    const std::string* chartBytes = package.data(target->second);
    if (!chartBytes) continue;
    auto chart = ChartData::parse(*chartBytes);
    if (!chart) continue;
    Placement placement{std::move(*chart)};
    const auto from = anchorCell("from", anchor).value_or(std::make_pair<std::int64_t, std::int64_t>(1, 1));
    // Without an end marker the chart spans 8 columns and 15 rows: from (3, 3) it runs to (11,
    // 18).
    const auto to = anchorCell("to", anchor).value_or(std::make_pair(from.first + 8, from.second + 15));
    placement.fromColumn = from.first;
    placement.fromRow = from.second;
    placement.toColumn = to.first;
    placement.toRow = to.second;
    // A chart may reach past the last filled cell. Growing the extent gives it columns and rows to
    // stand on, and keeps a sheet with nothing but charts from being drawn as empty.
    sheet.columns = std::max(sheet.columns, placement.toColumn);
    sheet.rows = std::max(sheet.rows, placement.toRow);
    sheet.charts.push_back(std::move(placement));
  }
}

void readGeometry(const XmlNode* root, Sheet& sheet) {
  // Read before the columns, because a column without a usable width falls back to it.
  if (const XmlNode* format = xmlFirstChild(root, "sheetFormatPr", xmlns::spreadsheet))
    sheet.defaultWidth = decimal(xmlAttribute(format, "defaultColWidth")).value_or(8.43);
  if (const XmlNode* cols = xmlFirstChild(root, "cols", xmlns::spreadsheet)) {
    for (const XmlNode* col : xmlChildren(cols, "col", xmlns::spreadsheet)) {
      const auto min = parseInteger(xmlAttribute(col, "min").value_or("")).value_or(0);
      // One entry can cover thousands of columns; the cap keeps the loop to what is drawn. An
      // entry from 3 to 16384 fills 3 to 40. A missing bound becomes 0 and the entry is passed
      // over.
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

// Adds one or more pages to the context, a description per chart to lines, and any warnings. The
// context must have its plain page transform on entry and has it again on return.
void drawSheet(cairo_t* cr, const Sheet& sheet, std::vector<std::string>& warnings, std::vector<std::string>& lines) {
  for (const auto& placement : sheet.charts) {
    const auto& chart = placement.chart;
    const std::size_t series = chart.series.size();
    // The description counts the points of the first series only.
    const std::size_t points = series ? chart.series.front().values.size() : 0;
    lines.push_back(sheet.name + ": " + chart.displayName() + " (" + std::to_string(series) + " " +
                    (series == 1 ? "reeks" : "reeksen") + ", " + std::to_string(points) + " punten)");
    // Also true for a chart without any series, which gets the same warning.
    const bool empty = std::all_of(chart.series.begin(), chart.series.end(),
                                   [](const ChartData::Series& s) { return s.values.empty(); });
    if (empty)
      warnings.push_back("Blad " + sheet.name + ": de " + chart.displayName() +
                         " heeft geen gegevens (controleer de celverwijzingen).");
  }
  const std::int64_t rows = std::min(sheet.rows, kMaxRows);
  const std::int64_t columns = std::min(sheet.columns, kMaxColumns);
  if (rows < 1 || columns < 1) {
    const Font font(10, false);
    setHex(cr, 0x000000);
    // The name's baseline sits 40 points below the top edge.
    drawText(cr, sheet.name + " (leeg)", font, kMargin, kPageHeight - 555.28 - 10);
    // An empty sheet still gets its own page, with its name.
    cairo_show_page(cr);
    return;
  }
  // Edges before scaling: x[c] is the left side of column c and x[c + 1] its right side, and y
  // does the same for rows. Index 0 is unused and the last edge is at columns + 1, hence the two
  // extra places.
  std::vector<double> x(static_cast<std::size_t>(columns) + 2, 0), y(static_cast<std::size_t>(rows) + 2, 0);
  for (std::int64_t c = 1; c <= columns; ++c)
    x[c + 1] = x[c] + SheetRenderer::columnWidth(c, sheet.widths, sheet.defaultWidth);
  for (std::int64_t r = 1; r <= rows; ++r) {
    const auto found = sheet.heights.find(r);
    y[r + 1] = y[r] + (found == sheet.heights.end() ? 15.0 : found->second);
  }
  const double total = x[columns + 1];
  // Shrinks a wide sheet but does not enlarge a narrow one: 1000 points wide gives 785.89 / 1000,
  // about 0.79. The test on total avoids dividing by zero when every column is hidden.
  const double scale = total < 1 ? 1 : std::min(1.0, kBandWidth / total);

  std::set<std::int64_t> narrow;
  for (std::int64_t first = 1; first <= rows;) {
    // A band takes rows while the bottom edge of the next one, y[last + 2], still fits. The page
    // height is divided by the scale because the edges are unscaled; at scale 1 with rows of 15
    // points, 34 fit (510 points). The first row is taken whatever its height, so the loop moves
    // on even when one row is taller than a page.
    std::int64_t last = first;
    while (last + 1 <= rows && y[last + 2] - y[first] <= kBandHeight / scale) ++last;

    // Each page sets its own origin and scale; without the matching restore they would pile up on
    // the next page.
    cairo_save(cr);
    const Font title(9, true);
    setHex(cr, 0x6B7280);
    // Drawn before the translate and scale, so the heading has the same place and size on each
    // page.
    drawText(cr, sheet.name, title, kMargin, 12 - 9);
    cairo_translate(cr, kMargin, kMargin);
    cairo_scale(cr, scale, scale);
    for (std::int64_t r = first; r <= last; ++r) {
      const auto rowFound = sheet.grid.find(r);
      const double height = y[r + 1] - y[r];
      for (std::int64_t c = 1; c <= columns; ++c) {
        const double left = x[c], top = y[r] - y[first], width = x[c + 1] - x[c];
        // Hidden columns and rows take no space and are left out, gridlines included.
        if (width <= 0 || height <= 0) continue;
        const GridCell* cell = nullptr;
        if (rowFound != sheet.grid.end()) {
          const auto cellFound = rowFound->second.find(c);
          if (cellFound != rowFound->second.end()) cell = &cellFound->second;
        }
        if (cell && cell->style.fill) {
          setHex(cr, hexValue(cell->style.fill, 0x334052));
          cairo_rectangle(cr, left, top, width, height);
          cairo_fill(cr);
        }
        cairo_rectangle(cr, left, top, width, height);
        setHex(cr, 0xD9D9D9);
        cairo_set_line_width(cr, 0.5);
        cairo_stroke(cr);
        if (!cell || cell->text.empty()) continue;
        // The text has to fit the row: size 11 in a row of 15 gives 11 * 0.9 = 9.9, but in a row
        // of 10 it is held to 7.5 * 0.9 = 6.75.
        const Font font(std::min(cell->style.size, height * 0.75) * 0.9, cell->style.bold, cell->style.italic);
        std::string text = cell->text;
        const double measured = textWidth(cr, text, font);
        // A clipped number could be read as a different number, so it is replaced as a whole;
        // other texts are simply clipped. A column of 48 points gets 8 signs, and a very narrow
        // one at least one. The column is kept in a set, so it is reported once however many cells
        // are affected.
        if (cell->numeric && measured > width - 4) {
          narrow.insert(c);
          text.assign(static_cast<std::size_t>(std::max(1.0, std::floor(width / 6))), '#');
        }
        // The cell's own alignment, else numbers right and the rest left.
        const std::string align = cell->style.align.value_or(cell->numeric ? "right" : "left");
        double textLeft = left + 2;
        // Measured again because the text may have become # signs.
        if (align == "right") textLeft = left + width - 2 - textWidth(cr, text, font);
        else if (align == "center") textLeft = left + (width - textWidth(cr, text, font)) / 2;
        // A clip can only be made smaller, so it is set inside its own save and restore; otherwise
        // the next cells would be cut to this one.
        cairo_save(cr);
        cairo_rectangle(cr, left + 2, top + 1, width - 4, height - 2);
        cairo_clip(cr);
        setHex(cr, cell->pending ? 0x9CA3AF : hexValue(cell->style.color, 0x000000));
        drawText(cr, text, font, textLeft, top + 1);
        cairo_restore(cr);
      }
    }
    for (const auto& placement : sheet.charts) {
      // A chart is drawn once, whole, on the page that holds its top row; it is not split over
      // pages. One that starts below the last drawn row does not appear.
      if (placement.fromRow < first || placement.fromRow > last) continue;
      // Chart corners may lie past the drawn area, where x and y have no entries, so they are held
      // to the last edge.
      auto column = [&](std::int64_t c) { return x[static_cast<std::size_t>(std::min(c, columns + 1))]; };
      auto row = [&](std::int64_t r) { return y[static_cast<std::size_t>(std::min(r, rows + 1))]; };
      const double left = column(placement.fromColumn), top = row(placement.fromRow) - y[first];
      // Hidden or cut-off columns can leave a chart almost no room; the minimum of 120 by 90 keeps
      // it visible.
      const double width = std::max(120.0, column(placement.toColumn) - left);
      const double height = std::max(90.0, row(placement.toRow) - row(placement.fromRow));
      // The chart draws its own white card over the cells.
      placement.chart.draw(cr, left, top, width, height);
    }
    cairo_restore(cr);
    cairo_show_page(cr);
    first = last + 1;
  }
  // The extent is compared, not the grid, since the grid holds nothing past the limits. A sheet of
  // 50 columns and 500 rows reports A1:AN300 as drawn.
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

// From the file's width to points: 10 gives (70 + 5) * 0.75 = 56.25. A width of 0 must stay 0,
// because the formula alone would give a hidden column 3.75 points.
double SheetRenderer::columnWidth(std::int64_t column, const std::map<std::int64_t, double>& widths,
                                  double defaultWidth) {
  const auto found = widths.find(column);
  const double w = found == widths.end() ? defaultWidth : found->second;
  return w > 0 ? (7 * w + 5) * 0.75 : 0;
}

// Returns the cell formats in file order, so that a cell's s attribute is an index into the
// result. Without a readable styles part there is a single default style. The list can be empty or
// shorter than an index asks for, so render checks the range.
std::vector<SheetRenderer::CellStyle> SheetRenderer::readStyles(const ZipPackage& package) {
  const std::string* bytes = package.data("xl/styles.xml");
  std::optional<XmlDocument> document = bytes ? XmlDocument::tryParse(*bytes) : std::nullopt;
  if (!document || !document->root()) return {CellStyle{}};
  const XmlNode* root = document->root();
  constexpr auto ns = xmlns::spreadsheet;
  // Built-in formats are known by number and normally not written in the file, so they are filled
  // in first; the workbook's own definitions then add to them or replace them.
  std::map<std::int64_t, std::string> formats = {{0, "General"}, {1, "0"},         {2, "0.00"},
                                                 {3, "#,##0"},   {4, "#,##0.00"},  {9, "0%"},
                                                 {10, "0.00%"},  {14, "dd-mm-yyyy"}, {49, "@"}};
  if (const XmlNode* numFmts = xmlFirstChild(root, "numFmts", ns))
    for (const XmlNode* format : xmlChildren(numFmts, "numFmt", ns))
      if (auto id = styleInteger(xmlAttribute(format, "numFmtId")))
        formats[*id] = xmlAttribute(format, "formatCode").value_or("General");
  auto children = [&](std::string_view container, std::string_view name) {
    const XmlNode* parent = xmlFirstChild(root, container, ns);
    return parent ? xmlChildren(parent, name, ns) : std::vector<XmlNode*>{};
  };
  const auto fonts = children("fonts", "font");
  const auto fills = children("fills", "fill");
  auto flag = [&](const XmlNode* font, std::string_view name) {
    const XmlNode* element = xmlFirstChild(font, name, ns);
    // The element alone switches the property on, even without a value; a value of 0 switches it
    // off.
    return element && xmlAttribute(element, "val") != std::optional<std::string>("0");
  };
  std::vector<CellStyle> styles;
  for (const XmlNode* xf : children("cellXfs", "xf")) {
    CellStyle style;
    const auto formatId = styleInteger(xmlAttribute(xf, "numFmtId")).value_or(0);
    // A number the table lacks is treated as a date from 14 to 22 and as General otherwise.
    if (auto found = formats.find(formatId); found != formats.end()) style.numberFormat = found->second;
    else style.numberFormat = formatId >= 14 && formatId <= 22 ? "dd-mm-yyyy" : "General";
    const auto fontId = styleInteger(xmlAttribute(xf, "fontId"));
    // The index comes from the file and may be negative or past the end; the style then keeps its
    // default font.
    if (fontId && *fontId >= 0 && static_cast<std::size_t>(*fontId) < fonts.size()) {
      const XmlNode* font = fonts[static_cast<std::size_t>(*fontId)];
      style.bold = flag(font, "b");
      style.italic = flag(font, "i");
      style.color = styleColor(xmlFirstChild(font, "color", ns));
      if (const XmlNode* size = xmlFirstChild(font, "sz", ns)) style.size = decimal(xmlAttribute(size, "val")).value_or(11);
    }
    const auto fillId = styleInteger(xmlAttribute(xf, "fillId"));
    if (fillId && *fillId >= 0 && static_cast<std::size_t>(*fillId) < fills.size()) {
      const XmlNode* pattern = xmlFirstChild(fills[static_cast<std::size_t>(*fillId)], "patternFill", ns);
      // In a solid pattern the foreground colour is the one that fills the cell; other patterns
      // are drawn without a fill.
      if (pattern && xmlAttribute(pattern, "patternType") == std::optional<std::string>("solid"))
        style.fill = styleColor(xmlFirstChild(pattern, "fgColor", ns));
    }
    if (const XmlNode* alignment = xmlFirstChild(xf, "alignment", ns)) style.align = xmlAttribute(alignment, "horizontal");
    styles.push_back(std::move(style));
  }
  return styles;
}

// Only numbers look at the format. They are tried as a date, then as a number with digit places,
// and last as a general number.
std::string SheetRenderer::formatValue(const CellValue& value, const std::string& format) {
  switch (value.kind()) {
    case CellValue::Kind::null:
      return {};
    case CellValue::Kind::boolean:
      return value.boolPayload() ? "WAAR" : "ONWAAR";
    case CellValue::Kind::string:
      return value.stringPayload();
    case CellValue::Kind::number:
      break;
  }
  const double number = value.numberPayload();
  // Only the part before the first semicolon is used, for negative numbers and zero as well.
  const std::string section = format.substr(0, format.find(';'));
  const std::string stripped = withoutLiterals(section);
  std::string lowered = stripped;
  for (auto& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const bool digits = stripped.find_first_of("#0") != std::string::npos;
  // Runs on the stripped text, so 0" dagen" is no date despite its d. A digit place also rules out
  // a date.
  if (lowered.find_first_of("dmy") != std::string::npos && !digits) {
    const std::string date = serialDateText(number);
    std::vector<std::string> pieces;
    std::stringstream split(date);
    for (std::string piece; std::getline(split, piece, '-');)
      if (!piece.empty()) pieces.push_back(piece);
    // Turns the order round: 2024-03-05 becomes 05-03-2024. A text that does not split into three
    // pieces is returned as it came.
    if (pieces.size() == 3) return pieces[2] + "-" + pieces[1] + "-" + pieces[0];
    return date;
  }
  if (format != "General" && format != "@" && digits) {
    const bool percent = stripped.find('%') != std::string::npos;
    const int maximum = static_cast<int>(std::min<std::size_t>(fractionDigits(stripped), 30));
    // A # right after the point makes the fraction optional: 2.5 under 0.## gives 2,5 and under
    // 0.00 gives 2,50.
    const int minimum = stripped.find(".#") != std::string::npos ? 0 : maximum;
    const bool grouping = stripped.find(',') != std::string::npos;
    // Under 0.0% the value 0.125 is shown as 12,5%.
    std::string out = dutchNumber(percent ? number * 100 : number, minimum, maximum, grouping);
    if (percent) out += "%";
    // Taken from the unstripped section, since stripping removed these texts. All of them go to
    // one side: in front when the section starts with a quote, behind otherwise, so 0" stuks"
    // shows 3 as 3 stuks.
    const std::string literal = quotedTexts(section);
    if (!literal.empty()) {
      const auto first = section.find_first_not_of(" \t\r\n");
      out = first != std::string::npos && section[first] == '"' ? literal + out : out + literal;
    }
    // A euro sign in a bracketed code is lost with the stripping, so it is put back in front
    // unless a quoted text already brought it.
    if (section.find("\u20ac") != std::string::npos && out.find("\u20ac") == std::string::npos) out = "\u20ac " + out;
    return out;
  }
  // Whole numbers below 1e11 keep all their digits. The rest is rounded to ten significant digits,
  // which hides binary residue: 0.30000000000000004 is read back as 0.3 and shown as 0,3.
  if (std::trunc(number) == number && std::fabs(number) < 1e11) return spreadsheetNumberText(number);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.10g", number);
  char* end = nullptr;
  const double reread = std::strtod(buffer, &end);
  std::string text = spreadsheetNumberText(end && *end == '\0' ? reread : number);
  std::replace(text.begin(), text.end(), '.', ',');
  return text;
}

SheetRenderer::Rendered SheetRenderer::render(std::string_view xlsxBytes) {
  ZipPackage package = ZipPackage::read(xlsxBytes);
  // Has to come before the package is moved into the workbook on the next step.
  const std::vector<CellStyle> styles = readStyles(package);
  auto workbook = WorkbookPackage::open(std::move(package));
  const WorkbookSheets values = workbook.sheetValues();
  const auto results = FormulaEvaluator::evaluateWorkbook(values);

  std::vector<Sheet> sheets;
  std::int64_t uncomputed = 0;
  // Values and parts are paired by position, so the loop stops at the shorter of the two.
  for (std::size_t i = 0; i < values.size() && i < workbook.parts().size(); ++i) {
    Sheet sheet;
    sheet.name = values[i].first;
    const XmlDocument& document = workbook.document(workbook.parts()[i].path);
    if (!document.root()) continue;  // nothing to draw
    // The style of each cell, from the one parse the engine also reads.
    std::map<std::string, CellStyle> cellStyles;
    for (const XmlNode* c : xmlDescendants(document.root(), "c", xmlns::spreadsheet)) {
      const auto reference = xmlAttribute(c, "r");
      const auto index = styleInteger(xmlAttribute(c, "s"));
      // A cell without a usable style index gets no entry, and styleOf then gives it the default
      // style.
      if (!reference || !index || *index < 0 || static_cast<std::size_t>(*index) >= styles.size()) continue;
      cellStyles[*reference] = styles[static_cast<std::size_t>(*index)];
    }
    auto styleOf = [&](const std::string& reference) {
      const auto found = cellStyles.find(reference);
      return found == cellStyles.end() ? CellStyle{} : found->second;
    };
    // Cells that show only a fill count too.
    for (const auto& [reference, style] : cellStyles) {
      // Cells with a stored entry are left to the loop below, which has their value as well.
      if (!style.fill || values[i].second.count(reference)) continue;
      std::pair<std::int64_t, std::int64_t> place;
      try {
        place = parseCellReference(reference);
      } catch (const ToolsOfficeError&) {
        // A reference that cannot be read costs only that cell, not the whole rendering.
        continue;
      }
      const auto [column, row] = place;
      sheet.rows = std::max(sheet.rows, row);
      sheet.columns = std::max(sheet.columns, column);
      if (row <= kMaxRows && column <= kMaxColumns) sheet.grid[row][column] = GridCell{{}, style, false, false};
    }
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
      // A value stored in the file goes before the evaluator's; the evaluator fills in only
      // formulas without one. When it has no result either, the formula itself is shown as text.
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
      const CellStyle style = styleOf(reference);
      // Such a cell shows nothing, so it must not stretch the sheet's extent and cause extra
      // pages.
      if (value.isNull() && !style.fill) continue;
      sheet.rows = std::max(sheet.rows, row);
      sheet.columns = std::max(sheet.columns, column);
      if (row <= kMaxRows && column <= kMaxColumns)
        sheet.grid[row][column] = GridCell{formatValue(value, style.numberFormat), style, value.isNumber(), pending};
    }
    readGeometry(document.root(), sheet);
    // Uses the workbook's package because the local one was moved from.
    readCharts(workbook.package(), workbook.parts()[i].path, sheet);
    sheets.push_back(std::move(sheet));
  }

  PageSurface pdf;
  pdf.surface = cairo_pdf_surface_create_for_stream(appendBytes, &pdf.bytes, kPageWidth, kPageHeight);
  // Cairo reports failure through an object in an error state and not a null pointer, so the
  // status is what must be checked.
  if (cairo_surface_status(pdf.surface) != CAIRO_STATUS_SUCCESS) throw ToolsOfficeError(kDrawFailure);
  pdf.cr = cairo_create(pdf.surface);
  if (cairo_status(pdf.cr) != CAIRO_STATUS_SUCCESS) throw ToolsOfficeError(kDrawFailure);

  Rendered out;
  for (const auto& sheet : sheets) drawSheet(pdf.cr, sheet, out.warnings, out.charts);
  // A workbook that yields no sheets still gives a PDF with one blank page.
  if (sheets.empty()) cairo_show_page(pdf.cr);
  if (uncomputed > 0)
    out.warnings.push_back(std::to_string(uncomputed) + " " + (uncomputed == 1 ? "formule heeft" : "formules hebben") +
                           " nog geen berekende waarde (grijs getoond); Excel rekent ze uit bij openen.");
  // The order matters: the context goes first, then finish writes the rest of the PDF, and only
  // after that does the status show whether all writing succeeded. The pointers are cleared so
  // that the destructor does not release them again.
  cairo_destroy(pdf.cr);
  pdf.cr = nullptr;
  cairo_surface_finish(pdf.surface);
  if (cairo_surface_status(pdf.surface) != CAIRO_STATUS_SUCCESS) throw ToolsOfficeError(kDrawFailure);
  cairo_surface_destroy(pdf.surface);
  pdf.surface = nullptr;
  // Taken only now that the surface is gone, since until then it could still write into this
  // string.
  out.pdf = std::move(pdf.bytes);
  return out;
}

}  // namespace corvane::office
