/*
 * Checks the shared tool definitions and the helpers that cut text by UTF-16 length. Definitions
 * are requested with a fixed instant and a chosen timezone offset, so that text depending on the
 * request time can be compared exactly. The google_routes entry must carry both values, while the
 * task entry must stay the same whatever they are.
 */
#include "corvane/integrations/tools/shared_tool_definitions.h"

#include <gtest/gtest.h>

#include "corvane/integrations/tools/text_cut.h"

namespace corvane::integrations {
namespace {

using namespace std::chrono;

// 2026-02-03T15:05:09.123Z
const system_clock::time_point kNow = system_clock::time_point(milliseconds(1770131109123));

TEST(SharedToolDefinitions, HoldsSixteenEntriesWithClosedSchemas) {
  const auto names = SharedToolDefinitions::names();
  ASSERT_EQ(names.size(), 16u);
  for (const auto& name : names) {
    const auto definition = SharedToolDefinitions::definition(name, kNow, seconds(0));
    EXPECT_EQ(definition.name, name);
    EXPECT_FALSE(definition.description.empty()) << name;
    EXPECT_EQ(definition.parameters.string("type"), "object") << name;
    EXPECT_EQ(definition.parameters.flag("additionalProperties"), false) << name;
    // These two entries must have no required member at all and the others must have one. A new
    // entry without required arguments has to be added here.
    const bool requiresNothing = name == "google_places" || name == "update_goal";
    EXPECT_EQ(definition.parameters.member("required") == nullptr, requiresNothing) << name;
  }
}

TEST(SharedToolDefinitions, FillsTheRoutesPlaceholdersFromTheRequestTime) {
  const auto definition = SharedToolDefinitions::definition("google_routes", kNow, hours(1));
  // Schema and description are joined so that a placeholder left in either one is found.
  const std::string all = definition.parameters.jsonString() + definition.description;
  EXPECT_EQ(all.find("{{"), std::string::npos);
  // 15:05:09 UTC plus one hour is 16:05:09, written as 4:05:09 PM. The arrivalTime text below
  // keeps the instant in UTC and states the offset separately.
  EXPECT_NE(definition.description.find("Current time in user's timezone: 2/3/2026, 4:05:09 PM."),
            std::string::npos);
  const auto arrival = definition.parameters.member("properties")->member("arrivalTime")->string("description");
  EXPECT_NE(arrival->find("2026-02-03T15:05:09.123Z and the user's timezone offset is 1. "), std::string::npos);
}

struct OffsetCase {
  // Given in seconds and written in hours: 19800 / 3600 is 5.5, and -3600 gives -1 without
  // decimals.
  seconds offset;
  std::string text;
};

class RoutesOffset : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(RoutesOffset, WritesTheOffsetInHours) {
  const auto definition = SharedToolDefinitions::definition("google_routes", kNow, GetParam().offset);
  const auto departure = definition.parameters.member("properties")->member("departureTime")->string("description");
  // The closing full stop and space mark the end of the number, so an expected "0" cannot match a
  // text such as "0.5".
  EXPECT_NE(departure->find("offset is " + GetParam().text + ". "), std::string::npos) << *departure;
}

INSTANTIATE_TEST_SUITE_P(Zones, RoutesOffset,
                         ::testing::Values(OffsetCase{seconds(19800), "5.5"}, OffsetCase{seconds(-3600), "-1"},
                                           OffsetCase{seconds(0), "0"}));

TEST(SharedToolDefinitions, LeavesOtherEntriesUnfilled) {
  const auto a = SharedToolDefinitions::definition("task", kNow, hours(3));
  // The time moves by 50 hours and the offset by 10, so equality shows that neither one reaches
  // the text.
  const auto b = SharedToolDefinitions::definition("task", kNow + hours(50), hours(-7));
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.parameters.member("required")->jsonString(), R"(["description","subagent_type"])");
}

TEST(SharedToolDefinitions, DecodesTheWriteTodosGuidance) {
  const std::string& guidance = SharedToolDefinitions::writeTodosGuidance();
  EXPECT_EQ(guidance.rfind("## `write_todos`", 0), 0u);
  EXPECT_NE(guidance.find("- The `write_todos` tool should never be called multiple times in parallel."),
            std::string::npos);
  // Looks for a backslash followed by the letter n; finding one would mean that line breaks were
  // left escaped.
  EXPECT_EQ(guidance.find("\\n"), std::string::npos);
}

TEST(TextCut, CutsAtCharacterBoundariesInUTF16Units) {
  EXPECT_EQ(utf16Length("a\xF0\x9F\x98\x80"), 3u);  // a + one emoji (surrogate pair)
  // The emoji takes units 2 and 3, so a limit of 2 falls between its halves. It is dropped whole
  // and the result is shorter than the limit.
  EXPECT_EQ(truncatedPrefix("a\xF0\x9F\x98\x80z", 2), "a");
  // A text exactly as long as the limit comes back unchanged.
  EXPECT_EQ(truncatedPrefix("abc", 3), "abc");
  // The same rule from the other end: z and the emoji need 3 units, so z alone remains.
  EXPECT_EQ(truncatedSuffix("a\xF0\x9F\x98\x80z", 2), "z");
  EXPECT_EQ(truncatedSuffix("abcdef", 2), "ef");
  // e + combining acute stays one character.
  EXPECT_EQ(truncatedPrefix("xe\xCC\x81", 2), "x");
  // The leading byte order mark is trimmed along with the white space; the space between a and b
  // stays.
  EXPECT_EQ(trimmedText("\xEF\xBB\xBF  a b \n"), "a b");
}

}  // namespace
}  // namespace corvane::integrations
