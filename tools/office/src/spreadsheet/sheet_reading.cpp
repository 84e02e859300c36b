/*
 * Turns the bytes of a csv, tsv, xlsx or ods file into one table of headers and rows. A reader for
 * the format first fills a sparse SheetCells, keyed by zero-based row and then column; the table
 * builder then drops empty rows, cuts the grid to the columns in use and picks a header row. The
 * ods reader uses the builder's own row and column limits, so repeated cells stop where the
 * builder would ignore or refuse them anyway. Date cells from xlsx and ods reach the table as
 * text.
 */
#include "corvane/office/spreadsheet/sheet_reading.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "corvane/office/formulas/formula_evaluator.h"
#include "corvane/office/package/xml.h"
#include "corvane/office/spreadsheet/cell_text.h"
#include "corvane/office/spreadsheet/workbook_package.h"
#include "corvane/office/tools_office_error.h"
#include "formulas/formula_text.h"
#include "spreadsheet/spreadsheet_xml.h"

namespace corvane::office {
namespace {

using detail::kMain;
constexpr std::string_view kTable = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr std::string_view kOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr std::string_view kText = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::int64_t kMaxRows = 100000;
// Counts from the left edge of the sheet, so the zero-based columns 0 to 499 take part.
constexpr std::int64_t kMaxColumns = 500;

// Numbers and booleans are never blank, so a 0 or a false counts as a filled cell; text of only
// white space does not.
bool blank(const CellValue& v) { return v.isNull() || (v.isString() && trimmedText(v.stringPayload()).empty()); }

// The index of the sheet asked for: the first without a name, else the
// first whose name matches without case (trimmed, line breaks kept).
std::size_t chooseSheet(const std::vector<std::string>& names, const std::optional<std::string>& asked) {
  if (!asked) {
    if (names.empty()) throw ToolsOfficeError("Werkmap bevat geen werkbladen.");
    return 0;
  }
  std::string_view wanted = *asked;
  auto spaceOnly = [](char c) { return c == ' ' || c == '\t'; };
  while (!wanted.empty() && spaceOnly(wanted.front())) wanted.remove_prefix(1);
  while (!wanted.empty() && spaceOnly(wanted.back())) wanted.remove_suffix(1);
  // Trimming serves the comparison only; the error below quotes the name as it was given.
  const std::string lowered = formula_text::lowercased(wanted);
  for (std::size_t i = 0; i < names.size(); ++i)
    if (formula_text::lowercased(names[i]) == lowered) return i;
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) list += (i > 0 ? ", " : "") + names[i];
  throw ToolsOfficeError("Werkblad \"" + *asked + "\" bestaat niet (er zijn: " + list + ").");
}

// Reads the repeat attribute of an ods row or cell. An absent or unreadable count means a single
// element, and cap keeps the loops and positions built on the count small.
std::int64_t repeatCount(const XmlNode* element, std::string_view local, std::string_view qualified, std::int64_t cap) {
  const auto text = xmlAttributeNS(element, local, kTable, qualified);
  if (!text) return 1;
  const auto n = parseInteger(*text);
  if (!n) return 1;
  // Negative counts do not occur in valid files; they count as one.
  if (*n < 1) return 1;
  return std::min(*n, cap);
}

}  // namespace

