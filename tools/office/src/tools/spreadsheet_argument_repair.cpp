// The argument repair of the spreadsheet tools: sheets, rows and changes in
// the shapes the readers take, charts in the reader's terms, and queries
// with their operators and functions by their fixed names.
#include "spreadsheet_argument_repair.h"

#include <unicode/regex.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <cmath>
#include <map>
#include <memory>
#include <set>

#include "corvane/core/icu_strings.h"
#include "corvane/office/formulas/cell_value.h"
#include "corvane/office/tools/office_document_check.h"
#include "corvane/office/tools/office_tool_arguments.h"

namespace corvane::office::repair {

namespace {

using core::JSONValue;
using Object = JSONValue::Object;

// A grid built from addressed cells stays within what a sheet may hold.
constexpr std::int64_t kMaxGridRows = 10'000;
// Both limits apply to the furthest address, not to the number of cells: one cell in row 10001 or
// in column 201 (GS) is already too far out.
constexpr std::int64_t kMaxGridColumns = 200;

// The ICU matcher keeps a reference to subject instead of a copy, so the caller must keep that
// string alive and unchanged while it uses the matcher. A pattern that fails to compile gives
// null.
std::unique_ptr<icu::RegexMatcher> matcher(std::string_view pattern, const icu::UnicodeString& subject,
                                           bool caseInsensitive) {
  UErrorCode status = U_ZERO_ERROR;
  auto m = std::make_unique<icu::RegexMatcher>(core::icuString(pattern), subject,
                                               caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0, status);
  if (U_FAILURE(status)) return nullptr;
  return m;
}

// Searches anywhere in the text, so a pattern that must cover all of it needs its own ^ and $. An
// ICU error counts as not found.
bool found(std::string_view pattern, std::string_view text, bool caseInsensitive = false) {
  const icu::UnicodeString subject = core::icuString(text);
  auto m = matcher(pattern, subject, caseInsensitive);
  UErrorCode status = U_ZERO_ERROR;
  return m && m->find(status) && U_SUCCESS(status);
}

// The replacement follows ICU's rules, in which $1 stands for a group, so a literal dollar sign or
// backslash needs escaping. On an error the text comes back unchanged.
std::string replacedAll(std::string_view pattern, std::string_view text, std::string_view replacement) {
  const icu::UnicodeString subject = core::icuString(text);
  auto m = matcher(pattern, subject, false);
  if (!m) return std::string(text);
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString out = m->replaceAll(core::icuString(replacement), status);
  return U_SUCCESS(status) ? core::utf8String(out) : std::string(text);
}

// The repairs trim as the path repair does: spaces and tabs, never a line
// break, which stays part of the text for the tool's reader to judge.
std::string trimmed(std::string_view text) { return OfficeToolArguments::trimmed(text); }

// The root locale keeps the result the same on every machine; under a Turkish locale "I" would not
// become "i" and the table lookups would miss.
std::string lowered(std::string_view text) {
  return core::utf8String(core::icuString(text).toLower(icu::Locale::getRoot()));
}
std::string uppered(std::string_view text) {
  return core::utf8String(core::icuString(text).toUpper(icu::Locale::getRoot()));
}

// A key whose value is null still counts as present, so an alias does not replace it.
bool has(const Object& o, std::string_view key) { return o.contains(key); }

// Gives null both for a missing key and for a value that is not text. The pointer looks into the
// object, so callers copy the text before they erase its key.
const std::string* stringAt(const Object& o, std::string_view key) {
  const JSONValue* v = o.find(key);
  return v != nullptr ? v->stringValue() : nullptr;
}

// The value of the first present key, moved out of nothing (a copy).
std::optional<JSONValue> firstPresent(const Object& o, std::initializer_list<std::string_view> keys) {
  for (auto key : keys) {
    if (const JSONValue* v = o.find(key)) return *v;
  }
  return std::nullopt;
}

void eraseAll(Object& o, std::initializer_list<std::string_view> keys) {
  for (auto key : keys) o.erase(key);
}

// An array: its elements; null: nothing (stays null); other: one entry.
JSONValue asList(JSONValue value) {
  if (value.isArray() || value.isNull()) return value;
  return JSONValue(JSONValue::Array{std::move(value)});
}

// ---- Addressed cells

struct AddressedCell {
  std::int64_t column = 0, row = 0;
  JSONValue value;
};

// Gives column and row, both counted from 1: "$b$3" loses its dollar signs, becomes "B3" and
// yields column 2, row 3. The pattern demands one to three letters and one to seven digits, so
// ordinary words and ranges are no address.
std::optional<std::pair<std::int64_t, std::int64_t>> addressOf(std::string_view text) {
  const std::string t = trimmed(text);
  if (!found(R"(^\$?([A-Za-z]{1,3})\$?(\d{1,7})$)", t)) return std::nullopt;
  std::string clean;
  for (char c : t) {
    if (c != '$') clean += c;
  }
  try {
    const auto [column, row] = parseCellReference(uppered(clean));
    return std::pair{column, row};
  } catch (const std::exception&) {
    // Text that has the right shape but that parseCellReference rejects is treated as no address,
    // so the repair itself does not throw.
    return std::nullopt;
  }
}

// Accepts two shapes: an object with its address under "cell" or "address", such as {"cell": "B3",
// "value": 7}, and an object whose single key is the address, such as {"B3": 7}. Everything else
// gives nothing.
std::optional<AddressedCell> parseAddressedCell(const JSONValue& value) {
  const Object* o = value.objectValue();
  if (o == nullptr || o->empty()) return std::nullopt;
  const std::string* text = stringAt(*o, "cell");
  if (text == nullptr) text = stringAt(*o, "address");
  if (text != nullptr) {
    if (const auto address = addressOf(*text)) {
      AddressedCell cell{address->first, address->second, JSONValue()};
      if (const std::string* formula = stringAt(*o, "formula")) {
        // A formula text wins over a value and gets its equals sign if that is missing:
        // "SUM(A1:A3)" becomes "=SUM(A1:A3)". With neither formula nor value the cell stays null.
        cell.value = JSONValue(formula->starts_with("=") ? *formula : "=" + *formula);
      } else if (const JSONValue* v = o->find("value")) {
        cell.value = *v;
      }
      return cell;
    }
  }
  if (o->size() == 1) {
    const auto& [key, member] = *o->begin();
    if (const auto address = addressOf(key)) return AddressedCell{address->first, address->second, member};
  }
  return std::nullopt;
}

bool isAddressedCell(const JSONValue& value) { return parseAddressedCell(value).has_value(); }

// ---- Rows

JSONValue repairRows(const JSONValue& value) {
  const auto* entries = value.arrayValue();
  if (entries == nullptr) return value;
  std::vector<JSONValue> items;
  for (const JSONValue& entry : *entries) {
    const auto* inner = entry.arrayValue();
    // A row made up only of addressed cells is spread out, so nested and flat lists of such cells
    // end in the same grid.
    if (inner != nullptr && !inner->empty() && std::all_of(inner->begin(), inner->end(), isAddressedCell)) {
      items.insert(items.end(), inner->begin(), inner->end());
    } else {
      items.push_back(entry);
    }
  }
  // The test for empty is needed because all_of is true for an empty list.
  if (!items.empty() && std::all_of(items.begin(), items.end(), isAddressedCell)) {
    std::vector<AddressedCell> cells;
    std::int64_t rows = 0, columns = 0;
    for (const JSONValue& item : items) {
      cells.push_back(*parseAddressedCell(item));
      rows = std::max(rows, cells.back().row);
      columns = std::max(columns, cells.back().column);
    }
    // A far-out address would ask for a huge grid: such a list is left as
    // it came, and the tool's reader reports it.
    if (rows > kMaxGridRows || columns > kMaxGridColumns) return value;
    // The furthest row and column set the size, and positions without a cell stay null. A lone
    // cell B3 gives 3 rows of 2 columns with its value at grid[2][1]. If an address occurs twice,
    // the later cell wins.
    std::vector<JSONValue::Array> grid(static_cast<std::size_t>(rows),
                                       JSONValue::Array(static_cast<std::size_t>(columns)));
    for (auto& cell : cells)
      grid[static_cast<std::size_t>(cell.row - 1)][static_cast<std::size_t>(cell.column - 1)] = std::move(cell.value);
    JSONValue::Array out;
    for (auto& row : grid) out.emplace_back(std::move(row));
    return JSONValue(std::move(out));
  }
  if (!items.empty() && std::all_of(items.begin(), items.end(), [](const JSONValue& v) { return v.isObject(); })) {
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (const JSONValue& record : items) {
      std::vector<std::string> keys;
      for (const auto& [key, member] : *record.objectValue()) keys.push_back(key);
      // Sorting the keys within a record makes the column order independent of how the object
      // stores them. Across records, a name keeps the place where it first appears.
      std::sort(keys.begin(), keys.end());
      for (auto& key : keys) {
        if (seen.insert(key).second) names.push_back(key);
      }
    }
    // A column counts as text when no record holds a number, a number written as text, a formula
    // or another non-text value in it. Missing and null values do not count against it.
    auto isTextColumn = [&](const std::string& name) {
      return std::all_of(items.begin(), items.end(), [&](const JSONValue& record) {
        const JSONValue* v = record.member(name);
        if (v == nullptr || v->isNull()) return true;
        const std::string* text = v->stringValue();
        return text != nullptr && !OfficeToolArguments::isNumberText(*text) && !text->starts_with("=");
      });
    };
    // Text columns go first and the others follow, each group in the order of names. The record
    // {"aantal": 5, "naam": "Jan"} gives the header naam, aantal and the row "Jan", 5.
    std::vector<std::string> ordered;
    for (const auto& name : names) {
      if (isTextColumn(name)) ordered.push_back(name);
    }
    for (const auto& name : names) {
      if (!isTextColumn(name)) ordered.push_back(name);
    }
    JSONValue::Array out;
    JSONValue::Array header;
    for (const auto& name : ordered) header.emplace_back(name);
    out.emplace_back(std::move(header));
    for (const JSONValue& record : items) {
      JSONValue::Array row;
      for (const auto& name : ordered) {
        const JSONValue* v = record.member(name);
        // A record without this key gets a null cell, so each row is as long as the header.
        row.push_back(v != nullptr ? *v : JSONValue());
      }
      out.emplace_back(std::move(row));
    }
    return JSONValue(std::move(out));
  }
  JSONValue::Array out;
  // Walks the original entries rather than items, so that a mixed list keeps its own division into
  // rows.
  for (const JSONValue& entry : *entries) {
    if (const auto* cells = entry.arrayValue()) {
      JSONValue::Array row;
      for (const JSONValue& cell : *cells) {
        const Object* o = cell.objectValue();
        // A cell object with a value but no formula text is reduced to that value: {"value": 5,
        // "bold": true} becomes 5. A cell with a formula stays whole.
        if (o != nullptr && stringAt(*o, "formula") == nullptr && o->find("value") != nullptr) {
          row.push_back(*o->find("value"));
        } else {
          row.push_back(cell);
        }
      }
      out.emplace_back(std::move(row));
    } else {
      // A loose entry becomes a row with one cell, so ["a", "b"] gives two rows.
      out.emplace_back(JSONValue::Array{entry});
    }
  }
  return JSONValue(std::move(out));
}

// The index counts from 0 and the names from 1, so the first sheet is "Blad1".
std::string defaultSheetName(std::size_t index) { return "Blad" + std::to_string(index + 1); }

std::string sheetName(const std::optional<JSONValue>& value, std::size_t index) {
  std::string name;
  if (value && value->isString()) {
    // Replaces characters that Excel forbids in sheet names with spaces, then trims and cuts to
    // 31: "Q1/Q2" becomes "Q1 Q2". Cutting by grapheme keeps a composed character whole. If
    // nothing is left, or the name is no text, the default name is used.
    name = graphemePrefix(trimmed(replacedAll(R"([\\/?*\[\]:])", *value->stringValue(), " ")), 31);
  }
  return name.empty() ? defaultSheetName(index) : name;
}

// A bare array is taken as the rows of a sheet without a name. An object gets "rows" and "name"
// from the first alias present, and the other spellings are removed. Anything else passes through
// for the reader to judge.
JSONValue repairSheet(const JSONValue& sheet, std::size_t index) {
  if (sheet.isArray()) {
    return JSONValue::object({{"name", defaultSheetName(index)}, {"rows", repairRows(sheet)}});
  }
  const Object* given = sheet.objectValue();
  if (given == nullptr) return sheet;
  Object o = *given;
  // A sheet without any of these keys gets an empty list of rows.
  const JSONValue rows = firstPresent(o, {"rows", "data", "cells", "values", "changes"}).value_or(JSONValue::array());
  o.set("rows", repairRows(rows));
  eraseAll(o, {"data", "cells", "values", "changes"});
  o.set("name", JSONValue(sheetName(firstPresent(o, {"name", "title"}), index)));
  o.erase("title");
  return JSONValue(std::move(o));
}

JSONValue repairChange(const JSONValue& change) {
  const Object* given = change.objectValue();
  if (given == nullptr) return change;
  // With neither "cell" nor "address" as text, an addressed cell can only be the form with a
  // single key, so begin() below is that one member.
  if (stringAt(*given, "cell") == nullptr && stringAt(*given, "address") == nullptr && isAddressedCell(change)) {
    const auto& [key, member] = *given->begin();
    JSONValue out = JSONValue::object({{"cell", uppered(key)}});
    const std::string* text = member.stringValue();
    // {"b2": "=A1*2"} becomes cell "B2" with a formula, while {"b2": 7} becomes cell "B2" with a
    // value.
    out[text != nullptr && text->starts_with("=") ? "formula" : "value"] = member;
    return out;
  }
  Object o = *given;
  if (!has(o, "cell")) {
    if (const std::string* address = stringAt(o, "address")) {
      // Copied before the erase, because address points at the text inside o.
      JSONValue moved(*address);
      o.erase("address");
      o.set("cell", std::move(moved));
    }
  }
  if (const std::string* value = stringAt(o, "value");
      value != nullptr && value->starts_with("=") && !has(o, "formula")) {
    JSONValue moved(*value);
    o.erase("value");
    o.set("formula", std::move(moved));
  }
  return JSONValue(std::move(o));
}

// ---- Charts

JSONValue normalizeChartType(const JSONValue& value) {
  const std::string* text = value.stringValue();
  if (text == nullptr) return value;
  const std::string s = lowered(trimmed(*text));
  if (s == "column" || s == "bar" || s == "line" || s == "pie") return JSONValue(s);
  // "bar chart" and "staafdiagram" usually mean upright bars, so they become "column" here, before
  // the table could read "bar" as horizontal. Wording such as "horizontal bar chart" skips this
  // line and ends as "bar".
  if (found("staaf|bar ?chart|bar ?graph|balkendiagramm|diagramme en barres", s) && !found("horizont|liggend", s))
    return JSONValue("column");
  // The order of the rows matters because the last one also holds general words such as "chart":
  // "line chart" and "pie chart" must meet their own row first.
  static const std::pair<const char*, const char*> table[] = {
      {R"(horizont|liggend|\bbar\b(?!.*(column|kolom|vertic))|^bar)", "bar"},
      {"line|lijn|linie|courbe|ligne", "line"},
      {"pie|taart|cirkel|kreis|torte|camembert|secteur|donut|doughnut", "pie"},
      {"col|kolom|staaf|s\u00e4ule|balken|barre|histogram|vertic|clustered|chart|diagram|grafiek", "column"},
  };
  for (const auto& [pattern, type] : table) {
    if (found(pattern, s, true)) return JSONValue(type);
  }
  return value;
}

JSONValue repairChart(const JSONValue& chart) {
  const Object* given = chart.objectValue();
  if (given == nullptr) return chart;
  Object o = *given;
  // A chart without any type key becomes a column chart.
  o.set("type", normalizeChartType(firstPresent(o, {"type", "kind", "chartType"}).value_or(JSONValue("column"))));
  eraseAll(o, {"kind", "chartType"});
  // The first of these keys that holds text supplies the range; the loop then stops and leaves the
  // others alone.
  for (const char* key : {"dataRange", "range", "data"}) {
    const std::string* found_ = stringAt(o, key);
    if (found_ == nullptr) continue;
    std::string text = replacedAll(R"(\s+)", trimmed(*found_), "");
    const icu::UnicodeString subject = core::icuString(text);
    if (auto m = matcher(R"(^'?([^'!]+)'?!)", subject, false)) {
      UErrorCode status = U_ZERO_ERROR;
      // lookingAt matches from the start without needing the whole text, which separates a sheet
      // prefix from its range: "'Omzet'!$A$1:$B$5" gives the sheet "Omzet" and the rest
      // "$A$1:$B$5".
      if (m->lookingAt(status) && U_SUCCESS(status)) {
        std::string prefix = core::utf8String(m->group(status));
        const int32_t end = m->end(status);
        while (!prefix.empty() && (prefix.front() == '\'' || prefix.front() == '!')) prefix.erase(0, 1);
        while (!prefix.empty() && (prefix.back() == '\'' || prefix.back() == '!')) prefix.pop_back();
        // A sheet that was named explicitly wins over the one in the range; the prefix is cut off
        // either way.
        if (!has(o, "sheet")) o.set("sheet", JSONValue(prefix));
        // The match end counts UTF-16 units, so the cut is made on the ICU string and not on the
        // UTF-8 text, where a letter with an accent would shift it.
        text = core::utf8String(subject.tempSubString(end));
      }
    }
    text.erase(std::remove(text.begin(), text.end(), '$'), text.end());
    // Runs after the dollar signs are gone, since the pattern expects bare addresses: "A1-B5" and
    // "A1;B5" both become "A1:B5".
    text = replacedAll("^([A-Za-z]{1,3}\\d+)[-\u2013;]([A-Za-z]{1,3}\\d+)$", text, "$1:$2");
    text = uppered(text);
    o.erase(key);
    o.set("dataRange", JSONValue(std::move(text)));
    break;
  }
  if (const JSONValue* columns = o.find("valueColumns"); columns != nullptr && columns->isString())
    o.set("valueColumns", OfficeToolArguments::splitTextList(*columns));
  // A category is a single column, so the first entry of a list is taken; an empty list stays as
  // it is.
  if (const JSONValue* category = o.find("categoryColumn");
      category != nullptr && category->isArray() && !category->arrayValue()->empty())
    o.set("categoryColumn", JSONValue(category->arrayValue()->front()));
  // An anchor of A1 is dropped, so the chart counts as having no anchor given.
  if (const std::string* anchor = stringAt(o, "anchor"); anchor != nullptr && uppered(trimmed(*anchor)) == "A1")
    o.erase("anchor");
  return JSONValue(std::move(o));
}

// A single chart becomes a list of one; null stays null.
JSONValue repairCharts(const JSONValue& value) {
  if (value.isNull()) return value;
  JSONValue::Array out;
  if (const auto* charts = value.arrayValue()) {
    for (const JSONValue& chart : *charts) out.push_back(repairChart(chart));
  } else {
    out.push_back(repairChart(value));
  }
  return JSONValue(std::move(out));
}

// ---- Queries

const std::map<std::string, std::string, std::less<>>& operatorTable() {
  static const std::map<std::string, std::string, std::less<>> table = {
      {"lt", "<"},
      {"less", "<"},
      {"less than", "<"},
      {"kleiner dan", "<"},
      {"lager dan", "<"},
      {"below", "<"},
      {"onder", "<"},
      {"&lt;", "<"},
      {"lte", "<="},
      {"le", "<="},
      {"=<", "<="},
      {"gt", ">"},
      {"greater", ">"},
      {"greater than", ">"},
      {"groter dan", ">"},
      {"hoger dan", ">"},
      {"above", ">"},
      {"&gt;", ">"},
      {"gte", ">="},
      {"ge", ">="},
      {"=>", ">="},
      {"eq", "="},
      {"==", "="},
      {"equals", "="},
      {"is", "="},
      {"gelijk", "="},
      {"ne", "!="},
      {"<>", "!="},
      {"neq", "!="},
      {"not equal", "!="},
      {"notempty", "notEmpty"},
      {"not empty", "notEmpty"},
      {"empty", "empty"},
      {"contains", "contains"},
  };
  return table;
}

// The fixed names are listed as keys too. On a miss repairAggregate keeps the original text, so
// without them "SUM" would not become "sum".
const std::map<std::string, std::string, std::less<>>& functionTable() {
  static const std::map<std::string, std::string, std::less<>> table = {
      {"average", "avg"},  {"mean", "avg"},       {"gemiddelde", "avg"}, {"gemiddeld", "avg"},  {"durchschnitt", "avg"},
      {"moyenne", "avg"},  {"avg", "avg"},        {"total", "sum"},      {"totaal", "sum"},     {"som", "sum"},
      {"summe", "sum"},    {"somme", "sum"},      {"sum", "sum"},        {"aantal", "count"},   {"anzahl", "count"},
      {"nombre", "count"}, {"count", "count"},    {"minimum", "min"},    {"min", "min"},        {"maximum", "max"},
      {"max", "max"},      {"mediaan", "median"}, {"median", "median"},  {"mediane", "median"}, {"stdev", "stdev"},
      {"std", "stdev"},
  };
  return table;
}

// Settles "op" first and "value" after it, since an operator text can carry the number as well.
// Used for the entries of filters and for countWhere.
void repairFilter(Object& o) {
  // An alias is used only when "op" holds no text, and the first alias with text wins.
  if (stringAt(o, "op") == nullptr) {
    for (const char* alias : {"operator", "comparison", "condition"}) {
      if (const std::string* text = stringAt(o, alias)) {
        JSONValue moved(*text);
        o.erase(alias);
        o.set("op", std::move(moved));
        break;
      }
    }
  }
  if (const std::string* op = stringAt(o, "op")) {
    std::string s = lowered(trimmed(*op));
    // Splits an operator with a number attached: "<= 10,5" gives the operator "<=" and the value
    // 10.5. The comma becomes a point because from_chars reads only a point as decimal sign.
    if (found(R"(^(<=|>=|!=|<|>|=)\s*(-?\d+([.,]\d+)?)$)", s)) {
      const std::size_t split = s.find_first_not_of("<>=!");
      std::string number = trimmed(s.substr(split));
      std::replace(number.begin(), number.end(), ',', '.');
      double parsed = 0;
      const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), parsed);
      // A value that was given separately is kept; the number is still cut from the operator
      // below.
      if (!has(o, "value") && ec == std::errc() && ptr == number.data() + number.size())
        o.set("value", JSONValue(parsed));
      s = s.substr(0, split);
    }
    if (const auto hit = operatorTable().find(s); hit != operatorTable().end()) s = hit->second;
    o.set("op", JSONValue(s));
  }
  // Comes after the split, so a number inside the operator has precedence: with op ">5" and limit
  // 3 the value is 5, and limit stays where it was.
  if (!has(o, "value")) {
    for (const char* alias : {"threshold", "limit"}) {
      if (const JSONValue* v = o.find(alias)) {
        JSONValue moved = *v;
        o.erase(alias);
        o.set("value", std::move(moved));
        break;
      }
    }
  }
}

