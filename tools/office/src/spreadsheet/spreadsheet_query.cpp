/*
 * Answers a question about one sheet as Dutch text with a Markdown table. SpreadsheetQuery::parse
 * turns JSON arguments into a query, and run hands it with a SheetTable to a short-lived Run. Its
 * answer() filters rows, adds an optional count column, projects or groups, sorts, and prints up
 * to the limit. These steps build on shared members, so their order matters: the count label must
 * follow the sheet headers, and sorting needs the finished result. cellMatches and aggregateValue
 * hold the per-cell and per-group rules and keep no state. Unknown operators, functions and
 * columns end in a ToolsOfficeError that lists the valid choices.
 */
#include "corvane/office/spreadsheet/spreadsheet_query.h"

#include <unicode/coll.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "corvane/agent/model/tool_arguments.h"
#include "corvane/core/unicode.h"
#include "corvane/office/spreadsheet/cell_text.h"
#include "corvane/office/tools_office_error.h"
#include "formulas/formula_text.h"

namespace corvane::office {
namespace {

using core::JSONValue;

constexpr const char* kOperators[] = {"=", "!=", "<", "<=", ">", ">=", "contains", "empty", "notEmpty"};
constexpr const char* kFunctions[] = {"avg", "sum", "count", "min", "max", "median", "stdev"};

// An unknown function name comes back as a reference to the argument itself, so the argument has
// to outlive the result.
const std::string& labelWord(const std::string& fn) {
  static const std::unordered_map<std::string, std::string> words = {
      {"avg", "gemiddelde"}, {"sum", "som"},         {"count", "aantal"},           {"min", "minimum"},
      {"max", "maximum"},    {"median", "mediaan"},  {"stdev", "standaarddeviatie"}};
  const auto it = words.find(fn);
  return it == words.end() ? fn : it->second;
}

// N is deduced from the array, so the message and oneOf below follow the name lists when an entry
// is added.
template <std::size_t N>
std::string listMessage(const char* prefix, const char* const (&names)[N]) {
  std::string out = prefix;
  for (std::size_t i = 0; i < N; ++i) out += (i > 0 ? ", " : "") + std::string(names[i]);
  return out + ".";
}

template <std::size_t N>
bool oneOf(const std::string& text, const char* const (&names)[N]) {
  return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return text == n; });
}

// Trims and lowercases both sides, so " Omzet" and "omzet" name the same column.
bool sameName(std::string_view a, std::string_view b) {
  using formula_text::lowercased;
  using formula_text::trimSpacesAndTabs;
  return lowercased(trimSpacesAndTabs(a)) == lowercased(trimSpacesAndTabs(b));
}

// A string with nothing left after trimming counts as empty, so blank text and a null cell behave
// alike in filters, counts and numeric column detection.
bool emptyCell(const CellValue& v) { return v.isNull() || (v.isString() && trimmedText(v.stringPayload()).empty()); }

// Accepts a single value where a list is expected: {"op": ...} is treated as [{"op": ...}]. Absent
// and null give an empty list. The pointers refer into v, which must stay alive while they are
// used.
std::vector<const JSONValue*> objectList(const JSONValue* v) {
  std::vector<const JSONValue*> out;
  if (v == nullptr || v->isNull()) return out;
  if (const auto* a = v->arrayValue()) {
    for (const auto& e : *a) out.push_back(&e);
  } else {
    out.push_back(v);
  }
  return out;
}

// Numbers are accepted as names too, so a header such as 2024 may be passed unquoted. Elements
// that are neither string nor number are dropped without an error.
std::vector<std::string> textList(const JSONValue* v) {
  std::vector<std::string> out;
  for (const JSONValue* e : objectList(v)) {
    if (const auto* s = e->stringValue()) out.push_back(*s);
    else if (const auto n = e->numberValue()) out.push_back(spreadsheetNumberText(*n));
  }
  return out;
}

// A missing, non-string or unknown op throws here. cellMatches relies on that: its numeric branch
// treats whatever is left after the other comparisons as >=.
std::string checkedOperator(const JSONValue& object) {
  const JSONValue* op = object.member("op");
  const std::string* text = op == nullptr ? nullptr : op->stringValue();
  if (text == nullptr || !oneOf(*text, kOperators))
    throw ToolsOfficeError(listMessage("Gebruik als op een van: ", kOperators));
  return *text;
}

