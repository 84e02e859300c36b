// Arbitrary bytes as a file the inspector previews without the office
// suite. The first byte picks the name it has (a .docx, .pptx, .xlsx, .csv
// or .tsv file); the rest is the file. Drawn to pages by our renderers or
// read into a bounded table, or the reader's or renderer's error, never a
// crash; a table stays within the preview's bounds, every row as wide as
// its sheet's others.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "corvane/core/error.h"
#include "corvane/office/renderers/office_preview.h"

namespace {

const std::filesystem::path& folder() {
  static const std::filesystem::path path = [] {
    std::error_code ignored;
    auto made = std::filesystem::temp_directory_path(ignored) / ("corvane-preview-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(made, ignored);
    return made;
  }();
  return path;
}

void checkTable(const corvane::office::PreviewWorkbook& workbook) {
  namespace preview = corvane::office::OfficePreview;
  if (workbook.sheets.size() > preview::maxSheets) std::abort();
  for (const auto& sheet : workbook.sheets) {
    if (sheet.rows.size() > preview::maxRows) std::abort();
    for (const auto& row : sheet.rows)
      if (row.size() > preview::maxColumns || row.size() != sheet.rows.front().size()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static constexpr std::string_view kNames[] = {"file.docx", "file.pptx", "file.xlsx", "file.csv",
                                                "file.tsv",  "file.docx", "file.pptx", "file.xlsx"};
  const std::filesystem::path file = folder() / std::string(kNames[data[0] & 7]);
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  namespace preview = corvane::office::OfficePreview;
  try {
    if (const auto workbook = preview::workbook(file)) checkTable(*workbook);
  } catch (const corvane::Error&) {
  }
  try {
    if (const auto pdf = preview::pdf(file); pdf && !pdf->starts_with("%PDF")) std::abort();
  } catch (const corvane::Error&) {
  }
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  return 0;
}
