/*
 * Turns the bytes of a delimited text file into trimmed rows and decides whether those rows can be
 * imported. Bytes pass the size and encoding checks first, then a parser that reads one character
 * at a time and throws at the first broken limit. Judging the rows is a separate step: documentID
 * both checks a row and derives its id, and isImportable and invalidRows both rely on it, so they
 * agree on which rows are valid. A row that breaks a collection's rules gives an empty result, not
 * an exception.
 */
#include "admin/values/csv_policy.h"

#include <set>

#include "admin/values/admin_records.h"
#include "admin/values/admin_text.h"
#include "admin/values/admin_values.h"
#include "admin/values/name_based_uuid.h"
#include "corvane/core/unicode.h"

namespace corvane::app::admin::NativeCSVPolicy {
namespace {

[[noreturn]] void fail(CSVFailure failure, CSVBreach breach, std::size_t line, const char* message) {
  throw CSVPolicyError(failure, breach, line, message);
}

// UTF-16 text: a byte-order mark of either order, or the NUL bytes of its
// ASCII characters (no text file of a spreadsheet holds any otherwise).
bool looksLikeUTF16(std::string_view data) {
  if (data.size() >= 2 && ((data[0] == '\xFF' && data[1] == '\xFE') || (data[0] == '\xFE' && data[1] == '\xFF')))
    return true;
  return data.find('\0') != std::string_view::npos;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool onlyBlanks(std::string_view text) {
  for (const char c : text)
    if (!isBlank(c)) return false;
  return true;
}

// Checks the shape only: four digits, a slash, four digits, as in "2024/2025".
bool isSchoolYear(std::string_view text) {
  if (text.size() != 9 || text[4] != '/') return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (i != 4 && (text[i] < '0' || text[i] > '9')) return false;
  return true;
}

}  // namespace

std::vector<CSVRow> rowsFromData(std::string_view data) {
  if (data.empty() || data.size() > kMaxFileBytes)
    fail(CSVFailure::limits, CSVBreach::fileSize, 0, "the file is empty or larger than 2 MiB");
  // This goes before the UTF-8 check because NUL bytes are valid UTF-8: ASCII text stored as
  // UTF-16 without a mark would pass that check.
  if (looksLikeUTF16(data)) fail(CSVFailure::encoding, CSVBreach::utf16, 0, "the file is UTF-16 text");
  if (!core::isValidUTF8(data)) fail(CSVFailure::encoding, CSVBreach::notUTF8, 0, "the file is not UTF-8 text");
  // Left in place, the mark would join the first cell and keep a quote right after it from opening
  // a quoted cell.
  constexpr std::string_view bom = "\xEF\xBB\xBF";
  if (data.substr(0, bom.size()) == bom) data.remove_prefix(bom.size());
  return rowsFromText(data);
}

// A doubled quote flips the state twice and so leaves it unchanged. In "a,b";c the comma is inside
// quotes and the semicolon is chosen, while a;b,c gives the comma.
std::string_view delimiter(std::string_view text) {
  bool quoted = false;
  for (const char c : text) {
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted) {
      if (c == ',') return ",";
      if (c == '\n' || c == '\r') return ";";
    }
  }
  return ";";
}

std::vector<CSVRow> rowsFromText(std::string_view text) {
  const char separator = delimiter(text)[0];
  std::vector<CSVRow> rows;
  CSVRow row;
  std::string cell;
  bool inQuotes = false;
  bool cellQuoted = false;
  std::size_t line = 1;        // the line being read
  std::size_t rowLine = 1;     // the line the current row began on
  std::size_t quoteLine = 0;   // the line the open quote began on

  // Blanks are trimmed before the length is measured, including those inside quotes. Empty cells
  // count toward the limit, so an eleventh cell fails even when it is empty.
  const auto finishCell = [&] {
    std::string value = trimmedBlanks(cell);
    if (value.size() > kMaxCellCharacters && graphemeCount(value) > kMaxCellCharacters)
      fail(CSVFailure::limits, CSVBreach::cellLength, rowLine, "a cell is longer than 10,000 characters");
    row.push_back(std::move(value));
    cell.clear();
    cellQuoted = false;
    if (row.size() > kMaxCells) fail(CSVFailure::limits, CSVBreach::cellCount, rowLine, "a row has more than 10 cells");
  };
  // A row of empty cells is dropped and does not count toward the row limit. The line break must
  // be counted before this runs, since the next row's start is taken from line.
  const auto endRow = [&] {
    bool filled = false;
    for (const auto& value : row) filled = filled || !value.empty();
    if (filled) {
      rows.push_back(std::move(row));
      if (rows.size() > kMaxRows)
        fail(CSVFailure::limits, CSVBreach::rowCount, rowLine, "the file has more than 1,001 rows");
    }
    row = CSVRow{};
    rowLine = line;
  };
  // A line break at `i` (CR LF counts once): true when it is one.
  const auto lineBreakAt = [&](std::size_t& i) {
    const char c = text[i];
    if (c != '\n' && c != '\r') return false;
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    ++line;
    return true;
  };

  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inQuotes) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          cell += '"';
          ++i;
        } else {
          inQuotes = false;
        }
      } else {
        // lineBreakAt may move i onto the LF, so the start is kept to copy one or both characters
        // into the cell.
        const std::size_t at = i;
        if (lineBreakAt(i)) {
          cell.append(text.substr(at, i + 1 - at));
        } else {
          cell += c;
        }
      }
    } else if (c == '"' && !cellQuoted && onlyBlanks(cell)) {
      // A quote opens a cell only at its start, and blanks before it are discarded. Elsewhere it
      // is plain text, as in 5" pipe, and cellQuoted stops a second opening in the same cell.
      cell.clear();
      inQuotes = true;
      cellQuoted = true;
      quoteLine = line;
    } else if (c == separator) {
      finishCell();
    } else if (lineBreakAt(i)) {
      finishCell();
      endRow();
    } else {
      cell += c;
    }
  }
  // A quote never closed took every line after it into one cell: the file
  // is refused rather than read as fewer, wrong rows.
  if (inQuotes)
    fail(CSVFailure::unclosedQuote, CSVBreach::unclosedQuote, quoteLine, "a quoted cell is never closed");
  // Finishes a last line that has no line break. A final "a;" still gives two cells, the second
  // empty.
  if (!cell.empty() || !row.empty() || cellQuoted) {
    finishCell();
    endRow();
  }
  if (rows.empty()) fail(CSVFailure::empty, CSVBreach::noRows, 0, "the file holds no filled row");
  return rows;
}

