#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// The account export of the bulk account view: twelve columns of account
// records, written as CSV text or as an escaped Markdown table. Pure; any
// thread.

using AdminTextLookup = std::function<std::string(std::string_view key)>;

struct AccountExportColumn {
  std::string_view key;        // the record's key
  std::string_view headerKey;  // the header's text key
};
extern const std::array<AccountExportColumn, 12> kAccountExportColumns;

// The text of one cell: yes/no for "enabled", "started" and
// "recordedComplete" (yes only for the Boolean true), a built-in role's
// label in the edition's words (foundation::roleTextKey), else the value as
// it stands (a number in its decimal form), "" when missing.
std::string accountExportCell(std::string_view key, const core::JSONValue& record, const AdminTextLookup& text,
                              bool schoolEdition);

// The header texts and one row per record.
std::vector<std::string> accountExportHeaders(const AdminTextLookup& text);
std::vector<std::vector<std::string>> accountExportRows(const std::vector<core::JSONValue>& records,
                                                        const AdminTextLookup& text, bool schoolEdition);

// CSV with a byte order mark, every field quoted, CRLF line ends; a field
// starting (after blanks) with "=", "+", "-" or "@" gets an apostrophe in
// front so a spreadsheet does not run it as a formula.
std::string accountExportCSV(const std::vector<std::string>& headers, const std::vector<std::vector<std::string>>& rows);
// A Markdown table whose cells are escaped (no markup, no line breaks).
std::string accountExportMarkdown(const std::vector<std::string>& headers,
                                  const std::vector<std::vector<std::string>>& rows);
std::string markdownTableRow(const std::vector<std::string>& cells);

}  // namespace corvane::app::admin
