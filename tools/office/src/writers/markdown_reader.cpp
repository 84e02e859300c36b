/*
 * Turns Markdown into a flat list of document blocks. The formulas are first replaced by
 * placeholders, the Markdown library builds a tree from that text, and a walk over the tree writes
 * one block after another. Nesting is not kept as a tree: the open lists and the quote depth are
 * state of the walk, and each block is stamped with them when it is placed. Inline content is
 * gathered in one shared buffer that a block takes over and empties, and placeholders become
 * formulas or their source on the way. Without the library the lines become plain paragraphs.
 */
#include "markdown_reader.h"

#include <algorithm>

#include "corvane/core/markdown_tree.h"
#include "corvane/core/shared_library.h"
#include "markdown_formulas.h"
#include "markdown_text.h"

namespace corvane::office::markdown {
namespace {

using BK = DocumentBlock::Kind;
using TK = InlineToken::Kind;
using NK = core::MarkdownNode::Kind;

const Pattern& pageBreakComment() {
  static const Pattern p("^<!--\\s*DOCUMENT_BREAK\\s*-->$", UREGEX_CASE_INSENSITIVE);
  return p;
}
// A comment that matches produces no block at all. The dot does not match a line feed, so a
// comment whose text after the colon runs over several lines becomes a paragraph.
const Pattern& imagePlaceholder() {
  static const Pattern p("^<!--\\s*IMAGE:.*-->$", UREGEX_CASE_INSENSITIVE);
  return p;
}

// Cells are joined by a bar and rows by a line feed, so two rows of two cells read "a | b" and "c
// | d" on separate lines.
std::string rowsText(const std::vector<std::vector<InlineTokens>>& rows) {
  std::string text;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (r) text += '\n';
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      if (c) text += " | ";
      text += InlineToken::plainText(rows[r][c]);
    }
  }
  return text;
}

