#pragma once

// The legacy binary workbook branch of the spreadsheet reader.

#include <string_view>
#include <utility>
#include <vector>

#include "corvane/core/bytes.h"
#include "corvane/documents/spreadsheet_reader.h"

namespace corvane::documents::SpreadsheetReader {

bool isLegacyWorkbook(core::ByteView bytes) noexcept;
std::vector<Sheet> readLegacyWorkbook(core::ByteView bytes, ExtractionBudget* budget);
// Narrows a sheet's declared range to its stored cells.
void settleSheetRange(Sheet& sheet);

}  // namespace corvane::documents::SpreadsheetReader
