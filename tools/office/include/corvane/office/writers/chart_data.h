#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _cairo cairo_t;

namespace corvane::office {

// One chart read from a DrawingML chart part (c:chartSpace).
struct ChartData {
  struct Series {
    std::string name;
    std::vector<std::string> categories;
    std::vector<double> values;
  };

  std::string type = "barChart";
  std::optional<std::string> title;
  std::vector<Series> series;
  // Six upper-case hex digits per series (per data point for pie and
  // doughnut charts); absent unless every one is given.
  std::optional<std::vector<std::string>> colors;
  bool horizontal = false;

  // Nothing for bytes that are no chart part; never throws.
  static std::optional<ChartData> parse(std::string_view data);
  // The Dutch name of the kind, with the title in double quotes.
  std::string displayName() const;
  // Draws the chart as vector graphics into the rectangle of a cairo
  // context (see chart_drawing.h). Never fails.
  void draw(cairo_t* context, double x, double y, double width, double height) const;
};

}  // namespace corvane::office
