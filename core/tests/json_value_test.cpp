/*
 * Holds JSONValue to its contract from several sides: the text it writes, the text it accepts,
 * conversions, accessors, builders, equality, hashing and deep trees. Writer and parser are
 * checked against each other by round trips, so a change on one side shows up as a mismatch with
 * the other. The parser and the event scanner are held to one grammar: malformed texts go to both
 * and must fail with one code at one byte, and a handler that rebuilds a value from scan events
 * must match what parsing builds. The tests share no mutable state, so order is free.
 */
#include "corvane/core/json_value.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace corvane::core {
namespace {

using namespace std::string_literals;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The error a parse of `text` throws; fails the test when there is none.
std::optional<JSONError> parseError(std::string_view text) {
  try {
    JSONValue::parse(text);
  } catch (const JSONError& e) {
    return e;
  }
  // Accepted text gives nullopt, so a caller has to check has_value() before it reads a code or an
  // offset.
  return std::nullopt;
}

// The value again, made from what scan() tells: the later duplicate name
// wins, as in parse(). A name is used only after its value's own calls, so
// an escaped name's view must outlive them.
class Rebuilding : public JSONScanHandler {
 public:
  JSONValue value;

  void openObject() override { open_.push_back(JSONValue::object()); }
  void openArray() override { open_.push_back(JSONValue::array()); }
  void closeObject() override { close(); }
  void closeArray() override { close(); }
  // Stores the view without copying the bytes. For {"a":{"b":1}} the stack is a, b when 1 arrives;
  // b is popped with it, and a waits until the inner object closes.
  void name(std::string_view name) override { names_.push_back(name); }
  void text(std::string_view text) override { add(JSONValue(text)); }
  void number(double number) override { add(JSONValue(number)); }
  void boolean(bool flag) override { add(JSONValue(flag)); }
  void null() override { add(JSONValue()); }

