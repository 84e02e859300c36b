#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// The school registry's open data (address and pupil-count records of DUO)
// as the backend hands them over, turned into the rows of the import picker
// and the records that import one school.

// A cell as text: "" for none or null, whole numbers below 1e15 as digits.
std::string duoCellText(const core::JSONValue* value);
// The school row of one address record, without pupil counts.
core::JSONValue makeDuoSchoolRow(const core::JSONValue& record, std::string_view onderwijssoort);
// Pupils per location code, summed; `secondary` for "voortgezet" records.
std::map<std::string, double, std::less<>> duoPupilCounts(const core::JSONValue& records, bool secondary);
// The reference year of the first record; none when unreadable or < 1900.
std::optional<std::int64_t> duoCountYear(const core::JSONValue& records, bool secondary);
// The row with its pupil count, source, source label and large-school mark.
core::JSONValue addDuoPupilCount(core::JSONValue row, std::string_view onderwijssoort,
                                 const std::map<std::string, double, std::less<>>& counts,
                                 std::optional<std::int64_t> year);
// Whether the row goes into the picker; the first row of a key wins.
bool isImportableDuoRow(const core::JSONValue& row, std::set<std::string, std::less<>>& seen);
// By name in the user's order, then by key.
bool duoRowOrder(const core::JSONValue& a, const core::JSONValue& b);
std::string duoRowKey(const core::JSONValue& row);
core::JSONValue makeDuoImportRecord(const core::JSONValue& row, std::string_view key);

}  // namespace corvane::app::admin