// Stores the value itself instead of a pointer, so the optional keeps "key absent" apart from a
// value that was given.
std::optional<JSONValue> optionalMember(const JSONValue& object, std::string_view key) {
  const JSONValue* v = object.member(key);
  return v == nullptr ? std::nullopt : std::optional<JSONValue>(*v);
}

bool isAllMarker(std::string_view name) {
  const std::string lowered = formula_text::lowercased(trimmedText(name));
  return lowered == "*" || lowered == "all" || lowered == "alle" || lowered == "alles";
}

// Three letters are enough for Excel's last column, XFD. Ordinary short words such as "som" pass
// as well, which is why sheetColumn tries the headers first and range-checks the resulting index.
bool isColumnLetters(std::string_view name) {
  if (name.empty() || name.size() > 3) return false;
  return std::all_of(name.begin(), name.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

// Built on first use and shared afterwards; call_once keeps concurrent first calls from building
// it twice.
const icu::Collator& dutchCollator() {
  static std::once_flag once;
  static std::unique_ptr<icu::Collator> collator;
  std::call_once(once, [] {
    UErrorCode status = U_ZERO_ERROR;
    collator.reset(icu::Collator::createInstance(icu::Locale("nl"), status));
    if (U_FAILURE(status)) collator.reset();
  });
  return *collator;
}

// A bare pipe would start a new table column and a newline would end the row, so "a|b" becomes
// "a\|b" and a line break becomes a space.
std::string escapedCell(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '|') out += "\\|";
    else if (c == '\n') out += ' ';
    else out.push_back(c);
  }
  return out;
}

std::string answerCell(const CellValue& v) {
  switch (v.kind()) {
    case CellValue::Kind::number: {
      double n = v.numberPayload();
      // Rounds for display: 3.14159 becomes 314.159, then 314, then 3.14. The values in result_
      // keep full precision, so sorting and aggregates are not affected. Whole and non-finite
      // numbers skip the step.
      if (std::isfinite(n) && n != std::trunc(n)) n = std::round(n * 100) / 100;
      return spreadsheetNumberText(n);
    }
    case CellValue::Kind::string: return escapedCell(v.stringPayload());
    case CellValue::Kind::boolean: return v.boolPayload() ? "true" : "false";
    case CellValue::Kind::null: return {};
  }
  return {};
}

// Mixes the cell hashes in sequence, so the position of a value in the key counts. Keys that
// compare equal must hash equally, which makes this depend on CellValue's hash() agreeing with its
// equality.
struct KeyHash {
  std::size_t operator()(const std::vector<CellValue>& key) const noexcept {
    std::size_t h = 0x9E3779B97F4A7C15ull;
    for (const auto& v : key) h = (h ^ v.hash()) * 0x100000001B3ull;
    return h;
  }
};

// One kept row: the sheet row and, with countWhere, its count.
struct WorkingRow {
  // Points into the SheetTable's rows and owns nothing; erasing a WorkingRow leaves the sheet data
  // as it was.
  const std::vector<CellValue>* cells;
  std::optional<double> count;
};

// Carries out one query on one table. It keeps references to both, and the members below fill up
// as answer() proceeds, so an instance serves a single call.
class Run {
 public:
  Run(const SpreadsheetQuery& q, const SheetTable& t) : query_(q), table_(t), working_(t.headers) {}

  std::string answer();

 private:
  // A sheet row may be shorter than the header row; positions past its end read as null. The
  // static null cell gives the returned reference something lasting to point at.
  const CellValue& at(const WorkingRow& row, std::size_t index) const {
    static const CellValue kNull;
    if (index < table_.headers.size()) return index < row.cells->size() ? (*row.cells)[index] : kNull;
    return kNull;
  }
  // The index just past the last header stands for the countWhere column. With four headers, 0 to
  // 3 read the sheet and 4 reads row.count.
  CellValue cellOf(const WorkingRow& row, std::size_t index) const {
    if (index == table_.headers.size() && row.count) return CellValue::number(*row.count);
    return at(row, index);
  }