JSONValue repairAggregate(const JSONValue& aggregate) {
  const Object* given = aggregate.objectValue();
  if (given == nullptr) return aggregate;
  Object o = *given;
  // Read before the aliases are erased. "fn" comes first in the list, so it wins when several are
  // present.
  const std::optional<JSONValue> function = firstPresent(o, {"fn", "function", "func", "type", "op"});
  eraseAll(o, {"function", "func", "type", "op"});
  if (function) {
    if (const std::string* text = function->stringValue()) {
      const auto hit = functionTable().find(lowered(trimmed(*text)));
      // A known name becomes its fixed form, so "Gemiddelde" turns into "avg"; an unknown one is
      // kept as it was typed.
      o.set("fn", hit != functionTable().end() ? JSONValue(hit->second) : *function);
    } else {
      o.set("fn", *function);
    }
  }
  if (const JSONValue* columns = o.find("columns"); columns != nullptr && columns->isString())
    o.set("columns", OfficeToolArguments::splitTextList(*columns));
  return JSONValue(std::move(o));
}

// An array is the list; null removes `key`; anything else is a list of one.
void storeList(Object& o, const std::string& key, const JSONValue& value,
               const std::function<JSONValue(const JSONValue&)>& each) {
  // Null removes the key instead of storing an empty list.
  if (value.isNull()) {
    o.erase(key);
    return;
  }
  JSONValue::Array out;
  if (const auto* entries = value.arrayValue()) {
    for (const JSONValue& entry : *entries) out.push_back(each(entry));
  } else {
    out.push_back(each(value));
  }
  o.set(key, JSONValue(std::move(out)));
}

}  // namespace

