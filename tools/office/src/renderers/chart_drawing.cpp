// A chart drawn into a rectangle, shared by the slide and sheet renderers.

#include "renderers/chart_drawing.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace corvane::office::renderers {
namespace {

// Takes six hex digits as red, green and blue: ED7D31 becomes 237/255, 125/255 and 49/255.
// Anything else gets the fixed fallback colour, and the check up front keeps std::stoul from
// throwing.
void setHex(cairo_t* cr, const std::string& hex) {
  const bool valid = hex.size() == 6 && std::all_of(hex.begin(), hex.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
  const unsigned value = valid ? static_cast<unsigned>(std::stoul(hex, nullptr, 16)) : 0x334052;
  cairo_set_source_rgb(cr, ((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0);
}

}  // namespace

// The chart kinds as simple bars or lines with the title above: enough for
// a reader to see that a chart stands there and how its values run.
void drawChart(cairo_t* cr, const ChartData& chart, double x, double y, double width, double height) {
  struct {
    double x, y, width, height;
  } r{x, y, width, height};
  static const char* const palette[] = {"4472C4", "ED7D31", "A5A5A5", "FFC000", "5B9BD5", "70AD47"};
  cairo_save(cr);
  double top = r.y;
  if (chart.title) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Helvetica Bold");
    pango_font_description_set_absolute_size(font, 14 * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, chart.title->c_str(), -1);
    // At least one unit wide, because Pango reads a width of -1 as no wrapping at all.
    pango_layout_set_width(layout, static_cast<int>(std::max(1.0, r.width) * PANGO_SCALE));
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    cairo_move_to(cr, r.x, r.y);
    pango_cairo_show_layout(cr, layout);
    int w = 0, h = 0;
    pango_layout_get_size(layout, &w, &h);
    // The measured height includes wrapped lines, so a long title pushes the plot down instead of
    // overlapping it.
    top += static_cast<double>(h) / PANGO_SCALE + 4;
    pango_font_description_free(font);
    g_object_unref(layout);
  }
  double largest = 0;
  std::size_t points = 0;
  for (const auto& series : chart.series) {
    points = std::max(points, series.values.size());
    // Scales by absolute value. With -10 and 5 the scale is 10: the 5 reaches half the height and
    // the -10 is drawn with height zero.
    for (double v : series.values) largest = std::max(largest, std::fabs(v));
  }
  const double plotHeight = r.y + r.height - top;
  // Guards the divisions by points and largest below. A chart without usable values still shows
  // its title, and the early return must undo cairo_save().
  if (points == 0 || largest <= 0 || plotHeight <= 0 || r.width <= 0) {
    cairo_restore(cr);
    return;
  }
  cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
  cairo_set_line_width(cr, 0.75);
  cairo_move_to(cr, r.x, top);
  cairo_line_to(cr, r.x, top + plotHeight);
  cairo_line_to(cr, r.x + r.width, top + plotHeight);
  cairo_stroke(cr);
  const bool line = chart.type.find("line") != std::string::npos;
  // Each point gets a slot, and 80 percent of it is shared by the series. At width 300 with three
  // points and two series, a slot is 100 and a bar 40, with 10 free on either side.
  const double slot = r.width / static_cast<double>(points);
  const double barWidth = slot * 0.8 / static_cast<double>(std::max<std::size_t>(1, chart.series.size()));
  for (std::size_t s = 0; s < chart.series.size(); ++s) {
    // The chart's own colours come first; series beyond that list take the palette, which repeats
    // after six.
    const std::string hex = chart.colors && s < chart.colors->size() ? (*chart.colors)[s] : palette[s % 6];
    setHex(cr, hex);
    const auto& values = chart.series[s].values;
    for (std::size_t i = 0; i < values.size(); ++i) {
      const double h = std::max(0.0, values[i]) / largest * plotHeight;
      if (line) {
        const double px = r.x + slot * (static_cast<double>(i) + 0.5);
        if (i == 0) cairo_move_to(cr, px, top + plotHeight - h);
        else cairo_line_to(cr, px, top + plotHeight - h);
      } else {
        cairo_rectangle(cr, r.x + slot * static_cast<double>(i) + slot * 0.1 + barWidth * static_cast<double>(s),
                        top + plotHeight - h, barWidth, h);
        cairo_fill(cr);
      }
    }
    // A line is stroked once its series is complete. Stroking also clears the path, so the next
    // series starts afresh.
    if (line) {
      cairo_set_line_width(cr, 2);
      cairo_stroke(cr);
    }
  }
  cairo_restore(cr);
}

}  // namespace corvane::office::renderers
