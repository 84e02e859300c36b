// Sheets as JSON lines: one object per chunk with the sheet name, the headers
// and a run of rows keyed by them, in ECMAScript key order and number text.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "corvane/documents/spreadsheet_reader.h"
#include "text_util.h"

namespace corvane::documents::SpreadsheetReader {

namespace {

struct JSValue;
// A key and its value; a struct rather than std::pair so the vector can be
// a member of the (then incomplete) value type.
struct JSMember;
using Pairs = std::vector<JSMember>;

struct JSValue {
  enum class Kind { boolean, number, string, array, object, null } kind = Kind::null;
  bool b = false;
  double n = 0;
  std::string s;
  std::vector<JSValue> items;
  Pairs pairs;

  static JSValue str(std::string v);
  static JSValue num(double v);
  static JSValue boolean(bool v);
};

struct JSMember {
  JSMember(std::string k, JSValue v) : first(std::move(k)), second(std::move(v)) {}
  std::string first;
  JSValue second;
};

JSValue JSValue::str(std::string v) {
    JSValue j;
    j.kind = Kind::string;
    j.s = std::move(v);
    return j;
  }
JSValue JSValue::num(double v) {
    JSValue j;
    j.kind = Kind::number;
    j.n = v;
    return j;
  }
JSValue JSValue::boolean(bool v) {
    JSValue j;
    j.kind = Kind::boolean;
    j.b = v;
    return j;
  }

void writeJSON(const JSValue& v, std::string& out) {
  switch (v.kind) {
    case JSValue::Kind::boolean:
      out += v.b ? "true" : "false";
      break;
    case JSValue::Kind::number:
      out += std::isfinite(v.n) ? numberText(v.n) : "null";
      break;
    case JSValue::Kind::string:
      out += jsonQuote(v.s);
      break;
    case JSValue::Kind::array:
      out.push_back('[');
      for (std::size_t i = 0; i < v.items.size(); ++i) {
        if (i > 0) out.push_back(',');
        writeJSON(v.items[i], out);
      }
      out.push_back(']');
      break;
    case JSValue::Kind::object:
      out.push_back('{');
      for (std::size_t i = 0; i < v.pairs.size(); ++i) {
        if (i > 0) out.push_back(',');
        out += jsonQuote(v.pairs[i].first);
        out.push_back(':');
        writeJSON(v.pairs[i].second, out);
      }
      out.push_back('}');
      break;
    case JSValue::Kind::null:
      out += "null";
      break;
  }
}

std::size_t utf16Length(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char b : s) {
    if ((b & 0xC0) != 0x80) ++n;
    if ((b & 0xF8) == 0xF0) ++n;  // four-byte sequences are surrogate pairs
  }
  return n;
}

bool isArrayIndex(std::string_view k, std::uint64_t& value) {
  if (k.empty() || k.size() > 10) return false;
  if (k.size() > 1 && k[0] == '0') return false;
  value = 0;
  for (char c : k) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value < 4294967295ULL;
}

Pairs orderedObject(Pairs pairs) {
  Pairs unique;
  std::map<std::string, std::size_t, std::less<>> seen;
  for (auto& [k, v] : pairs) {
    if (auto it = seen.find(k); it != seen.end()) {
      unique[it->second].second = std::move(v);
      continue;
    }
    seen.emplace(k, unique.size());
    unique.emplace_back(std::move(k), std::move(v));
  }
  std::vector<std::pair<std::uint64_t, std::size_t>> indexes;
  std::vector<std::size_t> others;
  for (std::size_t i = 0; i < unique.size(); ++i) {
    std::uint64_t value = 0;
    if (isArrayIndex(unique[i].first, value)) {
      indexes.emplace_back(value, i);
    } else {
      others.push_back(i);
    }
  }
  if (indexes.empty()) return unique;
  std::sort(indexes.begin(), indexes.end());
  Pairs out;
  out.reserve(unique.size());
  for (const auto& [value, i] : indexes) out.push_back(std::move(unique[i]));
  for (std::size_t i : others) out.push_back(std::move(unique[i]));
  return out;
}

std::string headerText(const Cell* cell) {
  if (cell == nullptr) return "__EMPTY";
  if (const auto* d = std::get_if<double>(cell)) return numberText(*d);
  if (const auto* s = std::get_if<std::string>(cell)) return *s;
  if (const auto* b = std::get_if<bool>(cell)) return *b ? "TRUE" : "FALSE";
  switch (std::get<ErrorCode>(*cell).code) {
    case 0:
      return "#NULL!";
    case 7:
      return "#DIV/0!";
    case 15:
      return "#VALUE!";
    case 23:
      return "#REF!";
    case 29:
      return "#NAME?";
    case 36:
      return "#NUM!";
    case 42:
      return "#N/A";
    case 43:
      return "#GETTING_DATA";
    default:
      return "#ERR!";
  }
}

// Rows of one sheet. The limit counts the rows that hold values, not row
// numbers, so a value far down an otherwise empty sheet (Excel's last row is
// 1,048,576) is kept; rows the limit leaves out make the result incomplete.
constexpr std::size_t kMaxDataRows = 200'000;

struct RowSource {
  ExtractionBudget* budget;
  bool take(std::int64_t cells) { return budget == nullptr || budget->takeCells(cells); }
  void dropped() {
    if (budget != nullptr) budget->noteDropped();
  }
};

struct RowTexts {
  std::vector<std::string> headers;  // in the rows' key order
  std::vector<std::string> rows;     // JSON text of each kept row
};

void writeCell(const Cell* cell, std::string& out) {
  if (cell == nullptr) {
    out += "\"\"";
  } else if (const auto* d = std::get_if<double>(cell)) {
    out += std::isfinite(*d) ? numberText(*d) : "null";
  } else if (const auto* t = std::get_if<std::string>(cell)) {
    out += jsonQuote(*t);
  } else if (const auto* b = std::get_if<bool>(cell)) {
    out += *b ? "true" : "false";
  } else {
    out += std::get<ErrorCode>(*cell).code == 0 ? "null" : "\"\"";
  }
}

bool cellHasValue(const Cell* cell) {
  if (cell == nullptr) return false;
  if (const auto* t = std::get_if<std::string>(cell)) return !t->empty();
  return !std::holds_alternative<ErrorCode>(*cell);
}

// Rows keyed by the header row. Every row has the same keys, so their
// ECMAScript order is worked out once and each row is written straight to
// text; rows without any value are left out.
RowTexts headerRows(const Sheet& sheet, RowSource& source) {
  RowTexts out;
  if (!sheet.range) return out;
  const CellRange& r = *sheet.range;
  std::vector<std::string> keys;
  std::map<std::string, std::int64_t, std::less<>> counts;
  for (std::int64_t c = r.startColumn; c <= r.endColumn; ++c) {
    const std::string t = headerText(sheet.cell(r.startRow, c));
    auto it = counts.find(t);
    if (it == counts.end()) {
      counts.emplace(t, 1);
      keys.push_back(t);
      continue;
    }
    std::int64_t n = it->second;
    std::string candidate;
    while (true) {
      candidate = t + "_" + std::to_string(n);
      if (counts.count(candidate) == 0) break;
      ++n;
    }
    counts[t] = n + 1;
    counts.emplace(candidate, 1);
    keys.push_back(candidate);
  }
  if (r.startRow >= r.endRow) return out;
  // The order of the columns in every row object.
  Pairs probe;
  for (std::size_t i = 0; i < keys.size(); ++i) probe.emplace_back(keys[i], JSValue::num(static_cast<double>(i)));
  std::vector<std::size_t> order;
  for (const auto& [k, v] : orderedObject(std::move(probe))) {
    order.push_back(static_cast<std::size_t>(v.n));
    out.headers.push_back(k);
  }
  std::vector<std::string> quotedKeys;
  for (const auto& k : keys) quotedKeys.push_back(jsonQuote(k) + ":");
  const std::int64_t width = r.endColumn - r.startColumn + 1;
  std::vector<const Cell*> cells(static_cast<std::size_t>(width));
  // Rows without any cell would be dropped by the filter; skip them unbuilt.
  for (auto it = sheet.cells.upper_bound(r.startRow); it != sheet.cells.end() && it->first <= r.endRow; ++it) {
    std::fill(cells.begin(), cells.end(), nullptr);
    bool any = false;
    for (auto c = it->second.lower_bound(r.startColumn); c != it->second.end() && c->first <= r.endColumn; ++c) {
      cells[static_cast<std::size_t>(c->first - r.startColumn)] = &c->second;
      any = any || cellHasValue(&c->second);
    }
    if (!any) continue;
    if (out.rows.size() == kMaxDataRows) {
      source.dropped();
      break;
    }
    if (!source.take(width)) break;
    std::string text = "{";
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (i > 0) text.push_back(',');
      text += quotedKeys[order[i]];
      writeCell(cells[order[i]], text);
    }
    text.push_back('}');
    out.rows.push_back(std::move(text));
  }
  return out;
}

