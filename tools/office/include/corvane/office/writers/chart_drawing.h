#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "corvane/office/writers/chart_data.h"

typedef struct _cairo cairo_t;

namespace corvane::office {

// Where a chart is drawn: a cairo context in the product (PDF pages of the
// slide and sheet renderers), a recorder in tests. Lengths are the caller's
// units (points), y grows downward, text is placed by its top-left corner.
class ChartCanvas {
 public:
  struct Color {
    double red = 0, green = 0, blue = 0;
    bool operator==(const Color&) const = default;
  };
  struct Point {
    double x = 0, y = 0;
  };
  struct Size {
    double width = 0, height = 0;
  };

  virtual ~ChartCanvas() = default;
  virtual void save() = 0;
  virtual void restore() = 0;
  virtual void fillRect(double x, double y, double width, double height, Color color) = 0;
  virtual void strokeRect(double x, double y, double width, double height, Color color, double lineWidth) = 0;
  // A pie slice from the centre, clockwise on the page from `start` to `end`
  // (radians; -π/2 is straight up).
  virtual void fillSlice(Point centre, double radius, double start, double end, Color color) = 0;
  virtual void strokePolyline(const std::vector<Point>& points, Color color, double lineWidth) = 0;
  virtual void fillCircle(Point centre, double diameter, Color color) = 0;
  virtual Size measureText(const std::string& text, double size, bool bold) = 0;
  virtual void drawText(const std::string& text, double size, bool bold, Color color, Point topLeft) = 0;
};

// Draws through cairo, text through pango in Helvetica (fontconfig picks its
// stand-in, Liberation Sans or DejaVu Sans, when it is not installed).
class CairoChartCanvas : public ChartCanvas {
 public:
  explicit CairoChartCanvas(cairo_t* context) : cr_(context) {}
  void save() override;
  void restore() override;
  void fillRect(double x, double y, double width, double height, Color color) override;
  void strokeRect(double x, double y, double width, double height, Color color, double lineWidth) override;
  void fillSlice(Point centre, double radius, double start, double end, Color color) override;
  void strokePolyline(const std::vector<Point>& points, Color color, double lineWidth) override;
  void fillCircle(Point centre, double diameter, Color color) override;
  Size measureText(const std::string& text, double size, bool bold) override;
  void drawText(const std::string& text, double size, bool bold, Color color, Point topLeft) override;

 private:
  cairo_t* cr_;
};

struct ChartRect {
  double x = 0, y = 0, width = 0, height = 0;
};

// A white card with border and title holding a pie (pie, doughnut), a line
// chart (line, scatter) or clustered bars (every other kind). Never fails;
// nothing is clipped to the rectangle.
void drawChart(const ChartData& chart, ChartCanvas& canvas, ChartRect rect);
void drawChart(const ChartData& chart, cairo_t* context, ChartRect rect);

// The colour of six hex digits, else a slate fallback.
ChartCanvas::Color chartColor(std::string_view hex);
// Value-axis numbers: 15000 → "15k", 1250000 → "1.3M", 0.625 → "0.63".
std::string chartAxisLabel(double value);
const std::vector<std::string>& defaultChartPalette();

}  // namespace corvane::office