  // Header names win over column letters, so a header called "B" is found before sheet column B.
  // With duplicate headers the first one is taken. Letters are relative to the table's start: if
  // it begins at C, "D" gives index 1.
  std::size_t sheetColumn(const std::string& name) const {
    for (std::size_t i = 0; i < table_.headers.size(); ++i)
      if (sameName(table_.headers[i], name)) return i;
    const std::string_view trimmed = trimmedText(name);
    if (isColumnLetters(trimmed)) {
      const std::int64_t index = columnNumber(trimmed) - table_.firstColumn;
      if (index >= 0 && index < static_cast<std::int64_t>(table_.headers.size())) return static_cast<std::size_t>(index);
    }
    std::string list;
    for (std::size_t i = 0; i < table_.headers.size(); ++i) list += (i > 0 ? ", " : "") + table_.headers[i];
    throw ToolsOfficeError("Kolom \"" + name + "\" bestaat niet. Kolommen: " + list + ".");
  }

  // Looks through working_ first, so the count column can be shown, grouped on and aggregated.
  // Filters and countWhere use sheetColumn instead, because the count does not exist yet when they
  // run.
  std::size_t displayColumn(const std::string& name) const {
    for (std::size_t i = 0; i < working_.size(); ++i)
      if (sameName(working_[i], name)) return i;
    return sheetColumn(name);
  }

  // Replaces "*", "all", "alle" or "alles" with the headers of the numeric columns and keeps other
  // names in place. It reads numeric_, so findNumericColumns has to run first.
  std::vector<std::string> expanded(const std::vector<std::string>& names) const {
    std::vector<std::string> out;
    for (const auto& n : names) {
      if (isAllMarker(n)) {
        for (const auto& [index, header] : numeric_) out.push_back(header);
      } else {
        out.push_back(n);
      }
    }
    return out;
  }

  void findNumericColumns() {
    for (std::size_t c = 0; c < table_.headers.size(); ++c) {
      // A column named in groupBy is a key, so "*" should not also add it up, as with a year
      // column.
      if (std::any_of(query_.groupBy.begin(), query_.groupBy.end(),
                      [&](const std::string& g) { return sameName(table_.headers[c], g); }))
        continue;
      std::size_t filled = 0, numbers = 0;
      for (const auto& row : table_.rows) {
        if (c >= row.size() || emptyCell(row[c])) continue;
        ++filled;
        if (cellNumber(row[c])) ++numbers;
      }
      // At least 80 percent of the filled cells must read as numbers: 8 out of 10 qualifies, 7
      // does not. This tolerates a stray note in a column of amounts. The numbers > 0 test keeps
      // out columns without any filled cell, where 0 >= 0 would hold.
      if (numbers > 0 && static_cast<double>(numbers) >= 0.8 * static_cast<double>(filled))
        numeric_.emplace_back(c, table_.headers[c]);
    }
  }

  void sortResult();

  const SpreadsheetQuery& query_;
  const SheetTable& table_;
  // The sheet headers in order, followed by the count label when countWhere is used. Positions
  // here are the indexes that cellOf expects.
  std::vector<std::string> working_;
  std::vector<std::pair<std::size_t, std::string>> numeric_;
  // Names the cells of each result_ row position by position; sortResult finds its columns through
  // it.
  std::vector<std::string> resultHeaders_;
  std::vector<std::vector<CellValue>> result_;
};

