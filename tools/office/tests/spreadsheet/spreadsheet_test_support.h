#pragma once

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <ostream>
#include <string>

#include "../office_test_files.h"
#include "corvane/office/formulas/cell_value.h"
#include "corvane/office/package/zip_package.h"
#include "corvane/office/spreadsheet/workbook_writer.h"
#include "corvane/office/tools_office_error.h"

namespace corvane::office {
// Readable cell values in test failures.
inline void PrintTo(const CellValue& v, std::ostream* os) {
  switch (v.kind()) {
    case CellValue::Kind::number: *os << spreadsheetNumberText(v.numberPayload()); break;
    case CellValue::Kind::string: *os << '"' << v.stringPayload() << '"'; break;
    case CellValue::Kind::boolean: *os << (v.boolPayload() ? "TRUE" : "FALSE"); break;
    case CellValue::Kind::null: *os << "null"; break;
  }
}
}  // namespace corvane::office

namespace corvane::office::testing {

// Cell values, short for the tables of cases.
inline CellValue n(double v) { return CellValue::number(v); }
inline CellValue s(std::string v) { return CellValue::string(std::move(v)); }
inline CellValue b(bool v) { return CellValue::boolean(v); }

// Cells given to the workbook writer.
inline InputCell inputNumber(double v) { return InputCell::ofValue(CellValue::number(v)); }
inline InputCell inputText(std::string t) { return InputCell::ofValue(CellValue::string(std::move(t))); }

// The message of the office error the call throws; "(no error)" when it
// throws none.
std::string failure(auto&& call) {
  try {
    call();
  } catch (const ToolsOfficeError& e) {
    return e.message();
  } catch (const ZipPackage::ZipError& e) {
    return e.message();
  }
  return "(no error)";
}

// A file in the temp folder, removed when the object goes.
class TempFile {
 public:
  explicit TempFile(const std::string& extension) {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("office-test-" + std::to_string(rd()) + std::to_string(rd()) + extension);
  }
  ~TempFile() {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  void write(const std::string& bytes) const {
    std::ofstream out(path_, std::ios::binary);
    out << bytes;
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string dataPath(const std::string& name) { return std::string(OFFICE_TEST_DATA) + "/" + name; }

// The cell listing of tests/spreadsheet/data/cached_values.py for a workbook.
// What a shell command of the test's own making printed on its standard
// output; "" when it could not start.
inline std::string commandOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    pclose(pipe);
  }
  return out;
}

inline std::string openpyxlCachedValues(const std::string& bytes) {
  TempFile file(".xlsx");
  file.write(bytes);
  return commandOutput("/usr/bin/python3 " + dataPath("cached_values.py") + " '" + file.path().string() + "' 2>&1");
}

}  // namespace corvane::office::testing
