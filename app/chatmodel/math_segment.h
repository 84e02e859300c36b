#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::chatmodel {

// A piece of inline text: plain text, or one formula between "$$", "\[",
// "\(" or "$" delimiters. Joining the text values and the formula sources in
// order gives the input back exactly.
struct MathSegment {
  std::string value;  // the text, or the formula body
  bool isMath = false;
  bool display = false;
  std::optional<std::string> source;  // a formula as written, delimiters included

  // Never fails; inline code between backticks is never searched.
  static std::vector<MathSegment> parse(std::string_view text);

  friend bool operator==(const MathSegment&, const MathSegment&) = default;
};

}  // namespace corvane::chatmodel
