// Speed of the spreadsheet engine, each figure beside a peer doing the same
// work on the same input:
//
//   Office/write/10000x200/ours   createWorkbook of one sheet of 10,000 rows by
//                                 200 cells (numbers and texts)
//   Office/write/10000x200/peer   libxlsxwriter writing the same cells to a file
//   Office/recalc/10000x20/ours   FormulaEvaluator over 10,000 rows of 20
//                                 formulas each, one of them a running total
//   Office/recalc/10000x20/peer   LibreOffice's calculateAll() on the same
//                                 cells, written as a workbook and opened in a
//                                 headless office through its Python bridge;
//                                 only the calculateAll() call is timed
//   Office/read/100000/ours       loadSheetTable of a workbook of 100,000 rows
//                                 (the header and 99,999 data rows: the most a
//                                 table may hold)
//   Office/read/100000/peer       openpyxl (read-only mode) walking the same
//                                 workbook's rows, in a python3 child process
//                                 (its start-up time included)
//
// The recalculation peer is skipped when LibreOffice or python3-uno is
// missing. The 100,000-row workbook is written by libxlsxwriter into $TMPDIR at start
// and removed at exit.

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "corvane/office/formulas/formula_evaluator.h"
#include "corvane/office/spreadsheet/sheet_reading.h"
#include "corvane/office/spreadsheet/workbook_writer.h"