 private:
  void close() {
    // The container leaves the stack before add() runs, so that add() finds the parent at the
    // back, or an empty stack for the outermost value. Adding first would put the container into
    // itself.
    JSONValue done = std::move(open_.back());
    open_.pop_back();
    add(std::move(done));
  }
  void add(JSONValue v) {
    if (open_.empty()) {
      value = std::move(v);
    } else if (open_.back().isArray()) {
      open_.back().push_back(std::move(v));
    } else {
      // The last entry of names_ belongs to this object, because names of deeper objects were
      // popped when their values arrived. set() on a name already present replaces the value,
      // which gives the later duplicate the win.
      open_.back().mutableObject()->set(std::string(names_.back()), std::move(v));
      names_.pop_back();
    }
  }
  std::vector<JSONValue> open_;
  std::vector<std::string_view> names_;
};

// The error a scan of `text` throws, as parseError().
std::optional<JSONError> scanError(std::string_view text) {
  try {
    JSONScanHandler ignoring;
    JSONValue::scan(text, ignoring);
  } catch (const JSONError& e) {
    return e;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Numbers and their written form

TEST(JSONValueNumbers, IntegerTextIntegerLiteralAndFloatLiteralAreEqualAndWrittenAsOne) {
  const JSONValue fromText = JSONValue::parse("1");
  const JSONValue fromInt = 1;
  const JSONValue fromDouble = 1.0;
  EXPECT_EQ(fromText, fromInt);
  EXPECT_EQ(fromInt, fromDouble);
  // Equal values need equal hashes, or a hash container would hold 1 and 1.0 as two keys.
  EXPECT_EQ(fromText.hash(), fromDouble.hash());
  for (const JSONValue& v : {fromText, fromInt, fromDouble}) EXPECT_EQ(v.jsonString(), "1");
}

TEST(JSONValueNumbers, WrittenFormsAreIntegersBelowTwoTo53AndShortestRoundTripOtherwise) {
  struct Case {
    double value;
    const char* text;
  };
  // The switch lies at 2^53: 9007199254740991 is written in full digits, while 9007199254740992
  // takes an exponent, even though it is a whole number. Exponents have a sign and at least two
  // digits, as in 1e-07. The last two rows are the smallest and largest positive finite doubles.
  const Case cases[] = {
      {9007199254740991.0, "9007199254740991"},
      {-9007199254740991.0, "-9007199254740991"},
      {9007199254740992.0, "9.007199254740992e+15"},
      {-9007199254740992.0, "-9.007199254740992e+15"},
      {0.0, "0"},
      {-0.0, "-0"},
      {-3.0, "-3"},
      {2.5, "2.5"},
      {0.1, "0.1"},
      {1e300, "1e+300"},
      {1e-7, "1e-07"},
      {123456.789, "123456.789"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
  };
  for (const auto& c : cases) {
    const std::string written = JSONValue(c.value).jsonString();
    EXPECT_EQ(written, c.text) << c.value;
    // Equality treats -0.0 and 0.0 as the same number, so the sign of zero is checked by the text
    // comparison above and not by this one.
    EXPECT_EQ(JSONValue::parse(written), JSONValue(c.value)) << written;
  }
}

TEST(JSONValueNumbers, ParsedNumbersAreCorrectlyRounded) {
  struct Case {
    const char* text;
    double expected;
  };
  // Rounding has to take the whole digit string into account: 9007199254740993 is 2^53 + 1, midway
  // between two doubles, and goes to the even one, 2^53. The two long rows starting with 1.000
  // differ in the last digit alone; 5 is an exact tie and gives 1.0, 6 lies above it and gives the
  // next double. A huge exponent on a zero mantissa is still zero, not an overflow.
  const Case cases[] = {
      {"0", 0.0},
      {"-0", -0.0},
      {"0.1", 0.1},
      {"1E2", 100.0},
      {"1e+2", 100.0},
      {"1e-2", 0.01},
      {"-12.5e1", -125.0},
      {"0.000001", 1e-6},
      {"123456789012345678901234567890", 1.2345678901234568e29},
      {"9007199254740993", 9007199254740992.0},  // ties to even
      {"2.2250738585072014e-308", 2.2250738585072014e-308},
      {"4.9406564584124654e-324", 5e-324},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {"0.30000000000000004", 0.30000000000000004},
      {"1e-400", 0.0},  // too small for a double: reads as zero
      {"-1e-400", -0.0},
      {"0e99999999999999", 0.0},
      {"12345678901234567890E-5", 123456789012345.6789},
      {"1.00000000000000011102230246251565404236316680908203125", 1.0},  // halfway: ties to even
      {"1.00000000000000011102230246251565404236316680908203126", 1.0000000000000002},
      {"0.1e-999999999999999999999", 0.0},
      {"3.14159265358979323846264338327950288", 3.141592653589793},
  };
  for (const auto& c : cases) {
    const JSONValue v = JSONValue::parse(c.text);
    ASSERT_TRUE(v.isNumber()) << c.text;
    EXPECT_EQ(*v.numberValue(), c.expected) << c.text;
    // -0.0 == 0.0 holds, so a lost sign would pass the comparison before it; signbit catches that.
    EXPECT_EQ(std::signbit(*v.numberValue()), std::signbit(c.expected)) << c.text;
  }
}

TEST(JSONValueNumbers, IntValueTruncatesTowardZeroWithinInt64) {
  struct Case {
    JSONValue value;
    std::optional<std::int64_t> expected;
  };
  // Truncation drops the fraction: -3.7 gives -3, where rounding down would give -4. The limits
  // are uneven: -2^63 is an int64 and converts, 2^63 is one too many and gives nullopt. Doubles
  // just below 2^63 are 1024 apart, hence 9223372036854774784 as the largest that fits. Texts,
  // booleans and null are not converted.
  const Case cases[] = {
      {3.7, 3},
      {-3.7, -3},
      {-0.5, 0},
      {-9223372036854775808.0, std::numeric_limits<std::int64_t>::min()},
      {9223372036854774784.0, 9223372036854774784},  // largest double below 2^63
      {9223372036854775808.0, std::nullopt},          // 2^63
      {-9223372036854777856.0, std::nullopt},         // next double below -2^63
      {kNaN, std::nullopt},
      {kInf, std::nullopt},
      {-kInf, std::nullopt},
      {"3", std::nullopt},
      {true, std::nullopt},
      {nullptr, std::nullopt},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].value.intValue(), cases[i].expected) << "case " << i;
  }
}

TEST(JSONValueNumbers, NonFiniteNumberAnywhereRefusesToWrite) {
  const JSONValue values[] = {
      JSONValue(kInf),
      JSONValue(-kInf),
      JSONValue(kNaN),
      JSONValue::array({1, JSONValue::array({2, kInf})}),
      JSONValue::object({{"a", 1}, {"deep", JSONValue::object({{"x", kNaN}})}}),
  };
  for (const JSONValue& v : values) {
    for (bool pretty : {false, true}) {
      try {
        (void)v.jsonString(pretty);
        // ADD_FAILURE records the failure without throwing, so the handler below does not swallow
        // it.
        ADD_FAILURE() << "wrote a non-finite number";
      } catch (const JSONError& e) {
        EXPECT_EQ(e.code(), JSONErrorCode::nonFiniteNumber);
      }
    }
  }
}

TEST(JSONValueNumbers, FailedWriteLeavesTheBufferUnchanged) {
  std::string out = "prefix";
  // Three elements can be written before the infinity is met, so a writer that appended as it went
  // and did not roll back would leave [1,2,"three", behind the prefix.
  const JSONValue v = JSONValue::array({1, 2, "three", kInf});
  EXPECT_THROW(v.writeTo(out), JSONError);
  EXPECT_EQ(out, "prefix");
  JSONValue(JSONValue::array({1, 2})).writeTo(out);
  EXPECT_EQ(out, "prefix[1,2]");
}

// ---------------------------------------------------------------------------
// Writing

TEST(JSONValueWriting, KeysAreSortedAndSolidusIsNotEscaped) {
  JSONValue v;
  v["b"] = 1;
  v["a"] = "a/b";
  EXPECT_EQ(v.jsonString(), R"({"a":"a/b","b":1})");
}

TEST(JSONValueWriting, EscapesQuoteBackslashAndControlCharactersOnly) {
  const JSONValue v = "q\"b\\s\b\f\n\r\t\x01\x1f\x7f/é日🎉"s;
  EXPECT_EQ(v.jsonString(), "\"q\\\"b\\\\s\\b\\f\\n\\r\\t\\u0001\\u001f\x7f/é日🎉\"");
  // The s suffix keeps the zero byte: the literal has three characters, while a plain C string
  // would end after the a.
  EXPECT_EQ(JSONValue("a\0b"s).jsonString(), "\"a\\u0000b\"");
}

TEST(JSONValueWriting, PrettyFormIsIndentedAndDeterministic) {
  // The members are given as z, a, m to show that the pretty form sorts as well. Empty containers
  // stay on one line as {} and [].
  const JSONValue v = JSONValue::object(
      {{"z", JSONValue::array({1, "two", nullptr})}, {"a", JSONValue::object({})}, {"m", JSONValue::array()}});
  const std::string expected =
      "{\n"
      "  \"a\" : {},\n"
      "  \"m\" : [],\n"
      "  \"z\" : [\n"
      "    1,\n"
      "    \"two\",\n"
      "    null\n"
      "  ]\n"
      "}";
  EXPECT_EQ(v.jsonString(true), expected);
  EXPECT_EQ(JSONValue::parse(expected), v);
  EXPECT_EQ(v.jsonString(), R"({"a":{},"m":[],"z":[1,"two",null]})");
}

TEST(JSONValueWriting, StringThatIsNotUTF8IsRefused) {
  const JSONValue v = JSONValue::array({"ok", "bad\xff"s});
  try {
    (void)v.jsonString();
    ADD_FAILURE() << "wrote invalid UTF-8";
  } catch (const JSONError& e) {
    EXPECT_EQ(e.code(), JSONErrorCode::invalidUTF8);
  }
}

TEST(JSONValueWriting, SmallTextDoesNotHoldALargeBuffer) {
  const std::string text = JSONValue(1).jsonString();
  EXPECT_EQ(text, "1");
  EXPECT_LE(text.capacity(), 128u);
}

TEST(JSONValueWriting, EqualValuesGiveIdenticalText) {
  JSONValue a;
  a["x"] = 1;
  a["y"] = JSONValue::array({true, 2.5});
  JSONValue b = JSONValue::object({{"y", JSONValue::array({true, 2.5})}, {"x", 1.0}});
  ASSERT_EQ(a, b);
  EXPECT_EQ(a.jsonString(), b.jsonString());
  EXPECT_EQ(a.jsonString(true), b.jsonString(true));
}

// Every chunk boundary of the string scanner: a special byte at every
// position of strings up to a few scanner widths long.
TEST(JSONValueWriting, SpecialBytesAtEveryPositionRoundTrip) {
  const std::string specials[] = {"\"", "\\", "\n", "\x01", "é", "🎉"};
  for (std::size_t length = 0; length <= 40; ++length) {
    for (std::size_t pos = 0; pos <= length; ++pos) {
      for (const std::string& special : specials) {
        std::string text(length, 'a');
        text.insert(pos, special);
        const JSONValue v = text;
        const std::string written = v.jsonString();
        const JSONValue back = JSONValue::parse(written);
        // The std::string bytes are compared, as JSONValue equality would accept another Unicode
        // spelling of the same character.
        ASSERT_EQ(*back.stringValue(), text) << written;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Parsing

TEST(JSONValueParsing, CanonicalTextsRoundTripUnchanged) {
  const char* texts[] = {
      "null",
      "true",
      "false",
      "0",
      "-1",
      "1.5",
      "-2.5e-07",
      "1e+300",
      "9.007199254740992e+15",
      R"("")",
      R"("a/b")",
      R"("\u0000\u001f")",
      R"("\"\\\b\f\n\r\t")",
      "\"é日本🎉\"",
      "[]",
      "{}",
      "[1,[2,[3,[]]]]",
      R"({"":0,"a":{"b":[true,false,null]},"b":"x"})",
      R"([{"id":1,"tags":["x","y"]},{"id":2,"tags":[]}])",
  };
  for (const char* text : texts) {
    const JSONValue v = JSONValue::parse(text);
    EXPECT_EQ(v.jsonString(), text);
    EXPECT_EQ(JSONValue::parse(v.jsonString(true)), v) << text;
  }
}

TEST(JSONValueParsing, NonCanonicalTextsAreWrittenInCanonicalForm) {
  struct Case {
    std::string text;
    std::string written;
  };
  // Several spellings fall together on one written form. With repeated names the last value stays:
  // k:1, j:0, k:2, k:3 gives j:0, k:3. A surrogate pair joins into one character: d83c and df89
  // give 0x10000 + 0x3c * 0x400 + 0x389 = 0x1f389, written as four UTF-8 bytes. Negative zero
  // keeps its sign even from -0.0.
  const Case cases[] = {
      {" \t\r\n[ 1 , 2 ]\n ", "[1,2]"},
      {R"({"b":1,"a":2})", R"({"a":2,"b":1})"},
      {R"({"a":1,"a":2})", R"({"a":2})"},
      {R"({"k":1,"j":0,"k":2,"k":3})", R"({"j":0,"k":3})"},
      {R"("\/")", R"("/")"},
      {R"("\u00e9\u00E9")", "\"éé\""},
      {R"("\ud83c\udf89")", "\"🎉\""},
      {R"("\u007f")", "\"\x7f\""},
      {R"("a\u0000b")", R"("a\u0000b")"},
      {"1.0", "1"},
      {"1E2", "100"},
      {"-0", "-0"},
      {"-0.0", "-0"},
      {"[-0,0]", "[-0,0]"},
      {"0.50", "0.5"},
  };
  for (const auto& c : cases) EXPECT_EQ(JSONValue::parse(c.text).jsonString(), c.written) << c.text;
}

TEST(JSONValueParsing, NullWordAndQuotedNullAreDifferentValues) {
  const JSONValue null = JSONValue::parse("null");
  const JSONValue quoted = JSONValue::parse("\"null\"");
  EXPECT_TRUE(null.isNull());
  ASSERT_TRUE(quoted.isString());
  EXPECT_EQ(*quoted.stringValue(), "null");
  EXPECT_NE(null, quoted);
}

// One malformed text with the error it must give. The offset is a zero-based byte position in
// text; for input that ends too early it equals text.size().
struct MalformedCase {
  std::string text;
  JSONErrorCode code;
  std::size_t offset;
};

class JSONValueMalformed : public testing::TestWithParam<MalformedCase> {};

TEST_P(JSONValueMalformed, FailsWithCodeAndOffset) {
  const auto& c = GetParam();
  const auto error = parseError(c.text);
  ASSERT_TRUE(error.has_value()) << "accepted: " << c.text;
  EXPECT_EQ(error->code(), c.code) << c.text << ": " << error->what();
  EXPECT_EQ(error->offset(), c.offset) << c.text << ": " << error->what();
  EXPECT_FALSE(JSONValue::tryParse(c.text).has_value());
  // Scanning reads the same grammar: the same fault at the same byte.
  const auto scanned = scanError(c.text);
  ASSERT_TRUE(scanned.has_value()) << "scan accepted: " << c.text;
  EXPECT_EQ(scanned->code(), c.code) << c.text << ": " << scanned->what();
  EXPECT_EQ(scanned->offset(), c.offset) << c.text << ": " << scanned->what();
}

using C = JSONErrorCode;
// In the truncated group the offset equals the length of the text. A wrong character is reported
// at its own position, a number out of range at its first character (3 for the -1e400 in
// [0,-1e400]), a lone surrogate at its backslash, and bad UTF-8 at the first byte of the sequence.
// The literals "\x0b" "1" and "\xEF\xBB\xBF" "1" are split because a hex escape would swallow the
// digit 1 that follows.
INSTANTIATE_TEST_SUITE_P(
    Table, JSONValueMalformed,
    testing::Values(
        // truncated
        MalformedCase{"", C::unexpectedEnd, 0}, MalformedCase{"   ", C::unexpectedEnd, 3},
        MalformedCase{"[", C::unexpectedEnd, 1}, MalformedCase{"[1", C::unexpectedEnd, 2},
        MalformedCase{"[1,", C::unexpectedEnd, 3}, MalformedCase{"{", C::unexpectedEnd, 1},
        MalformedCase{R"({"a")", C::unexpectedEnd, 4}, MalformedCase{R"({"a":)", C::unexpectedEnd, 5},
        MalformedCase{R"({"a":1)", C::unexpectedEnd, 6}, MalformedCase{R"({"a":1,)", C::unexpectedEnd, 7},
        MalformedCase{R"("abc)", C::unexpectedEnd, 4}, MalformedCase{R"("abc\)", C::unexpectedEnd, 5},
        MalformedCase{R"("\u12)", C::unexpectedEnd, 5}, MalformedCase{"tru", C::unexpectedEnd, 3},
        MalformedCase{"nul", C::unexpectedEnd, 3}, MalformedCase{"-", C::unexpectedEnd, 1},
        MalformedCase{"1.", C::unexpectedEnd, 2}, MalformedCase{"1e", C::unexpectedEnd, 2},
        MalformedCase{"1e+", C::unexpectedEnd, 3},
        // structure
        MalformedCase{"[1,]", C::unexpectedCharacter, 3}, MalformedCase{"[,1]", C::unexpectedCharacter, 1},
        MalformedCase{"[1 2]", C::unexpectedCharacter, 3}, MalformedCase{R"({"a":1,})", C::unexpectedCharacter, 7},
        MalformedCase{"{a:1}", C::unexpectedCharacter, 1}, MalformedCase{R"({"a" 1})", C::unexpectedCharacter, 5},
        MalformedCase{R"({"a":1;"b":2})", C::unexpectedCharacter, 6}, MalformedCase{"[}", C::unexpectedCharacter, 1},
        MalformedCase{"trUe", C::unexpectedCharacter, 2}, MalformedCase{"NaN", C::unexpectedCharacter, 0},
        MalformedCase{"Infinity", C::unexpectedCharacter, 0}, MalformedCase{"+1", C::unexpectedCharacter, 0},
        MalformedCase{".5", C::unexpectedCharacter, 0}, MalformedCase{"'a'", C::unexpectedCharacter, 0},
        MalformedCase{"\x0b" "1", C::unexpectedCharacter, 0},
        MalformedCase{"\xEF\xBB\xBF" "1", C::unexpectedCharacter, 0},
        // numbers
        MalformedCase{"01", C::invalidNumber, 1}, MalformedCase{"-01", C::invalidNumber, 2},
        MalformedCase{"00", C::invalidNumber, 1}, MalformedCase{"-a", C::invalidNumber, 1},
        MalformedCase{"1.x", C::invalidNumber, 2}, MalformedCase{"[1.]", C::invalidNumber, 3},
        MalformedCase{"[1e]", C::invalidNumber, 3}, MalformedCase{"1e+x", C::invalidNumber, 3},
        MalformedCase{"- 1", C::invalidNumber, 1}, MalformedCase{"1e400", C::invalidNumber, 0},
        MalformedCase{"[0,-1e400]", C::invalidNumber, 3},
        MalformedCase{"1.7976931348623159e308", C::invalidNumber, 0},
        MalformedCase{"123456789e99999999999999999999", C::invalidNumber, 0},
        // strings
        MalformedCase{"\"a\x01\"", C::invalidString, 2}, MalformedCase{"\"a\tb\"", C::invalidString, 2},
        MalformedCase{"\"a\nb\"", C::invalidString, 2}, MalformedCase{R"("\x")", C::invalidString, 2},
        MalformedCase{R"("\U0041")", C::invalidString, 2}, MalformedCase{R"("\u12G4")", C::invalidString, 5},
        MalformedCase{R"("\ud800")", C::invalidString, 1}, MalformedCase{R"("\udc00")", C::invalidString, 1},
        MalformedCase{R"("ab\udfff\ud800")", C::invalidString, 3},
        MalformedCase{R"("\ud800\u0041")", C::invalidString, 1}, MalformedCase{R"("\ud800x")", C::invalidString, 1},
        MalformedCase{R"("\ud800\ud800")", C::invalidString, 1},
        MalformedCase{R"({"\udc00":1})", C::invalidString, 2},
        MalformedCase{"\"escaped\\n then \x02\"", C::invalidString, 16},
        // UTF-8
        MalformedCase{"\"\xff\"", C::invalidUTF8, 1}, MalformedCase{"\"ab\xc3\"", C::invalidUTF8, 3},
        MalformedCase{"\"\xc0\xaf\"", C::invalidUTF8, 1}, MalformedCase{"\"\xe0\x80\xaf\"", C::invalidUTF8, 1},
        MalformedCase{"\"\xed\xa0\x80\"", C::invalidUTF8, 1},
        MalformedCase{"\"\xf4\x90\x80\x80\"", C::invalidUTF8, 1},
        MalformedCase{"\"\xf8\x88\x80\x80\x80\"", C::invalidUTF8, 1}, MalformedCase{"\"\x80\"", C::invalidUTF8, 1},
        MalformedCase{"\"\\n\xe6\x97\"", C::invalidUTF8, 3},
        MalformedCase{"{\"k\xfe\":1}", C::invalidUTF8, 3},
        // trailing
        MalformedCase{"1x", C::trailingCharacters, 1}, MalformedCase{"nulll", C::trailingCharacters, 4},
        MalformedCase{"[1] [2]", C::trailingCharacters, 4}, MalformedCase{"{} ,", C::trailingCharacters, 3},
        MalformedCase{"\"a\"\"b\"", C::trailingCharacters, 3}));

TEST(JSONValueParsing, DeepNestingIsRefusedWithoutCrashing) {
  for (const char open : {'[', '{'}) {
    std::string text;
    // The containers are never closed, so a parser without the depth check would run to the end of
    // the text or exhaust its stack first.
    for (int i = 0; i < 100000; ++i) text += open == '[' ? "[" : "{\"k\":";
    for (const auto& error : {parseError(text), scanError(text)}) {
      ASSERT_TRUE(error.has_value());
      EXPECT_EQ(error->code(), JSONErrorCode::depthLimit);
      // 512 openers are accepted and the next one is the fault. An array opener is one byte, so it
      // stands at offset 512; {"k": is five bytes, which puts it at 2560.
      EXPECT_EQ(error->offset(), open == '[' ? 512u : 512u * 5);
    }
  }
}

TEST(JSONValueParsing, NestingUpToTheLimitIsAccepted) {
  const int limit = JSONValue::kMaxDepth;
  const std::string atLimit = std::string(limit, '[') + std::string(limit, ']');
  const JSONValue v = JSONValue::parse(atLimit);
  EXPECT_EQ(v.jsonString(), atLimit);

  const std::string beyond = std::string(limit + 1, '[') + std::string(limit + 1, ']');
  const auto error = parseError(beyond);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->code(), JSONErrorCode::depthLimit);
  // Offsets start at zero, so the bracket one past the limit stands at offset limit.
  EXPECT_EQ(error->offset(), static_cast<std::size_t>(limit));
  EXPECT_FALSE(scanError(atLimit).has_value());
  EXPECT_EQ(scanError(beyond)->offset(), static_cast<std::size_t>(limit));
}

TEST(JSONValueScanning, TellsWhatParseBuildsInTheOrderWritten) {
  const std::string deep = std::string(JSONValue::kMaxDepth - 1, '[') + R"({"k":"v"})" +
                           std::string(JSONValue::kMaxDepth - 1, ']');
  // With repeated names the later one replaces the earlier one whole, so B ends as {"D":2} and is
  // not merged with {"C":1}. Nested escaped names matter because the handler holds their views
  // while the inner values are told.
  const std::string texts[] = {
      R"({"b":1,"a":[true,false,null,"x",[],{}],"c":{"d":{"e":-0}}})",
      R"({"A":"x","A":1})",
      R"({"A":1,"A":"x","B":{"C":1},"B":{"D":2}})",
      // Escaped names are told decoded; "A\u0041" and "AA" are one name.
      R"({"A\u002eB":"\u00e9\n","AA":{"x\"y":1},"A\u0041":[2],"\ud83d\ude00":"\/"})",
      R"({"\u0041":{"\u0042":{"\u0043":1},"\u0044":2},"\u0045":3})",
      R"([0,-0,1.5e3,-1e-400,123456789012345678901234567890,1E+2])",
      R"(  { "a" : [ ] , "b" :"café" }  )",
      R"("only a text")", "12", "null", "[]", "{}",
      deep,
  };
  for (const auto& text : texts) {
    Rebuilding rebuilding;
    JSONValue::scan(text, rebuilding);
    // Written text is compared instead of values, since equality would miss a lost sign of zero.
    EXPECT_EQ(rebuilding.value.jsonString(), JSONValue::parse(text).jsonString()) << text;
  }
}

TEST(JSONValueScanning, TellsWhatCameBeforeAFault) {
  struct Collecting : JSONScanHandler {
    std::vector<std::string> texts;
    void text(std::string_view text) override { texts.emplace_back(text); }
  } collecting;
  // The text breaks off after a comma, when both strings have already been told, the second one
  // decoded. A scan that throws does not take events back, so a handler with side effects has to
  // undo them itself.
  EXPECT_THROW(JSONValue::scan(R"(["a","b\u0041",)", collecting), JSONError);
  EXPECT_EQ(collecting.texts, (std::vector<std::string>{"a", "bA"}));
}

TEST(JSONValueParsing, WriterRefusesValuesNestedBeyondTheLimit) {
  // One array wrapped kMaxDepth times has kMaxDepth + 1 levels, one more than may be written.
  JSONValue v = JSONValue::array();
  for (int i = 0; i < JSONValue::kMaxDepth; ++i) v = JSONValue::array({v});
  try {
    (void)v.jsonString();
    ADD_FAILURE() << "wrote text the reader would refuse";
  } catch (const JSONError& e) {
    EXPECT_EQ(e.code(), JSONErrorCode::depthLimit);
  }
}

TEST(JSONValueNumbers, NegativeZeroKeepsItsSignThroughTextAndBack) {
  const JSONValue back = JSONValue::parse(JSONValue(-0.0).jsonString());
  ASSERT_TRUE(back.numberValue().has_value());
  EXPECT_TRUE(std::signbit(*back.numberValue()));
  EXPECT_FALSE(std::signbit(*JSONValue::parse(JSONValue(0.0).jsonString()).numberValue()));
}

// Values built in code may nest far deeper than the parser accepts; none of
// the value's own operations may recurse over that depth.
TEST(JSONValueDepth, DeepValuesCopyCompareHashMoveAndDestroyWithoutRecursion) {
  // Deep enough that one stack frame per level would overflow a usual thread stack, which crashes
  // the test instead of failing it.
  constexpr int kDepth = 100'000;
  struct Shape {
    const char* name;
    bool objects;
  };
  for (const Shape shape : {Shape{"arrays", false}, Shape{"objects", true}}) {
    SCOPED_TRACE(shape.name);
    // Wraps from the inside out, so the leaf lies at the very bottom. The loop counter gives each
    // level a second child.
    auto build = [&](double leaf) {
      JSONValue root = JSONValue::array({leaf});
      for (int i = 0; i < kDepth; ++i) {
        JSONValue next;
        if (shape.objects) {
          // Moved, not copied: copying the whole tree built so far at each of the 100,000 levels
          // would make the build quadratic.
          next["k"] = std::move(root);
          next["n"] = i;
        } else {
          next.push_back(std::move(root));
          next.push_back(i);
        }
        root = std::move(next);
      }
      return root;
    };
    JSONValue a = build(1);
    const JSONValue copy = a;  // copy construction
    JSONValue assigned;
    assigned = copy;  // copy assignment
    EXPECT_TRUE(a == copy);
    EXPECT_TRUE(assigned == a);
    EXPECT_EQ(a.hash(), copy.hash());
    // The leaf is 2 instead of 1, so comparing and hashing have to reach the last level to see a
    // difference.
    const JSONValue other = build(2);  // differs only at the bottom
    EXPECT_FALSE(a == other);
    EXPECT_NE(a.hash(), other.hash());
    // Replacing a value by its own child and dropping the rest.
    JSONValue& child = shape.objects ? (*a.mutableObject())["k"] : a.mutableArray()->at(0);
    // The source lives inside the tree that the assignment replaces. The child has to be taken out
    // before the old content is freed, or it would be destroyed along with it.
    a = std::move(child);
    EXPECT_FALSE(a == copy);
    EXPECT_TRUE(a == (shape.objects ? *copy.member("k") : *copy.element(0)));
    // The writer still refuses what the reader would refuse.
    EXPECT_THROW((void)copy.jsonString(), JSONError);
  }
}

TEST(JSONValueDepth, CopiesOfNestedValuesAreIndependentAndKeepKeyOrder) {
  JSONValue original = JSONValue::parse(R"({"b":[1,{"z":[true,null],"a":"x"}],"a":{"c":[[]],"d":{}}})");
  JSONValue copy = original;
  EXPECT_EQ(copy.jsonString(), original.jsonString());
  (*copy.mutableObject())["b"].mutableArray()->at(1)["z"].push_back(3);
  EXPECT_EQ(original.jsonString(), R"({"a":{"c":[[]],"d":{}},"b":[1,{"a":"x","z":[true,null]}]})");
  EXPECT_EQ(copy.jsonString(), R"({"a":{"c":[[]],"d":{}},"b":[1,{"a":"x","z":[true,null,3]}]})");
  EXPECT_EQ(copy.member("a")->member("c")->element(0)->arrayValue()->size(), 0u);
}

TEST(JSONValueParsing, ControlCharacterAndQuoteAtEveryScannerPosition) {
  for (std::size_t pos = 0; pos < 40; ++pos) {
    std::string body(40, 'x');
    body[pos] = '\x1f';
    const auto error = parseError("\"" + body + "\"");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code(), JSONErrorCode::invalidString);
    // The opening quote takes byte 0, which shifts the body by one.
    EXPECT_EQ(error->offset(), pos + 1);

    std::string shortString(pos, 'y');
    const JSONValue v = JSONValue::parse("[\"" + shortString + "\",1]");
    EXPECT_EQ(*v.element(0)->stringValue(), shortString);
    EXPECT_EQ(*v.element(1), JSONValue(1));
  }
}

