// The XLSX package reader, and the sheet model both workbook readers fill.

#include "corvane/documents/spreadsheet_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <set>

#include "corvane/documents/office_package.h"
#include "corvane/documents/zip_archive.h"
#include "legacy_workbook.h"
#include "readers.h"
#include "text_util.h"

namespace corvane::documents::SpreadsheetReader {

// False means only that the budget refused the cell. A position outside the sheet limits is
// dropped but still reported as true, so one stray reference doesn't stop a reader that ends on
// false.
bool Sheet::setCell(std::int64_t row, std::int64_t column, Cell value, ExtractionBudget* budget) {
  if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns) return true;
  auto& columns = cells[row];
  auto it = columns.find(column);
  if (it != columns.end()) {
    it->second = std::move(value);
    return true;
  }
  if (budget != nullptr) {
    // A text longer than what is left keeps its beginning.
    auto* s = std::get_if<std::string>(&value);
    // The cell is taken before the text, so a refused cell uses up none of the text allowance.
    if (!budget->takeCells() || (s != nullptr && !budget->takeTextPrefix(*s))) {
      // cells[row] above creates the row when it is missing. If its first cell is refused, the
      // empty row is removed again.
      if (columns.empty()) cells.erase(row);
      return false;
    }
  }
  columns.emplace(column, std::move(value));
  return true;
}

// Looks up with find instead of operator[], so asking for a missing cell adds no empty row. The
// pointer refers to the sheet's own storage, and null means that nothing is stored there.
const Cell* Sheet::cell(std::int64_t row, std::int64_t column) const {
  auto r = cells.find(row);
  if (r == cells.end()) return nullptr;
  auto c = r->second.find(column);
  return c == r->second.end() ? nullptr : &c->second;
}

// Both ends are inclusive, and a sheet without cells gives no range. Cells at row 2, column 5 and
// row 4, column 1 give rows 2 to 4 and columns 1 to 5.
std::optional<CellRange> Sheet::boundingRange() const {
  std::optional<CellRange> out;
  for (const auto& [row, columns] : cells) {
    if (columns.empty()) continue;
    // The columns of a row are kept in key order, so the first and last keys are its extremes and
    // the cells between need no visit.
    const std::int64_t first = columns.begin()->first;
    const std::int64_t last = columns.rbegin()->first;
    if (!out) {
      out = CellRange{row, first, row, last};
    } else {
      out->startRow = std::min(out->startRow, row);
      out->endRow = std::max(out->endRow, row);
      out->startColumn = std::min(out->startColumn, first);
      out->endColumn = std::max(out->endColumn, last);
    }
  }
  return out;
}

// Returns a zero-based row and column, in that order. Letters count in base 26 with A as 1, so
// AB12 gives 1 * 26 + 2 = 28 and becomes row 11, column 27. Lower case is accepted and dollar
// signs are skipped.
std::optional<std::pair<std::int64_t, std::int64_t>> parseCellReference(std::string_view text) {
  std::int64_t column = 0;
  std::string digits;
  for (char raw : text) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(raw)));
    if (c == '$') continue;
    if (c >= 'A' && c <= 'Z') {
      // Letters must come before the digits, so A1B is refused.
      if (!digits.empty()) return std::nullopt;
      column = column * 26 + (c - 'A' + 1);
      // Keeps the next multiplication by 26 far from overflow. Whether the column fits a sheet is
      // decided later, in setCell.
      if (column > 1'000'000'000) return std::nullopt;
      continue;
    }
    if (c >= '0' && c <= '9') {
      digits.push_back(c);
      // Twelve digits fit easily in 64 bits, so std::stoll below can't throw for its range.
      if (digits.size() > 12) return std::nullopt;
      continue;
    }
    return std::nullopt;
  }
  if (column == 0 || digits.empty()) return std::nullopt;
  const std::int64_t row = std::stoll(digits);
  if (row < 1) return std::nullopt;
  return std::make_pair(row - 1, column - 1);
}

