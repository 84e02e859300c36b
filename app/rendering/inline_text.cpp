/*
 * Builds the HTML for one piece of text with its formulas as pictures. Both overloads make a list
 * of HTML pieces whose index n matches placeholder character n, then let inlineRunsToHtml put them
 * in place. One starts from runs and formulas already read; the other splits plain text with
 * MathSegment::parse, inserts the placeholders itself and runs the small inline reader. The order
 * of the pieces must therefore follow the order of the placeholders.
 */
#include "rendering/inline_text.h"

#include <cstdio>

#include "rendering/inline_markdown.h"

namespace corvane::rendering {

InlineColours inlineColours(bool dark) {
  return dark ? InlineColours{"#3a3c42", "#5e9cff"} : InlineColours{"#ececf0", "#2463eb"};
}

namespace {

// An empty FormulaSource is allowed and acts like one that has no picture. The result is inserted
// as HTML without further escaping, so the LaTeX fallback and the URL are escaped here.
std::string formulaHtml(const chatmodel::MathSegment& segment, const FormulaSource& formulas) {
  std::optional<FormulaPicture> picture = formulas ? formulas(segment) : std::nullopt;
  if (!picture) return escapeHtml(segment.value);
  char size[64];
  std::snprintf(size, sizeof size, " width=\"%.0f\" height=\"%.0f\"", picture->width, picture->height);
  return "<img src=\"" + escapeHtml(picture->url) + "\"" + size + " style=\"vertical-align: middle;\"/>";
}

}  // namespace

InlineHtml inlineHtml(const InlineContent& content, bool dark, const FormulaSource& formulas) {
  InlineHtml result;
  std::vector<std::string> pieces;
  pieces.reserve(content.formulas.size());
  for (const auto& segment : content.formulas) {
    if (segment.display) result.hasDisplayMath = true;
    pieces.push_back(formulaHtml(segment, formulas));
  }
  const InlineColours colours = inlineColours(dark);
  // A copy, because content is const and empty runs get their text filled in below.
  std::vector<InlineRun> runs = content.runs;
  // A link or image without text shows its target.
  for (InlineRun& run : runs) {
    if (run.text.empty()) run.text = run.link;
  }
  result.html = inlineRunsToHtml(runs, InlineHtmlStyle{colours.codeBackground, colours.link}, pieces);
  return result;
}

InlineHtml inlineHtml(std::string_view text, bool dark, const FormulaSource& formulas) {
  const std::vector<chatmodel::MathSegment> segments = chatmodel::MathSegment::parse(text);
  std::string styled;
  // Points into segments, which must stay unchanged until the pieces are built.
  std::vector<const chatmodel::MathSegment*> placed;
  InlineHtml result;
  for (const auto& segment : segments) {
    if (segment.isMath && segment.display) result.hasDisplayMath = true;
    // The size before the push is the formula's index, so the first gets U+E000 and the next
    // U+E001. Past the limit the LaTeX joins the styled text and is read as Markdown, though
    // hasDisplayMath still counts it.
    if (segment.isMath && placed.size() < kMaxPlaceholders) {
      styled += placeholderCharacter(placed.size());
      placed.push_back(&segment);
    } else {
      styled += segment.value;
    }
  }
  std::vector<std::string> pieces;
  pieces.reserve(placed.size());
  for (const auto* segment : placed) {
    std::optional<FormulaPicture> picture = formulas ? formulas(*segment) : std::nullopt;
    if (picture) {
      char size[64];
      std::snprintf(size, sizeof size, " width=\"%.0f\" height=\"%.0f\"", picture->width, picture->height);
      pieces.push_back("<img src=\"" + escapeHtml(picture->url) + "\"" + size + " style=\"vertical-align: middle;\"/>");
    } else {
      pieces.push_back(escapeHtml(segment->value));
    }
  }
  const InlineColours colours = inlineColours(dark);
  result.html = inlineRunsToHtml(parseInlineMarkdown(styled), InlineHtmlStyle{colours.codeBackground, colours.link},
                                 pieces);
  return result;
}

}  // namespace corvane::rendering