void Run::sortResult() {
  // Runs the sort keys from last to first with a stable sort, which makes the first key decide.
  // For region then amount, the first pass orders by amount and the second by region, leaving
  // equal regions in amount order.
  for (auto key = query_.sort.rbegin(); key != query_.sort.rend(); ++key) {
    // The column is sought among the result's headers, not the sheet's, so a query can sort only
    // on something it shows, including aggregate labels such as "som Omzet".
    std::optional<std::size_t> column;
    for (std::size_t i = 0; i < resultHeaders_.size(); ++i)
      if (sameName(resultHeaders_[i], key->column)) {
        column = i;
        break;
      }
    if (!column) {
      std::string list;
      for (std::size_t i = 0; i < resultHeaders_.size(); ++i) list += (i > 0 ? ", " : "") + resultHeaders_[i];
      throw ToolsOfficeError("Sorteerkolom \"" + key->column + "\" staat niet in het resultaat (" + list + ").");
    }
    // Number and collation text are worked out once per row, so the comparisons do not have to
    // convert the cells again.
    struct SortKey {
      std::optional<double> number;
      icu::UnicodeString text;
    };
    std::vector<SortKey> keys(result_.size());
    for (std::size_t r = 0; r < result_.size(); ++r) {
      const CellValue& v = (*column < result_[r].size()) ? result_[r][*column] : CellValue();
      keys[r].number = cellNumber(v);
      keys[r].text = icu::UnicodeString::fromUTF8(formula_text::of(v));
    }
    const icu::Collator& collator = dutchCollator();
    auto less = [&](std::size_t a, std::size_t b) {
      const SortKey& x = keys[a];
      const SortKey& y = keys[b];
      if (x.number && y.number) return *x.number < *y.number;
      UErrorCode status = U_ZERO_ERROR;
      return collator.compare(x.text, y.text, status) == UCOL_LESS;
    };
    // Sorts row numbers instead of rows: keys stays aligned with the old positions while
    // comparing, and each row is moved once at the end.
    std::vector<std::size_t> order(result_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Descending swaps the arguments instead of reversing the outcome, so equal rows keep the
    // order of the earlier passes.
    if (key->descending)
      std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return less(b, a); });
    else
      std::stable_sort(order.begin(), order.end(), less);
    std::vector<std::vector<CellValue>> sorted;
    sorted.reserve(result_.size());
    for (const std::size_t i : order) sorted.push_back(std::move(result_[i]));
    result_ = std::move(sorted);
  }
}

