/*
 * Pins down how file globs turn into regular expressions and which paths they then accept. One
 * table compares the exact regex text, another runs the finished matcher on whole relative paths,
 * and direct tests cover the escaping and brace-splitting helpers. Because the first table
 * compares text, a regex that is equivalent but written differently fails there even when the path
 * table still passes.
 */
#include "corvane/files/glob_pattern.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane::files {
namespace {

struct ConversionCase {
  const char* glob;
  const char* regex;
};

class GlobConversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(GlobConversion, ConvertsToExpectedRegexBody) {
  EXPECT_EQ(FileTools::globRegex(std::string_view(GetParam().glob)), GetParam().regex);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, GlobConversion,
    ::testing::Values(ConversionCase{"**/*.py", "(?:[^/]*/)*[^/]*\\.py"},
                    ConversionCase{"src/**", "src\\/.*"},
                    ConversionCase{"*.{js,ts}", "[^/]*\\.(?:js|ts)"},
                    ConversionCase{"file?.[!a-c]x", "file[^/]\\.[^/a-c]x"},
                    ConversionCase{"a**b", "a[^/]*b"},
                    ConversionCase{"[/]", "\\[\\/\\]"},
                    ConversionCase{"[abc", "\\[abc"},
                    ConversionCase{"[!]", "\\[!\\]"},
                    ConversionCase{"[]a]", "[\\]a]"},
                    ConversionCase{"[^x]", "[^/x]"},
                    ConversionCase{"{a}", "\\{a\\}"},
                    ConversionCase{"{a,}", "(?:a|)"},
                    ConversionCase{"{a,{b,c}}", "(?:a|(?:b|c))"},
                    ConversionCase{"{**/x,y}", "(?:(?:[^/]*/)*x|y)"},
                    ConversionCase{"{a,b", "\\{a,b"},
                    ConversionCase{"", ""},
                    ConversionCase{"a\\", "a\\\\"},
                    ConversionCase{"\\*x", "\\*x"},
                    ConversionCase{"\\a", "a"},
                    ConversionCase{"x**/y", "x[^/]*\\/y"},
                    ConversionCase{"**", ".*"},
                    ConversionCase{"a-b(c)+$^|", "a\\-b\\(c\\)\\+\\$\\^\\|"},
                    ConversionCase{"caf\xC3\xA9?", "caf\xC3\xA9[^/]"}));

TEST(GlobScalars, RegexEscapedCoversTheEscapeSetOnly) {
  // Size 2 means one backslash plus the character itself. U+00E9 below also takes two bytes, but
  // as plain UTF-8, which is why its content is compared instead.
  for (char32_t c : std::u32string_view(U"\\^$.|?*+()[]{}/-"))
    EXPECT_EQ(FileTools::regexEscaped(c).size(), 2u) << static_cast<unsigned>(c);
  EXPECT_EQ(FileTools::regexEscaped(U'a'), "a");
  EXPECT_EQ(FileTools::regexEscaped(U'_'), "_");
  EXPECT_EQ(FileTools::regexEscaped(U'\u00E9'), "\xC3\xA9");
}

TEST(GlobScalars, BraceAlternativesSplitOnlyAtTopLevelCommas) {
  // Neither the comma inside {b,c} nor the escaped one in d\,e splits, and a lone trailing
  // backslash survives as its own piece, so five commas give four alternatives.
  auto alternatives = FileTools::braceAlternatives(U"a,{b,c},d\\,e,\\");
  ASSERT_EQ(alternatives.size(), 4u);
  EXPECT_EQ(alternatives[0], U"a");
  EXPECT_EQ(alternatives[1], U"{b,c}");
  EXPECT_EQ(alternatives[2], U"d\\,e");
  EXPECT_EQ(alternatives[3], U"\\");
  // An empty body still counts as one empty alternative.
  EXPECT_EQ(FileTools::braceAlternatives(U"").size(), 1u);
}

struct MatchCase {
  const char* glob;
  const char* path;
  bool matches;
};

class GlobMatching : public ::testing::TestWithParam<MatchCase> {};

TEST_P(GlobMatching, MatchesWholeRelativePath) {
  auto matcher = FileTools::globMatcher(GetParam().glob);
  EXPECT_EQ(matcher.matches(GetParam().path), GetParam().matches) << GetParam().glob << " vs " << GetParam().path;
}

// The matcher must cover the whole path, so an empty glob accepts only an empty path. The last
// case shows that ? consumes one code point, here two bytes long.
INSTANTIATE_TEST_SUITE_P(
    Paths, GlobMatching,
    ::testing::Values(MatchCase{"**/*.py", "a.py", true}, MatchCase{"**/*.py", "x/y/a.py", true},
                    MatchCase{"**/*.py", "x/y/a.pyc", false}, MatchCase{"*.txt", "a/b.txt", false},
                    MatchCase{"*.txt", "b.txt", true}, MatchCase{"src/**", "src/a/b", true},
                    MatchCase{"src/**", "srcx/a", false}, MatchCase{"?.md", "ab.md", false},
                    MatchCase{"[!a]", "/", false}, MatchCase{"[!a]", "b", true},
                    MatchCase{"*.{js,ts}", "x.ts", true}, MatchCase{"*.{js,ts}", "x.rs", false},
                    MatchCase{"", "", true}, MatchCase{"", "a", false},
                    MatchCase{"a\\", "a\\", true}, MatchCase{"a.b", "axb", false},
                    MatchCase{"?", "\xC3\xA9", true}));

// Nested globstars and stars against a long path without a match would take
// exponential time on a backtracking engine; here they must simply finish.
TEST(GlobMatching, PathologicalPatternsStayLinear) {
  std::string globstars;
  for (int i = 0; i < 40; ++i) globstars += "**/";
  globstars += "*z";
  std::string deep;
  for (int i = 0; i < 4000; ++i) deep += "a/";
  deep += "ab";
  EXPECT_FALSE(FileTools::globMatcher(globstars).matches(deep));
  // Adding z makes the last name abz, which *z accepts, so the same long input must also produce a
  // match.
  EXPECT_TRUE(FileTools::globMatcher(globstars).matches(deep + "z"));

  std::string stars;
  for (int i = 0; i < 40; ++i) stars += "*a";
  stars += "*b";
  EXPECT_FALSE(FileTools::globMatcher(stars).matches(std::string(20000, 'a')));
}

}  // namespace
}  // namespace corvane::files
