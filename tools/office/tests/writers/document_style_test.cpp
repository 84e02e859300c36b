/*
 * Checks the small rules on which document styling rests: reading colours, choosing text that can
 * be read on a fill, dividing a table's width over its columns, and a JSON schema for a string or
 * a number. They are plain function calls with fixed answers, and the tests share no state.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "corvane/office/writers/document_style.h"
#include "corvane/office/writers/string_or_number_schema.h"
#include "corvane/office/writers/table_widths.h"

namespace corvane::office {
namespace {

struct ColorCase {
  std::optional<std::string> input;
  std::optional<std::string> expected;
};

class ColorTable : public ::testing::TestWithParam<ColorCase> {};

TEST_P(ColorTable, Normalizes) {
  const auto& c = GetParam();
  // Stays empty when the case has no input, so a missing colour is tested apart from an empty
  // string.
  std::optional<std::string_view> in;
  if (c.input) in = *c.input;
  EXPECT_EQ(normalizedDocumentColor(in), c.expected) << c.input.value_or("(none)");
}

// Three digits are doubled, so abc gives AABBCC, and names are accepted in Dutch or English, even
// after a hash. Spelling is strict: "Dark Blue" works, "darkblue" and a double space do not.
// Spaces, tabs and no-break spaces around the value are trimmed, but a newline is not. "beaded" is
// no name but six valid hex digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColorTable,
    ::testing::Values(ColorCase{" #1565c0 ", "1565C0"}, ColorCase{"#FfF", "FFFFFF"}, ColorCase{"abc", "AABBCC"},
                      ColorCase{"Donkerblauw", "1F3A5F"}, ColorCase{"Dark Blue", "1F3A5F"},
                      ColorCase{"darkblue", std::nullopt}, ColorCase{"dark  blue", std::nullopt},
                      ColorCase{"#blauw", "1565C0"}, ColorCase{"white", std::nullopt},
                      ColorCase{"#12345", std::nullopt}, ColorCase{"##abc", std::nullopt},
                      ColorCase{"#", std::nullopt}, ColorCase{"", std::nullopt},
                      ColorCase{std::nullopt, std::nullopt}, ColorCase{"beaded", "BEADED"},
                      ColorCase{"\tgeel\xC2\xA0", "F9A825"}, ColorCase{"blauw\n", std::nullopt}));

TEST(Colors, RgbAndHex) {
  auto eq = [](RGB c, double r, double g, double b) { return c.red == r && c.green == g && c.blue == b; };
  // What cannot be read gives the default blue, 1565C0.
  EXPECT_TRUE(eq(rgbFromHex(""), 21, 101, 192));
  EXPECT_TRUE(eq(rgbFromHex("zz"), 21, 101, 192));
  EXPECT_TRUE(eq(rgbFromHex("#1565C0"), 21, 101, 192));
  EXPECT_TRUE(eq(rgbFromHex("1F2937"), 31, 41, 55));
  // Short hex is not doubled here, unlike in normalizedDocumentColor: FFF is read as the number
  // 000FFF.
  EXPECT_TRUE(eq(rgbFromHex("FFF"), 0, 15, 255));
  EXPECT_EQ(hexFromRGB(21, 101, 192), "1565C0");
  // Parts are rounded to the nearest whole number: 254.5 becomes 255 and 0.49 becomes 0.
  EXPECT_EQ(hexFromRGB(254.5, 0.49, 0), "FF0000");
}

TEST(Colors, ReadableText) {
  // The switch from dark to white text lies between the grays 7F and 7E. Input that is not bare
  // hex, such as a name, gets white text.
  for (const char* c : {"FFFFFF", "F9A825", "B8860B", "E3E7ED", "7F7F7F"}) EXPECT_EQ(readableTextColor(c), "1F2937") << c;
  for (const char* c : {"1565C0", "000000", "C62828", "2E7D32", "#FFFFFF", "geel", "7E7E7E"})
    EXPECT_EQ(readableTextColor(c), "FFFFFF") << c;
  EXPECT_EQ(lightTint("000000", 0), "FFFFFF");
}

TEST(TableWidths, Rules) {
  EXPECT_EQ(columnWidths({{"a", "b"}}, 9026), (std::vector<std::int64_t>{4513, 4513}));
  std::string hundred;
  for (int i = 0; i < 10; ++i) hundred += "abcdefghi ";
  // If the hundred characters weigh 2 × √100 = 20, the single letter counts for 6: 9026 × 20 / 26
  // = 6943, and the rest goes to the second column.
  EXPECT_EQ(columnWidths({{hundred, "a"}}, 9026), (std::vector<std::int64_t>{6943, 2083}));
  // Length counts up to 240 characters, so one very long cell cannot take the whole table.
  EXPECT_NEAR(columnWeight(0, {{std::string(300, 'a')}}), 2 * std::sqrt(240.0), 1e-9);
  // These 40 characters have no space to break at and weigh 19, more than the 2 × √40 ≈ 12.6 that
  // length alone would give.
  EXPECT_EQ(columnWeight(0, {{"https://example.org/abcdefghijklmnopqrst"}}), 19);
  // The longest row sets the number of columns. A table without rows still gets one column of the
  // full width.
  EXPECT_EQ(columnWidthFractions({{"a"}, {"a", "b", "c", "d"}}).size(), 4u);
  EXPECT_EQ(columnWidths({}, 9026), std::vector<std::int64_t>{9026});
}

TEST(StringOrNumberSchema, Shape) {
  auto a = stringOrNumberSchema();
  EXPECT_EQ(a.jsonString(false), "{\"anyOf\":[{\"type\":\"string\"},{\"type\":\"number\"}]}");
  // Overwriting the returned value must not change what the next call returns.
  a = core::JSONValue(1);
  EXPECT_EQ(stringOrNumberSchema().jsonString(false), "{\"anyOf\":[{\"type\":\"string\"},{\"type\":\"number\"}]}");
}

}  // namespace
}  // namespace corvane::office