// Accepts corners in any order: C5:A2 becomes rows 1 to 4 and columns 0 to 2. Empty pieces are
// skipped and pieces after the second are ignored.
std::optional<CellRange> parseRange(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t colon = text.find(':', start);
    const std::size_t end = colon == std::string_view::npos ? text.size() : colon;
    if (end > start) pieces.push_back(text.substr(start, end - start));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  if (pieces.empty()) return std::nullopt;
  const auto a = parseCellReference(pieces[0]);
  if (!a) return std::nullopt;
  const auto b = pieces.size() > 1 ? parseCellReference(pieces[1]) : std::nullopt;
  // A single reference, or one with an unreadable second corner, stands for a range of one cell.
  if (!b) return CellRange{a->first, a->second, a->first, a->second};
  return CellRange{std::min(a->first, b->first), std::min(a->second, b->second), std::max(a->first, b->first),
                   std::max(a->second, b->second)};
}

namespace {

// The text must match exactly, including case. Unknown text gets 42, the same code as #N/A, so an
// error cell remains an error.
std::uint8_t errorCodeOf(std::string_view text) {
  static const std::pair<std::string_view, std::uint8_t> kCodes[] = {
      {"#NULL!", 0}, {"#DIV/0!", 7}, {"#VALUE!", 15}, {"#REF!", 23}, {"#NAME?", 29}, {"#NUM!", 36}, {"#N/A", 42},
      {"#GETTING_DATA", 43}};
  for (const auto& [t, c] : kCodes)
    if (t == text) return c;
  return 42;
}

std::optional<double> parseNumber(std::string_view raw) {
  std::string_view t = text::trimBlanks(raw);
  if (t.empty()) return std::nullopt;
  // std::from_chars doesn't accept a leading plus sign, so it is removed first.
  if (t.front() == '+') t.remove_prefix(1);
  double v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // The whole text has to be used up: 12abc gives nothing rather than 12. A value out of range
  // gives nothing too.
  if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return v;
}

// Unlike parseNumber this trims no blanks, so an index or row number with a space around it is
// refused.
std::optional<std::int64_t> parseInteger(std::string_view t) {
  if (t.empty()) return std::nullopt;
  if (t.front() == '+') t.remove_prefix(1);
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return v;
}

// A direct text child wins. Otherwise the texts of the formatted runs are joined in document
// order, and text under other children is left out.
std::string stringItemText(const XmlElement& item) {
  if (const auto* t = item.firstChild("t")) return t->text();
  std::string out;
  for (const auto* r : item.childElements("r"))
    if (const auto* t = r->firstChild("t")) t->appendText(out);
  return out;
}

// A declared area is a claim; the stored cells are the truth. The range is
// the declared one narrowed to the cells, so a sheet declaring A1:XFD1048576
// around three cells yields three cells' worth of rows.
void settleRange(Sheet& sheet) {
  const auto bounds = sheet.boundingRange();
  // Without cells a declared area means nothing, so it is dropped.
  if (!bounds) {
    sheet.range.reset();
    return;
  }
  if (!sheet.range || sheet.range->endRow < sheet.range->startRow ||
      sheet.range->endColumn - sheet.range->startColumn > kMaxColumns) {
    sheet.range = bounds;
    return;
  }
  // Takes the overlap of both ranges. Declared A1:C3 with cells in B2:D9 gives B2:C3; the cells
  // outside it stay stored, and only the range omits them.
  CellRange r{std::max(sheet.range->startRow, bounds->startRow), std::max(sheet.range->startColumn, bounds->startColumn),
              std::min(sheet.range->endRow, bounds->endRow), std::min(sheet.range->endColumn, bounds->endColumn)};
  // When the declared area misses the cells entirely there is no overlap, and the cells' own
  // bounds are used.
  if (r.startRow > r.endRow || r.startColumn > r.endColumn) r = *bounds;
  sheet.range = r;
}

// One <row> of a worksheet's sheetData; false once the budget is spent.
class WorksheetRows {
 public:
  WorksheetRows(const std::vector<std::string>& shared, Sheet& sheet, ExtractionBudget* budget)
      : shared_(shared), sheet_(sheet), budget_(budget) {}

