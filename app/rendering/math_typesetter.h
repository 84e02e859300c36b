#pragma once

#include <optional>
#include <string>

namespace corvane::rendering {

// Turns LaTeX into an SVG document. Absent when the engine is missing or
// cannot read the formula.
class MathTypesetter {
 public:
  virtual ~MathTypesetter() = default;
  virtual std::optional<std::string> typeset(const std::string& latex, bool display) = 0;
};

}  // namespace corvane::rendering
