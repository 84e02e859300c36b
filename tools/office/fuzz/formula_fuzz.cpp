// Arbitrary text as the cells of a workbook, one cell per line: a line
// starting with "=" is a formula, others a number, a boolean or a text; a
// line "--" starts the next sheet ("Blad 2", then "Blad3"). Each line is
// placed down column A, and with a leading "B7:" at that cell instead.
//
// Every formula is tokenized; for ASCII formulas the hand-written scanner
// must cut it exactly as the token pattern does (the same tokens, or the
// same refusal). Evaluating the workbook, under a small work bound, must
// end with results and never throw, crash or run away.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../src/formulas/formula_tokenizer.h"
#include "corvane/office/formulas/formula_evaluator.h"

namespace {

using corvane::office::CellValue;
using corvane::office::FormulaToken;
using corvane::office::SheetCell;
using corvane::office::SheetCellMap;
using corvane::office::Unsupported;
using corvane::office::WorkbookSheets;

std::optional<std::vector<FormulaToken>> tokensOf(std::vector<FormulaToken> (*tokenizer)(std::string_view),
                                                  std::string_view formula) {
  try {
    return tokenizer(formula);
  } catch (const Unsupported&) {
    return std::nullopt;
  }
}

bool isAscii(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

void checkTokenizers(std::string_view formula) {
  if (!formula.empty() && formula.front() == '=') formula.remove_prefix(1);
  const auto reference = tokensOf(&corvane::office::formula_tokens::withPattern, formula);
  if (!isAscii(formula)) return;
  const auto fast = tokensOf(&corvane::office::formula_tokens::withAsciiScanner, formula);
  if (fast.has_value() != reference.has_value() || (fast && *fast != *reference)) {
    std::fprintf(stderr, "formula_fuzz: the scanner and the pattern disagree on [%.*s]\n",
                 static_cast<int>(formula.size()), formula.data());
    std::abort();
  }
}

// "B7:" at the start of a line: the cell it goes to.
std::optional<std::string> placement(std::string_view& line) {
  std::size_t i = 0;
  while (i < line.size() && i < 3 && line[i] >= 'A' && line[i] <= 'Z') ++i;
  const std::size_t letters = i;
  while (i < line.size() && i < letters + 7 && line[i] >= '0' && line[i] <= '9') ++i;
  if (letters == 0 || i == letters || i >= line.size() || line[i] != ':' || line[letters] == '0') return std::nullopt;
  // Only references a sheet can hold: the readers never give others.
  if (corvane::office::columnNumber(line.substr(0, letters)) > corvane::office::kMaxColumn ||
      std::stol(std::string(line.substr(letters, i - letters))) > corvane::office::kMaxRow)
    return std::nullopt;
  std::string reference(line.substr(0, i));
  line.remove_prefix(i + 1);
  return reference;
}

CellValue valueOf(std::string_view line) {
  if (line == "TRUE") return CellValue::boolean(true);
  if (line == "FALSE") return CellValue::boolean(false);
  if (!line.empty() && line.size() < 40) {
    const std::string text(line);
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    if (end == text.c_str() + text.size()) return CellValue::number(number);
  }
  return CellValue::string(std::string(line));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  static const char* const kSheetNames[] = {"Blad1", "Blad 2", "Blad3"};
  WorkbookSheets sheets = {{kSheetNames[0], SheetCellMap()}};
  std::size_t row = 0;
  std::size_t start = 0;
  while (start <= input.size()) {
    std::size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    std::string_view line = input.substr(start, end - start);
    start = end + 1;
    if (line == "--") {
      if (sheets.size() == 3) break;
      sheets.emplace_back(kSheetNames[sheets.size()], SheetCellMap());
      row = 0;
      continue;
    }
    const auto placed = placement(line);
    const std::string reference = placed ? *placed : "A" + std::to_string(++row);
    SheetCell cell;
    if (!line.empty() && line.front() == '=') {
      checkTokenizers(line);
      cell.formula = std::string(line);
    } else {
      cell.value = valueOf(line);
    }
    sheets.back().second[reference] = std::move(cell);
  }

  corvane::office::EvaluationLimits limits;
  limits.maxCellVisits = 100'000;
  (void)corvane::office::FormulaEvaluator::evaluateWorkbook(sheets, limits);
  return 0;
}
