/*
 * Reads Markdown answers into a flat list of blocks and writes such a list back as HTML. Formulas
 * are first swapped for placeholder characters, so the Markdown reader cannot take their
 * characters for markup. Reader then walks the parsed tree, giving each block a copy of the
 * containers around it and each inline text its own formula list. Nesting survives only in those
 * container paths, so the HTML writer and placeBlocks recover it by comparing neighbouring blocks.
 * AnswerReader rereads a growing answer from its last settled place and needs the same block list
 * handed back on each call.
 */
#include "rendering/markdown_document.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>

#include "corvane/core/markdown_tree.h"
#include "corvane/core/shared_library.h"
#include "rendering/ascii_punctuation.h"

namespace corvane::rendering {

namespace {

using chatmodel::MarkdownBlock;
using chatmodel::MathSegment;

// --- Formulas set aside ------------------------------------------------------

struct Protected {
  // The source with formula n replaced by the placeholder character numbered n, counted from 0 in
  // order of appearance.
  std::string text;
  // Indexed by the number placeholderAt reads out of `text`, so the order must stay as it was
  // filled.
  std::vector<MathSegment> formulas;
};

std::string_view trimmedSpaces(std::string_view line) {
  const std::size_t begin = line.find_first_not_of(" \t\r");
  // Without this return, npos would reach substr as a start position, which throws.
  if (begin == std::string_view::npos) return {};
  return line.substr(begin, line.find_last_not_of(" \t\r") - begin + 1);
}

// A formula never runs over a blank line or a fence line, so one written
// wrongly cannot take the blocks after it.
Protected protectFormulas(std::string_view source) {
  Protected out;
  out.text.reserve(source.size());
  std::size_t chunkStart = 0;
  auto flush = [&](std::size_t end) {
    // Two fence lines in a row, or a source that ends with one, leave an empty chunk.
    if (end <= chunkStart) return;
    for (MathSegment& segment : MathSegment::parse(source.substr(chunkStart, end - chunkStart))) {
      // A formula is set aside only while placeholders are left. The check comes before each push,
      // so `formulas` can reach kMaxPlaceholders but never pass it.
      if (segment.isMath && out.formulas.size() < kMaxPlaceholders) {
        // The list's size before the push is the index the segment is about to get, so these two
        // lines must keep their order.
        out.text += placeholderCharacter(out.formulas.size());
        out.formulas.push_back(std::move(segment));
      } else {
        // A formula beyond the limit goes back as it was written, or as its value when it carries
        // no source, and the Markdown reader then sees it as ordinary text.
        out.text += segment.isMath ? segment.source.value_or(segment.value) : segment.value;
      }
    }
  };
  std::size_t at = 0;
  while (at < source.size()) {
    std::size_t end = source.find('\n', at);
    // `end` lies past the newline, so each line is copied with its own line ending; a last line
    // without one ends with the source.
    end = end == std::string_view::npos ? source.size() : end + 1;
    const std::string_view t = trimmedSpaces(source.substr(at, end - at));
    if (t.empty() || t.starts_with("```") || t.starts_with("~~~")) {
      // The chunk before a fence line is parsed first, then the line is copied untouched, so its
      // info string is not searched for formulas. The lines after it start a new chunk, code
      // included, which is why Reader restores formulas in code.
      flush(at);
      out.text.append(source.substr(at, end - at));
      chunkStart = end;
    }
    at = end;
  }
  // What follows the last line copied above, or the whole source if there was none.
  flush(source.size());
  return out;
}

// The index of the placeholder at `i` (three bytes), or -1.
long placeholderAt(std::string_view s, std::size_t i) {
  // All three bytes must be there, so a sequence cut off at the end of the text is no placeholder.
  if (i + 2 >= s.size()) return -1;
  // In UTF-8 these two lead bytes begin the characters U+E000 to U+FFFF, so most text is turned
  // away after one comparison.
  if (static_cast<unsigned char>(s[i]) != 0xEE && static_cast<unsigned char>(s[i]) != 0xEF) return -1;
  // Four bits from the lead byte and six from each of the others: EE 80 81 gives 0xE000 + 0 + 1,
  // that is U+E001.
  const char32_t cp = (static_cast<char32_t>(static_cast<unsigned char>(s[i]) & 0x0F) << 12) |
                      (static_cast<char32_t>(static_cast<unsigned char>(s[i + 1]) & 0x3F) << 6) |
                      (static_cast<char32_t>(static_cast<unsigned char>(s[i + 2]) & 0x3F));
  if ((static_cast<unsigned char>(s[i + 1]) & 0xC0) != 0x80 || (static_cast<unsigned char>(s[i + 2]) & 0xC0) != 0x80)
    return -1;
  // The lower bound has to be tested first: char32_t is unsigned, so the subtraction would wrap
  // round for a smaller character.
  if (cp < kFirstPlaceholder || cp - kFirstPlaceholder >= kMaxPlaceholders) return -1;
  return static_cast<long>(cp - kFirstPlaceholder);
}

// Backslash escapes resolved, as the reader does in link targets and titles.
std::string unescaped(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Skips the backslash and lets the next line copy the character after it: "\*" becomes "*",
    // while "\a" and a backslash at the very end stay as they are. A doubled backslash gives one,
    // as the second is copied without being looked at again.
    if (s[i] == '\\' && i + 1 < s.size() && isAsciiPunctuation(s[i + 1])) ++i;
    out += s[i];
  }
  return out;
}

// The text with every placeholder its formula as written again.
std::string restored(std::string_view s, const std::vector<MathSegment>& formulas, bool resolveEscapes) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    const long n = placeholderAt(s, i);
    // A character in the placeholder range whose number has no formula in this list is the text's
    // own and is copied byte by byte.
    if (n >= 0 && static_cast<std::size_t>(n) < formulas.size()) {
      const MathSegment& f = formulas[static_cast<std::size_t>(n)];
      const std::string source = f.source.value_or(f.value);
      // The Markdown reader resolved the escapes around the placeholder but never saw those inside
      // the formula, so for link targets, titles and info strings they are resolved here.
      out += resolveEscapes ? unescaped(source) : source;
      // A placeholder takes three bytes in UTF-8.
      i += 3;
    } else {
      out += s[i++];
    }
  }
  return out;
}

