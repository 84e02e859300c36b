#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::core {

// One node of a Markdown document as cmark-gfm reads it (CommonMark with
// GitHub's tables, strikethrough, autolinks and task list items), as plain
// values: the one reading of Markdown that the message view, the rich-text
// copy and the office writers walk, each with its own rules on top.
struct MarkdownNode {
  enum class Kind {
    Document,
    // Blocks
    Quote,
    List,
    Item,
    Paragraph,
    Heading,
    Code,
    Html,
    Rule,
    Table,
    TableRow,
    TableCell,
    // Inlines
    Text,
    SoftBreak,
    LineBreak,
    InlineCode,
    InlineHtml,
    Emphasis,
    Strong,
    Strikethrough,
    Link,
    Image,
  };

  Kind kind = Kind::Document;
  // Text, code (of a block: with its final line feed) and HTML as read.
  std::string literal;
  // Links and images.
  std::string url;
  std::string title;
  // A code block's info string as written, and whether it was fenced.
  std::string info;
  bool fenced = false;
  // A heading's level.
  int level = 0;
  // Lists.
  bool ordered = false;
  int start = 1;
  bool parenDelimiter = false;
  bool tight = true;
  // An item that is a task: whether it is checked.
  std::optional<bool> task;
  // A table's columns as aligned: 'l', 'c', 'r' or 0; whether a row is the
  // header row.
  std::vector<char> alignments;
  bool header = false;
  std::vector<MarkdownNode> children;

  bool isBlock() const { return kind <= Kind::TableCell && kind != Kind::Document; }
  bool operator==(const MarkdownNode&) const = default;
};

// Containers nested deeper than this hold the blocks of the deeper ones
// themselves, so no answer's nesting exhausts a reader's stack.
inline constexpr std::size_t kMaxMarkdownDepth = 64;

// `markdown` read with CommonMark's default options and the GitHub
// extensions. Throws LibraryUnavailable when cmark-gfm cannot be loaded.
MarkdownNode readMarkdownTree(std::string_view markdown);

// The first word of a code block's info string: its language.
std::string codeLanguage(std::string_view info);

}  // namespace corvane::core