// Shared by creating and editing. "charts" wins when "chart" is present too, and "chart" is
// removed in either case.
void repairChartArguments(Object& o) {
  if (const auto charts = firstPresent(o, {"charts", "chart"})) {
    o.set("charts", repairCharts(*charts));
    o.erase("chart");
  }
  for (const char* key : {"formats", "layout"}) {
    // A single entry becomes a list of one, while null and arrays are left alone.
    if (const JSONValue* v = o.find(key); v != nullptr && !v->isArray() && !v->isNull()) o.set(key, asList(*v));
  }
}

void repairCreateSpreadsheet(Object& o) {
  OfficeToolArguments::normalizePath(o, "path", ".xlsx");
  // Copied out before the aliases are erased, so at most the key "sheets" remains afterwards.
  const std::optional<JSONValue> source = firstPresent(o, {"sheets", "sheet", "worksheets"});
  eraseAll(o, {"sheet", "worksheets"});
  std::optional<JSONValue::Array> sheets;
  if (source) {
    if (const auto* list = source->arrayValue()) {
      sheets = *list;
    } else if (!source->isNull()) {
      sheets = JSONValue::Array{*source};
    }
  } else if (const auto rows = firstPresent(o, {"rows", "data"})) {
    sheets = JSONValue::Array{JSONValue::object({{"name", "Blad1"}, {"rows", *rows}})};
    eraseAll(o, {"rows", "data"});
  }
  if (sheets) {
    // The position in the list is passed along, so a sheet without a name gets a default that fits
    // its place.
    for (std::size_t i = 0; i < sheets->size(); ++i) (*sheets)[i] = repairSheet((*sheets)[i], i);
    o.set("sheets", JSONValue(std::move(*sheets)));
  }
  repairChartArguments(o);
}

