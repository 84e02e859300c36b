#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "chatmodel/math_segment.h"
#include "rendering/markdown_document.h"

namespace corvane::rendering {

// Where a formula's picture comes from: its image URL and logical size, or
// absent when it cannot be typeset.
struct FormulaPicture {
  std::string url;
  double width = 0;
  double height = 0;
};
using FormulaSource = std::function<std::optional<FormulaPicture>(const chatmodel::MathSegment&)>;

// One run of Markdown text ready for a QML Text (RichText).
struct InlineHtml {
  std::string html;
  bool hasDisplayMath = false;  // the view scrolls sideways instead of wrapping
  friend bool operator==(const InlineHtml&, const InlineHtml&) = default;
};

struct InlineColours {
  std::string codeBackground;
  std::string link;
};
InlineColours inlineColours(bool dark);

// Formulas stand in the text as private-use characters while the inline
// Markdown is read, so their LaTeX is never read as markup; then each is
// its picture, or its LaTeX as plain text when it has none. At most 6000
// formulas get a picture; later ones stay as their bare LaTeX.
InlineHtml inlineHtml(std::string_view text, bool dark, const FormulaSource& formulas);
// The same for a text the full reader has read (markdown_document.h).
InlineHtml inlineHtml(const InlineContent& content, bool dark, const FormulaSource& formulas);

}  // namespace corvane::rendering
