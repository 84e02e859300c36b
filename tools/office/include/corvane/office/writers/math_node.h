#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::office {

// A formula tree from a LaTeX subset; malformed input still gives a tree,
// and every tree renders.
struct MathNode {
  enum class Kind { text, fraction, root, scripts, group };

  Kind kind = Kind::group;
  std::string text;
  // fraction: numerator, denominator. root: degree (may be null), radicand.
  // scripts: base, superscript (may be null), subscript (may be null).
  // group: the children.
  std::vector<std::shared_ptr<const MathNode>> children;

  // Always a group of the whole source.
  static MathNode parse(std::string_view source);

  // One line of Unicode text.
  std::string plainText() const;
  // Office Math runs and structures, without the enclosing m:oMath.
  std::string omml() const;

  bool operator==(const MathNode& other) const;
};

// The formula source as one line of text.
std::string mathPlainText(std::string_view source);

}  // namespace corvane::office
