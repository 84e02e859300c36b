#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
};

}  // namespace corvane::office
