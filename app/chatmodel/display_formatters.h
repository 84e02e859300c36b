#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::chatmodel {

// The display formatters every view of a chat uses, kept once here.

// Block numbers as compact ranges in the given order: 1, 2, 3, 5 gives
// "1–3, 5" (en dash, no spaces). Not sorted: callers pass ascending numbers.
std::string numberRangesText(const std::vector<std::int64_t>& numbers);

// A machine identifier as words: "student-grade_level" gives
// "Student grade level", "userName" gives "User Name".
std::string humanizedIdentifier(std::string_view identifier);

// The symbol name shown for a workflow step type (exact match), "sparkles"
// for any other type.
std::string workflowStepSymbol(std::string_view stepType);

}  // namespace corvane::chatmodel