// --- Walking the Markdown tree ------------------------------------------------------

using core::MarkdownNode;
using NodeKind = core::MarkdownNode::Kind;

// Joins the runs without their styling and puts the formulas back. It uses the content's own list,
// since localise has renumbered the placeholders; the document's list would give the wrong
// formulas.
std::string plainOf(const InlineContent& content) {
  std::string text;
  for (const InlineRun& run : content.runs) text += run.text;
  return restored(text, content.formulas, false);
}

// "- x", "* x", "+ x", "1. x", "1) x": the length of the marker, or 0.
std::size_t itemMarker(std::string_view t) {
  // The space after the marker is required but not counted, so the item's text starts at the
  // result plus one.
  if (t.size() >= 2 && (t[0] == '-' || t[0] == '+' || t[0] == '*') && t[1] == ' ') return 1;
  std::size_t digits = 0;
  while (digits < t.size() && t[digits] >= '0' && t[digits] <= '9') ++digits;
  // For "12. x" two digits are counted, then the dot and the space are checked, and the result is
  // 3. "12." with nothing after it gives 0.
  if (digits > 0 && digits + 1 < t.size() && (t[digits] == '.' || t[digits] == ')') && t[digits + 1] == ' ')
    return digits + 1;
  return 0;
}

// Flattens the parsed tree into `blocks`. `path_` is a stack of the quotes, lists and items around
// the current node; whoever pushes must pop before returning, because addBlock copies the stack as
// it stands. The formulas are held by reference and must outlive the reader.
class Reader {
 public:
  // `firstId`: the containers' ids count on from there (a part of an
  // answer read after the text before it).
  Reader(const std::vector<MathSegment>& formulas, int firstId) : formulas_(formulas), ids_(firstId) {}

  // In document order; the code that has just added a block reaches it through back() to fill in
  // further fields.
  std::vector<AnswerBlock> blocks;
  // The highest container id given so far, or `firstId` if there were none. The next part of the
  // answer counts on from it, so ids never repeat across parts.
  int lastId() const { return ids_; }

  void children(const MarkdownNode& parent) {
    for (const MarkdownNode& child : parent.children) block(child);
  }

 private:
  void block(const MarkdownNode& node) {
    switch (node.kind) {
      case NodeKind::Quote:
        // The fresh id tells two quotes that follow each other apart, which would otherwise look
        // like one to code comparing paths.
        path_.push_back({BlockContainer::Kind::Quote, ++ids_});
        // Containers exist only in the paths of blocks, so a quote without content needs a block
        // of its own or it would vanish.
        if (node.children.empty()) addBlock(MarkdownBlock{MarkdownBlock::Quote{}}, AnswerBlock::Role::EmptyQuote, {InlineContent{}});
        children(node);
        path_.pop_back();
        break;
      case NodeKind::List: list(node); break;
      case NodeKind::Paragraph: {
        InlineContent content = inlines(node);
        // A paragraph in a quote is drawn as quoted text.
        if (!path_.empty() && path_.back().kind == BlockContainer::Kind::Quote) {
          // The plain text is taken before `content` is moved into the block on the next line.
          // Only the innermost container counts: a paragraph in a list item inside a quote stays a
          // Paragraph.
          MarkdownBlock b{MarkdownBlock::Quote{plainOf(content)}};
          addBlock(std::move(b), AnswerBlock::Role::Block, {std::move(content)});
        } else {
          MarkdownBlock b{MarkdownBlock::Paragraph{plainOf(content)}};
          addBlock(std::move(b), AnswerBlock::Role::Block, {std::move(content)});
        }
        break;
      }
      case NodeKind::Heading: {
        InlineContent content = inlines(node);
        MarkdownBlock b{MarkdownBlock::Heading{node.level, plainOf(content)}};
        addBlock(std::move(b), AnswerBlock::Role::Block, {std::move(content)});
        break;
      }
      case NodeKind::Code: code(node); break;
      case NodeKind::Html: {
        // Formulas inside raw HTML go back to their source, as nothing in it is drawn as a
        // formula.
        std::string text = restored(node.literal, formulas_, false);
        InlineContent content;
        // The shown text loses its trailing newlines, while `literal` keeps them for
        // answerBlocksHtml, which writes it unchanged.
        std::string shown = text;
        while (!shown.empty() && shown.back() == '\n') shown.pop_back();
        InlineRun run;
        run.text = shown;
        run.rawHtml = true;
        content.runs.push_back(std::move(run));
        addBlock(MarkdownBlock{MarkdownBlock::Paragraph{shown}}, AnswerBlock::Role::HtmlBlock, {std::move(content)});
        blocks.back().literal = std::move(text);
        break;
      }
      case NodeKind::Rule: addBlock(MarkdownBlock{MarkdownBlock::Divider{}}, AnswerBlock::Role::Block, {}); break;
      case NodeKind::Table: table(node); break;
      // Nodes of other kinds add no container; their children are read as if they stood in the
      // parent.
      default: children(node); break;
    }
  }

