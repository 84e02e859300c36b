#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::office {

class WorkbookPackage;

// One chart request.
struct ChartInput {
  std::string type;  // "column", "bar", "line" or "pie"
  std::optional<std::string> sheet;
  std::optional<std::string> title;
  std::optional<std::string> dataRange;  // "A1:C6": names in row 1, labels in column 1
  std::optional<std::string> categoryColumn;
  std::optional<std::vector<std::string>> valueColumns;
  std::optional<std::string> anchor;  // top-left cell; absent: beside the data
};

namespace charts {

// One data series with the references it reads and cached copies of them.
struct Series {
  std::string name;
  std::string nameRef;
  std::string categoriesRef;
  std::string valuesRef;
  std::vector<std::string> categories;
  std::vector<std::optional<double>> values;
};

// The text of a chart part.
std::string chartXML(std::string_view type, const std::optional<std::string>& title, const std::vector<Series>& series);

// Adds up to 10 native charts to the workbook; one summary text per chart.
std::vector<std::string> addCharts(WorkbookPackage& workbook, const std::vector<ChartInput>& charts);

// Group 1 of every match of an ICU pattern; none when it does not compile.
std::vector<std::string> regexFirstGroups(std::string_view pattern, std::string_view text);

}  // namespace charts

// The four XML-special characters as decimal character references;
// characters XML cannot carry at all are dropped.
std::string chartXmlEscaped(std::string_view text);

}  // namespace corvane::office
