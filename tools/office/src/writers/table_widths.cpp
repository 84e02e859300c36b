/*
 * Divides a table's width over its columns according to their text. Each column gets a weight from
 * its longest cell and longest word, the weights become fractions that add up to one, and
 * columnWidths turns those into whole units.
 */
#include "corvane/office/writers/table_widths.h"

#include <algorithm>
#include <cmath>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "corvane/office/writers/document_block.h"

namespace corvane::office {
namespace {

// The longest run of non-whitespace characters, in grapheme clusters.
std::size_t longestWord(const std::string& text) {
  std::size_t best = 0;
  std::size_t start = 0;
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
  std::string word;
  // Consecutive white space gives empty spans, which are skipped here.
  auto close = [&](int32_t from, int32_t to) {
    if (to <= from) return;
    word.clear();
    u.tempSubStringBetween(from, to).toUTF8String(word);
    best = std::max(best, graphemeCount(word));
  };
  int32_t i = 0;
  int32_t wordStart = 0;
  while (i < u.length()) {
    const UChar32 c = u.char32At(i);
    const int32_t next = u.moveIndex32(i, 1);
    if (u_isUWhiteSpace(c)) {
      close(wordStart, i);
      wordStart = next;
    }
    i = next;
  }
  // The last word has no white space after it, so it is closed separately.
  close(wordStart, u.length());
  (void)start;
  return best;
}

}  // namespace

double columnWeight(std::size_t column, const TextRows& rows) {
  std::size_t longest = 0;
  std::size_t word = 0;
  for (const auto& row : rows) {
    if (column >= row.size()) continue;
    longest = std::max(longest, graphemeCount(row[column]));
    word = std::max(word, longestWord(row[column]));
  }
  // The square root dampens long cells: four times the text gives twice the weight. A longest cell
  // of 100 and a word of 12 give max(6, 20, 13) = 20. Rows too short to have this column don't
  // count.
  const double l = static_cast<double>(std::min<std::size_t>(longest, 240));
  const double w = static_cast<double>(std::min<std::size_t>(word, 18));
  return std::max({6.0, 2 * std::sqrt(l), w + 1});
}

std::vector<double> columnWidthFractions(const TextRows& rows) {
  std::size_t columns = 1;
  for (const auto& row : rows) columns = std::max(columns, row.size());
  std::vector<double> weights(columns);
  double sum = 0;
  for (std::size_t c = 0; c < columns; ++c) sum += weights[c] = columnWeight(c, rows);
  // Each weight is at least 6 and there is at least one column, so the sum can't be zero.
  for (auto& w : weights) w /= sum;
  return weights;
}

std::vector<std::int64_t> columnWidths(const TextRows& rows, std::int64_t total) {
  const auto fractions = columnWidthFractions(rows);
  std::vector<std::int64_t> widths;
  std::int64_t used = 0;
  for (const double f : fractions) {
    widths.push_back(static_cast<std::int64_t>(std::floor(f * static_cast<double>(total))));
    used += widths.back();
  }
  // Rounding down leaves a remainder, which goes to the last column so that the widths add up to
  // the total. Three equal columns over 100 become 33, 33 and 34.
  widths.back() += total - used;
  return widths;
}

}  // namespace corvane::office
