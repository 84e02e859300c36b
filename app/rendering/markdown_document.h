#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chatmodel/markdown_block.h"
#include "chatmodel/math_segment.h"
#include "rendering/inline_markdown.h"

namespace corvane::rendering {

// A stretch of inline markup that runs lie in (InlineRun::spans).
struct InlineSpan {
  enum class Kind { Emphasis, Strong, Strikethrough, Link, Image };
  Kind kind = Kind::Emphasis;
  std::string url;    // links and images
  std::string title;  // links and images, may be empty
  friend bool operator==(const InlineSpan&, const InlineSpan&) = default;
};

// One text of a block as read: its runs, the spans they lie in, and the
// formulas that the characters U+E000 + n of the runs' texts stand for.
struct InlineContent {
  std::vector<InlineRun> runs;
  std::vector<InlineSpan> spans;
  std::vector<chatmodel::MathSegment> formulas;
  friend bool operator==(const InlineContent&, const InlineContent&) = default;
};

// A container a block lies in.
struct BlockContainer {
  enum class Kind { Quote, List, Item };
  Kind kind = Kind::Quote;
  int id = 0;  // unique within one reading
  bool ordered = false;
  int start = 1;
  bool tight = true;
  friend bool operator==(const BlockContainer&, const BlockContainer&) = default;
};

// One block of an answer as the message view draws it: the chat model's
// block (its kind, payload and texts as plain text) with the texts read.
struct AnswerBlock {
  enum class Role {
    Block,      // a block of its own
    ItemText,   // a list item with the paragraph it starts with
    EmptyItem,  // a list item that starts with another block, or is empty
    EmptyQuote,
    HtmlBlock,  // HTML as written, shown as a paragraph of its text
  };
  chatmodel::MarkdownBlock block;
  Role role = Role::Block;
  // The block's text, or a table's cells in reading order (none when the
  // block was split without the full reader).
  std::vector<InlineContent> inlines;
  std::vector<BlockContainer> containers;  // outermost first
  int depth = 0;                           // the list items it lies in
  std::string literal;                     // code and HTML exactly as read
  std::vector<char> alignments;            // table columns: 'l', 'c', 'r' or 0
  std::optional<bool> task;                // a task item's first block: checked
  // Set by placeBlocks: per quote of `containers`, outermost first, whether
  // the block before lies in it too (its bar runs on); whether the block
  // before lies in the same tight list (they stand close).
  std::vector<bool> quoteRunsOn;
  bool closeToPrevious = false;
  friend bool operator==(const AnswerBlock&, const AnswerBlock&) = default;
};

// The blocks of an answer read as CommonMark with GitHub's tables,
// strikethrough, autolinks and task items (the one Markdown tree,
// core::readMarkdownTree), in document order, placed (placeBlocks). Formulas
// ("$…$", "$$…$$", "\(…\)", "\[…\]" as chatmodel::MathSegment finds them
// within a run of lines without blank or fence lines) are set aside before
// the Markdown is read, so their LaTeX is never markup; in code and link
// targets they are their text again. A paragraph in a quote is a Quote
// block; a code block's language is its info string's first word; an
// indented block whose lines are all list items is read as those items.
// Absent when cmark-gfm cannot be loaded.
std::optional<std::vector<AnswerBlock>> readAnswerBlocks(std::string_view markdown);

// Reads an answer that grows at its end (a streamed answer) the way
// readAnswerBlocks does, reading again only the text after the last place
// that what follows can no longer change: a blank line, then a line at the
// margin that starts a paragraph, heading or table, outside any fence. Each
// new token then costs the reading of the answer's last blocks, not of the
// whole answer. An answer with a link reference definition is read whole.
// One reader per answer view; not shared between threads.
class AnswerReader {
 public:
  // Reads `markdown` into `blocks`, which hold what this reader read the
  // time before (other blocks, or a text that does not grow the last one,
  // start the reading afresh), so that they equal readAnswerBlocks(markdown).
  // Returns how many of the first blocks were left as they were; the blocks
  // that stood after those go to `replaced`. Nullopt, with `blocks` as they
  // were, when cmark-gfm cannot be loaded.
  std::optional<std::size_t> read(std::string_view markdown, std::vector<AnswerBlock>& blocks,
                                  std::vector<AnswerBlock>& replaced);

 private:
  void reset();

  std::string settled_;            // the text read up to the last settled place
  std::size_t settledBlocks_ = 0;  // its blocks: the first of the blocks read
  int lastId_ = 0;                 // the last container id given in it
  std::size_t formulas_ = 0;       // the formulas set aside in it
};

// Sets each block's quoteRunsOn and closeToPrevious from the block before,
// from the block at `from` on.
void placeBlocks(std::vector<AnswerBlock>& blocks, std::size_t from = 0);

// The chat model's line splitter's blocks, without read texts: what the
// view shows without cmark-gfm.
std::vector<AnswerBlock> splitAnswerBlocks(std::string_view markdown);

// The texts the links to `target` in `blocks` show, one per link in
// document order: the texts of its runs, or the target itself for a link
// without text (the view shows it so). Blocks split without the full reader
// hold no read texts and give none.
std::vector<std::string> shownTextsOfLink(const std::vector<AnswerBlock>& blocks, std::string_view target);

// The blocks as the HTML CommonMark writes for them; formulas as written.
std::string answerBlocksHtml(const std::vector<AnswerBlock>& blocks);
std::string inlineContentHtml(const InlineContent& content);

}  // namespace corvane::rendering