// ---------------------------------------------------------------------------
// Construction, accessors and builders

TEST(JSONValueConstruction, KeyValueLiteralWithDuplicateKeyKeepsTheSecond) {
  const JSONValue v = JSONValue::object({{"k", 1}, {"other", true}, {"k", 2}});
  ASSERT_TRUE(v.isObject());
  EXPECT_EQ(v.objectValue()->size(), 2u);
  EXPECT_EQ(*v.member("k"), JSONValue(2));
  const JSONObject direct{{"k", "first"}, {"k", "second"}};
  EXPECT_EQ(*direct.find("k")->stringValue(), "second");
}

TEST(JSONValueConstruction, PlatformValuesConvert) {
  // Times become milliseconds since the epoch, and the fraction survives: 1500 microseconds give
  // 1.5.
  EXPECT_EQ(JSONValue(std::chrono::system_clock::time_point(std::chrono::seconds(1))), JSONValue(1000));
  EXPECT_EQ(JSONValue(std::chrono::system_clock::time_point(std::chrono::microseconds(1500))), JSONValue(1.5));
  EXPECT_TRUE(JSONValue(std::optional<int>()).isNull());
  EXPECT_EQ(JSONValue(std::optional<int>(4)), JSONValue(4));
  EXPECT_EQ(JSONValue(std::vector<std::string>{"a", "b"}), JSONValue::array({"a", "b"}));
  EXPECT_EQ(JSONValue(std::map<std::string, int>{{"b", 2}, {"a", 1}}).jsonString(), R"({"a":1,"b":2})");
  EXPECT_TRUE(JSONValue(true).isBool());
  EXPECT_TRUE(JSONValue(std::int64_t{1}).isNumber());
  EXPECT_TRUE(JSONValue(static_cast<const char*>(nullptr)).isNull());
  EXPECT_EQ(JSONValue(std::string_view("sv")), JSONValue("sv"));
  EXPECT_EQ(JSONValue(2.5f), JSONValue(2.5));
}