std::vector<Pairs> fallbackRows(const Sheet& sheet, RowSource& source) {
  std::vector<Pairs> rows;
  if (!sheet.range) return rows;
  const CellRange& r = *sheet.range;
  for (auto it = sheet.cells.lower_bound(r.startRow); it != sheet.cells.end() && it->first <= r.endRow; ++it) {
    Pairs row;
    for (const auto& [c, cell] : it->second) {
      if (c < r.startColumn || c > r.endColumn) continue;
      const std::string key = "col_" + std::to_string(c - r.startColumn + 1);
      if (const auto* d = std::get_if<double>(&cell)) {
        row.emplace_back(key, JSValue::num(*d));
      } else if (const auto* b = std::get_if<bool>(&cell)) {
        row.emplace_back(key, JSValue::boolean(*b));
      } else if (const auto* s = std::get_if<std::string>(&cell); s != nullptr && !s->empty()) {
        row.emplace_back(key, JSValue::str(*s));
      }
    }
    if (row.empty()) continue;
    // The header row as well.
    if (rows.size() == kMaxDataRows + 1) {
      source.dropped();
      break;
    }
    if (!source.take(static_cast<std::int64_t>(row.size()))) break;
    rows.push_back(orderedObject(std::move(row)));
  }
  return rows;
}

}  // namespace

