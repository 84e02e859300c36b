#pragma once

// The office writers' reading of Markdown: the one Markdown tree
// (core::readMarkdownTree, cmark-gfm) walked into the flat block list the
// writers write.

#include <string_view>
#include <vector>

#include "corvane/office/writers/document_block.h"

namespace corvane::office::markdown {

// The blocks of normalised Markdown, with the office's own rules kept:
// formulas ("$…$", "$$…$$", "\(…\)", "\[…\]") are set aside before the
// Markdown is read, so their LaTeX is never markup, and are their text
// again in code and link targets; page-break comments and picture
// placeholders. Every block of a list item carries the item's list (the
// first one its marker; an item that starts with a list or code gets an
// empty marker line of its own); an empty quote is an empty quoted
// paragraph. Without cmark-gfm the text as written: a paragraph per run of
// non-blank lines, its lines kept.
std::vector<DocumentBlock> readBlocks(std::string_view normalized);

}  // namespace corvane::office::markdown
