#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane::testing {

// HTML in the form CommonMark's conformance runner compares: white space
// around block-level tags dropped, attributes sorted, self-closing tags
// opened, character references as characters except for <, >, & and ".
std::string normalisedHtml(std::string_view html);

// One conformance example: Markdown and the HTML expected for it.
struct CommonMarkExample {
  int number = 0;
  std::string section;
  std::string markdown;
  std::string html;
};
// The examples of a spec.json file; throws std::runtime_error when it cannot
// be read.
std::vector<CommonMarkExample> commonMarkExamples(const std::string& path);
// The examples of CommonMark 0.31.2 (652) that the Markdown readers' tests
// share (core/testing/data/commonmark_examples.json).
std::vector<CommonMarkExample> commonMarkExamples();

}  // namespace corvane::testing