std::string jsonQuote(std::string_view t) {
  std::string out = "\"";
  out.reserve(t.size() + 2);
  for (unsigned char c : t) {
    switch (c) {
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        if (c < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
          out += buffer;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
  return out;
}

std::string numberText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (value == 0) return "0";
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
  const std::string sci(buffer, end);  // d.dddde±XX, shortest digits
  const auto e = sci.find('e');
  std::string digits;
  for (std::size_t i = 0; i < e; ++i)
    if (sci[i] != '.') digits.push_back(sci[i]);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int n = std::stoi(sci.substr(e + 1)) + 1;
  const int k = static_cast<int>(digits.size());
  std::string out = value < 0 ? "-" : "";
  if (k <= n && n <= 21) {
    out += digits + std::string(static_cast<std::size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    out += digits.substr(0, static_cast<std::size_t>(n)) + "." + digits.substr(static_cast<std::size_t>(n));
  } else if (-6 < n && n <= 0) {
    out += "0." + std::string(static_cast<std::size_t>(-n), '0') + digits;
  } else {
    out += digits.substr(0, 1);
    if (k > 1) out += "." + digits.substr(1);
    out += "e";
    out += (n - 1 >= 0) ? "+" : "-";
    out += std::to_string(std::abs(n - 1));
  }
  return out;
}

std::string jsonChunks(const std::vector<Sheet>& sheets, ExtractionBudget* budget) {
  std::string out;
  RowSource source{budget};
  for (const auto& sheet : sheets) {
    RowTexts rows = headerRows(sheet, source);
    if (rows.rows.empty()) {
      rows = RowTexts{};
      auto fallback = fallbackRows(sheet, source);
      if (fallback.empty()) continue;
      for (const auto& [k, v] : fallback.front()) rows.headers.push_back(k);
      for (auto& pairs : fallback) {
        JSValue object;
        object.kind = JSValue::Kind::object;
        object.pairs = std::move(pairs);
        std::string text;
        writeJSON(object, text);
        rows.rows.push_back(std::move(text));
      }
    }
    std::string head = "{\"sheet\":" + jsonQuote(sheet.name) + ",\"headers\":[";
    for (std::size_t i = 0; i < rows.headers.size(); ++i) {
      if (i > 0) head.push_back(',');
      head += jsonQuote(rows.headers[i]);
    }
    head += "],\"rows\":[";
    const std::size_t base = utf16Length(head) + 2;  // and "]}"
    std::vector<const std::string*> buffer;
    std::size_t running = 0;
    const auto emit = [&] {
      if (!out.empty()) out.push_back('\n');
      out += head;
      for (std::size_t i = 0; i < buffer.size(); ++i) {
        if (i > 0) out.push_back(',');
        out += *buffer[i];
      }
      out += "]}";
      buffer.clear();
      running = 0;
    };
    for (const auto& row : rows.rows) {
      const std::size_t cost = utf16Length(row) + 2;
      if (!buffer.empty() && running + cost + base >= 6001) emit();
      buffer.push_back(&row);
      running += cost;
    }
    if (!buffer.empty()) emit();
  }
  return out;
}

}  // namespace corvane::documents::SpreadsheetReader
