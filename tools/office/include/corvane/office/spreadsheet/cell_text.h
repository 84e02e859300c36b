#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/office/formulas/cell_value.h"

namespace corvane::office {

// The number in a cell, also when typed as text in Dutch or English
// notation, grouped or as a percentage. Unlike the formula engine's
// numberValue, which reads "1.234" as 1.234, a lone point before three
// digits is read here as Dutch digit grouping: "1.234" is 1234. Queries and
// sheet reading see what a Dutch user typed; formulas keep their own rule.
std::optional<double> cellNumber(const CellValue& value);

// Whether a number format of an xlsx workbook shows a date or a time.
bool isDateNumberFormat(std::int64_t id, const std::map<std::int64_t, std::string>& customFormats);

// The field delimiter of a CSV file from its first line: ',', ';', '\t' or '|'.
char csvDelimiter(std::string_view firstLine);

// Trims white space and line breaks (Unicode) at both ends.
std::string_view trimmedText(std::string_view text);

}  // namespace corvane::office