void repairEditSpreadsheet(Object& o) {
  // Only a missing source is filled from "path" or "file_path", and only with text. This has to
  // happen before normalizePath, which looks at "source".
  if (!has(o, "source")) {
    const JSONValue* taken = o.find("path");
    if (taken == nullptr) taken = o.find("file_path");
    if (taken != nullptr && taken->isString()) {
      JSONValue moved = *taken;
      eraseAll(o, {"path", "file_path"});
      o.set("source", std::move(moved));
    }
  }
  OfficeToolArguments::normalizePath(o, "source", ".xlsx");
  if (const auto changes = firstPresent(o, {"changes", "cells"})) {
    JSONValue::Array out;
    if (const auto* list = changes->arrayValue()) {
      for (const JSONValue& change : *list) out.push_back(repairChange(change));
    } else if (!changes->isNull()) {
      // A single change becomes a list of one. With null, nothing is added and an empty list is
      // stored.
      out.push_back(repairChange(*changes));
    }
    o.set("changes", JSONValue(std::move(out)));
    o.erase("cells");
  }
  repairChartArguments(o);
}

void repairQueryArguments(Object& o) {
  OfficeToolArguments::normalizePath(o, "path", std::nullopt);
  if (const auto filters = firstPresent(o, {"filters", "filter", "where"})) {
    storeList(o, "filters", *filters, [](const JSONValue& entry) {
      const Object* given = entry.objectValue();
      if (given == nullptr) return entry;
      Object f = *given;
      repairFilter(f);
      // Set only after repairFilter, which ignores the aliases once "op" holds text. An entry
      // without any operator, such as {"column": "A", "value": 5}, thus means equality.
      if (!has(f, "op")) f.set("op", JSONValue("="));
      return JSONValue(std::move(f));
    });
    eraseAll(o, {"filter", "where"});
  }
  if (const JSONValue* count = o.find("countWhere")) {
    // A copy is edited and stored back at the end, so the member inside o stays intact until then.
    JSONValue value = *count;
    if (const auto* list = value.arrayValue(); list != nullptr && !list->empty()) value = list->front();
    if (const Object* given = value.objectValue()) {
      Object c = *given;
      // "column" and "columns" both end up as "columns", with "columns" first; the single form is
      // then erased.
      if (const auto columns = firstPresent(c, {"columns", "column"})) {
        c.set("columns", OfficeToolArguments::splitTextList(*columns));
      } else {
        c.erase("columns");
      }
      c.erase("column");
      repairFilter(c);
      // An atLeast that is already there is kept, otherwise the first alias present moves into its
      // place.
      if (!has(c, "atLeast")) {
        for (const char* alias : {"min", "minimum", "min_count", "minCount"}) {
          if (const JSONValue* v = c.find(alias)) {
            JSONValue moved = *v;
            c.erase(alias);
            c.set("atLeast", std::move(moved));
            break;
          }
        }
      }
      value = JSONValue(std::move(c));
    }
    o.set("countWhere", std::move(value));
  }
  for (const char* key : {"groupBy", "columns"}) {
    const JSONValue* member = o.find(key);
    if (member == nullptr) continue;
    JSONValue split = OfficeToolArguments::splitTextList(*member);
    // When the split yields nothing the key is removed, so it counts as not given; otherwise the
    // result is stored as a list.
    if (split.isNull()) {
      o.erase(key);
    } else {
      o.set(key, asList(std::move(split)));
    }
  }
  if (const auto aggregates = firstPresent(o, {"aggregates", "aggregate"})) {
    storeList(o, "aggregates", *aggregates, repairAggregate);
    o.erase("aggregate");
  }
  if (const JSONValue* sort = o.find("sort")) {
    // storeList changes o, so it gets a copy and not a reference to the member it replaces.
    const JSONValue copy = *sort;
    storeList(o, "sort", copy, [](const JSONValue& entry) {
      // A bare text is taken as the column to sort by: "Omzet" becomes {"column": "Omzet"}.
      if (const std::string* text = entry.stringValue()) return JSONValue::object({{"column", *text}});
      return entry;
    });
  }
}

}  // namespace corvane::office::repair
