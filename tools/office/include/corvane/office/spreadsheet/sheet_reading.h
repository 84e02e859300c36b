#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/office/formulas/cell_value.h"
#include "corvane/office/package/zip_package.h"

namespace corvane::office {

// One sheet as read: sparse cells by 0-based row, then 0-based column.
struct SheetCells {
  std::string sheet;
  std::vector<std::string> sheetNames;
  std::map<std::int64_t, std::map<std::int64_t, CellValue>> cells;
};

// A sheet as a table for queries: headers and the non-empty data rows
// below the header row, each as wide as `headers`.
struct SheetTable {
  std::string sheet;
  std::vector<std::string> sheetNames;
  std::vector<std::string> headers;
  std::vector<std::vector<CellValue>> rows;
  std::int64_t firstColumn = 1;
};

// Reads a sheet of an .xlsx/.xlsm, .ods, .csv or .tsv file (extension in
// lower case with its dot) into a table of at most 100,000 rows and 500
// columns. Legacy .xls files are refused with an advice.
SheetTable loadSheetTable(std::string_view bytes, std::string_view extension,
                          const std::optional<std::string>& sheet = std::nullopt);

SheetCells readDelimitedSheet(std::string_view bytes, bool tab);
SheetCells readXlsxSheet(std::string_view bytes, const std::optional<std::string>& sheet = std::nullopt);
SheetCells readOdsSheet(std::string_view bytes, const std::optional<std::string>& sheet = std::nullopt);
SheetTable buildSheetTable(const SheetCells& cells);
bool isHeaderRow(const std::vector<CellValue>& row, std::size_t columns);
std::set<std::int64_t> xlsxDateStyles(const ZipPackage& package);
// "1900-01-01" for serial 1, with the 1900 leap-year day read as 28 February.
std::string serialDateText(double serial);

}  // namespace corvane::office
