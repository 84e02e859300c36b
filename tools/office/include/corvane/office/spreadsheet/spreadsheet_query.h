#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "corvane/core/json_value.h"
#include "corvane/office/formulas/cell_value.h"
#include "corvane/office/spreadsheet/sheet_reading.h"

namespace corvane::office {

// A question about one sheet: filters, a per-row count of matching columns,
// grouping with aggregates, the columns to show, sorting and a row limit.
// Every number of the answer is computed here, so the model can copy it.
struct SpreadsheetQuery {
  struct Condition {
    std::string column;
    std::string op;
    std::optional<core::JSONValue> value;
  };
  struct Aggregate {
    std::string fn;
    std::optional<std::string> column;
    std::optional<std::vector<std::string>> columns;
    std::optional<std::string> label;
  };
  struct Sort {
    std::string column;
    bool descending = false;
  };
  struct CountWhere {
    std::vector<std::string> columns;
    std::string op;
    std::optional<core::JSONValue> value;
    std::optional<std::int64_t> atLeast;
    std::optional<std::string> label;
  };

  std::optional<std::string> sheet;
  std::vector<Condition> filters;
  std::optional<CountWhere> countWhere;
  std::vector<std::string> groupBy;
  std::vector<Aggregate> aggregates;
  std::vector<std::string> columns;
  std::vector<Sort> sort;
  std::optional<std::int64_t> limit;

  // Reads the tool's argument object. A filter without a column text throws
  // agent::ToolFailure; an unknown operator or function, or a countWhere
  // without columns, throws ToolsOfficeError.
  static SpreadsheetQuery parse(const core::JSONValue& arguments);
  // The answer text (a small table and the lines around it).
  std::string run(const SheetTable& table) const;
};

// One condition on one cell.
bool cellMatches(const CellValue& cell, const std::string& op, const core::JSONValue* value);
// An aggregate over cells; nothing when it has no value.
std::optional<double> aggregateValue(const std::string& fn, const std::vector<CellValue>& cells);

}  // namespace corvane::office