TEST(JSONValueAccessors, OtherKindsReadAsAbsent) {
  const JSONValue number = 1;
  const JSONValue flag = true;
  const JSONValue text = "3";
  // Readers do not convert between kinds: 0 is not false, true is not 1 and "3" is not a number.
  // Scalars report a mismatch as nullopt, while texts, arrays, objects, members and elements
  // report it as nullptr.
  EXPECT_FALSE(number.boolValue().has_value());
  EXPECT_EQ(number.stringValue(), nullptr);
  EXPECT_FALSE(flag.numberValue().has_value());
  EXPECT_FALSE(text.numberValue().has_value());
  EXPECT_FALSE(JSONValue(0).boolValue().has_value());
  EXPECT_EQ(text.arrayValue(), nullptr);
  EXPECT_EQ(text.objectValue(), nullptr);
  EXPECT_EQ(number.member("k"), nullptr);
  EXPECT_EQ(number.element(0), nullptr);
  EXPECT_FALSE(JSONValue().isBool());
  EXPECT_TRUE(JSONValue().isNull());
  EXPECT_FALSE(JSONValue(false).isNull());
}

TEST(JSONValueAccessors, ElementOutsideTheArrayIsAbsent) {
  const JSONValue v = JSONValue::array({"a", "b"});
  // The largest size_t. A bounds check written as index + 1 <= size would wrap to 0 and let it
  // through.
  EXPECT_EQ(v.element(static_cast<std::size_t>(-1)), nullptr);
  EXPECT_EQ(v.element(2), nullptr);
  ASSERT_NE(v.element(1), nullptr);
  EXPECT_EQ(*v.element(1), JSONValue("b"));
}

