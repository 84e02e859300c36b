/*
 * Checks the Base64 encoder and decoder against known vectors, random round trips and malformed
 * text, for both alphabets and both padding modes. The decoder is expected to be strict: it
 * returns no value for foreign characters, wrong padding or leftover bits that are not zero, so
 * each byte sequence has one accepted spelling per alphabet and padding mode.
 */
#include "corvane/core/base64.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

namespace corvane::core {
namespace {

using A = Base64Alphabet;
using P = Base64Padding;

// RFC 4648 section 10 vectors, padded and unpadded.
TEST(Base64Test, EncodesAndDecodesTheStandardVectors) {
  struct Case {
    const char* plain;
    const char* padded;
    const char* unpadded;
  } cases[] = {
      {"", "", ""},
      {"f", "Zg==", "Zg"},
      {"fo", "Zm8=", "Zm8"},
      {"foo", "Zm9v", "Zm9v"},
      {"foob", "Zm9vYg==", "Zm9vYg"},
      {"fooba", "Zm9vYmE=", "Zm9vYmE"},
      {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plain);
    // None of the expected texts contains one of the two characters that differ, so the same
    // strings serve both alphabets.
    for (const A alphabet : {A::standard, A::urlSafe}) {
      EXPECT_EQ(base64Encode(std::string_view(c.plain), alphabet), c.padded);
      EXPECT_EQ(base64Encode(std::string_view(c.plain), alphabet, P::unpadded), c.unpadded);
      EXPECT_EQ(base64Decode(c.padded, alphabet), toBytes(c.plain));
      EXPECT_EQ(base64Decode(c.unpadded, alphabet, P::unpadded), toBytes(c.plain));
    }
  }
}

TEST(Base64Test, TheTwoAlphabetsDifferOnlyInTheLastTwoCharacters) {
  // The first three bytes split into the six-bit values 62, 63, 62, 63, and the last byte gives 63
  // and 32, so both differing characters appear.
  const Bytes data{0xFB, 0xFF, 0xBF, 0xFE};
  EXPECT_EQ(base64Encode(data), "+/+//g==");
  EXPECT_EQ(base64Encode(data, A::urlSafe), "-_-__g==");
  EXPECT_EQ(base64Decode("+/+//g=="), data);
  EXPECT_EQ(base64Decode("-_-__g==", A::urlSafe), data);
  // Each alphabet refuses the other's characters.
  EXPECT_FALSE(base64Decode("-_-__g==").has_value());
  EXPECT_FALSE(base64Decode("+/+//g==", A::urlSafe).has_value());
}

TEST(Base64Test, RoundTripsEveryByteValueAndEveryTailLength) {
  // The fixed seed repeats the same data on each run, so a failure can be reproduced.
  std::mt19937 random(42);
  // Sizes 0 to 299 hit each remainder modulo 3 a hundred times, which covers full groups and both
  // short tails.
  for (std::size_t size = 0; size < 300; ++size) {
    Bytes data(size);
    for (auto& b : data) b = static_cast<std::uint8_t>(random());
    for (const A alphabet : {A::standard, A::urlSafe}) {
      for (const P padding : {P::padded, P::unpadded}) {
        const auto text = base64Encode(data, alphabet, padding);
        if (padding == P::padded) {
          EXPECT_EQ(text.size() % 4, 0u);
        }
        EXPECT_EQ(base64Decode(text, alphabet, padding), data) << text;
      }
    }
  }
}

TEST(Base64Test, RejectsMalformedText) {
  // Each text should break one rule. In "Zh==" the h has value 33, binary 100001, and its low four
  // bits belong to no byte; "Zg==" with 32 is the valid form. In "Zm9=" the 9 is 61, binary
  // 111101, whose low two bits should be zero.
  struct Case {
    const char* text;
    A alphabet;
    P padding;
    const char* why;
  } cases[] = {
      {"Zm9v!A==", A::standard, P::padded, "character outside the alphabet"},
      {"Zm9v\nYmFy", A::standard, P::padded, "line break"},
      {"Zm9v YmFy", A::standard, P::padded, "space"},
      {"Zm9vYmFy\n", A::standard, P::padded, "trailing newline"},
      {"Zm-v", A::standard, P::padded, "URL-safe character in standard text"},
      {"Zm+v", A::urlSafe, P::padded, "standard character in URL-safe text"},
      {"Zg", A::standard, P::padded, "missing padding"},
      {"Zg=", A::standard, P::padded, "short padding"},
      {"Zm8==", A::standard, P::padded, "too much padding"},
      {"Zm9v====", A::standard, P::padded, "a block of padding only"},
      {"====", A::standard, P::padded, "padding only"},
      {"Z===", A::standard, P::padded, "three padding characters"},
      {"Zg==Zm9v", A::standard, P::padded, "padding inside the text"},
      {"Z=g=", A::standard, P::padded, "padding between characters"},
      {"Zg==", A::standard, P::unpadded, "padding where none is allowed"},
      {"Zm9vY", A::standard, P::unpadded, "a single character left over"},
      {"Zm9vY===", A::standard, P::padded, "a single character left over, padded"},
      {"Zh==", A::standard, P::padded, "non-zero bits after one byte"},
      {"Zm9=", A::standard, P::padded, "non-zero bits after two bytes"},
      {"Zh", A::urlSafe, P::unpadded, "non-zero bits, unpadded"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(base64Decode(c.text, c.alphabet, c.padding).has_value()) << c.why << ": " << c.text;
  }
  // A NUL inside the text must not end it early.
  EXPECT_FALSE(base64Decode(std::string_view("Zm\0v", 4)).has_value());
  // The explicit length keeps the NULs in the view; a decoder that stopped at the first one would
  // accept the valid "Zm9v".
  EXPECT_FALSE(base64Decode(std::string_view("Zm9v\0\0\0\0", 8)).has_value());
  // The text is eight bytes long, so its length is fine and only the two bytes above 127 can cause
  // the refusal.
  EXPECT_FALSE(base64Decode("Zm9v\xC3\xA9==").has_value());
}

TEST(Base64Test, AcceptsOnlyTheCanonicalSpellingOfTheLastGroup) {
  // After one byte the second character keeps two bits and must leave its low
  // four zero: of "ZA==" .. "Z/==" only four spellings decode, each to a
  // different byte.
  std::set<std::string> accepted;
  std::set<Bytes> decoded;
  // Tries all 64 characters in second place, so no accepted spelling can go unnoticed.
  for (char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")) {
    const std::string text = std::string("Z") + c + "==";
    if (const auto bytes = base64Decode(text)) {
      accepted.insert(text);
      decoded.insert(*bytes);
      EXPECT_EQ(base64Encode(*bytes), text);
    }
  }
  // A, Q, g and w have the values 0, 16, 32 and 48, the multiples of 16 below 64. With Z as 25
  // they decode to 0x64 through 0x67.
  EXPECT_EQ(accepted, (std::set<std::string>{"ZA==", "ZQ==", "Zg==", "Zw=="}));
  EXPECT_EQ(decoded.size(), 4u);
}

}  // namespace
}  // namespace corvane::core
