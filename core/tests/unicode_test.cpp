/*
 * Checks the UTF-8 helpers in four areas: validity, composition to NFC, canonical equivalence with
 * its hash, and counting or cutting by grapheme. The tests are mostly tables run in a loop with
 * non-fatal checks, so one bad row does not hide the others. Malformed bytes run through all four
 * areas: they are refused as invalid, yet normalizing, comparing and cutting must still handle
 * them without changing them.
 */
#include "corvane/core/unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane::core {
namespace {

using namespace std::string_literals;

TEST(UnicodeValidity, AcceptsWellFormedAndRefusesMalformedUTF8) {
  struct Case {
    std::string text;
    bool valid;
  };
  // The s suffix on "a\0b" keeps all three bytes, where a plain literal would end at the zero
  // byte. The rows around the limits come in pairs: f4 8f bf bf is the last code point allowed,
  // and f4 90 80 80 is the first one beyond it.
  const Case cases[] = {
      {"", true},
      {"plain ascii text that is longer than one word", true},
      {"a\0b"s, true},
      {"\u00e9\u65e5\U0001F389", true},
      {"\xf4\x8f\xbf\xbf", true},        // U+10FFFF
      {"\xef\xbf\xbf", true},            // U+FFFF
      {"\xff", false},
      {"\x80", false},                   // lone continuation byte
      {"\xc3", false},                   // truncated
      {"abcdefghijk\xc3", false},        // truncated after the word-wise scan
      {"\xe6\x97", false},
      {"\xc0\xaf", false},               // overlong '/'
      {"\xc1\xbf", false},
      {"\xe0\x9f\xbf", false},           // overlong 3-byte
      {"\xf0\x8f\xbf\xbf", false},       // overlong 4-byte
      {"\xed\xa0\x80", false},           // U+D800
      {"\xed\xbf\xbf", false},           // U+DFFF
      {"\xf4\x90\x80\x80", false},       // above U+10FFFF
      {"\xf5\x80\x80\x80", false},
      {"\xc3\x28", false},               // bad continuation
  };
  for (const auto& c : cases) EXPECT_EQ(isValidUTF8(c.text), c.valid) << testing::PrintToString(c.text);
}

TEST(UnicodeNormalization, ToNFCComposesAndLeavesOtherTextUnchanged) {
  struct Case {
    std::string input;
    std::string expected;
  };
  // In the invalid row, e (\x65) followed by cc 81 would compose to one letter in valid text, but
  // a single bad byte leaves the whole string as it was. The e is written as \x65 because a hex
  // escape would swallow a plain e after \xff.
  const Case cases[] = {
      {"cafe\u0301", "caf\u00e9"},
      {"caf\u00e9", "caf\u00e9"},
      {"plain", "plain"},
      {"\u212a", "K"},                          // KELVIN SIGN is canonically K
      {"\u1100\u1161", "\uac00"},               // Hangul jamo compose
      {"q\u0307\u0323", "q\u0323\u0307"},       // combining marks reordered
      {"bad\xff\x65\xcc\x81", "bad\xff\x65\xcc\x81"},  // invalid UTF-8 stays as is
      {"\ufb01", "\ufb01"},                     // compatibility forms are not folded
  };
  for (const auto& c : cases) EXPECT_EQ(toNFC(c.input), c.expected) << testing::PrintToString(c.input);
}

TEST(UnicodeEquivalence, CanonicalEquivalenceAndItsHashAgree) {
  struct Case {
    std::string a;
    std::string b;
    bool equivalent;
  };
  const Case cases[] = {
      {"", "", true},
      {"abc", "abc", true},
      {"abc", "abd", false},
      {"caf\u00e9", "cafe\u0301", true},
      {"\u212a", "K", true},
      {"K", "\u212a", true},
      {"\uac00", "\u1100\u1161", true},
      {"q\u0307\u0323", "q\u0323\u0307", true},
      {"\u00e9", "e", false},
      {"\ufb01", "fi", false},
      {"\xff", "\xfe", false},
      {"\xff", "\xff", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(canonicallyEquivalent(c.a, c.b), c.equivalent)
        << testing::PrintToString(c.a) << " vs " << testing::PrintToString(c.b);
    // Equivalent texts must share a hash, or a hash table keyed on them would miss entries. The
    // reverse is not checked, since different texts may collide.
    if (c.equivalent) {
      EXPECT_EQ(canonicalHash(c.a), canonicalHash(c.b)) << testing::PrintToString(c.a);
    }
  }
}

TEST(UnicodeGraphemes, CountsAndCutsUserPerceivedCharacters) {
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // one character, five code points
  const std::string thumb = "\U0001F44D\U0001F3FD";                           // emoji with a skin tone
  struct Case {
    std::string text;
    std::size_t count;
    std::size_t cut;
    std::string prefix;
  };
  // Each row gives the text, its count, the number of characters to keep and the resulting prefix.
  // Keeping 4 of "cafe" plus accent plus "!" retains the accent with its e, and a cut of 10 on
  // "abc" simply returns all of it.
  const Case cases[] = {
      {"", 0, 3, ""},
      {"abc", 3, 2, "ab"},
      {"abc", 3, 10, "abc"},
      {"cafe\u0301!", 5, 4, "cafe\u0301"},
      {"ab" + family + "c", 4, 3, "ab" + family},
      {thumb + thumb, 2, 1, thumb},
      {"\r\nx", 2, 1, "\r\n"},
      {"abc", 3, 0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(graphemeCount(c.text), c.count) << testing::PrintToString(c.text);
    EXPECT_EQ(firstGraphemes(c.text, c.cut), c.prefix) << testing::PrintToString(c.text);
  }
}

TEST(UnicodeGraphemes, MalformedUTF8IsCountedAndNeverGrows) {
  // The literal is split because \xfe followed directly by b would be read as one longer hex
  // escape. Each malformed byte counts as one character, so a, ff, fe and b make 4.
  const std::string bad = "a\xff\xfe" "b";
  EXPECT_EQ(graphemeCount(bad), 4U);
  EXPECT_EQ(firstGraphemes(bad, 10), bad);
  EXPECT_EQ(firstGraphemes(bad, 1), "a");
}

}  // namespace
}  // namespace corvane::core
