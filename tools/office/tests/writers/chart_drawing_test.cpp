/*
 * Checks the layout and colours of drawn charts. Most tests pass a small ChartData to drawChart
 * with a canvas that records calls instead of painting, then compare positions worked out by hand
 * for a card of 200 by 150. The order of the recorded calls matters, since the tests pick them by
 * index: the card's fill and border come first, and grid labels come before category labels. The
 * last test draws through Cairo into a PDF and an image.
 */
#include <gtest/gtest.h>

#include <cairo-pdf.h>
#include <cairo.h>

#include <cmath>
#include <numbers>

#include "corvane/office/writers/chart_drawing.h"
#include "writers_test_support.h"

namespace corvane::office {
namespace {

// Cases are named by their place in the table.
const auto kCaseName = [](const auto& info) { return "case" + std::to_string(info.index); };

// Records what a chart draws; text is 0.5 × size wide per byte and
// 1.2 × size high so positions can be worked out by hand.
class RecordingCanvas : public ChartCanvas {
 public:
  // The fields mean different things per kind. A slice keeps its start and end angle in w and h
  // and its radius in text, a polyline its number of points in w, a circle its diameter in both,
  // and a text its font size in w.
  struct Op {
    std::string kind;
    double x = 0, y = 0, w = 0, h = 0;
    Color color;
    std::string text;
  };
  std::vector<Op> ops;
  // Goes up at save and down at restore, so 0 after drawing means that the two are in balance.
  int depth = 0;

  void save() override { ++depth; }
  void restore() override { --depth; }
  void fillRect(double x, double y, double w, double h, Color c) override { ops.push_back({"fill", x, y, w, h, c, {}}); }
  void strokeRect(double x, double y, double w, double h, Color c, double) override {
    ops.push_back({"stroke", x, y, w, h, c, {}});
  }
  void fillSlice(Point c, double r, double start, double end, Color color) override {
    ops.push_back({"slice", c.x, c.y, start, end, color, std::to_string(r)});
  }
  void strokePolyline(const std::vector<Point>& points, Color c, double) override {
    ops.push_back({"polyline", points.empty() ? 0 : points[0].x, points.empty() ? 0 : points[0].y,
                   static_cast<double>(points.size()), 0, c, {}});
  }
  void fillCircle(Point c, double d, Color color) override { ops.push_back({"circle", c.x, c.y, d, d, color, {}}); }
  Size measureText(const std::string& text, double size, bool) override {
    return {0.5 * size * static_cast<double>(text.size()), 1.2 * size};
  }
  void drawText(const std::string& text, double size, bool, Color c, Point p) override {
    ops.push_back({"text", p.x, p.y, size, 0, c, text});
  }