  // Must be called in document order, because a row without a number is placed after the previous
  // one.
  bool row(const XmlElement& row) {
    // Counts the row elements seen, not their row numbers, so a few rows far down the sheet don't
    // reach the limit. The budget is told that content was left out.
    if (++processed_ > 200'000) {
      if (budget_ != nullptr) budget_->noteDropped();
      return false;
    }
    const auto r = parseInteger(row.attribute("r").value_or(""));
    // Row numbers in the file start at 1. A first row without a number moves rowIndex_ from -1 to
    // 0.
    rowIndex_ = r ? *r - 1 : rowIndex_ + 1;
    std::int64_t column = 0;
    for (const auto* c : row.childElements("c")) {
      std::int64_t cellRow = rowIndex_;
      std::int64_t cellColumn = column;
      // A readable reference on the cell overrides both the row and the running column. An
      // unreadable one leaves the cell at its position in sequence.
      if (const auto ref = c->attribute("r")) {
        if (const auto parsed = parseCellReference(*ref)) {
          cellRow = parsed->first;
          cellColumn = parsed->second;
        }
      }
      // A cell without a reference follows its predecessor: after C1, which is column 2, the next
      // one lands in column 3.
      column = cellColumn + 1;
      const std::string type = c->attribute("t").value_or("n");
      const auto* v = c->firstChild("v");
      const std::optional<std::string> value = v != nullptr ? std::optional(v->text()) : std::nullopt;
      std::optional<Cell> cell;
      if (type == "s") {
        if (value) {
          const auto i = parseInteger(*value);
          // An index outside the shared table leaves the cell unset instead of reading past the
          // end.
          if (i && *i >= 0 && static_cast<std::size_t>(*i) < shared_.size()) cell = shared_[static_cast<std::size_t>(*i)];
        }
      } else if (type == "inlineStr") {
        if (const auto* is = c->firstChild("is")) cell = stringItemText(*is);
      } else if (type == "str" || type == "d") {
        if (value) cell = *value;
      } else if (type == "b") {
        if (value) cell = (*value == "1" || text::toLowerASCII(*value) == "true");
      } else if (type == "e") {
        if (value) cell = ErrorCode{errorCodeOf(*value)};
      } else if (value) {
        // A date stays the serial number it is stored as: its text
        // would depend on a number format and the workbook's date system.
        if (const auto n = parseNumber(*value)) cell = *n;
      }
      // A cell without a usable value is skipped and the row goes on. A refusal by the budget ends
      // the reading of the sheet.
      if (cell && !sheet_.setCell(cellRow, cellColumn, std::move(*cell), budget_)) return false;
    }
    return true;
  }

 private:
  // The shared strings and the sheet are held by reference and must outlive this object.
  const std::vector<std::string>& shared_;
  Sheet& sheet_;
  ExtractionBudget* budget_;
  std::int64_t rowIndex_ = -1;
  std::size_t processed_ = 0;
};

// A worksheet part, its rows read one at a time as the parser closes each:
// the part's tree never holds more than one row.
void readWorksheet(const ZipArchive& archive, const ZipArchive::Entry& part, const std::vector<std::string>& shared,
                   Sheet& sheet, ExtractionBudget* budget) {
  WorksheetRows rows(shared, sheet, budget);
  // The callback fills the sheet while parsePart is still running, so the cells are stored before
  // the document is returned.
  const XmlStream stream{"sheetData", "row", [&](const XmlElement& row) { return rows.row(row); }};
  const auto doc = OfficePackage::parsePart(archive, part, budget, &stream);
  if (doc.root() == nullptr) return;
  // This is only the declared area. The caller has to settle it against the stored cells
  // afterwards.
  if (const auto* dim = doc.root()->firstChild("dimension")) sheet.range = parseRange(dim->attribute("ref").value_or(""));
}

// The shared strings are read before the worksheets because their cells refer to them by index.
std::vector<Sheet> readPackage(core::ByteView bytes, ExtractionBudget* budget, std::int64_t inflateBudget) {
  const ZipArchive archive(bytes, inflateBudget);
  const auto* workbookEntry = archive.entry("xl/workbook.xml");
  if (workbookEntry == nullptr) {
    throw LocalDocumentError("Deze Excel-werkmap kan niet worden geopend: xl/workbook.xml ontbreekt.",
                             LocalDocumentErrorCode::unreadable);
  }
  const auto workbook = OfficePackage::parsePart(archive, *workbookEntry);
  const auto rels = OfficePackage::relationships(archive, "xl/workbook.xml");
  std::vector<std::string> shared;
  if (const auto* entry = archive.entry("xl/sharedStrings.xml")) {
    try {
      const XmlStream strings{"sst", "si", [&](const XmlElement& si) {
                                shared.push_back(stringItemText(si));
                                return true;
                              }};
      (void)xmlDocumentFromData(archive.data(*entry), nullptr, &strings);
    } catch (const Error&) {
      // A half-read table is discarded, so a broken string part costs the cells that refer to it
      // and not the whole workbook.
      shared.clear();
    }
  }
  std::vector<Sheet> sheets;
  if (const auto* list = workbook.root()->firstChild("sheets")) {
    for (const auto* element : list->childElements("sheet")) {
      Sheet sheet;
      // A sheet without a name is numbered by its place in the list, so the third one becomes
      // Blad3.
      sheet.name = element->attribute("name").value_or("Blad" + std::to_string(sheets.size() + 1));
      // The worksheet is found through its relationship id, then the target path, then the archive
      // entry. If a link is missing, the sheet stays in the list without cells.
      if (const auto rid = element->attribute("id", "r")) {
        if (auto it = rels.find(*rid); it != rels.end()) {
          if (const auto* part = archive.entry(it->second)) readWorksheet(archive, *part, shared, sheet, budget);
        }
      }
      settleRange(sheet);
      sheets.push_back(std::move(sheet));
      // Checked after the sheet is added, so the sheet on which the budget ran out is still
      // returned with what was read.
      if (budget != nullptr && (budget->exhausted() || budget->elementsExhausted())) break;
    }
  }
  return sheets;
}

}  // namespace