std::string serialDateText(double serial) {
  if (!std::isfinite(serial) || serial >= 9.2e18 || serial <= -9.2e18) return spreadsheetNumberText(serial);
  std::int64_t d = static_cast<std::int64_t>(std::floor(serial));
  // Serial 60 stands for 29 February 1900, a day that never existed, so later serials run one
  // ahead. After this step 59 and 60 both give 1900-02-28, and 61 gives 1900-03-01.
  if (d >= 60) d -= 1;
  // Day 1 is 1900-01-01 (after the shift); days from the civil epoch.
  std::int64_t z = d - 25568 + 719468;  // day 25568 after 1899-12-31 is 1970-01-01
  if (z < -1'000'000'000'000 || z > 1'000'000'000'000) return spreadsheetNumberText(serial);
  // Civil date from days (proleptic Gregorian).
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  // An era is a block of 400 years, which always has 146097 days. Serial 45292 has z = 739191,
  // hence era 5, day 8706 within it, and year 23 of that era.
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t y = yoe + era * 400;
  // Years start on 1 March here, so the leap day falls at the end. In the example doy is 306 and
  // mp is 10, which gives day 1 of month 1; January and February belong to the next calendar year,
  // so 2023 becomes 2024.
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  if (month <= 2) ++y;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld", static_cast<long long>(y), static_cast<long long>(month),
                static_cast<long long>(day));
  return buffer;
}

// Splits delimited text in one pass and keeps every value as text. Empty fields and empty lines
// store nothing but still advance column and row, so the cells after them keep their place.
SheetCells readDelimitedSheet(std::string_view bytes, bool tab) {
  std::string text = repairedUTF8(bytes);
  // A byte order mark left in place would become part of the first header, and a quote right after
  // it would no longer open a quoted field.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  const std::size_t lineEnd = text.find_first_of("\r\n");
  const char delimiter = tab ? '\t' : csvDelimiter(std::string_view(text).substr(0, lineEnd));
  // Rows are stored at a line break, so this one closes a last line that has none. If the text
  // already ended in a break, the extra row is empty and stores nothing.
  text.push_back('\n');
  SheetCells out;
  out.sheet = "Sheet1";
  out.sheetNames = {"Sheet1"};
  std::string field;
  std::int64_t row = 0, column = 0;
  bool quoted = false, wasQuoted = false;
  auto store = [&] {
    if (!field.empty() || wasQuoted) out.cells[row][column] = CellValue::string(field);
    field.clear();
    quoted = wasQuoted = false;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"') {
        // Two quotes inside a quoted field stand for one: "say ""hi""" is stored as say "hi".
        // Delimiters and line breaks in there are plain text.
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field.push_back('"');
          ++i;
        } else {
          quoted = false;
        }
      } else {
        field.push_back(c);
      }
      continue;
    }
    // A quote opens a quoted field only as its first character; in 5" pipe it stays an ordinary
    // character.
    if (c == '"' && field.empty()) {
      quoted = wasQuoted = true;
    } else if (c == delimiter) {
      store();
      ++column;
    } else if (c == '\n' || c == '\r') {
      store();
      // A carriage return with a line feed is one break; without this skip each such line would be
      // followed by an empty row.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      ++row;
      column = 0;
    } else {
      field.push_back(c);
    }
  }
  return out;
}

// Collects the style numbers that show a number as a date. A package without a readable styles
// part yields an empty set, and its numbers then stay numbers.
std::set<std::int64_t> xlsxDateStyles(const ZipPackage& package) {
  std::set<std::int64_t> out;
  const std::string* bytes = package.data("xl/styles.xml");
  if (bytes == nullptr) return out;
  const auto doc = XmlDocument::tryParse(*bytes);
  if (!doc || doc->root() == nullptr) return out;
  std::map<std::int64_t, std::string> custom;
  for (XmlNode* f : xmlChildren(xmlFirstChild(doc->root(), "numFmts", kMain), "numFmt", kMain))
    if (const auto id = parseInteger(xmlAttribute(f, "numFmtId").value_or("")))
      custom[*id] = xmlAttribute(f, "formatCode").value_or("");
  // A cell's s attribute is the position of its xf element, so i has to advance for styles that
  // are not dates as well.
  std::int64_t i = 0;
  for (XmlNode* xf : xmlChildren(xmlFirstChild(doc->root(), "cellXfs", kMain), "xf", kMain)) {
    if (isDateNumberFormat(parseInteger(xmlAttribute(xf, "numFmtId").value_or("")).value_or(0), custom)) out.insert(i);
    ++i;
  }
  return out;
}