  void list(const MarkdownNode& node) {
    // The ordered, start and tight values travel with the path, since answerBlocksHtml and
    // placeBlocks see no tree, only blocks.
    path_.push_back({BlockContainer::Kind::List, ++ids_, node.ordered, node.start, node.tight});
    // Counts the items only, so a list starting at 5 with closing parentheses shows "5)", "6)"
    // whatever other nodes lie between them.
    int number = node.start;
    for (const MarkdownNode& item : node.children) {
      if (item.kind != NodeKind::Item) {
        block(item);
        continue;
      }
      // Each item gets its own id, so a second paragraph in one item can be told from the first
      // paragraph of the next.
      path_.push_back({BlockContainer::Kind::Item, ++ids_});
      const std::string marker =
          node.ordered ? std::to_string(number) + (node.parenDelimiter ? ")" : ".") : std::string("\u2022");
      ++number;
      std::size_t next = 0;
      // A leading paragraph becomes the item's own text, on the line of its marker. The item's
      // other children follow as separate blocks with the same containers.
      if (!item.children.empty() && item.children.front().kind == NodeKind::Paragraph) {
        InlineContent content = inlines(item.children.front());
        // The item itself is already on the path, hence the minus one: an item of an outermost
        // list has depth 1 and level 0.
        MarkdownBlock b{MarkdownBlock::ListItem{depth() - 1, marker, plainOf(content)}};
        addBlock(std::move(b), AnswerBlock::Role::ItemText, {std::move(content)});
        next = 1;
      } else {
        // An item that is empty, or starts with a code block or a nested list, still needs a block
        // to carry its marker.
        addBlock(MarkdownBlock{MarkdownBlock::ListItem{depth() - 1, marker, ""}}, AnswerBlock::Role::EmptyItem, {InlineContent{}});
      }
      // Has to come before the remaining children are read, while back() is still the block with
      // the marker.
      blocks.back().task = item.task;
      for (; next < item.children.size(); ++next) block(item.children[next]);
      path_.pop_back();
    }
    path_.pop_back();
  }

  void code(const MarkdownNode& node) {
    std::string text = restored(node.literal, formulas_, false);
    // Only indented code can be a misread list; a fenced block stays code even when every line
    // looks like an item. When indentedItems returns true it has already added the blocks.
    if (!node.fenced && indentedItems(text)) return;
    // The language is the info string's first word.
    std::string language = core::codeLanguage(restored(node.info, formulas_, true));
    std::string shown = text;
    // The newline that ends the last line is dropped from the shown code, but only that one, so
    // blank lines written at the end stay. `literal` keeps it for the HTML.
    if (!shown.empty() && shown.back() == '\n') shown.pop_back();
    addBlock(MarkdownBlock{MarkdownBlock::Code{std::move(language), std::move(shown)}}, AnswerBlock::Role::Block, {});
    blocks.back().literal = std::move(text);
  }

  // An indented block whose every line is a list item is the nesting the
  // answer meant: its items, each a level per two columns of indent.
  bool indentedItems(const std::string& text) {
    // All lines are checked before an id is taken or a block added, so returning false leaves the
    // reader as it was and the caller can go on to make a code block. The views point into `text`.
    std::vector<std::pair<int, std::string_view>> items;
    std::string_view rest = text;
    while (!rest.empty()) {
      const std::size_t end = rest.find('\n');
      const std::string_view line = rest.substr(0, end);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      std::size_t width = 4;  // the indent the code block took
      std::size_t i = 0;
      // A tab counts as four columns. With the four columns of the code block, "- a" has width 4
      // and level 2, and "  - b" has width 6 and level 3.
      for (; i < line.size() && (line[i] == ' ' || line[i] == '\t'); ++i) width += line[i] == '\t' ? 4 : 1;
      const std::string_view t = line.substr(i);
      // One line that is no item, a blank one included, makes the whole block code again.
      if (itemMarker(t) == 0) return false;
      items.emplace_back(static_cast<int>(width / 2), t);
    }
    if (items.empty()) return false;
    // One id for the whole group, so its items compare as members of the same list; their nesting
    // is held in the level alone.
    const int list = ++ids_;
    for (const auto& [level, t] : items) {
      const std::size_t marker = itemMarker(t);
      std::string mark(t.substr(0, marker));
      // Bullets take the same sign that list() gives them; numbers stay as written and are not
      // counted again.
      if (mark == "-" || mark == "+" || mark == "*") mark = "\u2022";
      // The text starts after the marker and its single space.
      InlineContent content = readLine(t.substr(marker + 1));
      // The list is pushed and popped again for each item, but with the same id, so neighbouring
      // blocks still share it.
      path_.push_back({BlockContainer::Kind::List, list});
      path_.push_back({BlockContainer::Kind::Item, ++ids_});
      MarkdownBlock b{MarkdownBlock::ListItem{level, std::move(mark), plainOf(content)}};
      addBlock(std::move(b), AnswerBlock::Role::ItemText, {std::move(content)});
      path_.pop_back();
      path_.pop_back();
    }
    return true;
  }

  // One line's inline text, read on its own (its formulas are already
  // placeholders and stay them).
  InlineContent readLine(std::string_view line) {
    const MarkdownNode document = core::readMarkdownTree(line);
    // The line may read as something other than a paragraph: for the item "- # x" the rest "# x"
    // is a heading. It is then kept as plain text, just as written.
    if (!document.children.empty() && document.children.front().kind == NodeKind::Paragraph)
      return inlines(document.children.front());
    InlineContent plain;
    plain.runs.push_back(InlineRun{std::string(line)});
    localise(plain.runs.back().text, plain);
    return plain;
  }

  void table(const MarkdownNode& node) {
    // One alignment per column, so this is the table's width.
    const std::size_t columns = node.alignments.size();
    MarkdownBlock::Table table;
    std::vector<InlineContent> cells;
    for (const MarkdownNode& row : node.children) {
      std::vector<std::string> texts;
      for (const MarkdownNode& cell : row.children) {
        InlineContent content = inlines(cell);
        // The row's plain texts and the flat `cells` grow together, one entry each per cell.
        // answerBlocksHtml finds a cell's inline content by counting through the rows, so a cell
        // added to one and not the other would shift those after it.
        texts.push_back(plainOf(content));
        cells.push_back(std::move(content));
      }
      // Every row as wide as the header; the view's grid reads them in order.
      while (texts.size() < columns) {
        texts.emplace_back();
        cells.emplace_back();
      }
      table.rows.push_back(std::move(texts));
    }
    addBlock(MarkdownBlock{std::move(table)}, AnswerBlock::Role::Block, std::move(cells));
    blocks.back().alignments = node.alignments;
  }

