#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvane::chatmodel {

// One block of an answer as the message view draws it. A small line-based
// reader, not a Markdown parser: no tree, inline markup left in the texts.
struct MarkdownBlock {
  struct Paragraph {
    std::string text;  // source lines joined with "\n", unchanged
    friend bool operator==(const Paragraph&, const Paragraph&) = default;
  };
  struct Heading {
    int level = 1;
    std::string text;
    friend bool operator==(const Heading&, const Heading&) = default;
  };
  struct Code {
    std::string language;
    std::string code;
    friend bool operator==(const Code&, const Code&) = default;
  };
  struct Quote {
    std::string text;
    friend bool operator==(const Quote&, const Quote&) = default;
  };
  struct ListItem {
    int level = 0;
    std::string marker;  // "•" or the number with its "." or ")"
    std::string text;
    friend bool operator==(const ListItem&, const ListItem&) = default;
  };
  struct Table {
    std::vector<std::vector<std::string>> rows;  // the header row first
    friend bool operator==(const Table&, const Table&) = default;
  };
  struct Divider {
    friend bool operator==(const Divider&, const Divider&) = default;
  };

  std::variant<Paragraph, Heading, Code, Quote, ListItem, Table, Divider> value;

  // The blocks of an answer in document order; never fails. A carriage
  // return followed by a line feed is one line break, so an answer with
  // Windows line endings splits exactly like its LF form.
  static std::vector<MarkdownBlock> parse(std::string_view text);

  friend bool operator==(const MarkdownBlock&, const MarkdownBlock&) = default;
};

}  // namespace corvane::chatmodel