std::string Run::answer() {
  // Must come before countWhere and the aggregates, which expand "*" from its outcome.
  findNumericColumns();
  std::vector<WorkingRow> rows;
  rows.reserve(table_.rows.size());
  for (const auto& r : table_.rows) rows.push_back({&r, std::nullopt});
  // Filters combine as "and": each one removes rows from what the previous one left.
  for (const auto& filter : query_.filters) {
    const std::size_t c = sheetColumn(filter.column);
    const JSONValue* value = filter.value ? &*filter.value : nullptr;
    std::erase_if(rows, [&](const WorkingRow& row) { return !cellMatches(at(row, c), filter.op, value); });
  }
  if (query_.countWhere) {
    const auto& cw = *query_.countWhere;
    std::vector<std::size_t> indexes;
    for (const auto& name : expanded(cw.columns)) indexes.push_back(sheetColumn(name));
    const std::string label = cw.label && !cw.label->empty() ? *cw.label : "aantal";
    const JSONValue* value = cw.value ? &*cw.value : nullptr;
    // Counts per row how many of the listed columns meet the condition. With >= 100 and cells 120,
    // 80 and 100 the count is 2.
    for (auto& row : rows) {
      double count = 0;
      for (const std::size_t c : indexes) count += cellMatches(at(row, c), cw.op, value) ? 1 : 0;
      row.count = count;
    }
    // Goes directly after the sheet headers, the position cellOf reserves for the count.
    working_.push_back(label);
    if (cw.atLeast) {
      const auto least = static_cast<double>(*cw.atLeast);
      // The loop above has set count on each remaining row, so the dereference is valid.
      std::erase_if(rows, [&](const WorkingRow& row) { return *row.count < least; });
    }
  }
  // Taken after the filters and atLeast but before grouping, so the summary line reports sheet
  // rows even when the table shows groups.
  const std::size_t matched = rows.size();
  const std::size_t total = table_.rows.size();

  if (query_.groupBy.empty() && query_.aggregates.empty()) {
    // Without an explicit column list the whole sheet is shown, plus the count column if there is
    // one.
    const std::vector<std::string> names = query_.columns.empty() ? working_ : query_.columns;
    std::vector<std::size_t> indexes;
    for (const auto& n : names) indexes.push_back(displayColumn(n));
    for (const std::size_t i : indexes) resultHeaders_.push_back(working_[i]);
    for (const auto& row : rows) {
      std::vector<CellValue> line;
      line.reserve(indexes.size());
      for (const std::size_t i : indexes) line.push_back(cellOf(row, i));
      result_.push_back(std::move(line));
    }
  } else {
    std::vector<std::size_t> groupColumns;
    for (const auto& g : query_.groupBy) groupColumns.push_back(displayColumn(g));
    std::vector<SpreadsheetQuery::Aggregate> aggregates = query_.aggregates;
    // Grouping without aggregates still needs an outcome per group, so the rows are counted.
    if (aggregates.empty()) aggregates.push_back({"count", std::nullopt, std::nullopt, std::nullopt});
    struct Output {
      std::string fn;
      std::optional<std::size_t> column;  // none: counts the rows
      std::string label;
    };
    std::vector<Output> outputs;
    for (const auto& a : aggregates) {
      std::vector<std::string> names;
      // A non-empty columns list wins over column. With neither, count covers whole rows and the
      // other functions take the numeric columns.
      if (a.columns && !a.columns->empty()) names = *a.columns;
      else if (!a.column) names = a.fn == "count" ? std::vector<std::string>{} : std::vector<std::string>{"*"};
      else names = {*a.column};
      names = expanded(names);
      // Also reached when "*" expands to nothing because no column is numeric; count then falls
      // back to counting rows, while the other functions ask for a column.
      if (names.empty()) {
        if (a.fn != "count") throw ToolsOfficeError("Geef een kolom voor " + a.fn + ".");
        outputs.push_back({a.fn, std::nullopt, a.label && !a.label->empty() ? *a.label : "aantal rijen"});
        continue;
      }
      for (const auto& name : names) {
        const std::size_t index = displayColumn(name);
        // A custom label is used only for a single column, since several columns would otherwise
        // share one header. The default combines word and header, for example "som Omzet".
        std::string label = a.label && !a.label->empty() && names.size() == 1 ? *a.label
                                                                               : labelWord(a.fn) + " " + working_[index];
        outputs.push_back({a.fn, index, std::move(label)});
      }
    }
    // keys and members run in parallel, one entry per group in order of first appearance; groupOf
    // maps a key to its position in both.
    std::vector<std::vector<CellValue>> keys;
    std::vector<std::vector<const WorkingRow*>> members;
    std::unordered_map<std::vector<CellValue>, std::size_t, KeyHash> groupOf;
    for (const auto& row : rows) {
      std::vector<CellValue> key;
      key.reserve(groupColumns.size());
      for (const std::size_t g : groupColumns) {
        CellValue v = cellOf(row, g);
        // Trimmed so that "Noord" and "Noord " land in one group. The trimmed text is also what
        // the result shows.
        if (v.isString()) v = CellValue::string(std::string(trimmedText(v.stringPayload())));
        key.push_back(std::move(v));
      }
      // keys.size() is the position a new group will get; for a known key emplace ignores it and
      // returns the existing entry.
      const auto [it, inserted] = groupOf.emplace(key, keys.size());
      if (inserted) {
        keys.push_back(std::move(key));
        members.emplace_back();
      }
      // Stores pointers into rows, so that vector must not grow or shrink from here until the
      // aggregates are done.
      members[it->second].push_back(&row);
    }
    // Totals without groupBy yield one line even when no row matched: a row count of 0, and blanks
    // for functions that had no numbers.
    if (groupColumns.empty() && keys.empty()) {
      keys.emplace_back();
      members.emplace_back();
    }
    for (const std::size_t g : groupColumns) resultHeaders_.push_back(working_[g]);
    for (const auto& o : outputs) resultHeaders_.push_back(o.label);
    for (std::size_t k = 0; k < keys.size(); ++k) {
      std::vector<CellValue> line = keys[k];
      for (const auto& o : outputs) {
        if (!o.column) {
          // Counts rows whatever they contain, whereas count on a named column skips empty cells.
          line.push_back(CellValue::number(static_cast<double>(members[k].size())));
          continue;
        }
        std::vector<CellValue> cells;
        cells.reserve(members[k].size());
        for (const WorkingRow* row : members[k]) cells.push_back(cellOf(*row, *o.column));
        const auto value = aggregateValue(o.fn, cells);
        line.push_back(value ? CellValue::number(*value) : CellValue());
      }
      result_.push_back(std::move(line));
    }
  }

  sortResult();
  // Defaults to 50 rows and stays within 1 to 1000: a limit of 0 shows one row, 5000 shows a
  // thousand.
  const std::size_t limit =
      static_cast<std::size_t>(std::clamp<std::int64_t>(query_.limit.value_or(50), 1, 1000));
  std::string out = "Blad " + table_.sheet + ": " + std::to_string(matched) + " van " + std::to_string(total) + " " +
                    (total == 1 ? "rij voldoet" : "rijen voldoen");
  if (!query_.groupBy.empty())
    out += ", " + std::to_string(result_.size()) + " " + (result_.size() == 1 ? "groep" : "groepen");
  out += ".\n|";
  for (std::size_t i = 0; i < resultHeaders_.size(); ++i) out += (i > 0 ? " | " : " ") + escapedCell(resultHeaders_[i]);
  out += " |\n|";
  for (std::size_t i = 0; i < resultHeaders_.size(); ++i) out += (i > 0 ? " | ---" : " ---");
  out += " |";
  const std::size_t shown = std::min(limit, result_.size());
  for (std::size_t r = 0; r < shown; ++r) {
    out += "\n|";
    for (std::size_t i = 0; i < result_[r].size(); ++i) out += (i > 0 ? " | " : " ") + answerCell(result_[r][i]);
    out += " |";
  }
  if (shown < result_.size())
    out += "\n(" + std::to_string(result_.size() - shown) + " rijen niet getoond; verhoog limit of filter verder.)";
  out += "\nKolommen in het blad: ";
  bool first = true;
  for (const auto& h : table_.headers) {
    if (h.empty()) continue;
    out += (first ? "" : ", ") + h;
    first = false;
  }
  // Tells the reader to copy the figures. Recomputing from the table could differ, because cells
  // are rounded one by one: three values of 0.004 each print as 0, while their sum prints as 0.01.
  out += ".\nBerekend door de app (afgerond op 2 decimalen): neem deze getallen over in je antwoord en reken ze niet "
         "zelf na.";
  return out;
}

}  // namespace

