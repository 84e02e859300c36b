#pragma once

// The office writers' reading of Markdown through cmark-gfm (CommonMark with
// GitHub's tables, strikethrough and autolinks), mapped onto the flat block
// list the writers walk.

#include <optional>
#include <string_view>
#include <vector>

#include "corvane/office/writers/document_block.h"

namespace corvane::office::markdown {

// The blocks of normalised Markdown as cmark-gfm reads it, with the office's
// own rules kept: formulas ("$…$", "$$…$$", "\(…\)", "\[…\]") are set aside
// before the Markdown is read, so their LaTeX is never markup, and are their
// text again in code and link targets; page-break comments and picture
// placeholders; code blocks, rules and tables at the margin. Absent when
// cmark-gfm cannot be loaded.
std::optional<std::vector<DocumentBlock>> cmarkBlocks(std::string_view normalized);

// The hand-written reader, for when cmark-gfm cannot be loaded.
std::vector<DocumentBlock> lineBlocks(std::string_view normalized);

}  // namespace corvane::office::markdown