// Cells without a reference, or with one that does not parse, are skipped rather than failing the
// sheet.
SheetCells readXlsxSheet(std::string_view bytes, const std::optional<std::string>& sheet) {
  WorkbookPackage wb = WorkbookPackage::open(ZipPackage::read(bytes));
  SheetCells out;
  for (const auto& p : wb.parts()) out.sheetNames.push_back(p.name);
  const SheetPart part = wb.parts()[chooseSheet(out.sheetNames, sheet)];
  out.sheet = part.name;
  const auto strings = wb.sharedStrings();
  const auto dateStyles = xlsxDateStyles(wb.package());
  XmlNode* root = wb.document(part.path).root();
  if (root == nullptr) return out;
  std::optional<FormulaResults> results;
  for (XmlNode* c : xmlDescendants(root, "c", kMain)) {
    const auto r = xmlAttribute(c, "r");
    if (!r) continue;
    std::pair<std::int64_t, std::int64_t> ref;
    try {
      ref = parseCellReference(*r);
    } catch (const ToolsOfficeError&) {
      continue;
    }
    StoredCell stored = readCellValue(c, strings);
    // A formula without a cached value: no `v`, or an empty one outside a
    // text result (as generators that never calculate write it).
    const XmlNode* cached = xmlFirstChild(c, "v", kMain);
    const auto type = xmlAttribute(c, "t");
    const bool noCache = cached == nullptr || (type != "str" && xmlStringValue(cached).empty());
    if (stored.formula && noCache && type != "inlineStr") {
      // The whole workbook is evaluated, at most once and only when a formula without a cached
      // value turns up, since formulas can refer to other sheets. Results are looked up by a key
      // such as Blad1!B3; a formula without a result leaves its cell out.
      if (!results) results = FormulaEvaluator::evaluateWorkbook(wb.sheetValues());
      const auto it = results->find(part.name + "!" + upperASCII(*r));
      if (it == results->end()) continue;
      stored.value = it->second;
    }
    CellValue value = std::move(stored.value);
    if (blank(value)) continue;
    if (value.isNumber()) {
      const auto style = xmlAttribute(c, "s");
      std::optional<std::int64_t> index;
      if (style) {
        std::string_view s = *style;
        if (!s.empty() && s.front() == '-') {
          const auto n = parseInteger(s.substr(1));
          if (n && s.size() > 1 && s[1] != '+') index = -*n;
        } else {
          index = parseInteger(s);
        }
      }
      // In xlsx a date is a plain number, and only the style tells it from an amount.
      if (index && dateStyles.count(*index) != 0) value = CellValue::string(serialDateText(value.numberPayload()));
    }
    // The reference has the column first and counts from 1, while cells has the row first and
    // counts from 0: B3 is (2, 3) and goes to cells[2][1].
    out.cells[ref.second - 1][ref.first - 1] = std::move(value);
  }
  return out;
}

