// The one reading of Markdown: cmark-gfm's tree as plain values.

#include <gtest/gtest.h>

#include <string>

#include "corvane/core/markdown_tree.h"

namespace corvane::core {
namespace {

using Kind = MarkdownNode::Kind;

// The tree as a short outline: kinds of blocks and inlines, nesting in
// brackets, texts in quotes.
std::string outline(const MarkdownNode& node) {
  // Indexed by the numeric value of Kind, so the entries must follow the order of its enumerators.
  // A kind inserted halfway shifts the names after it, and a kind past the 22nd entry would read
  // beyond the array.
  static const char* names[] = {"doc",  "quote", "list", "item", "p",    "h",    "code",  "html",
                                "hr",   "table", "row",  "cell", "text", "soft", "hard",  "icode",
                                "ihtml", "em",   "strong", "del", "link", "img"};
  std::string out = names[static_cast<int>(node.kind)];
  // Only text and code blocks show their literal; inline code and HTML appear by name alone, so an
  // outline doesn't pin their content.
  if (node.kind == Kind::Text || node.kind == Kind::Code) out += "'" + node.literal + "'";
  if (node.kind == Kind::Code && !node.info.empty()) out += "{" + node.info + "}";
  if (node.kind == Kind::Link || node.kind == Kind::Image) out += "<" + node.url + ">";
  // The optional is tested before its value: a plain item adds nothing, while an open task adds "[
  // ]".
  if (node.task) out += *node.task ? "[x]" : "[ ]";
  if (node.kind == Kind::List && node.ordered) out += "#" + std::to_string(node.start);
  if (!node.children.empty()) {
    out += "(";
    // A space goes before each child but the first, giving "h(...) p(...)".
    for (std::size_t i = 0; i < node.children.size(); ++i) out += (i ? " " : "") + outline(node.children[i]);
    out += ")";
  }
  return out;
}

struct TreeCase {
  // Becomes the last part of the test's name, so it must be unique in the list and hold only
  // letters, digits or underscores.
  const char* name;
  const char* markdown;
  const char* outline;
};

class MarkdownTreeReads : public ::testing::TestWithParam<TreeCase> {};

TEST_P(MarkdownTreeReads, AsCmarkGfmNestsIt) { EXPECT_EQ(outline(readMarkdownTree(GetParam().markdown)), GetParam().outline); }

// In the lazy-line case "bar" has no markers of its own, yet it joins the innermost paragraph
// after a soft break. In the table case the delimiter line yields no row.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkdownTreeReads,
    ::testing::Values(
        TreeCase{"QuoteHoldsItsBlocks", "> # Foo\n> bar\n> baz", "doc(quote(h(text'Foo') p(text'bar' soft text'baz')))"},
        TreeCase{"NestedQuotesWithALazyLine", "> > > foo\nbar", "doc(quote(quote(quote(p(text'foo' soft text'bar')))))"},
        TreeCase{"ABulletChangeStartsAList", "- foo\n- bar\n+ baz",
                 "doc(list(item(p(text'foo')) item(p(text'bar'))) list(item(p(text'baz'))))"},
        TreeCase{"NestedMarkers", "1. - 2. foo", "doc(list#1(item(list(item(list#2(item(p(text'foo'))))))))"},
        TreeCase{"Tasks", "- [ ] todo\n- [x] done", "doc(list(item[ ](p(text'todo')) item[x](p(text'done'))))"},
        TreeCase{"LinkedImage", "[![b](https://e.com/b.svg)](https://e.org/p)",
                 "doc(p(link<https://e.org/p>(img<https://e.com/b.svg>(text'b'))))"},
        TreeCase{"FenceInfoAsWritten", "~~~~ ruby startline=3 $%@#$\nx\n~~~~",
                 "doc(code'x\n'{ruby startline=3 $%@#$})"},
        TreeCase{"IndentedCodeAtTheStart", "    a\n", "doc(code'a\n')"},
        TreeCase{"Table", "| a |\n|---|\n| b |", "doc(table(row(cell(text'a')) row(cell(text'b'))))"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(MarkdownTree, CodeLanguageIsTheInfoStringsFirstWord) {
  EXPECT_EQ(codeLanguage("ruby startline=3 $%@#$"), "ruby");
  EXPECT_EQ(codeLanguage("  python"), "python");
  EXPECT_EQ(codeLanguage(""), "");
}

TEST(MarkdownTree, DeepNestingIsHeldAtTheDepthLimit) {
  const std::string deep = std::string(5000, '>') + " x";
  const MarkdownNode root = readMarkdownTree(deep);
  std::size_t depth = 0;
  const MarkdownNode* node = &root;
  // Follows first children down from the document, which isn't counted itself: two nested quotes
  // would give depth 2.
  while (!node->children.empty() && node->children.front().kind == Kind::Quote) {
    node = &node->children.front();
    ++depth;
  }
  EXPECT_LE(depth, kMaxMarkdownDepth);
  // Stops the test here on an empty node, since front() on an empty vector is undefined. The
  // paragraph must still hang below the innermost quote that was kept.
  ASSERT_FALSE(node->children.empty());
  EXPECT_EQ(node->children.front().kind, Kind::Paragraph);
}

}  // namespace
}  // namespace corvane::core