  // --- Inline content

  InlineContent inlines(const MarkdownNode& parent) {
    // `open` holds the indices of the spans around the current node, outermost first; span()
    // pushes and pops them as the walk goes down and up.
    InlineContent content;
    std::vector<int> open;
    inlineChildren(parent, content, open);
    return content;
  }

  void inlineChildren(const MarkdownNode& parent, InlineContent& content, std::vector<int>& open) {
    for (const MarkdownNode& node : parent.children) {
      InlineRun run;
      switch (node.kind) {
        case NodeKind::Text:
          run.text = node.literal;
          // Formulas in ordinary text stay placeholders and are renumbered for this content, while
          // code and raw HTML below get their source back as literal text.
          localise(run.text, content);
          break;
        case NodeKind::SoftBreak: run.text = "\n"; break;
        case NodeKind::LineBreak:
          run.text = "\n";
          run.hardBreak = true;
          break;
        case NodeKind::InlineCode:
          run.text = restored(node.literal, formulas_, false);
          run.code = true;
          break;
        case NodeKind::InlineHtml:
          run.text = restored(node.literal, formulas_, false);
          run.rawHtml = true;
          break;
        case NodeKind::Emphasis:
        case NodeKind::Strong:
        case NodeKind::Strikethrough:
        case NodeKind::Link:
        // A span makes no run itself; its children add their own, so the code after the switch is
        // skipped.
        case NodeKind::Image: span(node, content, open); continue;
        default: inlineChildren(node, content, open); continue;
      }
      // Must come before styleRun, which reads the styles off the run's span list.
      run.spans = open;
      styleRun(run, content);
      append(content, std::move(run));
    }
  }

  void span(const MarkdownNode& node, InlineContent& content, std::vector<int>& open) {
    InlineSpan span;
    switch (node.kind) {
      case NodeKind::Emphasis: span.kind = InlineSpan::Kind::Emphasis; break;
      case NodeKind::Strong: span.kind = InlineSpan::Kind::Strong; break;
      case NodeKind::Strikethrough: span.kind = InlineSpan::Kind::Strikethrough; break;
      default:
        span.kind = node.kind == NodeKind::Link ? InlineSpan::Kind::Link : InlineSpan::Kind::Image;
        // A formula found in an address or a title is part of that text, so its source goes back
        // in with escapes resolved.
        span.url = restored(node.url, formulas_, true);
        span.title = restored(node.title, formulas_, true);
        break;
    }
    // An index and not a pointer: nested spans are appended to the same vector, which may move its
    // elements. The index is taken before the push, so it is that of the span just built.
    open.push_back(static_cast<int>(content.spans.size()));
    content.spans.push_back(std::move(span));
    // If the count is unchanged after the children, the span had nothing to show. Text inside it
    // cannot have been merged into an earlier run, because append merges only runs with equal span
    // lists and this span's index is new.
    const std::size_t before = content.runs.size();
    inlineChildren(node, content, open);
    // An empty link or image still shows: its target as its text.
    const InlineSpan::Kind kind = content.spans[static_cast<std::size_t>(open.back())].kind;
    if (content.runs.size() == before && (kind == InlineSpan::Kind::Link || kind == InlineSpan::Kind::Image)) {
      InlineRun empty;
      empty.spans = open;
      styleRun(empty, content);
      // Pushed directly, since append drops runs without text.
      content.runs.push_back(std::move(empty));
    }
    open.pop_back();
  }

  static void styleRun(InlineRun& run, const InlineContent& content) {
    bool inLink = false;
    // The list runs from the outermost span inwards, so an inner link or picture overrides an
    // outer one, apart from the picture in a link below.
    for (int index : run.spans) {
      const InlineSpan& span = content.spans[static_cast<std::size_t>(index)];
      switch (span.kind) {
        case InlineSpan::Kind::Emphasis: run.emphasis = true; break;
        case InlineSpan::Kind::Strong: run.strong = true; break;
        case InlineSpan::Kind::Strikethrough: run.strike = true; break;
        case InlineSpan::Kind::Link:
          run.link = span.url;
          run.linkTitle = span.title;
          inLink = true;
          break;
        case InlineSpan::Kind::Image:
          // An image inside a link opens the link, not the picture.
          if (inLink) break;
          run.link = span.url;
          run.linkTitle = span.title;
          break;
      }
    }
  }

  static void append(InlineContent& content, InlineRun run) {
    // The empty runs that stand for empty links are pushed by span() itself and do not pass
    // through here.
    if (run.text.empty()) return;
    if (!content.runs.empty()) {
      InlineRun& last = content.runs.back();
      // Line breaks stay runs of their own, and the span lists must be equal by index: two
      // emphasised words from separate spans are not joined, though they look the same.
      if (!last.hardBreak && !run.hardBreak && run.text != "\n" && last.text != "\n" && last.code == run.code &&
          last.rawHtml == run.rawHtml && last.spans == run.spans) {
        last.text += run.text;
        return;
      }
    }
    content.runs.push_back(std::move(run));
  }