SheetCells readOdsSheet(std::string_view bytes, const std::optional<std::string>& sheet) {
  const ZipPackage package = ZipPackage::read(bytes);
  const std::string* content = package.data("content.xml");
  if (content == nullptr) throw ToolsOfficeError("Ongeldig OpenDocument-rekenblad.");
  const XmlDocument doc = XmlDocument::parse(*content);
  if (doc.root() == nullptr) throw ToolsOfficeError("Ongeldig OpenDocument-rekenblad.");
  const auto tables = xmlDescendants(doc.root(), "table", kTable);
  SheetCells out;
  for (XmlNode* t : tables) out.sheetNames.push_back(xmlAttributeNS(t, "name", kTable, "table:name").value_or(""));
  const std::size_t chosen = chooseSheet(out.sheetNames, sheet);
  out.sheet = out.sheetNames[chosen];
  std::int64_t rowIndex = 0;
  std::int64_t filledRows = 0;
  for (XmlNode* row : xmlDescendants(tables[chosen], "table-row", kTable)) {
    // Cutting a long repeat can move later rows up but keeps their order, and the table builder
    // does not use the row numbers themselves.
    const std::int64_t rowRepeat = repeatCount(row, "number-rows-repeated", "table:number-rows-repeated", kMaxRows);
    std::map<std::int64_t, CellValue> values;
    std::int64_t column = 0;
    for (XmlNode* cell : xmlChildElements(row)) {
      const std::string name = xmlLocalName(cell);
      // A covered cell lies under a merged one; it still takes up columns, so skipping it would
      // shift the cells to its right.
      if (name != "table-cell" && name != "covered-table-cell") continue;
      const std::int64_t repeat =
          repeatCount(cell, "number-columns-repeated", "table:number-columns-repeated", kMaxColumns);
      std::optional<CellValue> value;
      const auto type = xmlAttributeNS(cell, "value-type", kOffice, "office:value-type");
      if (type == "float" || type == "percentage" || type == "currency") {
        const std::string text = xmlAttributeNS(cell, "value", kOffice, "office:value").value_or("");
        double n = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        // The whole attribute must parse as a number; otherwise the cell stays empty. from_chars
        // ignores the locale, so the decimal sign is always a point.
        if (!text.empty() && ec == std::errc() && end == text.data() + text.size()) value = CellValue::number(n);
      } else if (type == "date") {
        // The first ten characters are the day: 2024-03-05T10:30:00 becomes 2024-03-05.
        value = CellValue::string(xmlAttributeNS(cell, "date-value", kOffice, "office:date-value").value_or("").substr(0, 10));
      } else if (type == "boolean") {
        value = CellValue::boolean(xmlAttributeNS(cell, "boolean-value", kOffice, "office:boolean-value") == "true");
      } else if (type) {
        std::string text;
        bool first = true;
        for (XmlNode* p : xmlDescendants(cell, "p", kText)) {
          if (!first) text += '\n';
          text += xmlStringValue(p);
          first = false;
        }
        value = CellValue::string(std::move(text));
      }
      if (value && value->isString() && trimmedText(value->stringPayload()).empty()) value.reset();
      // Columns from 500 on never reach a table; not storing them keeps a
      // repeated cell from multiplying into millions of copies.
      if (value)
        for (std::int64_t k = 0; k < repeat && column + k < kMaxColumns; ++k) values[column + k] = *value;
      column += repeat;
    }
    // Past 100,000 filled rows the table builder refuses the sheet; one row
    // more than that is enough to make it do so, however many repeat.
    if (!values.empty())
      for (std::int64_t k = 0; k < rowRepeat && filledRows <= kMaxRows; ++k, ++filledRows)
        out.cells[rowIndex + k] = values;
    rowIndex += rowRepeat;
  }
  return out;
}

// Tells whether a row looks like headings: enough of it is filled, and enough of what is filled is
// text. Text that reads as a number, such as a year, counts as filled but not as text.
bool isHeaderRow(const std::vector<CellValue>& row, std::size_t columns) {
  std::size_t filled = 0, texts = 0;
  for (const auto& v : row) {
    if (blank(v)) continue;
    ++filled;
    if (v.isString() && !cellNumber(v)) ++texts;
  }
  // With 4 columns at least 3 cells must be filled (2.4 rounded up), and of 3 filled cells at
  // least 2 must be text (1.8). The minimum of 1 keeps an empty row from passing.
  const auto t = static_cast<std::size_t>(std::ceil(0.6 * static_cast<double>(columns)));
  if (filled < std::max<std::size_t>(t, 1)) return false;
  return static_cast<double>(texts) >= 0.6 * static_cast<double>(filled);
}