TEST(JSONValueAccessors, RecordReadersGiveMemberValuesOfTheRightKind) {
  const JSONValue record =
      JSONValue::parse(R"({"name":"x","count":3.9,"on":true,"nested":{"a":1},"nullish":null})");
  EXPECT_EQ(record.string("name"), "x");
  EXPECT_EQ(record.string("count"), std::nullopt);
  EXPECT_EQ(record.number("count"), 3.9);
  // The same member is 3.9 as a number and 3 as an integer, truncated as in intValue().
  EXPECT_EQ(record.integer("count"), 3);
  EXPECT_EQ(record.flag("on"), true);
  EXPECT_EQ(record.flag("name"), std::nullopt);
  EXPECT_EQ(record.string("missing"), std::nullopt);
  // A member that holds null is present: member() gives a pointer to a null value, not nullptr.
  EXPECT_TRUE(record.member("nullish")->isNull());
  EXPECT_EQ(*record.member("nested")->member("a"), JSONValue(1));
  EXPECT_EQ(JSONValue("text").string("name"), std::nullopt);
}

TEST(JSONValueBuilders, SubscriptAndPushBackBuildContainers) {
  JSONValue v;
  // Each subscript creates what is missing on the way: v becomes an object, b is added as null and
  // then becomes an object itself.
  v["b"]["c"] = "deep";
  v["a"].push_back(1);
  v["a"].push_back("two");
  EXPECT_EQ(v.jsonString(), R"({"a":[1,"two"],"b":{"c":"deep"}})");
  JSONValue replaced = 5;
  // On a value of another kind push_back() starts a fresh array and the 5 is gone.
  replaced.push_back(true);
  EXPECT_EQ(replaced.jsonString(), "[true]");
}

