// The CommonMark conformance examples through the message view's reading
// of an answer (the blocks and inline texts it draws), compared with the
// HTML each example expects as CommonMark's runner normalises it.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "corvane/testing/commonmark_html.h"
#include "rendering/markdown_document.h"

namespace corvane::rendering {
namespace {

// Examples where the view keeps a rule of its own, with the reason.
const std::map<int, const char*>& viewExceptions() {
  static const std::map<int, const char*> exceptions = {
      // Formulas are set aside before the Markdown is read: "\\[" … "\\]" is a display formula.
      {12, "\\[\\\\\\] is a display formula, kept as written"},
      // An indented block of list-item lines is the nesting the answer meant.
      {313, "an indented line that is a list item is a nested item, not code"},
      // GitHub's autolink extension, which answers are read with, links bare
      // web and mail addresses.
      {601, "bare web address linked (autolink extension)"},
      {605, "bare mail address linked (autolink extension)"},
      {607, "bare web address linked (autolink extension)"},
      {610, "bare web address linked (autolink extension)"},
      {611, "bare mail address linked (autolink extension)"},
      // cmark-gfm 0.29 reads two rules of an earlier edition.
      {28, "cmark-gfm 0.29 still decodes numeric references of eight digits"},
      {171, "cmark-gfm 0.29 does not count <textarea> among the raw text HTML blocks"},
  };
  return exceptions;
}

std::string viewHtml(const std::string& markdown) {
  const auto blocks = readAnswerBlocks(markdown);
  if (!blocks) return "(cmark-gfm not loaded)";
  return answerBlocksHtml(*blocks);
}

TEST(MarkdownConformance, ViewReadsTheCommonMarkExamples) {
  const auto examples = testing::commonMarkExamples();
  ASSERT_EQ(examples.size(), 652u);
  std::set<int> failing;
  std::string report;
  for (const auto& example : examples) {
    const std::string got = testing::normalisedHtml(viewHtml(example.markdown));
    const std::string want = testing::normalisedHtml(example.html);
    if (got == want) continue;
    failing.insert(example.number);
    if (!viewExceptions().contains(example.number)) {
      report += "example " + std::to_string(example.number) + " (" + example.section + ")\n  markdown: " +
                example.markdown + "\n  expected: " + want + "\n  got:      " + got + "\n";
    }
  }
  std::string passing;
  for (const auto& [number, reason] : viewExceptions()) {
    if (!failing.contains(number)) passing += " " + std::to_string(number);
  }
  std::printf("CommonMark examples: %zu of %zu as expected, %zu listed exceptions\n", examples.size() - failing.size(),
              examples.size(), viewExceptions().size());
  EXPECT_TRUE(report.empty()) << report;
  EXPECT_TRUE(passing.empty()) << "listed as exceptions but read as expected:" << passing;
}

}  // namespace
}  // namespace corvane::rendering
