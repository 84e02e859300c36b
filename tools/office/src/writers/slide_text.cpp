/*
 * Breaks text into lines by an estimated width, counted in units per grapheme cluster instead of
 * measured from a font. wrapText handles plain text, and wrapRuns does the same for styled runs:
 * it joins their texts, wraps the result and cuts the runs to fit each line. Because wrapping
 * drops white space at line ends, sliceRuns finds each line again in the joined text with a cursor
 * that only moves forward.
 */
#include "corvane/office/writers/slide_text.h"

#include <unicode/uchar.h>

#include "markdown_text.h"

namespace corvane::office {
namespace {

using markdown::isWhite;

// Judges a cluster by its first code point alone, so combining marks add no width. "WAT" counts
// 1.7 + 1.35 + 1.35 = 4.4 units.
double unitsOf(UChar32 first) {
  if (first >= 0x2E80 && first <= 0x9FFF) return 2.0;
  if (first == 'M' || first == 'W' || first == '@') return 1.7;
  if (first >= 'A' && first <= 'Z') return 1.35;
  return 1.0;
}

void wrapPiece(std::string_view piece, double maxUnits, std::vector<std::string>& out) {
  const markdown::Graphemes g(piece);
  // Words keep the white space that ends them.
  std::vector<std::pair<std::size_t, std::size_t>> words;
  std::size_t start = 0;
  for (std::size_t i = 0; i < g.size(); ++i) {
    if (isWhite(g.first[i])) {
      words.emplace_back(start, i + 1);
      start = i + 1;
    }
  }
  if (start < g.size()) words.emplace_back(start, g.size());

  std::string line;
  double width = 0;
  for (const auto& [from, to] : words) {
    double wordWidth = 0;
    for (std::size_t i = from; i < to; ++i) wordWidth += unitsOf(g.first[i]);
    // The white space after a word counts towards its width. With a limit of 4, "ab cd" splits:
    // "ab " takes 3 and "cd" would bring it to 5.
    if (!line.empty() && width + wordWidth > maxUnits) {
      out.push_back(trimmingTrailingWhitespace(line));
      line.clear();
      width = 0;
    }
    for (std::size_t i = from; i < to; ++i) {
      const double w = unitsOf(g.first[i]);
      // Splits a word that is wider than a whole line: "abcdef" with a limit of 4 gives "abcd" and
      // "ef". The check for an empty line places at least one cluster per line, even when that
      // cluster alone exceeds the limit.
      if (width + w > maxUnits && !line.empty()) {
        out.push_back(line);
        line.clear();
        width = 0;
      }
      line += g.chars[i];
      width += w;
    }
  }
  // Runs for an empty piece too, so a blank line in the text stays a blank line.
  out.push_back(trimmingTrailingWhitespace(line));
}

}  // namespace

double characterUnits(std::string_view character) {
  const markdown::Graphemes g(character);
  return g.size() == 0 ? 0.0 : unitsOf(g.first[0]);
}

std::vector<std::string> wrapText(std::string_view text, long maxUnits) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const auto nl = text.find('\n', start);
    wrapPiece(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start),
              static_cast<double>(maxUnits), lines);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

std::string trimmingTrailingWhitespace(std::string_view text) {
  const markdown::Graphemes g(text);
  std::size_t end = g.size();
  while (end > 0 && isWhite(g.first[end - 1])) --end;
  return g.join(0, end);
}

std::string trimmingWhitespace(std::string_view text) {
  const markdown::Graphemes g(text);
  std::size_t begin = 0, end = g.size();
  while (begin < end && isWhite(g.first[begin])) ++begin;
  while (end > begin && isWhite(g.first[end - 1])) --end;
  return g.join(begin, end);
}

// The characters must be the clusters of all run texts joined. The cursor moves past the line
// found, so a repeated line matches its next occurrence.
std::vector<SlideRun> sliceRuns(std::string_view line, std::size_t& cursor, const std::vector<std::string>& characters,
                                const std::vector<SlideRun>& runs) {
  const markdown::Graphemes needle(line);
  const std::size_t n = needle.size();
  std::size_t from = cursor;
  bool found = false;
  if (n == 0) {
    found = true;
  } else {
    for (std::size_t p = cursor; p + n <= characters.size() && !found; ++p) {
      bool same = true;
      for (std::size_t k = 0; k < n && same; ++k) same = characters[p + k] == needle.chars[k];
      if (same) {
        from = p;
        found = true;
      }
    }
  }
  if (!found) from = cursor;
  const std::size_t to = from + n;
  cursor = to;

  std::vector<SlideRun> out;
  std::size_t offset = 0;
  for (const auto& run : runs) {
    const markdown::Graphemes g(run.text);
    const std::size_t end = offset + g.size();
    // Keeps the overlap of this run with the line. With runs "ab " and "cd" and the line "cd" at 3
    // to 5, the first run gives nothing and the second gives "cd" with its own style.
    const std::size_t a = std::max(offset, from);
    const std::size_t b = std::min(end, to);
    if (a < b) {
      SlideRun piece = run;
      piece.text = g.join(a - offset, b - offset);
      out.push_back(std::move(piece));
    }
    offset = end;
  }
  return out;
}

std::vector<std::vector<SlideRun>> wrapRuns(const std::vector<SlideRun>& runs, long maxUnits) {
  std::string joined;
  for (const auto& r : runs) joined += r.text;
  const markdown::Graphemes g(joined);
  std::vector<std::vector<SlideRun>> lines;
  std::size_t cursor = 0;
  for (const auto& line : wrapText(joined, maxUnits)) lines.push_back(sliceRuns(line, cursor, g.chars, runs));
  return lines;
}

}  // namespace corvane::office
