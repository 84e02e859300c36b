/*
 * Checks how a server name and a tool name become one agent tool name, and how long tool output is
 * shortened. A table drives the naming cases. The limit tests build texts around 32,000 UTF-16
 * units, the most that is kept: 28,000 from the head and 4,000 from the tail, with a notice
 * between them.
 */
#include <gtest/gtest.h>

#include "corvane/integrations/mcp/mcp_tool_text.h"

namespace corvane::integrations {
namespace {

struct NameCase {
  std::string server, tool, expected;
};

class AgentToolNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(AgentToolNameTest, JoinsSanitisedParts) {
  EXPECT_EQ(agentToolName(GetParam().server, GetParam().tool), GetParam().expected);
}

// A replaced character gives one underscore per code point, not per byte: the emoji with its skin
// tone is eight bytes but two code points, so "srv", the "__" separator and two more underscores.
// An empty tool name still leaves the separator.
INSTANTIATE_TEST_SUITE_P(Cases, AgentToolNameTest,
                         ::testing::Values(NameCase{"memory-1", "Read-File2", "memory-1__Read-File2"},
                                           NameCase{"a.b", "x y", "a_b__x_y"},
                                           NameCase{"a_b", "tool", "a_b__tool"},
                                           NameCase{"srv", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "srv____"},
                                           NameCase{"caf\xC3\xA9", "", "caf___"}));

std::string repeated(std::string_view unit, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += unit;
  return out;
}

TEST(LimitToolText, KeepsTextUpToTheLimitWhole) {
  const std::string exact(32'000, 'a');
  EXPECT_EQ(limitToolText(exact), exact);
  // Multi-byte text is counted in UTF-16 units, not bytes.
  const std::string wide = repeated("\xC3\xA9", 32'000);
  EXPECT_EQ(limitToolText(wide), wide);
}

TEST(LimitToolText, CutsHeadAndTailWithTheNotice) {
  const std::string text = std::string(28'000, 'h') + std::string(1, 'm') + std::string(4'000, 't');
  EXPECT_EQ(limitToolText(text), std::string(28'000, 'h') +
                                     "\n\n[Tool output truncated: 1 characters omitted. Narrow the query.]\n\n" +
                                     std::string(4'000, 't'));
}

TEST(LimitToolText, NeverSplitsASurrogatePairOrACombinedCharacter) {
  // 27999 units, then a surrogate pair straddling the head limit.
  const std::string emoji = "\xF0\x9F\x98\x80";
  std::string text = std::string(27'999, 'a') + emoji + std::string(5'000, 'b');
  // A combining accent right after the tail's first unit: the whole "e+accent"
  // falls out of the tail.
  text += "e\xCC\x81" + std::string(3'999, 'z');
  // The text has 27,999 + 2 + 5,000 + 2 + 3,999 = 37,002 units, so a plain 4,000-unit tail would
  // begin on the accent, cut off from its "e".
  const std::size_t n = utf16Length(text);
  const std::string cut = limitToolText(text);
  EXPECT_EQ(cut.substr(0, 27'999), std::string(27'999, 'a'));
  EXPECT_EQ(cut.substr(27'999, 2), "\n\n");
  // The notice counts the length less the limit, here 5,002, whatever the boundaries drop besides.
  EXPECT_NE(cut.find("[Tool output truncated: " + std::to_string(n - 32'000) + " characters omitted."),
            std::string::npos);
  EXPECT_EQ(cut.substr(cut.size() - 3'999 - 2), "\n\n" + std::string(3'999, 'z'));
}

TEST(LimitToolText, CountsUTF16Units) {
  EXPECT_EQ(utf16Length("a\xC3\xA9\xF0\x9F\x98\x80"), 4u);
  EXPECT_EQ(utf16Length(""), 0u);
}

}  // namespace
}  // namespace corvane::integrations
