// Arbitrary bytes as a sheet the spreadsheet tools query: the first byte
// picks the format (0 a workbook, 1 an OpenDocument spreadsheet, 2 comma or
// semicolon separated text, 3 tab separated text) and, from its next bits,
// whether the sheet is asked for by name; the rest is the file. Reading it
// into a table ends in a table or an error the tool can show, never a
// crash, and every row of the table is exactly as wide as its headers.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/core/error.h"
#include "corvane/office/spreadsheet/sheet_reading.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static constexpr std::string_view kExtensions[] = {".xlsx", ".ods", ".csv", ".tsv"};
  const std::string_view extension = kExtensions[data[0] & 3];
  std::optional<std::string> sheet;
  if (data[0] & 4) sheet = (data[0] & 8) ? "Blad2" : "Uitgaven";
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    const corvane::office::SheetTable table = corvane::office::loadSheetTable(bytes, extension, sheet);
    for (const auto& row : table.rows)
      if (row.size() != table.headers.size()) std::abort();
  } catch (const corvane::Error&) {
  }
  return 0;
}