  std::vector<Op> of(const std::string& kind) const {
    std::vector<Op> out;
    for (const auto& op : ops)
      if (op.kind == kind) out.push_back(op);
    return out;
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& op : of("text")) out.push_back(op.text);
    return out;
  }
};

ChartData chart(std::string type, std::vector<ChartData::Series> series) {
  ChartData c;
  c.type = std::move(type);
  c.series = std::move(series);
  return c;
}

const ChartRect kRect{0, 0, 200, 150};

struct AxisCase {
  double value;
  std::string text;
};
class ChartAxisLabel : public ::testing::TestWithParam<AxisCase> {};
TEST_P(ChartAxisLabel, ShortensLargeNumbers) { EXPECT_EQ(chartAxisLabel(GetParam().value), GetParam().text); }
// Thousands and millions keep at most one decimal and small values two: 1250000 is 1.25 million
// and becomes 1.3M, 0.625 becomes 0.63. A whole result has no decimal point, and the sign stays in
// front.
INSTANTIATE_TEST_SUITE_P(Cases, ChartAxisLabel,
                         ::testing::Values(AxisCase{7500, "7500"}, AxisCase{15000, "15k"}, AxisCase{22500, "22.5k"},
                                           AxisCase{1250000, "1.3M"}, AxisCase{0.625, "0.63"}, AxisCase{-20000, "-20k"},
                                           AxisCase{0, "0"}),
    kCaseName);

TEST(ChartDrawing, ColoursAndPalette) {
  EXPECT_EQ(chartColor("FF0000"), (ChartCanvas::Color{1, 0, 0}));
  // Only bare hex digits are read here. With a hash in front the result is the dark gray fallback,
  // not red.
  EXPECT_EQ(chartColor("#FF0000"), (ChartCanvas::Color{0.2, 0.25, 0.32}));
  EXPECT_EQ(defaultChartPalette().size(), 6u);
}

TEST(ChartDrawing, WithoutValuesOnlyTheCard) {
  RecordingCanvas canvas;
  // The series has a category but no values, which must leave out grid, axis labels and bars
  // alike.
  ChartData c = chart("barChart", {{"A", {"x"}, {}}});
  c.title = "Leeg";
  drawChart(c, canvas, kRect);
  ASSERT_EQ(canvas.ops.size(), 3u);
  EXPECT_EQ(canvas.ops[0].kind, "fill");
  EXPECT_EQ(canvas.ops[1].kind, "stroke");
  EXPECT_EQ(canvas.ops[2].text, "Leeg");
  // Centred: 200 / 2 - (0.5 × 11 × 4) / 2.
  EXPECT_DOUBLE_EQ(canvas.ops[2].x, 89);
  EXPECT_EQ(canvas.depth, 0);
}

TEST(ChartDrawing, PieSlicesRunClockwiseFromTheTop) {
  RecordingCanvas canvas;
  drawChart(chart("pieChart", {{"S", {"A", "B", "C", "D"}, {1, 1, 1, 1}}}), canvas, kRect);
  const auto slices = canvas.of("slice");
  ASSERT_EQ(slices.size(), 4u);
  // The angle -π/2 points up. As y grows downwards, larger angles run clockwise: four equal values
  // take π/2 each, so the first slice ends at 0 and the last at 3π/2.
  EXPECT_DOUBLE_EQ(slices[0].w, -std::numbers::pi / 2);
  EXPECT_DOUBLE_EQ(slices[0].h, 0);
  EXPECT_DOUBLE_EQ(slices[3].h, 3 * std::numbers::pi / 2);
  EXPECT_EQ(slices[1].color, chartColor("ED7D31"));
  const auto texts = canvas.texts();
  EXPECT_EQ(texts, (std::vector<std::string>{"A (25%)", "B (25%)", "C (25%)", "D (25%)"}));

  RecordingCanvas thirds;
  drawChart(chart("doughnutChart", {{"S", {"A", "B"}, {1, 2}}}), thirds, kRect);
  // Shares are rounded to whole percents: 1/3 gives 33 and 2/3 gives 67.
  EXPECT_EQ(thirds.texts(), (std::vector<std::string>{"A (33%)", "B (67%)"}));

  RecordingCanvas none;
  // Without a positive value there is no total to divide by, so no slices are drawn and the legend
  // shows the names without a percentage.
  drawChart(chart("pieChart", {{"S", {"A", "B"}, {0, -3}}}), none, kRect);
  EXPECT_TRUE(none.of("slice").empty());
  EXPECT_EQ(none.texts(), (std::vector<std::string>{"A", "B"}));

  // Legend lines stop at the bottom of the plot area (150 - 10 - 24 - 16).
  RecordingCanvas many;
  std::vector<std::string> cats;
  std::vector<double> values;
  for (int i = 0; i < 30; ++i) {
    cats.push_back("c" + std::to_string(i));
    values.push_back(1);
  }
  drawChart(chart("pieChart", {{"S", cats, values}}), many, kRect);
  // Only nine of the thirty categories get a legend line.
  EXPECT_EQ(many.texts().size(), 9u);
}

TEST(ChartDrawing, ColumnsGridAndLabels) {
  RecordingCanvas canvas;
  drawChart(chart("barChart", {{"S", {"a", "b"}, {0, 30000}}}), canvas, kRect);
  const auto texts = canvas.texts();
  // The first five texts are the grid labels from the bottom up, a quarter of the range apart:
  // 30000 / 4 = 7500. The two category labels make up the seven counted below.
  const std::vector<std::string> grid(texts.begin(), texts.begin() + 5);
  EXPECT_EQ(grid, (std::vector<std::string>{"0", "7500", "15k", "22.5k", "30k"}));
  // One series: no legend, the plot reaches 20 above the bottom edge.
  const auto lines = canvas.of("stroke");
  // The plot runs from 6 + 4 down to 150 - 20: no room is kept for a legend.
  EXPECT_DOUBLE_EQ(lines[1].y, 130);
  EXPECT_EQ(canvas.texts().size(), 7u);
}

TEST(ChartDrawing, NegativeValuesHangFromTheZeroLine) {
  RecordingCanvas canvas;
  drawChart(chart("barChart", {{"S", {"a", "b"}, {-10, 20}}}), canvas, kRect);
  const auto bars = canvas.of("fill");
  ASSERT_EQ(bars.size(), 3u);  // card + two bars
  // The plot is 120 high and ends at 130. The values span 30, from -10 to 20, so the zero line
  // lies a third of the way up, at 130 - 40 = 90. The bar for -10 runs from 90 down to 130, and
  // the bar for 20 stands 80 high on the same line.
  const double plotTop = 10, plotHeight = 150 - 6 - 24;
  const double zeroY = plotTop + plotHeight - plotHeight / 3;
  EXPECT_NEAR(bars[1].y, zeroY, 1e-9);
  EXPECT_NEAR(bars[1].h, plotHeight / 3, 1e-9);
  EXPECT_NEAR(bars[2].y + bars[2].h, zeroY, 1e-9);

  RecordingCanvas zeros;
  drawChart(chart("barChart", {{"S", {"a"}, {0}}}), zeros, kRect);
  // With only zeros the scale still runs up to 1, which keeps its span from being empty. The bar
  // is drawn too, with height 0.
  EXPECT_EQ(zeros.texts()[4], "1");
  EXPECT_DOUBLE_EQ(zeros.of("fill")[1].h, 0);
}

TEST(ChartDrawing, SeriesColoursLegendAndEmptySeries) {
  std::vector<ChartData::Series> seven;
  // One more series than the palette has colours, to see the colours start again.
  for (int i = 0; i < 7; ++i) seven.push_back({"s" + std::to_string(i), {"a"}, {1}});
  RecordingCanvas canvas;
  drawChart(chart("barChart", seven), canvas, kRect);
  const auto fills = canvas.of("fill");
  // card, seven bars, seven legend swatches
  ASSERT_EQ(fills.size(), 15u);
  // Index 0 is the card, so index 7 is the seventh bar, which gets the same colour as the
  // palette's first.
  EXPECT_EQ(fills[7].color, chartColor("4472C4"));
  // From index 8 on the fills are legend swatches, 13 above the bottom edge.
  EXPECT_DOUBLE_EQ(fills[8].y, 150 - 13);

  RecordingCanvas second;
  // A series without values takes no colour and does not count for the legend. B therefore gets
  // the first colour, and as the only series left it is not named.
  drawChart(chart("barChart", {{"A", {"x"}, {}}, {"B", {"x"}, {2}}}), second, kRect);
  ASSERT_EQ(second.of("fill").size(), 2u);
  EXPECT_EQ(second.of("fill")[1].color, chartColor("4472C4"));
  for (const auto& t : second.texts()) EXPECT_NE(t, "B");
}

TEST(ChartDrawing, LinesHorizontalBarsAndLongLabels) {
  RecordingCanvas line;
  // Five categories but three values: the line stops after the third point, while the axis still
  // has room and labels for all five.
  drawChart(chart("lineChart", {{"S", {"a", "b", "c", "d", "e"}, {1, 2, 3}}}), line, kRect);
  ASSERT_EQ(line.of("polyline").size(), 1u);
  EXPECT_DOUBLE_EQ(line.of("polyline")[0].w, 3);
  EXPECT_EQ(line.of("circle").size(), 3u);
  // The plot starts at 34 and is 156 wide, so each category gets 156 / 5 = 31.2 and the first
  // point sits in the middle of its slot, at 49.6.
  EXPECT_DOUBLE_EQ(line.of("polyline")[0].x, 34 + 156.0 / 5 * 0.5);
  // Five grid labels and five category labels.
  EXPECT_EQ(line.texts().size(), 10u);

  RecordingCanvas bars;
  // The first label has 20 characters and does not fit beside the bars. It is cut to 14 and starts
  // 2 from the left edge.
  ChartData h = chart("barChart", {{"S", {"twintig tekens lang!", "b"}, {5, 10}}});
  h.horizontal = true;
  drawChart(h, bars, kRect);
  const auto texts = bars.of("text");
  EXPECT_DOUBLE_EQ(texts[0].y, 10 + 120 + 2);  // value labels below the plot
  EXPECT_EQ(texts[5].text, "twintig tekens");
  EXPECT_DOUBLE_EQ(texts[5].x, 2);
  // The first category is at the top.
  EXPECT_LT(bars.of("fill")[1].y, bars.of("fill")[2].y);
}

TEST(ChartDrawing, ValuesThatAreNoNumbersAreLeftOut) {
  RecordingCanvas bars;
  // The bar for NAN is skipped and the scale must not be touched by it: the top label is 4, the
  // largest real number. An infinite value in a line likewise leaves only the other point.
  drawChart(chart("barChart", {{"S", {"a", "b"}, {NAN, 4}}}), bars, kRect);
  ASSERT_EQ(bars.of("fill").size(), 2u);
  EXPECT_EQ(bars.texts()[4], "4");
  RecordingCanvas line;
  drawChart(chart("lineChart", {{"S", {"a", "b"}, {INFINITY, 4}}}), line, kRect);
  EXPECT_EQ(line.of("circle").size(), 1u);
  RecordingCanvas pie;
  drawChart(chart("pieChart", {{"S", {"a", "b"}, {NAN, 4}}}), pie, kRect);
  // In a pie the value counts as 0, so its category keeps a legend line with 0% and the other gets
  // the whole.
  EXPECT_EQ(pie.texts(), (std::vector<std::string>{"a (0%)", "b (100%)"}));
}

TEST(ChartDrawing, DrawsIntoAPdfPage) {
  testing::TempFolder folder;
  const auto pdf = folder.path() / "chart.pdf";
  cairo_surface_t* surface = cairo_pdf_surface_create(pdf.c_str(), 400, 300);
  cairo_t* cr = cairo_create(surface);
  ChartData c = chart("barChart", {{"Omzet", {"Noord", "Zuid"}, {12000, 30000}}, {"Kosten", {"Noord", "Zuid"}, {8000, 9000}}});
  c.title = "Kwartaal";
  c.draw(cr, 20, 20, 360, 260);
  // The PDF is finished when the last reference to its surface goes. Both the context and the
  // surface have to be released before pdftotext reads the file.
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  const auto text = testing::run("pdftotext " + testing::quoted(pdf) + " -");
  for (const char* t : {"Kwartaal", "15k", "30k", "Noord", "Zuid", "Omzet", "Kosten"})
    EXPECT_NE(text.output.find(t), std::string::npos) << t << "\n" << text.output;

  // This half makes a picture to look at, with two charts side by side. The test checks only that
  // the PNG could be written, not what is in it.
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 400, 300);
  cairo_t* ic = cairo_create(image);
  cairo_set_source_rgb(ic, 0.9, 0.9, 0.9);
  cairo_paint(ic);
  ChartData pie = chart("pieChart", {{"Aandeel", {"A", "B", "C"}, {3, 2, 1}}});
  pie.title = "Verdeling";
  drawChart(c, ic, {10, 10, 185, 280});
  drawChart(pie, ic, {205, 10, 185, 280});
  cairo_destroy(ic);
  const auto png = testing::screenshotFolder() / "chart-drawing.png";
  EXPECT_EQ(cairo_surface_write_to_png(image, png.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(image);
}

}  // namespace
}  // namespace corvane::office
