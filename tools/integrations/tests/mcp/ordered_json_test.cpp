/*
 * Pins down how OrderedJSON reads, orders, writes and compares values. Strict parsing throws an
 * error that carries a byte offset, which failureOffset turns into a number the tests can compare.
 * Lenient parsing takes a Damage record as well and goes on past two kinds of fault. Most other
 * checks go through compactText, the one written form on which equality rests too.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "corvane/integrations/mcp/ordered_json.h"

namespace corvane::integrations {
namespace {

// Returns -1, which no expected offset equals, when the text parses after all; an exception of
// another type passes through and fails the calling test.
std::int64_t failureOffset(std::string_view text) {
  try {
    OrderedJSON::parse(text);
  } catch (const OrderedJSON::ParseError& e) {
    return e.offset();
  }
  ADD_FAILURE() << "parsed: " << text;
  return -1;
}

TEST(OrderedJSON, FailuresNameTheirByteOffset) {
  const std::vector<std::pair<std::string, std::int64_t>> cases = {
      {"", 0},        {"   ", 3},       {"[1 2]", 3},      {"[1,]", 3},      {"{\"a\":1,}", 7},
      {"{\"a\" 1}", 5}, {"{1:2}", 1},   {"nul", 0},        {"nullx", 4},     {"\"a\tb\"", 2},
      {"\"\\x\"", 2}, {"\"\\u12G4\"", 3}, {"\"abc", 4},      {"\"\\", 2},      {"1e", 0},
      {"--1", 0},     {"1-2", 0},       {"-", 0},          {"[1]]", 3},      {"\"\xff\"", 1},
  };
  for (const auto& [text, offset] : cases) EXPECT_EQ(failureOffset(text), offset) << text;
  EXPECT_EQ(std::string(OrderedJSON::ParseError(7).what()), "Invalid JSON at offset 7.");
}

TEST(OrderedJSON, NumbersAcceptWhatStrtodAccepts) {
  // These forms are looser than standard JSON, and 1e400 overflows to infinity instead of failing.
  for (const auto& [text, value] : std::vector<std::pair<const char*, double>>{
           {"+1", 1}, {"01", 1}, {".5", 0.5}, {"5.", 5}, {"1E5", 1e5}, {"-0", -0.0}, {"1e400", HUGE_VAL}})
    EXPECT_EQ(OrderedJSON::parse(text).asNumber(), value) << text;
}

TEST(OrderedJSON, NestingStopsAt512Levels) {
  EXPECT_NO_THROW(OrderedJSON::parse(std::string(512, '[') + std::string(512, ']')));
  // Offsets count from 0, so the 513th bracket is byte 512.
  EXPECT_EQ(failureOffset(std::string(513, '[') + std::string(513, ']')), 512);
}

TEST(OrderedJSON, ObjectsKeepMemberOrderAndTheLastDuplicate) {
  const OrderedJSON value = OrderedJSON::parse(R"({"a":1,"b":2,"a":3})");
  // A repeated key keeps its first place but takes the last value.
  EXPECT_EQ(value.compactText(), R"({"a":3,"b":2})");
  EXPECT_EQ(OrderedJSON::parse(R"({ "z" : [ 1 , 2 ] , "y" : {} })").compactText(), R"({"z":[1,2],"y":{}})");
  const OrderedJSON built = OrderedJSON::object({{"k", 1}, {"k", 2}});
  EXPECT_EQ(built.member("k")->asNumber(), 2);
  EXPECT_EQ(built.toJSONValue(), core::JSONValue::object({{"k", 2}}));
  // A core::JSONValue does not hand on the source order, so "a" comes out before "b" here.
  EXPECT_EQ(OrderedJSON(core::JSONValue::parse(R"({"b":1,"a":2})")).compactText(), R"({"a":2,"b":1})");
}

TEST(OrderedJSON, EscapesDecodeAndLoneSurrogatesBecomeReplacements) {
  EXPECT_EQ(OrderedJSON::parse(R"("\ud83d\ude00")").asString(), "\xF0\x9F\x98\x80");
  EXPECT_EQ(OrderedJSON::parse(R"("\ud83d")").asString(), "\xEF\xBF\xBD");
  // The expected literal is split because an "A" straight after \xBD would be read as a further
  // hex digit.
  EXPECT_EQ(OrderedJSON::parse(R"("\ud83dA")").asString(), "\xEF\xBF\xBD" "A");
  EXPECT_EQ(OrderedJSON::parse(R"("\ud83d\u0041")").asString(), "\xEF\xBF\xBD" "A");
  EXPECT_EQ(OrderedJSON::parse(R"("\u00e9\/\n")").asString(), "\xC3\xA9/\n");
}

TEST(OrderedJSON, WritesNumbersAndStringsInItsOneForm) {
  // Plain digits reach down to 0.000001 and still serve for 1152921504606846976; 1e-7 and 1e21
  // take an exponent. NaN and infinity have no JSON form and become null.
  const std::vector<std::pair<double, const char*>> numbers = {
      {1e2, "100"},      {-0.0, "0"},        {0.1, "0.1"},          {1e-6, "0.000001"}, {1e-7, "1e-7"},
      {1.5e-5, "0.000015"}, {0.25, "0.25"}, {123.456, "123.456"},   {1e21, "1e+21"},    {1.5e300, "1.5e+300"},
      {1152921504606846976.0, "1152921504606846976"}, {42, "42"},   {-7, "-7"},         {NAN, "null"},
      {HUGE_VAL, "null"}};
  for (const auto& [x, text] : numbers) EXPECT_EQ(OrderedJSON::numberText(x), text) << text;
  EXPECT_EQ(OrderedJSON(std::string("\"\\\x01/\x7f\xC3\xA9")).compactText(), "\"\\\"\\\\\\u0001/\x7f\xC3\xA9\"");
  EXPECT_EQ(OrderedJSON(std::string("\x1f")).compactText(), "\"\\u001f\"");
}

TEST(OrderedJSON, ALenientParsePassesOverBadTextAndDeepNestingAndSaysWhere) {
  using Kind = OrderedJSON::Fault::Kind;
  using Step = std::variant<std::string, std::size_t>;
  const std::string deep = std::string(600, '[') + "1" + std::string(600, ']');
  // The bad byte stands in an ordinary literal because raw strings do not decode \xFF.
  const std::string text = R"({"id":7,"a":[0,"x)" "\xFF" R"(y"],"b":{"c":)" + deep + R"(},"d":"ok"})";
  // The strict parse refuses the text.
  EXPECT_THROW(OrderedJSON::parse(text), OrderedJSON::ParseError);
  OrderedJSON::Damage damage;
  const OrderedJSON value = OrderedJSON::parse(text, damage);
  EXPECT_EQ(value.member("id")->integerValue(), 7);
  EXPECT_EQ(value.member("a")->asArray().at(1).asString(), "x\xEF\xBF\xBDy");
  EXPECT_EQ(value.member("d")->asString(), "ok");
  // The whole over-deep nest counts as one fault, however many levels lie past the limit, and
  // reading resumes after it at "d".
  ASSERT_EQ(damage.count, 2u);
  ASSERT_EQ(damage.faults.size(), 2u);
  EXPECT_EQ(damage.faults[0].kind, Kind::invalidUTF8);
  EXPECT_EQ(damage.faults[0].path, (std::vector<Step>{std::string("a"), std::size_t{1}}));
  EXPECT_EQ(damage.faults[1].kind, Kind::tooDeep);
  // A long path is cut to its outermost steps, so it still starts at "b".
  EXPECT_EQ(damage.faults[1].path.size(), OrderedJSON::kMaxFaultPath);
  EXPECT_EQ(damage.faults[1].path[0], Step(std::string("b")));
  // Faults past the kept number are still counted; other faults still throw.
  std::string many = "[";
  for (std::size_t i = 0; i < OrderedJSON::kMaxFaults + 5; ++i) many += std::string(i ? "," : "") + "\"\xFF\"";
  many += "]";
  EXPECT_EQ(OrderedJSON::parse(many, damage).asArray().size(), OrderedJSON::kMaxFaults + 5);
  // The earlier two faults are not added in: each parse starts the record afresh.
  EXPECT_EQ(damage.count, OrderedJSON::kMaxFaults + 5);
  EXPECT_EQ(damage.faults.size(), OrderedJSON::kMaxFaults);
  // Skipping the deep nest does not excuse the missing closing brace.
  EXPECT_THROW(OrderedJSON::parse(R"({"a":)" + deep, damage), OrderedJSON::ParseError);
  EXPECT_THROW(OrderedJSON::parse("[1,]", damage), OrderedJSON::ParseError);
  // A clean text has no damage.
  EXPECT_EQ(OrderedJSON::parse(R"({"a":[1,{"b":"c"}]})", damage).compactText(), R"({"a":[1,{"b":"c"}]})");
  EXPECT_TRUE(damage.empty());
}

TEST(OrderedJSON, EqualityIsThatOfTheCompactText) {
  EXPECT_EQ(OrderedJSON::parse("[1]"), OrderedJSON::parse("[1.0]"));
  EXPECT_FALSE(OrderedJSON::parse(R"({"a":1,"b":2})") == OrderedJSON::parse(R"({"b":2,"a":1})"));
  // Both are written as null, so they are equal although NaN never equals itself as a double.
  EXPECT_EQ(OrderedJSON(NAN), OrderedJSON(nullptr));
  // Equal values must hash alike, or hashed containers would miss them.
  EXPECT_EQ(OrderedJSON::parse("[1]").hash(), OrderedJSON::parse("[1.0]").hash());
}

}  // namespace
}  // namespace corvane::integrations