  // The document's placeholders in a text become the content's own.
  void localise(std::string& text, InlineContent& content) {
    // Gives each content its own numbering from 0. If a paragraph's first formula is number 7 in
    // the document, its placeholder becomes 0 and the formula is copied to the front of
    // content.formulas. A block can then be kept or moved without the document's list.
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
      const long n = placeholderAt(text, i);
      if (n >= 0 && static_cast<std::size_t>(n) < formulas_.size()) {
        out += placeholderCharacter(content.formulas.size());
        content.formulas.push_back(formulas_[static_cast<std::size_t>(n)]);
        i += 3;
      } else {
        out += text[i++];
      }
    }
    text = std::move(out);
  }

  // Only items count, so a quote or the list around an item adds no depth.
  int depth() const {
    int items = 0;
    for (const BlockContainer& container : path_) items += container.kind == BlockContainer::Kind::Item;
    return items;
  }

  void addBlock(MarkdownBlock block, AnswerBlock::Role role, std::vector<InlineContent> inlines) {
    AnswerBlock b;
    b.block = std::move(block);
    b.role = role;
    b.inlines = std::move(inlines);
    // A copy, because `path_` changes as soon as the walk moves on.
    b.containers = path_;
    b.depth = depth();
    blocks.push_back(std::move(b));
  }

  const std::vector<MathSegment>& formulas_;
  std::vector<BlockContainer> path_;
  int ids_ = 0;
};

// --- HTML as CommonMark writes it -----------------------------------------------

std::string escaped(std::string_view text) {
  // Replaces the four characters that matter in element text and in double-quoted attributes, so
  // the result can be used in both.
  std::string out;
  for (char ch : text) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += ch;
    }
  }
  return out;
}

std::string escapedHref(std::string_view url) {
  // The percent sign is in the list, so an address that is already encoded is not encoded twice:
  // "%20" stays "%20", while a space becomes "%20".
  static const char* safe = "-_.+!*(),%#@?=;:/$~";
  std::string out;
  for (char ch : url) {
    const auto byte = static_cast<unsigned char>(ch);
    // The test for zero is needed because strchr also matches the string's terminating null.
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
        (byte != 0 && std::strchr(safe, ch))) {
      out += ch;
    } else if (ch == '&') {
      out += "&amp;";
    } else if (ch == '\'') {
      out += "&#x27;";
    } else {
      // Room for the percent sign, two hex digits and the terminator. Bytes are encoded singly, so
      // "é" in UTF-8 becomes "%C3%A9".
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", byte);
      out += hex;
    }
  }
  return out;
}

std::string openTag(const InlineSpan& span) {
  switch (span.kind) {
    case InlineSpan::Kind::Emphasis: return "<em>";
    case InlineSpan::Kind::Strong: return "<strong>";
    case InlineSpan::Kind::Strikethrough: return "<del>";
    case InlineSpan::Kind::Link:
      return "<a href=\"" + escapedHref(span.url) + "\"" + (span.title.empty() ? "" : " title=\"" + escaped(span.title) + "\"") + ">";
    // A picture has no opening and closing pair; inlineContentHtml writes its whole tag at once.
    case InlineSpan::Kind::Image: return "";
  }
  return "";
}

std::string closeTag(const InlineSpan& span) {
  switch (span.kind) {
    case InlineSpan::Kind::Emphasis: return "</em>";
    case InlineSpan::Kind::Strong: return "</strong>";
    case InlineSpan::Kind::Strikethrough: return "</del>";
    case InlineSpan::Kind::Link: return "</a>";
    case InlineSpan::Kind::Image: return "";
  }
  return "";
}

bool isTight(const AnswerBlock& block) {
  // The block must lie directly in an item. A paragraph in a quote inside a tight item still gets
  // its <p>.
  if (block.containers.empty() || block.containers.back().kind != BlockContainer::Kind::Item) return false;
  // Searched from the inside out, so the nearest list decides and not a loose one further out.
  for (auto it = block.containers.rbegin(); it != block.containers.rend(); ++it) {
    if (it->kind == BlockContainer::Kind::List) return it->tight;
  }
  return false;
}

}  // namespace

std::string inlineContentHtml(const InlineContent& content) {
  std::string html;
  // Span indices whose tags are written and not yet closed, outermost first.
  std::vector<int> open;
  auto runText = [&](const InlineRun& run) {
    // Tested first, since a hard break's own text is a plain newline and would lose its tag.
    if (run.hardBreak) return std::string("<br />\n");
    // Formulas go back in before escaping, so a "<" in a formula is escaped like other text.
    const std::string text = restored(run.text, content.formulas, false);
    if (run.code) return "<code>" + escaped(text) + "</code>";
    if (run.rawHtml) return text;
    return escaped(text);
  };
  for (std::size_t r = 0; r < content.runs.size(); ++r) {
    const InlineRun& run = content.runs[r];
    // Spans shared with the previous run stay open, the rest are closed from the inside out, then
    // new ones opened. Runs with the spans [0], [0, 1], [0], an emphasis around a strong part,
    // give "<em>a<strong>b</strong>c</em>". Indices are compared, not kinds, so neighbouring spans
    // of one kind get separate tags.
    std::size_t common = 0;
    while (common < open.size() && common < run.spans.size() && open[common] == run.spans[common]) ++common;
    while (open.size() > common) {
      html += closeTag(content.spans[static_cast<std::size_t>(open.back())]);
      open.pop_back();
    }
    bool image = false;
    for (std::size_t s = common; s < run.spans.size(); ++s) {
      const int index = run.spans[s];
      const InlineSpan& span = content.spans[static_cast<std::size_t>(index)];
      if (span.kind == InlineSpan::Kind::Image) {
        // The description is the plain text of everything inside.
        std::string alt;
        std::size_t last = r;
        for (; last < content.runs.size(); ++last) {
          const auto& spans = content.runs[last].spans;
          // The picture's runs follow each other and have its index at the same depth `s`, so the
          // first run that differs ends the description.
          if (s >= spans.size() || spans[s] != index) break;
          alt += content.runs[last].hardBreak ? "\n" : restored(content.runs[last].text, content.formulas, false);
        }
        html += "<img src=\"" + escapedHref(span.url) + "\" alt=\"" + escaped(alt) + "\"" +
                (span.title.empty() ? "" : " title=\"" + escaped(span.title) + "\"") + " />";
        // The description used up these runs; the loop's own increment then moves on to the first
        // run after the picture. `last` is at least r + 1, because run r itself lies in the span.
        r = last - 1;
        image = true;
        break;
      }
      html += openTag(span);
      open.push_back(index);
    }
    // An empty link's run has no text; its tags alone are written.
    if (!image && !run.text.empty()) html += runText(run);
  }
  while (!open.empty()) {
    html += closeTag(content.spans[static_cast<std::size_t>(open.back())]);
    open.pop_back();
  }
  return html;
}