namespace {

using namespace corvane::office;

// 10,000 rows by 200 columns makes 2,000,000 cells per workbook. The benchmark names repeat these
// sizes as text and must be changed along with them.
constexpr int kRows = 10000;
constexpr int kColumns = 200;

std::filesystem::path tempPath(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  return std::filesystem::path(dir != nullptr ? dir : "/tmp") / name;
}

// These three functions define the cells for both writers, which keeps the two workloads the same.
// Row 3, column 2 gives 3 * 0.5 + 2 = 3.5.
double numberAt(int r, int c) { return r * 0.5 + c; }
// One cell in four is text, 50 in each row of 200. Adding r shifts the pattern by one column per
// row, so texts and numbers mix within columns too.
bool textAt(int r, int c) { return (r + c) % 4 == 0; }
std::string textOf(int r, int c) { return "tekst " + std::to_string(r) + "-" + std::to_string(c); }

// Built on the first call and kept for the whole process. The benchmark calls it before its loop,
// so the building time is not measured.
const std::vector<InputSheet>& writeInput() {
  static const std::vector<InputSheet> sheets = [] {
    InputSheet sheet{"Blad1", {}};
    sheet.rows.resize(kRows);
    for (int r = 0; r < kRows; ++r) {
      sheet.rows[r].reserve(kColumns);
      for (int c = 0; c < kColumns; ++c)
        sheet.rows[r].push_back(textAt(r, c) ? InputCell::ofValue(CellValue::string(textOf(r, c)))
                                             : InputCell::ofValue(CellValue::number(numberAt(r, c))));
    }
    return std::vector<InputSheet>{sheet};
  }();
  return sheets;
}

void writeOurs(benchmark::State& state) {
  const auto& input = writeInput();
  for (auto _ : state) {
    auto result = createWorkbook(input, "1565C0");
    // Keeps the compiler from dropping the work because its result is otherwise unused.
    benchmark::DoNotOptimize(result.bytes.data());
  }
}

void writePeer(benchmark::State& state) {
  const std::string path = tempPath("office-bench-peer.xlsx").string();
  for (auto _ : state) {
    // The workbook is made anew in each round, because workbook_close writes the file and frees
    // the workbook with its sheets.
    lxw_workbook* workbook = workbook_new(path.c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Blad1");
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c) {
        if (textAt(r, c)) worksheet_write_string(sheet, r, c, textOf(r, c).c_str(), nullptr);
        else worksheet_write_number(sheet, r, c, numberAt(r, c), nullptr);
      }
    workbook_close(workbook);
  }
  std::filesystem::remove(path);
}

// Column A holds numbers, B to T hold 19 formulas per row and U holds one more, so 10,000 rows
// give 200,000 formulas. U builds on the row above: U3 is U2+A3, or 1 + 2 + 3 = 6. That makes a
// chain 10,000 cells long, which an evaluator has to follow from top to bottom.
const WorkbookSheets& recalcInput() {
  static const WorkbookSheets sheets = [] {
    SheetCellMap cells;
    for (int r = 1; r <= 10000; ++r) {
      const std::string row = std::to_string(r);
      cells["A" + row] = SheetCell{CellValue::number(r % 97), std::nullopt};
      for (int c = 2; c <= 20; ++c) {
        const std::string left = columnLetters(c - 1) + row;
        // Each formula needs its left neighbour. In row 5, A is 5, B is A5+1 = 6, C is B5*2-A5 = 7
        // and D is C5+1 = 8.
        cells[columnLetters(c) + row] = SheetCell{CellValue(), (c % 3 == 0 ? left + "*2-A" + row : left + "+1")};
      }
      // The running total of column A.
      cells["U" + row] = SheetCell{CellValue(), r == 1 ? std::string("A1") : "U" + std::to_string(r - 1) + "+A" + row};
    }
    return WorkbookSheets{{"Blad1", std::move(cells)}};
  }();
  return sheets;
}

void recalcOurs(benchmark::State& state) {
  const auto& input = recalcInput();
  for (auto _ : state) {
    auto results = FormulaEvaluator::evaluateWorkbook(input);
    // Counts the results, so a run that left formulas out is reported as an error and not as a
    // fast time.
    if (results.size() != 200000) state.SkipWithError("not every formula was computed");
    benchmark::DoNotOptimize(results.size());
  }
}

// Rebuilds the cells of recalcInput as rows instead of a map. The formulas must stay the same in
// both places, or the two figures no longer compare the same work.
void recalcPeer(benchmark::State& state) {
  InputSheet sheet{"Blad1", {}};
  for (int r = 1; r <= 10000; ++r) {
    const std::string row = std::to_string(r);
    // Position in the row decides the column: the number comes first for A, then B to T, and the
    // running total last for U.
    std::vector<InputCell> cells{InputCell::ofValue(CellValue::number(r % 97))};
    for (int c = 2; c <= 20; ++c) {
      const std::string left = columnLetters(c - 1) + row;
      cells.push_back(InputCell::ofFormula(c % 3 == 0 ? left + "*2-A" + row : left + "+1"));
    }
    cells.push_back(InputCell::ofFormula(r == 1 ? std::string("A1") : "U" + std::to_string(r - 1) + "+A" + row));
    sheet.rows.push_back(std::move(cells));
  }
  const auto path = tempPath("office-bench-recalc.xlsx");
  {
    // The block closes the stream, so the whole workbook is on disk before the script opens it.
    std::ofstream out(path, std::ios::binary);
    out << createWorkbook({sheet}, "1565C0").bytes;
  }
  // The script path is a macro that the build must define as a string. Error output is discarded,
  // so a failing script is noticed by its missing output line.
  const std::string command = std::string("/usr/bin/python3 ") + OFFICE_BENCH_LIBREOFFICE_SCRIPT + " --time-only '" + path.string() +
                              "' 2>/dev/null";
  for (auto _ : state) {
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[64] = {};
    // Succeeds only if the child printed something. The pipe is closed afterwards in both cases,
    // which also waits for the child to end.
    const bool ok = pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr;
    if (pipe != nullptr) pclose(pipe);
    if (!ok) {
      state.SkipWithError("LibreOffice with python3-uno is not available");
      break;
    }
    // The script's first line is read as a number of seconds and reported as the time of this
    // round. Starting the office and opening the file therefore stay out of the figure.
    state.SetIterationTime(std::strtod(buffer, nullptr));
  }
  std::filesystem::remove(path);
}

// Written once per process, removed at exit.
class ReadFixture {
 public:
  // Writes the workbook and then reads it back into memory, so one benchmark can use the bytes and
  // the other the path.
  ReadFixture() : path_(tempPath("office-bench-read-100k.xlsx")) {
    lxw_workbook* workbook = workbook_new(path_.string().c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Blad1");
    const char* headers[] = {"Naam", "Klas", "Cijfer", "Punten", "Datum", "Opmerking"};
    for (int c = 0; c < 6; ++c) worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), headers[c], nullptr);
    // Row 0 holds the headers and the loop fills rows 1 to 99,999, which gives 100,000 rows in
    // all.
    for (int r = 1; r < 100000; ++r) {
      worksheet_write_string(sheet, r, 0, ("leerling " + std::to_string(r)).c_str(), nullptr);
      worksheet_write_string(sheet, r, 1, r % 2 == 0 ? "7A" : "7B", nullptr);
      // Runs from 1.0 to 10.0 in steps of 0.1: a remainder of 0 gives 1.0 and a remainder of 90
      // gives 10.0.
      worksheet_write_number(sheet, r, 2, (r % 91) / 10.0 + 1, nullptr);
      worksheet_write_number(sheet, r, 3, r % 1000, nullptr);
      worksheet_write_number(sheet, r, 4, 45000 + r % 365, nullptr);
      worksheet_write_string(sheet, r, 5, "ok", nullptr);
    }
    workbook_close(workbook);
    // Has to follow workbook_close, which is what writes the file.
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    bytes_ = s.str();
  }
  ~ReadFixture() {
    std::error_code ec;
    // The form with an error code does not throw on a failed removal, which matters in a
    // destructor.
    std::filesystem::remove(path_, ec);
  }
  const std::string& bytes() const { return bytes_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::string bytes_;
};

// The first caller pays for writing the file, before its timing loop starts. Both read benchmarks
// share the one fixture, and its destructor runs at process exit.
const ReadFixture& readFixture() {
  static const ReadFixture fixture;
  return fixture;
}

void readOurs(benchmark::State& state) {
  const auto& fixture = readFixture();
  for (auto _ : state) {
    auto table = loadSheetTable(fixture.bytes(), ".xlsx");
    // One fewer than the rows in the file, because the header is not counted among the data rows.
    if (table.rows.size() != 99999) state.SkipWithError("wrong row count");
    benchmark::DoNotOptimize(table.rows.data());
  }
}

void readPeer(benchmark::State& state) {
  const auto& fixture = readFixture();
  // The Python program stands in double quotes for the shell with real line breaks inside, so it
  // must contain no double quotes of its own. The path follows as its first argument.
  const std::string command =
      "/usr/bin/python3 -c \"import openpyxl,sys\nwb=openpyxl.load_workbook(sys.argv[1], read_only=True)\nn=0\nfor row in "
      "wb.active.iter_rows(values_only=True): n+=1\nprint(n)\" '" +
      fixture.path().string() + "'";
  for (auto _ : state) {
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[64] = {};
    const bool ok = pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr;
    if (pipe != nullptr) pclose(pipe);
    // fgets keeps the line break, so it is part of the expected text. The count is 100000 here
    // because openpyxl walks the header row too.
    if (!ok || std::string(buffer) != "100000\n") state.SkipWithError("openpyxl did not read the workbook");
  }
}

// Wall-clock time is used because CPU time of this process would miss work done in a child
// process, as in the openpyxl run.
BENCHMARK(writeOurs)->Name("Office/write/10000x200/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(writePeer)->Name("Office/write/10000x200/peer")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(recalcOurs)->Name("Office/recalc/10000x20/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
// UseManualTime belongs with the SetIterationTime call in the function. The fixed three rounds
// limit how often an office is started.
BENCHMARK(recalcPeer)->Name("Office/recalc/10000x20/peer")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(readOurs)->Name("Office/read/100000/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(readPeer)->Name("Office/read/100000/peer")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