// Takes off one line feed at most, so blank lines at the end of a code block stay: two line feeds
// become one.
std::string withoutFinalLineFeed(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// Walks the Markdown tree (nested no deeper than core::kMaxMarkdownDepth)
// and writes the flat blocks.
class TreeReader {
 public:
  // Keeps a reference, so the formulas must outlive the reader.
  explicit TreeReader(const SetAsideFormulas& formulas) : formulas_(formulas) {}

  std::vector<DocumentBlock> read(const core::MarkdownNode& root) {
    children(root);
    return std::move(blocks_);
  }

 private:
  struct OpenList {
    std::int64_t id = 0;
    bool ordered = false;
    std::int64_t start = 1;
    bool first = true;
    bool tight = true;
  };

  const SetAsideFormulas& formulas_;
  std::vector<DocumentBlock> blocks_;
  std::vector<OpenList> lists_;
  std::int64_t nextList_ = 0;
  int quote_ = 0;
  // The inline content being read (a paragraph, heading or cell), and the
  // depth of images whose alternative text is being read.
  InlineTokens inlines_;
  int imageDepth_ = 0;
  std::string alt_;

  void children(const core::MarkdownNode& parent) {
    for (const core::MarkdownNode& child : parent.children) block(child);
  }

  // The block's place: the list item it lies in (the item's first block
  // carries the marker) and whether it is quoted.
  void place(DocumentBlock& b) {
    if (!lists_.empty()) {
      // Only the innermost list is recorded, with its level counted from 0 and capped at 8: in
      // three nested lists the level is 2, in twelve it is 8.
      auto& open = lists_.back();
      b.list = DocumentBlock::ListInfo{open.id,
                                       std::min<std::int64_t>(static_cast<std::int64_t>(lists_.size()) - 1, 8),
                                       open.ordered,
                                       open.start,
                                       open.first,
                                       open.tight};
      open.first = false;
    }
    b.quote = quote_ > 0;
    blocks_.push_back(std::move(b));
  }

  void appendDirect(BK kind, std::string text) {
    DocumentBlock b;
    b.kind = kind;
    b.text = std::move(text);
    place(b);
  }

  void appendBlock(BK kind, std::int64_t level) {
    DocumentBlock b;
    b.kind = kind;
    // The text has to be taken before the tokens are moved away. The buffer is then cleared for
    // the next content, since a moved-from vector has no promised state.
    b.text = InlineToken::plainText(inlines_);
    b.inlines = std::move(inlines_);
    inlines_.clear();
    b.level = level;
    place(b);
  }

  void block(const core::MarkdownNode& node) {
    switch (node.kind) {
      case NK::Quote:
        ++quote_;
        if (node.children.empty()) {
          // An empty quote is still a quote.
          inlines_.clear();
          appendBlock(BK::paragraph, 0);
        }
        children(node);
        --quote_;
        break;
      case NK::List:
        lists_.push_back({++nextList_, node.ordered, node.ordered ? node.start : 1, true, node.tight});
        for (const core::MarkdownNode& item : node.children) listItem(item);
        lists_.pop_back();
        break;
      case NK::Paragraph:
        readInlines(node);
        appendBlock(BK::paragraph, 0);
        break;
      case NK::Heading:
        readInlines(node);
        appendBlock(BK::heading, node.level);
        break;
      case NK::Code:
        appendDirect(BK::code, withoutFinalLineFeed(formulas_.restored(node.literal)));
        break;
      case NK::Html: {
        const std::string html = trimBlanks(withoutFinalLineFeed(formulas_.restored(node.literal)));
        if (pageBreakComment().found(html)) {
          appendDirect(BK::pageBreak, "");
        } else if (!imagePlaceholder().found(html)) {
          // The document model carries no HTML: it is a paragraph of its text.
          inlines_.clear();
          std::size_t start = 0;
          while (true) {
            const auto nl = html.find('\n', start);
            // With no line feed left, npos as the length takes the rest. Two lines give text, soft
            // break, text.
            inlines_.push_back(
                InlineToken::make(TK::text, html.substr(start, nl == std::string::npos ? nl : nl - start)));
            if (nl == std::string::npos) break;
            inlines_.push_back(InlineToken::make(TK::softBreak));
            start = nl + 1;
          }
          appendBlock(BK::paragraph, 0);
        }
        break;
      }
      case NK::Rule:
        appendDirect(BK::rule, "");
        break;
      case NK::Table:
        table(node);
        break;
      default:
        children(node);
        break;
    }
  }

  // Places one block for the item's marker before anything nested is walked. A paragraph or
  // heading at the front serves for that; otherwise an empty paragraph, or one with the task mark
  // alone, does. Without it an item that starts with a list would lose its marker, because place
  // records only the innermost list.
  void listItem(const core::MarkdownNode& item) {
    if (item.kind != NK::Item) {
      block(item);
      return;
    }
    // Set again for each item, since the previous item's blocks cleared it.
    lists_.back().first = true;
    const bool marked = !item.children.empty() &&
                        (item.children.front().kind == NK::Paragraph || item.children.front().kind == NK::Heading);
    std::size_t from = 0;
    if (marked) {
      const core::MarkdownNode& first = item.children.front();
      readInlines(first, item.task);
      appendBlock(first.kind == NK::Heading ? BK::heading : BK::paragraph, first.kind == NK::Heading ? first.level : 0);
      from = 1;
    } else {
      // The marker on a line of its own: an empty item, or one that starts
      // with a list, code or a quote.
      inlines_.clear();
      if (item.task) taskMark(*item.task);
      appendBlock(BK::paragraph, 0);
    }
    for (std::size_t k = from; k < item.children.size(); ++k) block(item.children[k]);
  }

  void taskMark(bool checked) { inlines_.push_back(InlineToken::make(TK::text, checked ? "\u2611 " : "\u2610 ")); }

  void table(const core::MarkdownNode& node) {
    DocumentBlock b;
    b.kind = BK::table;
    for (const core::MarkdownNode& row : node.children) {
      b.rows.emplace_back();
      for (const core::MarkdownNode& cell : row.children) {
        readInlines(cell);
        b.rows.back().push_back(std::move(inlines_));
        inlines_.clear();
      }
    }
    b.text = rowsText(b.rows);
    b.alignments = node.alignments;
    place(b);
  }

  // --- Inline content

  void readInlines(const core::MarkdownNode& node, std::optional<bool> task = std::nullopt) {
    inlines_.clear();
    imageDepth_ = 0;
    if (task) taskMark(*task);
    for (const core::MarkdownNode& child : node.children) inlineNode(child);
  }

  void text(std::string_view raw) {
    // Within an image the text goes to alt_ as its source, formulas included, because alternative
    // text is a plain string that cannot hold a formula token.
    if (imageDepth_ > 0) {
      alt_ += formulas_.restored(raw);
      return;
    }
    formulas_.appendTokens(raw, inlines_);
  }
  // Text as written (no formulas): merged with the text before it.
  void plain(std::string written) {
    if (!inlines_.empty() && inlines_.back().kind == TK::text) {
      inlines_.back().text += written;
    } else if (!written.empty()) {
      inlines_.push_back(InlineToken::make(TK::text, std::move(written)));
    }
  }
  void token(InlineToken t) {
    // Tokens inside alternative text are dropped, while the text between them still reaches alt_,
    // so spanned needs no case of its own for images.
    if (imageDepth_ == 0) inlines_.push_back(std::move(t));
  }
  void spanned(const core::MarkdownNode& node, TK open, TK close) {
    token(InlineToken::make(open));
    for (const core::MarkdownNode& child : node.children) inlineNode(child);
    token(InlineToken::make(close));
  }

  void inlineNode(const core::MarkdownNode& node) {
    switch (node.kind) {
      case NK::Text:
        text(node.literal);
        break;
      case NK::SoftBreak:
      case NK::LineBreak:
        if (imageDepth_ > 0) alt_ += '\n';
        token(InlineToken::make(node.kind == NK::SoftBreak ? TK::softBreak : TK::hardBreak));
        break;
      case NK::InlineCode:
        if (imageDepth_ > 0) {
          alt_ += formulas_.restored(node.literal);
        } else {
          token(InlineToken::make(TK::code, formulas_.restored(node.literal)));
        }
        break;
      case NK::InlineHtml:
        if (imageDepth_ > 0) {
          alt_ += formulas_.restored(node.literal);
        } else {
          plain(formulas_.restored(node.literal));
        }
        break;
      case NK::Emphasis:
        spanned(node, TK::emOpen, TK::emClose);
        break;
      case NK::Strong:
        spanned(node, TK::strongOpen, TK::strongClose);
        break;
      case NK::Strikethrough:
        spanned(node, TK::strikeOpen, TK::strikeClose);
        break;
      case NK::Link: {
        InlineToken open = InlineToken::make(TK::linkOpen, formulas_.restoredUnescaped(node.url));
        // A placeholder may stand in the target or title as well, since formulas were set aside
        // before links were known.
        open.title = formulas_.restoredUnescaped(node.title);
        token(std::move(open));
        for (const core::MarkdownNode& child : node.children) inlineNode(child);
        token(InlineToken::make(TK::linkClose));
        break;
      }
      case NK::Image:
        // Only the outermost image clears alt_ and writes a token. An image nested in its
        // alternative text just adds its words: ![a ![b](x) c](y) gives one image y with the text
        // "a b c".
        if (imageDepth_++ == 0) alt_.clear();
        for (const core::MarkdownNode& child : node.children) inlineNode(child);
        if (--imageDepth_ == 0) {
          InlineToken image = InlineToken::make(TK::image, formulas_.restoredUnescaped(node.url), alt_);
          image.title = formulas_.restoredUnescaped(node.title);
          token(std::move(image));
        }
        break;
      default:
        for (const core::MarkdownNode& child : node.children) inlineNode(child);
        break;
    }
  }
};

// Without cmark-gfm: the text as written, a paragraph per run of non-blank
// lines with its lines kept, formulas still formulas.
std::vector<DocumentBlock> writtenBlocks(const SetAsideFormulas& formulas) {
  std::vector<DocumentBlock> blocks;
  InlineTokens tokens;
  auto flush = [&] {
    if (tokens.empty()) return;
    DocumentBlock b;
    b.text = InlineToken::plainText(tokens);
    b.inlines = std::move(tokens);
    tokens.clear();
    blocks.push_back(std::move(b));
  };
  const std::string& text = formulas.text();
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t nl = text.find('\n', start);
    // On the last line nl becomes the size, so start ends up one past it and the loop stops.
    if (nl == std::string::npos) nl = text.size();
    const std::string_view line(text.data() + start, nl - start);
    if (isBlank(line)) {
      flush();
    } else {
      // Breaks go between lines, not before the first: a paragraph of two lines gives text, hard
      // break, text.
      if (!tokens.empty()) tokens.push_back(InlineToken::make(TK::hardBreak));
      formulas.appendTokens(line, tokens);
    }
    start = nl + 1;
  }
  // A paragraph that reaches the end has no blank line to close it.
  flush();
  return blocks;
}

}  // namespace

// The input must be normalised already. formulas is built first and lives through the walk, since
// the tree holds its placeholders. Only an unavailable library leads to the fallback; any other
// exception reaches the caller.
std::vector<DocumentBlock> readBlocks(std::string_view normalized) {
  const SetAsideFormulas formulas(normalized);
  core::MarkdownNode root;
  try {
    root = core::readMarkdownTree(formulas.text());
  } catch (const core::LibraryUnavailable&) {
    return writtenBlocks(formulas);
  }
  return TreeReader(formulas).read(root);
}

}  // namespace corvane::office::markdown