std::string answerBlocksHtml(const std::vector<AnswerBlock>& blocks) {
  std::string html;
  // The containers whose tags are written and still open. Each block closes those it does not
  // share and opens its own.
  std::vector<BlockContainer> open;
  auto close = [&](std::size_t keep) {
    while (open.size() > keep) {
      const BlockContainer& c = open.back();
      if (c.kind == BlockContainer::Kind::Quote) html += "</blockquote>\n";
      if (c.kind == BlockContainer::Kind::List) html += c.ordered ? "</ol>\n" : "</ul>\n";
      if (c.kind == BlockContainer::Kind::Item) html += "</li>\n";
      open.pop_back();
    }
  };
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const AnswerBlock& b = blocks[i];
    std::size_t common = 0;
    // Kind and id decide whether a container is the same. From the path list 1, item 2 to list 1,
    // item 3, one container is shared, so "</li>" and "<li>" are written and the list stays open.
    while (common < open.size() && common < b.containers.size() && open[common].kind == b.containers[common].kind &&
           open[common].id == b.containers[common].id)
      ++common;
    close(common);
    for (std::size_t k = common; k < b.containers.size(); ++k) {
      const BlockContainer& c = b.containers[k];
      if (c.kind == BlockContainer::Kind::Quote) html += "<blockquote>\n";
      if (c.kind == BlockContainer::Kind::List) {
        if (!c.ordered) html += "<ul>\n";
        else if (c.start != 1) html += "<ol start=\"" + std::to_string(c.start) + "\">\n";
        else html += "<ol>\n";
      }
      if (c.kind == BlockContainer::Kind::Item) html += "<li>";
      open.push_back(c);
    }
    const std::string inline0 = b.inlines.empty() ? std::string() : inlineContentHtml(b.inlines.front());
    std::visit(
        [&](const auto& value) {
          using T = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<T, MarkdownBlock::Heading>) {
            const std::string level = std::to_string(value.level);
            html += "<h" + level + ">" + inline0 + "</h" + level + ">\n";
          } else if constexpr (std::is_same_v<T, MarkdownBlock::Code>) {
            std::string info = value.language.substr(0, value.language.find_first_of(" \t"));
            html += info.empty() ? "<pre><code>" : "<pre><code class=\"language-" + escaped(info) + "\">";
            // Taken from `literal` and not from the shown code, as the final newline belongs in
            // the HTML.
            html += escaped(b.literal) + "</code></pre>\n";
          } else if constexpr (std::is_same_v<T, MarkdownBlock::Divider>) {
            html += "<hr />\n";
          } else if constexpr (std::is_same_v<T, MarkdownBlock::Table>) {
            html += "<table>\n";
            // Runs on over all rows, since the inline contents lie in one flat list.
            std::size_t cell = 0;
            for (std::size_t r = 0; r < value.rows.size(); ++r) {
              // The first row is the head. The body opens with the second row, so a table with
              // only a head gets no <tbody>; the check after the loop matches this.
              if (r == 0) html += "<thead>\n";
              if (r == 1) html += "<tbody>\n";
              html += "<tr>\n";
              for (std::size_t k = 0; k < value.rows[r].size(); ++k, ++cell) {
                const char* tag = r == 0 ? "th" : "td";
                const char a = k < b.alignments.size() ? b.alignments[k] : '\0';
                const char* align = a == 'l' ? " align=\"left\"" : a == 'c' ? " align=\"center\"" : a == 'r' ? " align=\"right\"" : "";
                html += std::string("<") + tag + align + ">" +
                        (cell < b.inlines.size() ? inlineContentHtml(b.inlines[cell]) : std::string()) + "</" + tag + ">\n";
              }
              html += "</tr>\n";
              if (r == 0) html += "</thead>\n";
            }
            if (value.rows.size() > 1) html += "</tbody>\n";
            html += "</table>\n";
          } else {
            // Paragraphs, item texts and quotes end up here, where the role and not the block type
            // decides what is written. Empty items and quotes add nothing between their
            // container's tags.
            switch (b.role) {
              case AnswerBlock::Role::HtmlBlock: html += b.literal; break;
              case AnswerBlock::Role::EmptyItem:
              case AnswerBlock::Role::EmptyQuote: break;
              default:
                html += isTight(b) ? inline0 + "\n" : "<p>" + inline0 + "</p>\n";
            }
          }
        },
        b.block.value);
  }
  // Closes what the last block left open.
  close(0);
  return html;
}

void placeBlocks(std::vector<AnswerBlock>& blocks, std::size_t from) {
  for (std::size_t i = from; i < blocks.size(); ++i) {
    AnswerBlock& b = blocks[i];
    // The previous block is looked at even when it lies before `from`, so blocks appended to a
    // kept list join on correctly.
    const std::vector<BlockContainer>* before = i > 0 ? &blocks[i - 1].containers : nullptr;
    auto inBefore = [&](const BlockContainer& c) {
      return before && std::find(before->begin(), before->end(), c) != before->end();
    };
    // Results of an earlier placing are cleared, so the function can run again over the same
    // blocks.
    b.quoteRunsOn.clear();
    b.closeToPrevious = false;
    for (const BlockContainer& c : b.containers) {
      // One entry per quote around the block, outermost first, telling whether that quote already
      // held the block before.
      if (c.kind == BlockContainer::Kind::Quote) b.quoteRunsOn.push_back(inBefore(c));
      if (c.kind == BlockContainer::Kind::List && c.tight && inBefore(c)) b.closeToPrevious = true;
    }
  }
}