// Decides in stages: the two emptiness tests, then numbers if both sides read as one, then text.
// An empty cell fails every remaining operator, so != "x" does not select blank cells.
bool cellMatches(const CellValue& cell, const std::string& op, const JSONValue* value) {
  if (op == "empty") return emptyCell(cell);
  if (op == "notEmpty") return !emptyCell(cell);
  if (emptyCell(cell)) return false;
  if (op != "contains") {
    const auto a = cellNumber(cell);
    std::optional<double> b;
    if (value != nullptr) {
      // A value given as text goes through the same conversion as a cell, so "10" and 10 compare
      // alike.
      if (const auto n = value->numberValue()) b = n;
      else if (const auto* s = value->stringValue()) b = cellNumber(CellValue::string(*s));
    }
    if (a && b) {
      if (op == "=") return *a == *b;
      if (op == "!=") return *a != *b;
      if (op == "<") return *a < *b;
      if (op == "<=") return *a <= *b;
      if (op == ">") return *a > *b;
      return *a >= *b;
    }
  }
  std::string valueText;
  if (value != nullptr) {
    if (const auto n = value->numberValue()) valueText = spreadsheetNumberText(*n);
    else if (const auto* s = value->stringValue()) valueText = *s;
  }
  const std::string x = formula_text::lowercased(trimmedText(formula_text::of(cell)));
  const std::string y = formula_text::lowercased(trimmedText(valueText));
  // Canonical equivalence lets an é stored as one character match an e followed by a combining
  // accent.
  if (op == "=") return core::canonicallyEquivalent(x, y);
  if (op == "!=") return !core::canonicallyEquivalent(x, y);
  // An absent or blank value gives an empty y, which is found in any text, so contains then
  // accepts each non-empty cell.
  if (op == "contains") return x.find(y) != std::string::npos;
  return formula_text::holds(op, formula_text::compareWithoutCase(x, y));
}