// Makes the settling step available outside this file, where settleRange itself can't be reached.
void settleSheetRange(Sheet& sheet) { settleRange(sheet); }

// The format is chosen from the bytes themselves. The inflate budget applies only to the zip
// package.
std::vector<Sheet> readWorkbook(core::ByteView bytes, ExtractionBudget* budget, std::int64_t inflateBudget) {
  if (ZipArchive::looksLikeZip(bytes)) return readPackage(bytes, budget, inflateBudget);
  if (isLegacyWorkbook(bytes)) return readLegacyWorkbook(bytes, budget);
  throw LocalDocumentError("Deze Excel-werkmap kan niet worden geopend: onbekend bestandsformaat.",
                           LocalDocumentErrorCode::unreadable);
}

std::string serialDateText(double serial, bool date1904, bool hasDate, bool hasTime) {
  // Whole seconds, rounded, so 0.99999999 of a day is midnight of the next.
  const double totalSeconds = std::round(serial * 86400.0);
  // Rounding down keeps the seconds between 0 and 86399 for negative serials too. Serial 1.5 is
  // 129600 seconds, so day 1 and 43200 seconds, written as 1900-01-01 12:00:00.
  std::int64_t days = static_cast<std::int64_t>(std::floor(totalSeconds / 86400.0));
  std::int64_t seconds = static_cast<std::int64_t>(totalSeconds) - days * 86400;
  char buffer[64];
  std::string out;
  // With neither part requested, the date is written.
  if (hasDate || !hasTime) {
    int y = 0;
    unsigned m = 0;
    unsigned d = 0;
    // The two offsets below meet around this day: day 59 with 25568 gives 1900-02-28, and day 61
    // with 25569 gives 1900-03-01.
    if (!date1904 && days == 60) {
      // The 1900 system counts a 29 February 1900 that never was.
      y = 1900;
      m = 2;
      d = 29;
    } else {
      // Days since 1970-01-01 from the system's epoch.
      std::int64_t z = date1904 ? days - 24107 : days - (days > 60 ? 25569 : 25568);
      // Civil date from days (Howard Hinnant's algorithm).
      z += 719468;
      // An era is 400 years, or 146097 days. Integer division rounds toward zero, so negative
      // values are shifted first to round down.
      const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
      const auto doe = static_cast<unsigned>(z - era * 146097);
      const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
      const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
      // Months are counted from March, which puts the leap day at the end of the counted year.
      // Values 10 and 11 are January and February, which is why the year goes up by one for them
      // below.
      const unsigned mp = (5 * doy + 2) / 153;
      d = doy - (153 * mp + 2) / 5 + 1;
      m = mp < 10 ? mp + 3 : mp - 9;
      y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0));
    }
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", y, m, d);
    out = buffer;
  }
  // Midnight is left out after a date, but a time on its own is written even as 00:00:00.
  if (hasTime && (seconds != 0 || !hasDate)) {
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>((seconds / 60) % 60), static_cast<long long>(seconds % 60));
    if (!out.empty()) out += " ";
    out += buffer;
  }
  return out;
}

}  // namespace corvane::documents::SpreadsheetReader
