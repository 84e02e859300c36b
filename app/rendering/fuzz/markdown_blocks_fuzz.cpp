// Arbitrary text as an answer the message view reads. Reading never fails
// and gives the same blocks twice; every run's spans point into its own
// text's list; the HTML form is made without failing.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "rendering/inline_markdown.h"
#include "rendering/markdown_document.h"

namespace {

void fail(const char* what) {
  std::fprintf(stderr, "markdown_blocks_fuzz: %s\n", what);
  std::abort();
}

void check(const corvane::rendering::InlineContent& content) {
  for (const auto& run : content.runs) {
    for (int span : run.spans) {
      if (span < 0 || static_cast<std::size_t>(span) >= content.spans.size()) fail("a span out of range");
    }
  }
  if (content.formulas.size() > corvane::rendering::kMaxPlaceholders) fail("more formulas than placeholders");
  (void)corvane::rendering::inlineContentHtml(content);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view markdown(reinterpret_cast<const char*>(data), size);
  const auto blocks = corvane::rendering::readAnswerBlocks(markdown);
  (void)corvane::rendering::splitAnswerBlocks(markdown);
  if (!blocks) return 0;
  if (corvane::rendering::readAnswerBlocks(markdown) != blocks) fail("two readings differ");
  for (const auto& block : *blocks) {
    for (const auto& content : block.inlines) check(content);
  }
  (void)corvane::rendering::answerBlocksHtml(*blocks);
  return 0;
}
