#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::office {

// One run of slide text with a uniform look.
struct SlideRun {
  std::string text;
  bool bold = false;
  bool italic = false;
  bool strike = false;
  bool code = false;
  std::optional<std::string> link;
  std::optional<std::string> color;
  bool operator==(const SlideRun&) const = default;
};

// Slides are laid out without a font engine: text is measured in character
// width units (CJK 2.0; M, W and @ 1.7; other ASCII capitals 1.35; the rest
// 1.0) and broken into lines of a given number of units.
double characterUnits(std::string_view character);

// Wraps each line-feed piece of the text at word ends so no line exceeds
// `maxUnits`; a word wider than a line is broken between characters. Every
// piece gives at least one line.
std::vector<std::string> wrapText(std::string_view text, long maxUnits);

// The text without white space at its end.
std::string trimmingTrailingWhitespace(std::string_view text);
// The text without white space and line ends at both ends.
std::string trimmingWhitespace(std::string_view text);

// The runs that cover one wrapped line: the line is looked up in the
// characters of the joined runs from `cursor` on (else taken at the cursor),
// and the cursor moves past it. Characters are grapheme clusters.
std::vector<SlideRun> sliceRuns(std::string_view line, std::size_t& cursor, const std::vector<std::string>& characters,
                                const std::vector<SlideRun>& runs);

// The runs wrapped into lines of at most `maxUnits` units, each line with the
// runs (cut to size) that fall on it.
std::vector<std::vector<SlideRun>> wrapRuns(const std::vector<SlideRun>& runs, long maxUnits);

}  // namespace corvane::office