namespace {

// The blocks of a text as read on their own (not yet placed), the last
// container id given and how many formulas were set aside.
struct ReadPart {
  std::vector<AnswerBlock> blocks;
  // Handed to the next part as its `firstId`.
  int lastId = 0;
  // Lets AnswerReader count formulas across parts, as each part numbers its own from 0.
  std::size_t formulas = 0;
};

std::optional<ReadPart> readAnswerPart(std::string_view markdown, int firstId) {
  // Reader keeps a reference to these formulas, so they have to live until the walk is over.
  const Protected text = protectFormulas(markdown);
  MarkdownNode document;
  try {
    document = core::readMarkdownTree(text.text);
  } catch (const core::LibraryUnavailable&) {
    // Without the Markdown library there is no result at all, which callers can tell from an empty
    // answer: that gives a list without blocks.
    return std::nullopt;
  }
  Reader reader(text.formulas, firstId);
  reader.children(document);
  return ReadPart{std::move(reader.blocks), reader.lastId(), text.formulas.size()};
}

bool startsWithFolded(std::string_view text, std::string_view lower) {
  // `lower` must already be in lower case, as only `text` is folded.
  if (text.size() < lower.size()) return false;
  for (std::size_t i = 0; i < lower.size(); ++i)
    if (static_cast<char>(std::tolower(static_cast<unsigned char>(text[i]))) != lower[i]) return false;
  return true;
}

// A line (without its indent) that starts raw HTML which, at the margin,
// runs on over blank lines: a comment, a processing instruction, a
// declaration, CDATA, or a script, pre, style or textarea element.
bool opensLongHtml(std::string_view line) {
  if (!line.starts_with('<')) return false;
  // "<!" covers comments, declarations and CDATA, and "<?" covers processing instructions.
  if (line.size() > 1 && (line[1] == '!' || line[1] == '?')) return true;
  // Only the beginning is compared, so "<preview" counts as well. That merely makes
  // lastSettledPlace stop sooner and more text be read again.
  for (std::string_view tag : {"<script", "<pre", "<style", "<textarea"})
    if (startsWithFolded(line, tag)) return true;
  return false;
}

// The last place in `text` from `from` (a line's start outside any fence,
// after a blank line) where the text before it reads the same whatever
// follows: the start of a line after a blank line, at the margin, that
// starts a paragraph, heading or table (a letter, "#", "|", "$" or "\\"),
// outside a fenced block. Cutting stops at a fence that is not at the
// margin and at raw HTML that can run over blank lines. `from` when there
// is none.
std::size_t lastSettledPlace(std::string_view text, std::size_t from) {
  // For "One\n\nTwo" from 0, the line at 0 is not past `from`, the line at 4 is blank and "Two" at
  // 5 becomes the place, so the result is 5.
  std::size_t best = from;
  bool afterBlank = true;  // `from` is 0 or follows a blank line
  // The character of the fence the scan is inside, or 0 outside one.
  char fence = 0;
  std::size_t fenceLength = 0;
  for (std::size_t at = from; at < text.size();) {
    std::size_t end = text.find('\n', at);
    const bool complete = end != std::string_view::npos;
    if (!complete) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    // A line of spaces only gives npos, which min turns into the line's length, so the substr
    // after it stays in range.
    const std::size_t indent = std::min(line.find_first_not_of(' '), line.size());
    const std::string_view rest = line.substr(indent);
    const bool blank = rest.find_first_not_of(" \t\r") == std::string_view::npos;
    const auto run = [&](char ch) { return std::min(rest.find_first_not_of(ch), rest.size()); };
    if (fence != 0) {
      // A closing fence: the same character, at least as many, nothing after.
      if (indent <= 3 && rest.starts_with(fence) && run(fence) >= fenceLength &&
          rest.substr(run(fence)).find_first_not_of(" \t\r") == std::string_view::npos && complete) {
        // Reached only for a complete line: an unfinished "```" could still grow into a line of
        // code.
        fence = 0;
      }
    } else if (indent <= 3 && (rest.starts_with("```") || rest.starts_with("~~~"))) {
      const char ch = rest.front();
      // A backtick fence's info string holds no backtick (else it is text).
      const bool opens = ch == '~' || rest.substr(run(ch)).find('`') == std::string_view::npos;
      if (opens) {
        // A fence off the margin may lie in a list item or be the
        // answer's own: no place after it is taken.
        if (indent > 0 || !complete) return best;
        // Until the fence closes no line is taken as a place, so a cut never falls inside code.
        fence = ch;
        fenceLength = run(ch);
      }
    } else if (indent <= 3 && opensLongHtml(rest)) {
      // Such HTML may run on past blank lines, so no later place can be relied on.
      return best;
    } else if (afterBlank && at > from && indent == 0 && !line.empty()) {
      const auto ch = static_cast<unsigned char>(line.front());
      // The first character is enough, so even an unfinished line can be a place. A list marker or
      // an indent does not count, since such a line could still belong to a list above the blank
      // line. Later places replace earlier ones.
      if (std::isalpha(ch) || ch == '#' || ch == '|' || ch == '$' || ch == '\\') best = at;
    }
    // Blank lines inside a fence are code and do not count, nor does the closing fence line
    // itself.
    afterBlank = fence == 0 && blank;
    at = complete ? end + 1 : end;
  }
  return best;
}

}  // namespace

std::optional<std::vector<AnswerBlock>> readAnswerBlocks(std::string_view markdown) {
  auto part = readAnswerPart(markdown, 0);
  // Checked first, as nothing can be placed when the reading failed.
  if (!part) return std::nullopt;
  placeBlocks(part->blocks);
  return std::move(part->blocks);
}

