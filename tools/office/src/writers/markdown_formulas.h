#pragma once

// Formulas set aside before Markdown is read: each formula (and each
// character of the input in the placeholders' range) is replaced by one
// private-use character, U+F0000 + its index, so the Markdown reader never
// sees LaTeX as markup.

#include <string>
#include <string_view>
#include <vector>

#include "corvane/office/writers/document_block.h"

namespace corvane::office::markdown {

class SetAsideFormulas {
 public:
  // Finds the formulas of normalised Markdown as the office's inline
  // grammar does ("\(…\)", "\[…\]", "$$…$$", "$…$"), outside code spans and
  // fenced code, within a run of lines without blank or fence lines; a
  // display formula that starts a line may run on over blank lines.
  explicit SetAsideFormulas(std::string_view markdown);

  // The Markdown with the placeholders.
  const std::string& text() const { return text_; }

  // A text as written: each placeholder its source again.
  std::string restored(std::string_view text) const;
  // A link target or title: the source again, its backslash escapes read.
  std::string restoredUnescaped(std::string_view text) const;
  // A text of the document: text tokens, a formula for each formula's
  // placeholder; appended to `out`, merging text.
  void appendTokens(std::string_view text, InlineTokens& out) const;

 private:
  struct Piece {
    bool math = false;
    std::string source;
    std::string formula;
  };
  std::string text_;
  std::vector<Piece> pieces_;

  std::string placeholder(Piece piece);
  void scanRun(std::string_view run, std::string& out);
  // The piece a placeholder at `at` stands for, and its byte length.
  const Piece* pieceAt(std::string_view text, std::size_t at) const;
};

}  // namespace corvane::office::markdown
