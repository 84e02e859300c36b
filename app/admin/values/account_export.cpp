/*
 * Turns account records into a table of plain texts and writes that table as CSV or Markdown. The
 * headers and the rows are both built by walking kAccountExportColumns, so they agree in order and
 * length, and a column is added or moved there alone. Cells stay unescaped until a writer takes
 * them, because the two formats need different escapes.
 */
#include "admin/values/account_export.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "admin/values/admin_text.h"
#include "corvane/foundation/edition_text_key.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

bool isYesNo(std::string_view key) { return key == "enabled" || key == "started" || key == "recordedComplete"; }

// Whole numbers below 1e15 are written without a point or exponent, so 42.0 gives "42". Larger
// ones, fractions and non-finite values go to the loop below.
std::string cellNumberText(double value) {
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
    return buffer;
  }
  // The shortest form that reads back as the same number.
  char buffer[64];
  // 12.5 is tried as "1e+01", then "12", and stops at "12.5" with three digits. Seventeen
  // significant digits are enough to restore any finite double, so the last round needs no
  // fallback.
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
    if (std::strtod(buffer, nullptr) == value) break;
  }
  return buffer;
}

std::string plainCell(const JSONValue* value) {
  if (!value || value->isNull()) return {};
  if (value->isString()) return *value->stringValue();
  if (value->isNumber()) return cellNumberText(*value->numberValue());
  if (value->isBool()) return *value->boolValue() ? "true" : "false";
  // Arrays and objects are written as their JSON text.
  return value->jsonString();
}

// The search goes on behind the inserted text; without that, turning one quote into two would find
// its own result again and never end. The text to replace must not be empty.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The test looks past leading blanks, but the apostrophe goes in front of the whole field with its
// blanks kept, so " =1+1" becomes "' =1+1". Negative numbers get one too: "-5" becomes "'-5".
std::string csvField(const std::string& field) {
  std::string out = field;
  const std::string trimmed = trimmedWhitespace(field);
  if (!trimmed.empty() && (trimmed[0] == '=' || trimmed[0] == '+' || trimmed[0] == '-' || trimmed[0] == '@'))
    out.insert(0, "'");
  replaceAll(out, "\"", "\"\"");
  return "\"" + out + "\"";
}

std::string csvLine(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    line += csvField(fields[i]);
  }
  return line;
}

}  // namespace

const std::array<AccountExportColumn, 12> kAccountExportColumns{{
    {"name", "SHARED.ACCOUNTS.TABLE_HEADERS.NAME"},
    {"email", "SHARED.ACCOUNTS.TABLE_HEADERS.EMAIL"},
    {"role", "SHARED.ACCOUNT.ROLES_LABEL"},
    {"school", "SHARED.ACCOUNTS.TABLE_HEADERS.HOOFDVESTIGING"},
    {"createdAt", "SHARED.ACCOUNTS.TABLE_HEADERS.CREATED"},
    {"lastLogin", "SHARED.ACCOUNTS.TABLE_HEADERS.LAST_LOGIN"},
    {"enabled", "SHARED.ACCOUNTS.TABLE_HEADERS.CAN_LOGIN"},
    {"started", "SHARED.ACCOUNTS.TABLE_HEADERS.ELEARNING"},
    {"recordedComplete", "ELEARNING_UX.RECORDED_COMPLETE"},
    {"percentage", "SKILLS.PROGRESS"},
    {"completed", "SHARED.ACCOUNTS.PROGRESS_LABELS.COMPLETED_LESSONS"},
    {"total", "SHARED.ACCOUNTS.PROGRESS_LABELS.TOTAL_LESSONS"},
}};

std::string accountExportCell(std::string_view key, const JSONValue& record, const AdminTextLookup& text,
                              bool schoolEdition) {
  const JSONValue* value = record.member(key);
  if (isYesNo(key)) {
    const bool yes = value && value->isBool() && *value->boolValue();
    return text(yes ? "COMMON.YES" : "COMMON.NO");
  }
  if (key == "role") {
    const std::string role = value && value->isString() ? *value->stringValue() : std::string();
    // A role without a built-in label falls through and is exported under its stored name.
    if (const std::string label = foundation::roleTextKey(role, schoolEdition); !label.empty()) return text(label);
  }
  return plainCell(value);
}

std::vector<std::string> accountExportHeaders(const AdminTextLookup& text) {
  std::vector<std::string> out;
  for (const auto& column : kAccountExportColumns) out.push_back(text(column.headerKey));
  return out;
}

// A missing value still adds an empty cell, so each row has twelve cells and stays in line with
// the headers.
std::vector<std::vector<std::string>> accountExportRows(const std::vector<JSONValue>& records,
                                                        const AdminTextLookup& text, bool schoolEdition) {
  std::vector<std::vector<std::string>> out;
  for (const auto& record : records) {
    std::vector<std::string> row;
    for (const auto& column : kAccountExportColumns) row.push_back(accountExportCell(column.key, record, text, schoolEdition));
    out.push_back(std::move(row));
  }
  return out;
}

std::string accountExportCSV(const std::vector<std::string>& headers, const std::vector<std::vector<std::string>>& rows) {
  // The three bytes are the UTF-8 byte order mark; without them some spreadsheet programs misread
  // accented letters. They have to come before the first quote.
  std::string out = "\xEF\xBB\xBF" + csvLine(headers);
  for (const auto& row : rows) out += "\r\n" + csvLine(row);
  out += "\r\n";
  return out;
}

std::string markdownTableRow(const std::vector<std::string>& cells) {
  std::string out = "| ";
  for (std::size_t i = 0; i < cells.size(); ++i) {
    std::string cell = cells[i];
    // Backslashes go first, or the ones added below would be doubled again. For the same reason
    // "&" comes before "<" and ">": the other way round, "<" would end as "&amp;lt;".
    replaceAll(cell, "\\", "\\\\");
    replaceAll(cell, "\n", " ");
    replaceAll(cell, "\r", " ");
    replaceAll(cell, "&", "&amp;");
    replaceAll(cell, "<", "&lt;");
    replaceAll(cell, ">", "&gt;");
    // None of these characters occurs in the replacements made above, so nothing is escaped twice:
    // "a|b_c" becomes "a\|b\_c".
    for (const char c : std::string_view("|[]()!*_`#")) {
      const std::string plain(1, c);
      replaceAll(cell, plain, "\\" + plain);
    }
    if (i > 0) out += " | ";
    out += cell;
  }
  return out + " |";
}

std::string accountExportMarkdown(const std::vector<std::string>& headers,
                                  const std::vector<std::vector<std::string>>& rows) {
  std::string out = markdownTableRow(headers);
  // Hyphens aren't escaped, so the separator row can go through the same function as the data.
  out += "\n" + markdownTableRow(std::vector<std::string>(headers.size(), "---"));
  for (const auto& row : rows) out += "\n" + markdownTableRow(row);
  return out;
}

}  // namespace corvane::app::admin
