/*
 * Draws bar, line, scatter, pie and doughnut charts inside a given rectangle. The layout code
 * talks to the ChartCanvas interface, and CairoChartCanvas turns those calls into cairo paths and
 * pango text. ChartData::draw and the cairo overload of drawChart both end in the canvas overload,
 * which paints the frame and title, picks the chart family from the type text, then lays out axes,
 * data, labels and legend from top to bottom. Text is measured first and placed from the measured
 * size, so measuring and drawing must build the same layout.
 */
#include "corvane/office/writers/chart_drawing.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include <cairo.h>
#include <pango/pangocairo.h>

#include "corvane/office/formulas/cell_value.h"
#include "corvane/office/writers/document_style.h"
#include "markdown_text.h"

namespace corvane::office {
namespace {

using Color = ChartCanvas::Color;
using Point = ChartCanvas::Point;

const Color kWhite{1, 1, 1};
const Color kLines = chartColor("D9D9D9");
const Color kText = chartColor("404040");
constexpr double kHairline = 0.75;

// Lowers the case of the type but not of the word, so callers must pass the word in lower case.
bool contains(const std::string& type, const char* word) {
  std::string lower = type;
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find(word) != std::string::npos;
}

// Shifts the decimals in front of the point, rounds and shifts back: 12.345 with 1 decimal becomes
// 123.45, then 123, then 12.3.
double roundedTo(double value, double decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

// An empty colour list counts as no list. The result therefore has at least one entry, which the
// modulo on its size in drawChart needs.
std::vector<std::string> paletteOf(const ChartData& chart) {
  return chart.colors && !chart.colors->empty() ? *chart.colors : defaultChartPalette();
}

void setColor(cairo_t* cr, Color c) { cairo_set_source_rgb(cr, c.red, c.green, c.blue); }

struct PangoLayoutDeleter {
  void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};

// Shared by measureText and drawText, so a text takes the same room when drawn as when it was
// measured. The caller owns the layout, and the deleter drops its GObject reference.
std::unique_ptr<PangoLayout, PangoLayoutDeleter> textLayout(cairo_t* cr, const std::string& text, double size,
                                                            bool bold) {
  std::unique_ptr<PangoLayout, PangoLayoutDeleter> layout(pango_cairo_create_layout(cr));
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, "Helvetica");
  // Absolute size: the chart speaks in the caller's units, not in points at
  // the screen resolution pango assumes.
  pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
  pango_font_description_set_weight(desc, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_layout_set_font_description(layout.get(), desc);
  // The layout made its own copy of the description, so this one is freed here.
  pango_font_description_free(desc);
  pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
  return layout;
}

}  // namespace

const std::vector<std::string>& defaultChartPalette() {
  static const std::vector<std::string> palette = {"4472C4", "ED7D31", "A5A5A5", "FFC000", "5B9BD5", "70AD47"};
  return palette;
}

// Scales channels from 0-255 to the 0-1 range cairo expects. Text that is not six hex digits gives
// a fixed dark slate instead of an error.
Color chartColor(std::string_view hex) {
  if (!isHexColor(hex)) return {0.2, 0.25, 0.32};
  const RGB c = rgbFromHex(hex);
  return {c.red / 255, c.green / 255, c.blue / 255};
}

// Shortens large values so they fit left of the plot: 12345 is reduced to 12.3 before the k, and
// 1250000 to 1.3 before the M. The size test uses the absolute value, so negative numbers shorten
// the same way.
std::string chartAxisLabel(double value) {
  if (std::fabs(value) >= 1000000) return spreadsheetNumberText(roundedTo(value / 1000000, 1)) + "M";
  if (std::fabs(value) >= 10000) return spreadsheetNumberText(roundedTo(value / 1000, 1)) + "k";
  return spreadsheetNumberText(roundedTo(value, 2));
}

void drawChart(const ChartData& chart, ChartCanvas& canvas, ChartRect rect) {
  const double minX = rect.x, minY = rect.y, maxY = rect.y + rect.height;
  const double midX = rect.x + rect.width / 2;
  canvas.save();
  canvas.fillRect(rect.x, rect.y, rect.width, rect.height, kWhite);
  canvas.strokeRect(rect.x, rect.y, rect.width, rect.height, kLines, kHairline);

  double y = minY + 6;
  if (chart.title) {
    const auto size = canvas.measureText(*chart.title, 11, true);
    // A title wider than the box is centred as if it were 8 units narrower than the box, so it
    // starts 4 units inside the left edge rather than outside it.
    canvas.drawText(*chart.title, 11, true, kText, {midX - std::min(size.width, rect.width - 8) / 2, y});
    y += size.height + 4;
  }

  const bool circular = contains(chart.type, "pie") || contains(chart.type, "doughnut");
  // Circular types win over line types, and a type that matches none of these words is drawn as
  // bars.
  const bool line = !circular && (contains(chart.type, "line") || contains(chart.type, "scatter"));
  // Holds pointers into chart.series, without the series that have no values. Colours and legend
  // places below count positions in this list, not in chart.series.
  std::vector<const ChartData::Series*> plotted;
  for (const auto& s : chart.series)
    if (!s.values.empty()) plotted.push_back(&s);
  if (plotted.empty()) {
    // Each way out of this function needs its own restore to match the save at the top.
    canvas.restore();
    return;
  }
  const auto palette = paletteOf(chart);
  auto item = [&](std::size_t k) { return chartColor(palette[k % palette.size()]); };

  // Room for the legend row at the bottom. One series of bars or lines needs no legend and gets
  // that height back.
  const double legend = plotted.size() != 1 || circular ? 16 : 0;
  // The left 34 units hold the value labels and 10 stay free on the right. For a 300 by 200 box at
  // the origin, with one bar series and no title, y is 6, so the plot is 256 wide and 170 high and
  // ends at 180, leaving 20 for the category labels.
  const double px = minX + 34, py = y + 4, pw = rect.width - 44, ph = maxY - y - 24 - legend;
  const double pMaxX = px + pw, pMaxY = py + ph;
  (void)pMaxX;

  if (circular) {
    std::vector<double> values;
    double total = 0;
    // Takes the first plotted series. Negative and non-finite values become 0 instead of being
    // dropped, so index i still points at the same category and colour.
    for (const double v : plotted[0]->values) {
      values.push_back(!std::isfinite(v) || v < 0 ? 0.0 : v);
      total += values.back();
    }
    const double r = std::min(pw, ph) / 2;
    const Point c{px + r + 4, py + ph / 2};
    // When all values are 0 there is nothing to divide by, so the slices are left out here and the
    // percentages below.
    if (total > 0) {
      // Starts at twelve o'clock. With y growing downwards, larger angles run clockwise.
      double start = -std::numbers::pi / 2;
      for (std::size_t i = 0; i < values.size(); ++i) {
        const double sweep = values[i] / total * 2 * std::numbers::pi;
        canvas.fillSlice(c, r, start, start + sweep, item(i));
        start += sweep;
      }
    }
    double ly = py;
    const auto& categories = plotted[0]->categories;
    // Rows are 12 units high, and categories that would start below the plot are left out.
    for (std::size_t i = 0; i < categories.size() && ly < pMaxY; ++i) {
      canvas.fillRect(c.x + r + 12, ly + 2, 8, 8, item(i));
      std::string label = categories[i];
      if (total > 0) {
        // A category without a value shows 0%. Adding 0.5 before the cast rounds to whole
        // percents: 2 of 3 gives 66.67, then 67.17, then 67.
        const double v = i < values.size() ? values[i] : 0.0;
        label += " (" + std::to_string(static_cast<long long>(v / total * 100 + 0.5)) + "%)";
      }
      canvas.drawText(label, 8, false, kText, {c.x + r + 24, ly});
      ly += 12;
    }
    canvas.restore();
    return;
  }

  // Starting low at 0 keeps the zero line on the axis even when all values are positive.
  double low = 0, high = -INFINITY;
  for (const auto* s : plotted)
    for (const double v : s->values) {
      if (!std::isfinite(v)) continue;
      low = std::min(low, v);
      high = std::max(high, v);
    }
  // Keeps range at 1 or more, so dividing by it below is defined for all-zero data. It also covers
  // a chart without a finite value, where high is still minus infinity and becomes 1.
  high = std::max(high, low + 1);
  const double range = high - low;

  // Five grid lines at quarters of the range: 0, 50, 100, 150 and 200 for data from 0 to 200. A
  // rectangle with zero height or width serves as the line.
  for (int i = 0; i <= 4; ++i) {
    const double value = low + range * i * 0.25;
    const std::string label = chartAxisLabel(value);
    const double tw = canvas.measureText(label, 7, false).width;
    if (!chart.horizontal) {
      const double gy = pMaxY - ph * i * 0.25;
      canvas.strokeRect(px, gy, pw, 0, kLines, kHairline);
      canvas.drawText(label, 7, false, kText, {px - tw - 3, gy - 4});
    } else {
      const double gx = px + pw * i * 0.25;
      canvas.strokeRect(gx, py, 0, ph, kLines, kHairline);
      canvas.drawText(label, 7, false, kText, {gx - 6, pMaxY + 2});
    }
  }

  std::size_t slots = 1;
  // Counts the longest list over all series, so a series with more values than categories still
  // stays inside the plot.
  for (const auto* s : plotted) slots = std::max({slots, s->categories.size(), s->values.size()});
  const double slot = (chart.horizontal ? ph : pw) / static_cast<double>(slots);
  const double m = static_cast<double>(plotted.size());
  auto fraction = [&](double v) { return (v - low) / range; };
  // Where the zero line lies as a share of the axis: with data from -50 to 150 it is 50 / 200 =
  // 0.25.
  const double zero = (0 - low) / range;

  for (std::size_t k = 0; k < plotted.size(); ++k) {
    const Color color = item(k);
    const auto& values = plotted[k]->values;
    if (line) {
      std::vector<Point> points;
      // A value that is no number leaves its point out rather than putting
      // NaN into the drawing context, which would stop it drawing at all.
      for (std::size_t j = 0; j < values.size(); ++j)
        if (std::isfinite(values[j]))
          points.push_back({px + slot * (static_cast<double>(j) + 0.5), pMaxY - fraction(values[j]) * ph});
      canvas.strokePolyline(points, color, 2);
      for (const auto& p : points) canvas.fillCircle(p, 5, color);
    } else {
      // Bars share 70% of the slot, with 15% free on either side. A slot of 64 with two series
      // gives bars of 22.4 starting at 9.6 and 32, ending at 54.4.
      const double bw = slot * 0.7 / m;
      for (std::size_t j = 0; j < values.size(); ++j) {
        if (!std::isfinite(values[j])) continue;
        const double o = slot * static_cast<double>(j) + slot * 0.15 + bw * static_cast<double>(k);
        const double f = fraction(values[j]);
        if (!chart.horizontal) {
          // A bar spans the distance between its value and the zero line. Taking the larger
          // fraction as the top edge lets negative bars hang below that line.
          canvas.fillRect(px + o, pMaxY - std::max(f, zero) * ph, bw, std::fabs(f - zero) * ph, color);
        } else {
          canvas.fillRect(px + std::min(f, zero) * pw, py + o, std::fabs(f - zero) * pw, bw, color);
        }
      }
    }
  }

  const auto& categories = plotted[0]->categories;
  for (std::size_t k = 0; k < categories.size(); ++k) {
    const std::string label = markdown::Graphemes(categories[k]).join(0, 14);
    const double tw = canvas.measureText(label, 7, false).width;
    const double centre = slot * (static_cast<double>(k) + 0.5);
    if (!chart.horizontal) {
      // Centres the label on its slot. A label wider than the slot starts at the slot's left edge.
      canvas.drawText(label, 7, false, kText, {px + centre - std::min(slot, tw) / 2, pMaxY + 3});
    } else {
      canvas.drawText(label, 7, false, kText, {minX + 2, py + centre - 4});
    }
  }

  if (plotted.size() >= 2) {
    double lx = px;
    for (std::size_t k = 0; k < plotted.size(); ++k) {
      canvas.fillRect(lx, maxY - 13, 8, 8, item(k));
      canvas.drawText(plotted[k]->name, 8, false, kText, {lx + 11, maxY - 15});
      // The 24 covers the 11 units from square to text plus 13 units before the next entry.
      lx += canvas.measureText(plotted[k]->name, 8, false).width + 24;
    }
  }
  canvas.restore();
}

void drawChart(const ChartData& chart, cairo_t* context, ChartRect rect) {
  CairoChartCanvas canvas(context);
  drawChart(chart, canvas, rect);
}

void ChartData::draw(cairo_t* context, double x, double y, double width, double height) const {
  drawChart(*this, context, {x, y, width, height});
}

void CairoChartCanvas::save() { cairo_save(cr_); }
void CairoChartCanvas::restore() { cairo_restore(cr_); }

void CairoChartCanvas::fillRect(double x, double y, double width, double height, Color color) {
  setColor(cr_, color);
  cairo_rectangle(cr_, x, y, width, height);
  cairo_fill(cr_);
}

void CairoChartCanvas::strokeRect(double x, double y, double width, double height, Color color, double lineWidth) {
  setColor(cr_, color);
  cairo_set_line_width(cr_, lineWidth);
  cairo_rectangle(cr_, x, y, width, height);
  cairo_stroke(cr_);
}

void CairoChartCanvas::fillSlice(Point centre, double radius, double start, double end, Color color) {
  setColor(cr_, color);
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
  // With a current point set, cairo_arc first adds a line from it to the start of the arc.
  // Starting at the centre and closing the path therefore gives a wedge.
  cairo_move_to(cr_, centre.x, centre.y);
  cairo_arc(cr_, centre.x, centre.y, radius, start, end);
  cairo_close_path(cr_);
  cairo_fill(cr_);
}

void CairoChartCanvas::strokePolyline(const std::vector<Point>& points, Color color, double lineWidth) {
  // A series whose values are all non-finite arrives here without points, and points[0] below
  // needs one.
  if (points.empty()) return;
  setColor(cr_, color);
  cairo_set_line_width(cr_, lineWidth);
  cairo_move_to(cr_, points[0].x, points[0].y);
  for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cr_, points[i].x, points[i].y);
  cairo_stroke(cr_);
}

void CairoChartCanvas::fillCircle(Point centre, double diameter, Color color) {
  setColor(cr_, color);
  // Drops any leftover current point, which cairo_arc would otherwise join to the circle with a
  // line.
  cairo_new_path(cr_);
  cairo_arc(cr_, centre.x, centre.y, diameter / 2, 0, 2 * std::numbers::pi);
  cairo_fill(cr_);
}

ChartCanvas::Size CairoChartCanvas::measureText(const std::string& text, double size, bool bold) {
  const auto layout = textLayout(cr_, text, size, bold);
  PangoRectangle logical;
  // Uses the logical extents, which include the line height, not just the inked pixels. They come
  // in pango units, hence the division by PANGO_SCALE.
  pango_layout_get_extents(layout.get(), nullptr, &logical);
  return {static_cast<double>(logical.width) / PANGO_SCALE, static_cast<double>(logical.height) / PANGO_SCALE};
}

void CairoChartCanvas::drawText(const std::string& text, double size, bool bold, Color color, Point topLeft) {
  const auto layout = textLayout(cr_, text, size, bold);
  setColor(cr_, color);
  cairo_move_to(cr_, topLeft.x, topLeft.y);
  pango_cairo_show_layout(cr_, layout.get());
  // cairo_move_to left a current point behind, and clearing it keeps this text position out of the
  // next path.
  cairo_new_path(cr_);
}

}  // namespace corvane::office