TEST(JSONValueBuilders, CopiesAreIndependent) {
  JSONValue original = JSONValue::parse(R"({"list":[1,2],"text":"t"})");
  JSONValue copy = original;
  copy.mutableObject()->find("list")->push_back(3);
  (*copy.mutableObject())["text"] = "changed";
  EXPECT_EQ(original.jsonString(), R"({"list":[1,2],"text":"t"})");
  EXPECT_EQ(copy.jsonString(), R"({"list":[1,2,3],"text":"changed"})");
}

TEST(JSONValueBuilders, MutableStringOnlyForTexts) {
  JSONValue value = JSONValue::parse(R"({"text":"a long text beyond the small buffer","n":1})");
  // The pointer leads into the stored value, so moving from it takes the text out without a copy.
  std::string* text = value.mutableObject()->find("text")->mutableString();
  ASSERT_NE(text, nullptr);
  const std::string taken = std::move(*text);
  EXPECT_EQ(taken, "a long text beyond the small buffer");
  EXPECT_EQ(value.mutableObject()->find("n")->mutableString(), nullptr);
  EXPECT_EQ(value.mutableString(), nullptr);
}

TEST(JSONObjectTest, KeepsMembersSortedAndUnique) {
  JSONObject o;
  o.set("m", 1);
  o.set("a", 2);
  o["z"] = 3;
  o.set("m", 4);
  o.appendUnsorted("b", 5);
  // a is in the object already with 2. After normalize() one a remains, holding the later 6, and
  // the names are in order again; the lookups below come after that call.
  o.appendUnsorted("a", 6);
  o.normalize();
  std::vector<std::string> keys;
  for (const auto& [k, v] : o) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "m", "z"}));
  EXPECT_EQ(*o.find("a"), JSONValue(6));
  EXPECT_EQ(*o.find("m"), JSONValue(4));
  EXPECT_TRUE(o.erase("m"));
  EXPECT_FALSE(o.erase("m"));
  EXPECT_FALSE(o.contains("m"));
  EXPECT_EQ(o.size(), 3u);
}