// Returns the index of the first block that is new and moves the old blocks from there on into
// `replaced`. After "One\n\nTwo", the text "One\n\nTwo more" keeps the first block, puts the old
// "Two" in `replaced` and returns 1. Without a result, `blocks` is left as it was and the next
// call starts from the beginning.
std::optional<std::size_t> AnswerReader::read(std::string_view markdown, std::vector<AnswerBlock>& blocks,
                                              std::vector<AnswerBlock>& replaced) {
  replaced.clear();
  // The kept state holds only if the text still begins with the settled part and the list still
  // has its blocks; otherwise everything is read anew.
  if (!markdown.starts_with(settled_) || blocks.size() < settledBlocks_) reset();
  const auto whole = [&]() -> std::optional<std::size_t> {
    // Forgets the settled part, so the next call also starts from the beginning of the text.
    reset();
    auto read = readAnswerBlocks(markdown);
    if (!read) return std::nullopt;
    // The old list goes to the caller entire, which fits the returned index 0.
    replaced = std::exchange(blocks, std::move(*read));
    return 0;
  };
  // A link reference definition may change links anywhere: the whole
  // answer is read.
  if (markdown.substr(settled_.size()).find("]:") != std::string_view::npos) return whole();
  const std::size_t place = lastSettledPlace(markdown, settled_.size());
  std::vector<AnswerBlock> settling;
  // Worked on as copies; the members change only once both parts have been read.
  int lastId = lastId_;
  std::size_t formulas = formulas_;
  if (place > settled_.size()) {
    // Newly settled text is read this one time, then kept. Text after the place is read again on
    // each call.
    auto part = readAnswerPart(markdown.substr(settled_.size(), place - settled_.size()), lastId);
    if (!part) {
      reset();
      return std::nullopt;
    }
    settling = std::move(part->blocks);
    lastId = part->lastId;
    formulas += part->formulas;
  }
  // Its container ids go on from the settled part's, so a container here never matches one there.
  auto rest = readAnswerPart(markdown.substr(place), lastId);
  if (!rest) {
    reset();
    return std::nullopt;
  }
  // Past the placeholders' limit the whole answer sets formulas aside
  // differently: read it as a whole.
  if (formulas + rest->formulas >= kMaxPlaceholders) return whole();
  // The count from before this call: blocks settled just now are still new to the caller.
  const std::size_t kept = settledBlocks_;
  const auto after = blocks.begin() + static_cast<std::ptrdiff_t>(kept);
  // The old blocks are moved out first; the erase then removes only their emptied places.
  replaced.assign(std::make_move_iterator(after), std::make_move_iterator(blocks.end()));
  blocks.erase(after, blocks.end());
  std::move(settling.begin(), settling.end(), std::back_inserter(blocks));
  if (place > settled_.size()) {
    settled_.assign(markdown.substr(0, place));
    // Has to be set between the two appends, so that it counts the settled blocks and not those of
    // the open rest.
    settledBlocks_ = blocks.size();
    lastId_ = lastId;
    formulas_ = formulas;
  }
  std::move(rest->blocks.begin(), rest->blocks.end(), std::back_inserter(blocks));
  // The first new block is compared with the last kept one; blocks before `kept` need no change,
  // as what they follow is the same.
  placeBlocks(blocks, kept);
  return kept;
}

void AnswerReader::reset() {
  settled_.clear();
  settledBlocks_ = 0;
  lastId_ = 0;
  formulas_ = 0;
}

std::vector<AnswerBlock> splitAnswerBlocks(std::string_view markdown) {
  // Fills in nothing but `block`: containers, inline content and role keep their defaults.
  std::vector<AnswerBlock> out;
  for (MarkdownBlock& block : MarkdownBlock::parse(markdown)) {
    AnswerBlock b;
    b.block = std::move(block);
    out.push_back(std::move(b));
  }
  return out;
}

// One entry per link to the target, in document order. "[a *b*](u)" gives the single text "a b"
// from two runs, and "[a](u)[b](u)" gives "a" and "b".
std::vector<std::string> shownTextsOfLink(const std::vector<AnswerBlock>& blocks, std::string_view target) {
  std::vector<std::string> texts;
  for (const AnswerBlock& block : blocks) {
    for (const InlineContent& content : block.inlines) {
      // The runs of one link follow each other and lie in its span (a link,
      // or a picture shown as a link).
      const auto linkSpanOf = [&content](const InlineRun& run) {
        int found = -1;
        for (const int span : run.spans) {
          const auto at = static_cast<std::size_t>(span);
          // An index outside the content's span list is passed over.
          if (at >= content.spans.size()) continue;
          const InlineSpan& candidate = content.spans[at];
          if (candidate.kind != InlineSpan::Kind::Emphasis && candidate.kind != InlineSpan::Kind::Strong &&
              candidate.kind != InlineSpan::Kind::Strikethrough && candidate.url == run.link) {
            found = span;
          }
        }
        return found;
      };
      bool open = false;
      int openSpan = -1;
      for (const InlineRun& run : content.runs) {
        const bool inTarget = !run.link.empty() && run.link == target;
        const int span = inTarget ? linkSpanOf(run) : -1;
        if (!inTarget) {
          // Other text between two links ends the first, so the next matching run starts a new
          // entry.
          open = false;
          continue;
        }
        // Two links to the same target with nothing between them are told apart by their span.
        if (!open || span != openSpan) {
          texts.emplace_back();
          open = true;
          openSpan = span;
        }
        texts.back() += run.text;
      }
    }
  }
  for (std::string& text : texts) {
    // An empty link is listed by its target, so no entry is blank unless the target itself is.
    if (text.empty()) text = std::string(target);
  }
  return texts;
}

}  // namespace corvane::rendering