SheetTable buildSheetTable(const SheetCells& sheetCells) {
  SheetTable table;
  table.sheet = sheetCells.sheet;
  table.sheetNames = sheetCells.sheetNames;
  // Holds pointers into sheetCells, so values are copied only once the final width is known.
  std::vector<std::map<std::int64_t, const CellValue*>> kept;
  std::int64_t lo = kMaxColumns, hi = -1;
  for (const auto& [row, cells] : sheetCells.cells) {
    bool started = false;
    for (const auto& [column, value] : cells) {
      if (blank(value)) continue;
      if (!started) {
        if (static_cast<std::int64_t>(kept.size()) >= kMaxRows)
          throw ToolsOfficeError("Het werkblad heeft meer dan 100000 gevulde rijen; filter of splits het eerst.");
        kept.emplace_back();
        started = true;
      }
      if (column >= kMaxColumns) continue;
      kept.back()[column] = &value;
      lo = std::min(lo, column);
      hi = std::max(hi, column);
    }
    // A row with values only beyond the column limit was opened above but has nothing to show.
    if (started && kept.back().empty()) kept.pop_back();
  }
  // Nothing is filled: the table then carries only the sheet names.
  if (hi < 0) return table;
  const auto width = static_cast<std::size_t>(hi - lo + 1);
  std::vector<std::vector<CellValue>> grid;
  grid.reserve(kept.size());
  for (const auto& cells : kept) {
    std::vector<CellValue> line(width);
    for (const auto& [column, value] : cells) line[static_cast<std::size_t>(column - lo)] = *value;
    grid.push_back(std::move(line));
  }
  // The widest of the first 20 rows sets the measure for a header, so a title line with one filled
  // cell above a wide table is passed over. If no row qualifies, the first one serves as header.
  const std::size_t scan = std::min<std::size_t>(20, grid.size());
  std::size_t widest = 0;
  for (std::size_t i = 0; i < scan; ++i)
    widest = std::max<std::size_t>(widest, static_cast<std::size_t>(std::count_if(
                                               grid[i].begin(), grid[i].end(), [](const CellValue& v) { return !blank(v); })));
  std::size_t header = 0;
  for (std::size_t i = 0; i < scan; ++i)
    if (isHeaderRow(grid[i], widest)) {
      header = i;
      break;
    }
  for (std::size_t k = 0; k < width; ++k) {
    const CellValue& v = grid[header][k];
    // A column without a heading gets its letter in the sheet, not in the table: with lo = 2 the
    // second column is D.
    if (blank(v)) table.headers.push_back(columnLetters(lo + static_cast<std::int64_t>(k) + 1));
    else if (v.isString()) table.headers.emplace_back(trimmedText(v.stringPayload()));
    else if (v.isNumber()) table.headers.push_back(spreadsheetNumberText(v.numberPayload()));
    else table.headers.push_back(v.boolPayload() ? "true" : "false");
  }
  // Rows above the header are dropped. The header row is not moved from, and the headers were
  // copied before this.
  table.rows.assign(std::make_move_iterator(grid.begin() + static_cast<std::ptrdiff_t>(header) + 1),
                    std::make_move_iterator(grid.end()));
  table.firstColumn = lo + 1;
  return table;
}

// Picks the reader by extension, which must be lower case with its dot; anything not listed is
// read as xlsx. For csv and tsv the sheet argument is not used.
SheetTable loadSheetTable(std::string_view bytes, std::string_view extension, const std::optional<std::string>& sheet) {
  if (extension == ".csv") return buildSheetTable(readDelimitedSheet(bytes, false));
  if (extension == ".tsv") return buildSheetTable(readDelimitedSheet(bytes, true));
  if (extension == ".ods") return buildSheetTable(readOdsSheet(bytes, sheet));
  if (extension == ".xls")
    throw ToolsOfficeError(
        "Een oud .xls-bestand kan de app niet zelf lezen; sla het in Excel of Numbers op als .xlsx en vraag het "
        "opnieuw.");
  return buildSheetTable(readXlsxSheet(bytes, sheet));
}

}  // namespace corvane::office