TEST(JSONObjectTest, ManyDuplicatesKeepTheLastOfEach) {
  // Large enough for the bulk sort as well as the small-object sort.
  for (int count : {5, 100}) {
    std::string text = "{";
    for (int i = 0; i < count; ++i) {
      for (int round = 0; round < 3; ++round) {
        if (text.size() > 1) text += ",";
        // 7 shares no factor with 5 or 100, so i * 7 % count visits each key once in a shuffled
        // order: for 5 it is 0, 2, 4, 1, 3. The rounds append 0, 1, 2 under one name, so 2 must
        // win, which a sort that reorders equal names could break.
        text += "\"k" + std::to_string((i * 7) % count) + "\":" + std::to_string(round);
      }
    }
    text += "}";
    const JSONValue v = JSONValue::parse(text);
    ASSERT_EQ(v.objectValue()->size(), static_cast<std::size_t>(count));
    for (const auto& [k, member] : *v.objectValue()) EXPECT_EQ(member, JSONValue(2)) << k;
  }
}

// ---------------------------------------------------------------------------
// Equality and hashing

TEST(JSONValueEquality, DifferentKindsAreNeverEqualAndHashApart) {
  const JSONValue values[] = {true, 1, "1", JSONValue::array({1}), JSONValue::object({{"1", 1}}), nullptr};
  for (std::size_t i = 0; i < std::size(values); ++i) {
    for (std::size_t j = 0; j < std::size(values); ++j) {
      EXPECT_EQ(values[i] == values[j], i == j) << i << " " << j;
    }
  }
  // Unequal values may share a hash by the general rule; here the kind is expected to go into it,
  // so false, 0 and null stay apart.
  EXPECT_NE(JSONValue(true).hash(), JSONValue(1).hash());
  EXPECT_NE(JSONValue(false).hash(), JSONValue(0).hash());
  EXPECT_NE(JSONValue().hash(), JSONValue(false).hash());
}