std::optional<std::string> documentID(const CSVRow& row, std::string_view collection, std::string_view tenant,
                                      std::string_view schoolID) {
  // Positions count from 1 and are not checked, so each collection tests the row's size before
  // reading a cell.
  const auto cell = [&](std::size_t position) -> const std::string& { return row[position - 1]; };
  const auto withTenant = [&](std::string_view name) {
    std::string key(name);
    key.append(tenant);
    return adminNameBasedID(key);
  };
  if (collection == "medewerkers") {
    if (row.size() != 5 && row.size() != 6) return std::nullopt;
    if (cell(1).empty() || cell(3).empty() || !isEmailAddress(cell(4))) return std::nullopt;
    // Lower-casing gives one address the same id however its letters are written.
    return withTenant(lowerCased(trimmedWhitespace(cell(4))));
  }
  if (collection == "leerlingen") {
    if (row.size() != 5) return std::nullopt;
    if (cell(1).empty() || cell(2).empty() || cell(4).empty()) return std::nullopt;
    // The address is optional: an empty cell and "system__gen" lead to the same id.
    const std::string& email = cell(5);
    if (!email.empty() && email != "system__gen" && !isEmailAddress(email)) return std::nullopt;
    return adminPersonRecordID(email.empty() ? "system__gen" : email, cell(1), tenant);
  }
  if (collection == "scholen") {
    if (row.size() != 5) return std::nullopt;
    if (trimmedWhitespace(cell(1)).empty() || trimmedWhitespace(cell(2)).empty()) return std::nullopt;
    return withTenant(cell(1));
  }
  if (collection == "vakken") {
    if (row.size() != 2 || trimmedWhitespace(cell(1)).empty()) return std::nullopt;
    return withTenant(cell(1));
  }
  if (collection == "groepen") {
    if (row.size() != 2 || cell(1).empty() || !isSchoolYear(cell(2))) return std::nullopt;
    std::string key = cell(1);
    // The school id stands where other collections put the tenant, so the same group and year in
    // two schools get different keys: "1A", "2024/2025" and "s1" make "1A2024/2025s1".
    key.append(cell(2)).append(schoolID);
    return adminNameBasedID(key);
  }
  return std::nullopt;
}

bool isImportable(const std::vector<CSVRow>& rows, std::string_view collection, std::string_view tenant,
                  std::string_view schoolID) {
  // These limits are tighter than the parser's: a table of 1,001 rows can be read but not
  // imported.
  if (rows.empty() || rows.size() > kMaxImportRows) return false;
  if (collection != "scholen" && schoolID.empty()) return false;
  for (const auto& row : rows)
    for (const auto& value : row)
      if (value.size() > kMaxImportCellCharacters && graphemeCount(value) > kMaxImportCellCharacters) return false;
  std::set<std::string, std::less<>> ids;
  for (const auto& row : rows) {
    auto id = documentID(row, collection, tenant, schoolID);
    if (!id) return false;
    ids.insert(std::move(*id));
  }
  // Repeated ids collapse in the set: three rows with two equal ids leave two, and the import is
  // refused.
  return ids.size() == rows.size();
}

// Each row is judged alone, so repeated ids are not reported and the list can be empty for a table
// isImportable refuses.
std::vector<std::size_t> invalidRows(const std::vector<CSVRow>& rows, std::string_view collection,
                                     std::string_view tenant, std::string_view schoolID) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (!documentID(rows[i], collection, tenant, schoolID)) out.push_back(i + 1);
  return out;
}

}  // namespace corvane::app::admin::NativeCSVPolicy

namespace corvane::app::admin {

NativeSpreadsheet NativeSpreadsheet::csv(std::string_view data, std::string_view fileName) {
  NativeSpreadsheet sheet;
  sheet.rows = NativeCSVPolicy::rowsFromData(data);
  std::string name(fileName);
  // Only the last extension goes: "pupils.2024.csv" becomes "pupils.2024", and ".csv" leaves
  // nothing and becomes "CSV".
  if (const auto dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
  if (name.empty()) name = "CSV";
  sheet.sheets = {name};
  sheet.sheet = name;
  return sheet;
}

}  // namespace corvane::app::admin
