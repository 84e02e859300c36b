#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane::office {

using TextRows = std::vector<std::vector<std::string>>;

// The one rule for table column widths of every writer: room in proportion
// to the square root of the longest cell, never less than the longest word
// (up to 18 characters) nor less than a floor of 6.
double columnWeight(std::size_t column, const TextRows& rows);
// One fraction per column (at least one), summing to 1.
std::vector<double> columnWidthFractions(const TextRows& rows);
// Whole widths that add up to `total` exactly; the remainder goes to the
// last column.
std::vector<std::int64_t> columnWidths(const TextRows& rows, std::int64_t total);

}  // namespace corvane::office
