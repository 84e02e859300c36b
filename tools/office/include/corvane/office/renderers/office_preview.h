#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvane::office {

// One sheet of a preview table: every row as wide as the others.
struct PreviewSheet {
  std::string name;  // empty for a delimited text file
  std::vector<std::vector<std::string>> rows;
  bool truncated = false;  // more rows or columns than are shown
  friend bool operator==(const PreviewSheet&, const PreviewSheet&) = default;
};

struct PreviewWorkbook {
  std::vector<PreviewSheet> sheets;
  std::int64_t omittedSheets = 0;  // sheets beyond the shown ones
  friend bool operator==(const PreviewWorkbook&, const PreviewWorkbook&) = default;
};

// What the inspector shows of a file without the office suite: pages drawn
// by our renderers, or a bounded table of cell texts. Both run on a
// background thread and pass read and renderer errors on.
namespace OfficePreview {

inline constexpr std::size_t maxSheets = 50;
inline constexpr std::size_t maxRows = 1000;
inline constexpr std::size_t maxColumns = 100;
inline const std::set<std::string> renderedExtensions = {"docx", "pptx", "xlsx", "xlsm"};
inline const std::set<std::string> tableExtensions = {"xlsx", "xlsm", "csv", "tsv"};

// The PDF of a .docx, .pptx, .xlsx or .xlsm file; nothing for other files.
std::optional<std::string> pdf(const std::filesystem::path& file);
// The cell texts of a workbook or delimited text file; nothing for others.
std::optional<PreviewWorkbook> workbook(const std::filesystem::path& file);
// "A" for 0, "AA" for 26; empty below 0.
std::string columnName(std::int64_t index);
// A number as a preview cell shows it: whole numbers without decimals,
// others in their shortest form (exponent below 0.0001 and from 1e21).
std::string numberText(double value);

}  // namespace OfficePreview

}  // namespace corvane::office