TEST(JSONValueEquality, NumbersUseIEEEEquality) {
  EXPECT_EQ(JSONValue(-0.0), JSONValue(0.0));
  // The two zeros have different bits but compare equal, so the hash must not be taken from the
  // raw bits.
  EXPECT_EQ(JSONValue(-0.0).hash(), JSONValue(0.0).hash());
  // A NaN value is unequal even to itself, so a hash set would never find it again.
  EXPECT_NE(JSONValue(kNaN), JSONValue(kNaN));
  // 0.1 + 0.2 is 0.30000000000000004; there is no tolerance.
  EXPECT_NE(JSONValue(0.1 + 0.2), JSONValue(0.3));
}

TEST(JSONValueEquality, CanonicallyEquivalentStringsAreEqualWithTheSameHash) {
  // The accented letter is one code point here and a plain e with a combining accent below, two
  // bytes against three in UTF-8. Equality and hash must see through the spelling, so neither can
  // work on raw bytes alone.
  const JSONValue composed = "caf\u00e9";
  const JSONValue decomposed = "cafe\u0301";
  EXPECT_EQ(composed, decomposed);
  EXPECT_EQ(composed.hash(), decomposed.hash());
  EXPECT_NE(composed, JSONValue("cafe"));
  const JSONValue a = JSONValue::object({{"k", JSONValue::array({composed})}});
  const JSONValue b = JSONValue::object({{"k", JSONValue::array({decomposed})}});
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.hash(), b.hash());
}

TEST(JSONValueEquality, ObjectsCompareMembersRegardlessOfInsertionOrder) {
  JSONValue a;
  a["x"] = 1;
  a["y"] = "two";
  JSONValue b;
  b["y"] = "two";
  b["x"] = 1.0;
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.hash(), b.hash());
  b["z"] = nullptr;
  EXPECT_NE(a, b);
  JSONValue c = JSONValue::object({{"x", 1}, {"w", "two"}});
  EXPECT_NE(a, c);  // same count, another key
  EXPECT_NE(JSONValue::object({{"x", 1}}), JSONValue::object({{"x", 2}}));
}

TEST(JSONValueEquality, ArraysCompareElementsInOrder) {
  EXPECT_EQ(JSONValue::array({1, "a"}), JSONValue::array({1.0, "a"}));
  EXPECT_NE(JSONValue::array({1, "a"}), JSONValue::array({"a", 1}));
  EXPECT_NE(JSONValue::array({1}), JSONValue::array({1, 1}));
  EXPECT_NE(JSONValue::array({1, 2}).hash(), JSONValue::array({2, 1}).hash());
}

TEST(JSONValueEquality, HashSetFindsEqualValues) {
  std::unordered_set<JSONValue> set;
  set.insert(JSONValue::parse(R"({"a":[1,2,{"b":"caf\u00e9"}]})"));
  set.insert(JSONValue::parse("1"));
  // The lookup text differs in spaces, in 1.0 for 1 and in the decomposed accent, and still has to
  // land on the stored entry.
  EXPECT_EQ(set.count(JSONValue::parse(R"({ "a" : [1.0, 2, {"b":"cafe\u0301"}] })")), 1u);
  EXPECT_EQ(set.count(JSONValue(1.0)), 1u);
  EXPECT_EQ(set.count(JSONValue(true)), 0u);
}

}  // namespace
}  // namespace corvane::core
