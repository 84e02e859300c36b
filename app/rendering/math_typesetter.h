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
  // Gets the engine going without waiting for it, so the first formula does
  // not wait for its start. Nothing by default.
  virtual void prepare() {}
};

}  // namespace corvane::rendering
