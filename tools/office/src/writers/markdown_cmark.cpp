/*
 * Turns normalised Markdown into the flat list of blocks the office writers walk. cmarkBlocks sets
 * the formulas aside, has cmark-gfm parse what is left and gives the tree to a TreeReader.
 * Entering a container node opens or resets state, the leaves inside it add tokens to inlines_,
 * and leaving it packs those tokens into a block or a table cell. Nesting of lists and quotes
 * survives only as details on the blocks, taken from lists_ and quote_. Placeholders become
 * formula tokens in running text and source text again elsewhere, so the SetAsideFormulas must
 * outlive the reader.
 */
#include "markdown_cmark.h"

#include <algorithm>
#include <cstring>

#include "corvane/core/cmark_library.h"
#include "corvane/core/shared_library.h"
#include "markdown_formulas.h"
#include "markdown_text.h"

namespace corvane::office::markdown {
namespace {

using BK = DocumentBlock::Kind;
using TK = InlineToken::Kind;

// Anchored at both ends, so the comment has to be the whole trimmed HTML block; with text before
// or after it the block becomes a paragraph instead.
const Pattern& pageBreakComment() {
  static const Pattern p("^<!--\\s*DOCUMENT_BREAK\\s*-->$", UREGEX_CASE_INSENSITIVE);
  return p;
}
// A block that matches is dropped by enter() and leaves nothing in its place.
const Pattern& imagePlaceholder() {
  static const Pattern p("^<!--\\s*IMAGE:.*-->$", UREGEX_CASE_INSENSITIVE);
  return p;
}

// Plain text of a table, one line per row: a header A, B over a row 1, 2 gives "A | B", a line
// feed, then "1 | 2".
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

// Takes off one line feed at most, so blank lines that end a code block are kept: "a\n\n" becomes
// "a\n".
std::string withoutFinalLineFeed(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// Walks cmark-gfm's tree by its iterator (no recursion, so no nesting depth
// exhausts the stack) and writes the flat blocks.
class TreeReader {
 public:
  // Keeps references to both arguments, so they have to live until read() is done.
  TreeReader(const core::CmarkLibrary& c, const SetAsideFormulas& formulas) : c_(c), formulas_(formulas) {}

  // Moves blocks_ out at the end and does not reset the list ids, so one reader serves one tree.
  // cmark sends leaves such as text, code and rules an enter event alone, which is why enter() has
  // to finish them at once.
  std::vector<DocumentBlock> read(cmark_node* root) {
    cmark_iter* iter = c_.iterNew(root);
    cmark_event_type event;
    while ((event = c_.iterNext(iter)) != CMARK_EVENT_DONE) {
      cmark_node* node = c_.iterGetNode(iter);
      if (event == CMARK_EVENT_ENTER) {
        enter(node);
      } else {
        exit(node);
      }
    }
    c_.iterFree(iter);
    return std::move(blocks_);
  }

 private:
  // A list the walk is inside. first and itemStart belong to its current item and are set anew at
  // each one; the other fields hold for the whole list.
  struct OpenList {
    std::int64_t id = 0;
    bool ordered = false;
    std::int64_t start = 1;
    bool first = true;
    // Size of blocks_ when the item was entered; the same size on leaving means the item produced
    // no block.
    std::size_t itemStart = 0;
    bool tight = true;
  };

  const core::CmarkLibrary& c_;
  const SetAsideFormulas& formulas_;
  std::vector<DocumentBlock> blocks_;
  // The innermost list is last, so the size gives the nesting level.
  std::vector<OpenList> lists_;
  std::int64_t nextList_ = 0;
  // A count, not a flag, because quotes nest: leaving an inner quote must not end the outer one.
  int quote_ = 0;
  // The inline content being read (a paragraph, heading or cell), and the
  // depth of images whose alternative text is being read.
  InlineTokens inlines_;
  int imageDepth_ = 0;
  std::string alt_;
  // Rows of the table being read, the header row included; moved into its block when the table
  // ends.
  std::vector<std::vector<InlineTokens>> rows_;
  std::vector<char> alignments_;

  // A null pointer becomes an empty string, since building a std::string from null is undefined.
  std::string literal(cmark_node* node) const {
    const char* text = c_.nodeGetLiteral(node);
    return text ? text : "";
  }
  std::string typeName(cmark_node* node) const {
    const char* name = c_.nodeGetTypeString(node);
    return name ? name : "";
  }

  void text(std::string_view raw) {
    // Alternative text is a plain string and can hold no math token, so formulas go back to their
    // source here.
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
  // Drops formatting, breaks and links inside an image, so callers need their own depth test only
  // where the content must also reach alt_.
  void token(InlineToken t) {
    if (imageDepth_ == 0) inlines_.push_back(std::move(t));
  }

  // Leaves list, quote and level at their defaults and does not touch the item's first flag, so a
  // paragraph after a code block can still be the first of its item.
  void appendDirect(BK kind, std::string text) {
    DocumentBlock b;
    b.kind = kind;
    b.text = std::move(text);
    blocks_.push_back(std::move(b));
  }

  void appendBlock(BK kind, std::int64_t level) {
    DocumentBlock b;
    b.kind = kind;
    // Has to come before the move on the next line, which empties inlines_.
    b.text = InlineToken::plainText(inlines_);
    b.inlines = std::move(inlines_);
    inlines_.clear();
    b.level = level;
    if (!lists_.empty()) {
      auto& open = lists_.back();
      // The level counts from 0 and stops at 8: a paragraph inside three nested lists gets 2,
      // inside twelve lists 8.
      b.list =
          DocumentBlock::ListInfo{open.id,      std::min<std::int64_t>(static_cast<std::int64_t>(lists_.size()) - 1, 8),
                                  open.ordered, open.start,
                                  open.first,   open.tight};
      // Later paragraphs of the same item are thereby marked as continuations until the next item
      // sets the flag again.
      open.first = false;
    }
    b.quote = quote_ > 0;
    blocks_.push_back(std::move(b));
  }

  void enter(cmark_node* node) {
    switch (c_.nodeGetType(node)) {
      case CMARK_NODE_BLOCK_QUOTE:
        ++quote_;
        break;
      case CMARK_NODE_LIST:
        // Ids start at 1 and are not reused, so two lists side by side stay apart. A bullet list
        // gets start 1, as it has no number of its own.
        lists_.push_back({++nextList_, c_.nodeGetListType(node) == CMARK_ORDERED_LIST,
                          c_.nodeGetListType(node) == CMARK_ORDERED_LIST ? c_.nodeGetListStart(node) : 1, true, 0,
                          c_.nodeGetListTight(node) != 0});
        break;
      case CMARK_NODE_ITEM:
        if (!lists_.empty()) {
          lists_.back().first = true;
          lists_.back().itemStart = blocks_.size();
        }
        break;
      case CMARK_NODE_CODE_BLOCK:
        appendDirect(BK::code, withoutFinalLineFeed(formulas_.restored(literal(node))));
        break;
      case CMARK_NODE_HTML_BLOCK: {
        // Formulas are restored first, so the patterns and the paragraph below see the HTML as it
        // was written.
        const std::string html = trimBlanks(withoutFinalLineFeed(formulas_.restored(literal(node))));
        if (pageBreakComment().found(html)) {
          appendDirect(BK::pageBreak, "");
        } else if (!imagePlaceholder().found(html)) {
          // The document model carries no HTML: it is a paragraph of its text.
          inlines_.clear();
          std::size_t start = 0;
          while (true) {
            const auto nl = html.find('\n', start);
            // One text token per line with a soft break between: "a\nb" gives a, softBreak, b. At
            // the last line nl is npos, which makes substr take the rest.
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
      case CMARK_NODE_THEMATIC_BREAK:
        appendDirect(BK::rule, "");
        break;
      case CMARK_NODE_PARAGRAPH:
      case CMARK_NODE_HEADING:
        inlines_.clear();
        break;
      case CMARK_NODE_TEXT:
        text(literal(node));
        break;
      case CMARK_NODE_SOFTBREAK:
        // The line feed goes to alt_ by hand, because token() ignores the break while an image is
        // open.
        if (imageDepth_ > 0) alt_ += '\n';
        token(InlineToken::make(TK::softBreak));
        break;
      case CMARK_NODE_LINEBREAK:
        if (imageDepth_ > 0) alt_ += '\n';
        token(InlineToken::make(TK::hardBreak));
        break;
      case CMARK_NODE_CODE:
        if (imageDepth_ > 0) {
          alt_ += formulas_.restored(literal(node));
        } else {
          token(InlineToken::make(TK::code, formulas_.restored(literal(node))));
        }
        break;
      case CMARK_NODE_HTML_INLINE:
        if (imageDepth_ > 0) {
          alt_ += formulas_.restored(literal(node));
        } else {
          plain(formulas_.restored(literal(node)));
        }
        break;
      case CMARK_NODE_EMPH:
        token(InlineToken::make(TK::emOpen));
        break;
      case CMARK_NODE_STRONG:
        token(InlineToken::make(TK::strongOpen));
        break;
      case CMARK_NODE_LINK: {
        InlineToken open = InlineToken::make(TK::linkOpen, url(node));
        open.title = title(node);
        token(std::move(open));
        break;
      }
      case CMARK_NODE_IMAGE:
        // Only the outermost image clears alt_; an image inside another one adds its text to it,
        // so "![a ![b](x) c](y)" ends as one image y with the text "a b c".
        if (imageDepth_++ == 0) alt_.clear();
        break;
      default:
        enterExtension(node);
        break;
    }
  }

  void enterExtension(cmark_node* node) {
    // cmark-gfm hands out the node types of extensions at run time, so there is no constant to
    // switch on and the name decides.
    const std::string name = typeName(node);
    if (name == "strikethrough") {
      token(InlineToken::make(TK::strikeOpen));
    } else if (name == "table") {
      rows_.clear();
      alignments_.clear();
      const auto columns = c_.tableColumns(node);
      // An unaligned column is stored as 0, which keeps the positions in step with the columns.
      if (const std::uint8_t* aligned = c_.tableAlignments(node))
        for (std::uint16_t k = 0; k < columns; ++k)
          alignments_.push_back(
              aligned[k] == 'l' || aligned[k] == 'c' || aligned[k] == 'r' ? static_cast<char>(aligned[k]) : 0);
    } else if (name == "table_row" || name == "table_header") {
      // The header counts as a row too, so it becomes row 0 of the table.
      rows_.emplace_back();
    } else if (name == "table_cell") {
      inlines_.clear();
    }
  }

  std::string url(cmark_node* node) const {
    const char* u = c_.nodeGetUrl(node);
    // cmark has already resolved backslash escapes in link targets and titles, but could not see
    // those behind a placeholder, so they are resolved while restoring.
    return formulas_.restoredUnescaped(u ? u : "");
  }
  std::string title(cmark_node* node) const {
    const char* t = c_.nodeGetTitle(node);
    return formulas_.restoredUnescaped(t ? t : "");
  }

  void exit(cmark_node* node) {
    switch (c_.nodeGetType(node)) {
      case CMARK_NODE_BLOCK_QUOTE:
        --quote_;
        break;
      case CMARK_NODE_LIST:
        if (!lists_.empty()) lists_.pop_back();
        break;
      case CMARK_NODE_ITEM:
        // An empty item is still an item of its list.
        if (!lists_.empty() && blocks_.size() == lists_.back().itemStart) {
          inlines_.clear();
          // The empty paragraph carries the list details, so numbering and bullets stay right. An
          // item that held just a picture comment ends here too.
          appendBlock(BK::paragraph, 0);
        }
        break;
      case CMARK_NODE_PARAGRAPH:
        appendBlock(BK::paragraph, 0);
        break;
      case CMARK_NODE_HEADING:
        appendBlock(BK::heading, c_.nodeGetHeadingLevel(node));
        break;
      case CMARK_NODE_EMPH:
        token(InlineToken::make(TK::emClose));
        break;
      case CMARK_NODE_STRONG:
        token(InlineToken::make(TK::strongClose));
        break;
      case CMARK_NODE_LINK:
        token(InlineToken::make(TK::linkClose));
        break;
      case CMARK_NODE_IMAGE:
        // The depth has to drop before token() is called, or the image's own token would be
        // discarded as image content.
        if (--imageDepth_ == 0) {
          InlineToken image = InlineToken::make(TK::image, url(node), alt_);
          image.title = title(node);
          token(std::move(image));
        }
        break;
      default: {
        const std::string name = typeName(node);
        if (name == "strikethrough") {
          token(InlineToken::make(TK::strikeClose));
        } else if (name == "table_cell") {
          if (!rows_.empty()) rows_.back().push_back(std::move(inlines_));
          // A moved-from vector has no promised content, so it is cleared before the next use.
          inlines_.clear();
        } else if (name == "table") {
          DocumentBlock b;
          b.kind = BK::table;
          // Built before the rows are moved away on the next line.
          b.text = rowsText(rows_);
          b.rows = std::move(rows_);
          b.alignments = std::move(alignments_);
          rows_.clear();
          alignments_.clear();
          blocks_.push_back(std::move(b));
        }
        break;
      }
    }
  }
};

}  // namespace

// Returns no value both when the library cannot be loaded and when parsing yields no document. The
// document owns the nodes the reader walks, so it is kept in a local until read() returns.
std::optional<std::vector<DocumentBlock>> cmarkBlocks(std::string_view normalized) {
  try {
    const core::CmarkLibrary& c = core::cmarkLibrary();
    const SetAsideFormulas formulas(normalized);
    const core::CmarkDocument document = core::parseCmark(formulas.text());
    if (!document) return std::nullopt;
    return TreeReader(c, formulas).read(document.get());
  } catch (const core::LibraryUnavailable&) {
    return std::nullopt;
  }
}

}  // namespace corvane::office::markdown
