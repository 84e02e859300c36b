#include <gtest/gtest.h>

#include <random>
#include <string>

#include "../src/text_units.h"

namespace corvane::agent::detail {
namespace {

TEST(TextUnits, CountsUserPerceivedCharacters) {
  const std::vector<std::pair<std::string, std::size_t>> cases = {
      {"", 0},        {"abc", 3},          {"a\r\nb", 3},         {"\r\r\n", 2},
      {"\n\r", 2},    {"\r", 1},           {"e\xCC\x81", 1},      {"\xC3\xA9t\xC3\xA9", 3},
      {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 1}, {"\xF0\x9F\x87\xB3\xF0\x9F\x87\xB1", 1}};
  for (const auto& [text, count] : cases) EXPECT_EQ(characterCount(text), count) << text;
  EXPECT_EQ(prefixBytes("a\r\nbc", 2), 3u);
  EXPECT_EQ(prefixBytes("abc", 10), 3u);
  EXPECT_EQ(prefixBytes("e\xCC\x81x", 1), 3u);
}

// The ASCII shortcut must count as the break rules do: an ASCII text behind a
// non-ASCII character goes through the break iterator, and adds exactly one.
TEST(TextUnits, AsciiShortcutAgreesWithTheBreakRules) {
  std::mt19937 random(7);
  const std::string alphabet = "ab \t\r\n.-";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 20);
  for (int round = 0; round < 5000; ++round) {
    std::string text;
    for (int i = length(random); i > 0; --i) text += alphabet[pick(random)];
    const std::string viaRules = "\xC3\xA9" + text;  // é, then the same text
    ASSERT_EQ(characterCount(viaRules), characterCount(text) + 1) << text;
    for (std::size_t n = 0; n <= text.size() + 1; ++n)
      ASSERT_EQ(prefixBytes(viaRules, n + 1), prefixBytes(text, n) + 2) << text << " " << n;
  }
}

}  // namespace
}  // namespace corvane::agent::detail
