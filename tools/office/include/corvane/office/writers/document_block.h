#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::office {

// The inline content of one heading, paragraph or table cell, in reading
// order. Opening and closing tokens are balanced and nested.
struct InlineToken {
  enum class Kind {
    text,
    code,
    math,
    linkOpen,
    image,
    strongOpen,
    strongClose,
    emOpen,
    emClose,
    strikeOpen,
    strikeClose,
    linkClose,
    softBreak,
    hardBreak,
  };

  Kind kind = Kind::text;
  // The literal text, code, formula source, link destination or image
  // destination.
  std::string text;
  // The alternative text of an image.
  std::string alt;
  // The title of a link or image, may be empty.
  std::string title;

  static InlineToken make(Kind kind, std::string text = {}, std::string alt = {}) {
    return InlineToken{kind, std::move(text), std::move(alt), {}};
  }
  bool operator==(const InlineToken&) const = default;

  // Text, code and math give their text, an image its alt text (else its
  // destination), breaks a line feed; the rest nothing.
  static std::string plainText(const std::vector<InlineToken>& tokens);
};

using InlineTokens = std::vector<InlineToken>;

// One block of a parsed Markdown document; the writers walk a flat list of
// these and never look at Markdown again.
struct DocumentBlock {
  enum class Kind { heading, paragraph, code, table, rule, pageBreak };

  struct ListInfo {
    std::int64_t id = 0;
    std::int64_t level = 0;
    bool ordered = false;
    std::int64_t start = 1;
    bool item = false;
    // Whether the list's items are set close together (no blank lines
    // between or within them).
    bool tight = true;
    bool operator==(const ListInfo&) const = default;
  };

  Kind kind = Kind::paragraph;
  std::string text;
  InlineTokens inlines;
  std::int64_t level = 0;
  std::optional<ListInfo> list;
  bool quote = false;
  std::vector<std::vector<InlineTokens>> rows;
  // A table's columns as aligned: 'l', 'c', 'r', or 0 when not set.
  std::vector<char> alignments;

  bool operator==(const DocumentBlock&) const = default;

  // Normalises the text and reads its blocks as CommonMark with GitHub's
  // tables, strikethrough, autolinks and task list items (the one Markdown
  // tree, core::readMarkdownTree); without cmark-gfm, the text as written in
  // paragraphs. Never fails.
  static std::vector<DocumentBlock> parse(std::string_view markdown);
};

// Strips citation markers of model output, a byte-order mark and control
// characters, turns CR LF and CR into LF, drops blank lines at the start
// (the first line keeps its indent) and white space at the end.
std::string normalizedMarkdown(std::string_view text);

// The first heading's text, else the first non-empty text, else "Export";
// its first line.
std::string documentTitle(std::string_view markdown);

// The inline grammar of one heading, paragraph or cell.
InlineTokens parseInline(std::string_view text);

// Whether a link target is made a clickable link in written documents:
// only web and mail addresses (core::isWebLink) without quotes or angle
// brackets. A document written from a model's answer must not carry a link
// that runs something when clicked ("javascript:", "file:", ...); such a
// target stays text.
bool isLinkURL(std::string_view text);

// Whether the first letter or mark of the text is in U+0590..U+08FF.
bool isRightToLeftText(std::string_view text);

// Whether block `index` must stay on the page of the block after it.
bool keepsWithNext(const std::vector<DocumentBlock>& blocks, std::size_t index);

// Characters as a reader sees them (grapheme clusters).
std::size_t graphemeCount(std::string_view text);

}  // namespace corvane::office