// count takes every non-empty cell, text included; the other functions use just the cells that
// read as numbers. Without any number the outcome is nullopt, so a sum over text shows as blank
// and not as 0.
std::optional<double> aggregateValue(const std::string& fn, const std::vector<CellValue>& cells) {
  if (fn == "count")
    return static_cast<double>(std::count_if(cells.begin(), cells.end(), [](const CellValue& v) { return !emptyCell(v); }));
  std::vector<double> values;
  for (const auto& c : cells)
    if (const auto n = cellNumber(c)) values.push_back(*n);
  if (values.empty()) return std::nullopt;
  double sum = 0;
  for (const double v : values) sum += v;
  if (fn == "sum") return sum;
  if (fn == "avg") return sum / static_cast<double>(values.size());
  if (fn == "min") return *std::min_element(values.begin(), values.end());
  if (fn == "max") return *std::max_element(values.begin(), values.end());
  // An even count averages the middle two: 1, 2, 3, 10 gives (2 + 3) / 2 = 2.5.
  if (fn == "median") {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  }
  // Sample deviation, dividing by n - 1, hence the minimum of two values. For 2, 4, 6 the mean is
  // 4, the squares add up to 8, and the root of 8 / 2 is 2.
  if (fn == "stdev") {
    if (values.size() < 2) return std::nullopt;
    const double mean = sum / static_cast<double>(values.size());
    double squares = 0;
    for (const double v : values) squares += (v - mean) * (v - mean);
    return std::sqrt(squares / static_cast<double>(values.size() - 1));
  }
  return std::nullopt;
}

// Checks operators, functions and required fields. Column names are resolved later in Run, where
// the sheet's headers are known.
SpreadsheetQuery SpreadsheetQuery::parse(const JSONValue& arguments) {
  SpreadsheetQuery q;
  q.sheet = arguments.string("sheet");
  for (const JSONValue* f : objectList(arguments.member("filters"))) {
    Condition c;
    c.column = agent::requiredStringArgument("column", *f);
    c.op = checkedOperator(*f);
    c.value = optionalMember(*f, "value");
    q.filters.push_back(std::move(c));
  }
  if (const JSONValue* cw = arguments.member("countWhere"); cw != nullptr && cw->isObject()) {
    CountWhere c;
    c.columns = textList(cw->member("columns"));
    c.op = checkedOperator(*cw);
    c.value = optionalMember(*cw, "value");
    if (const JSONValue* least = cw->member("atLeast")) c.atLeast = least->intValue();
    c.label = cw->string("as");
    if (c.columns.empty()) throw ToolsOfficeError("countWhere.columns moet minstens één kolom bevatten.");
    q.countWhere = std::move(c);
  }
  q.groupBy = textList(arguments.member("groupBy"));
  for (const JSONValue* a : objectList(arguments.member("aggregates"))) {
    Aggregate agg;
    const auto fn = a->string("fn");
    if (!fn || !oneOf(*fn, kFunctions)) throw ToolsOfficeError(listMessage("Gebruik als fn een van: ", kFunctions));
    agg.fn = *fn;
    agg.column = a->string("column");
    // An empty list is kept as given; Run treats it as absent and falls back to column.
    if (const JSONValue* cols = a->member("columns")) agg.columns = textList(cols);
    agg.label = a->string("as");
    q.aggregates.push_back(std::move(agg));
  }
  q.columns = textList(arguments.member("columns"));
  for (const JSONValue* s : objectList(arguments.member("sort"))) {
    const auto column = s->string("column");
    // A sort entry without a column is skipped, unlike a filter, where the column is required.
    if (!column) continue;
    const JSONValue* d = s->member("descending");
    q.sort.push_back({*column, d != nullptr && d->boolValue() == true});
  }
  if (const JSONValue* limit = arguments.member("limit")) q.limit = limit->intValue();
  return q;
}

// Each call gets a fresh Run, so the same query can be used on several tables.
std::string SpreadsheetQuery::run(const SheetTable& table) const { return Run(*this, table).answer(); }

}  // namespace corvane::office
