/*
 * Checks the functions that turn number lists, identifiers and workflow step types into display
 * text or symbol names. Each function has a table of rows with an input and its expected result;
 * GoogleTest runs one comparison for each row. The rows share no state, so a new case is one more
 * entry in a table.
 */
#include "chatmodel/display_formatters.h"

#include <gtest/gtest.h>

namespace corvane::chatmodel {
namespace {

struct RangesCase {
  std::vector<std::int64_t> numbers;
  std::string expected;
};

class NumberRangesTest : public ::testing::TestWithParam<RangesCase> {};

TEST_P(NumberRangesTest, WritesCompactRanges) { EXPECT_EQ(numberRangesText(GetParam().numbers), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Cases, NumberRangesTest,
                         ::testing::Values(RangesCase{{}, ""}, RangesCase{{4}, "4"}, RangesCase{{4, 5}, "4\u20135"},
                                           RangesCase{{1, 2, 3, 5, 7, 8}, "1\u20133, 5, 7\u20138"},
                                           RangesCase{{3, 1}, "3, 1"}, RangesCase{{1, 1, 2}, "1, 1\u20132"},
                                           RangesCase{{-2, -1, 0}, "-2\u20130"},
                                           RangesCase{{INT64_MAX, INT64_MIN}, "9223372036854775807, -9223372036854775808"}));

struct HumanizedCase {
  std::string identifier;
  std::string expected;
};

class HumanizedIdentifierTest : public ::testing::TestWithParam<HumanizedCase> {};

TEST_P(HumanizedIdentifierTest, TurnsIdentifiersIntoWords) {
  EXPECT_EQ(humanizedIdentifier(GetParam().identifier), GetParam().expected);
}

// Underscores and hyphens become spaces, and a capital after a small letter starts a word that
// keeps its case; "URL" stays whole. The sharp s literal is split before "e" because a hex escape
// would otherwise take the "e" as another digit.
INSTANTIATE_TEST_SUITE_P(Cases, HumanizedIdentifierTest,
                         ::testing::Values(HumanizedCase{"last_topic", "Last topic"}, HumanizedCase{"userName", "User Name"},
                                           HumanizedCase{"student-grade_level", "Student grade level"},
                                           HumanizedCase{"", ""}, HumanizedCase{"sourceURL", "Source URL"},
                                           HumanizedCase{"__a", "A"}, HumanizedCase{"step2_done", "Step2 done"},
                                           HumanizedCase{"\xC3\x9F" "e", "SSe"},  // full upper-casing
                                           HumanizedCase{"\ta\n", "A\n"}));       // line breaks are not trimmed

struct SymbolCase {
  std::string type;
  std::string symbol;
};

class WorkflowStepSymbolTest : public ::testing::TestWithParam<SymbolCase> {};

TEST_P(WorkflowStepSymbolTest, MatchesTheTypeExactly) { EXPECT_EQ(workflowStepSymbol(GetParam().type), GetParam().symbol); }

// "Start" differs from "start" only in case and already gets the fallback, as does an empty type.
INSTANTIATE_TEST_SUITE_P(Cases, WorkflowStepSymbolTest,
                         ::testing::Values(SymbolCase{"start", "play.circle"}, SymbolCase{"end", "flag.checkered"},
                                           SymbolCase{"approval", "hand.raised"},
                                           SymbolCase{"router", "arrow.triangle.branch"},
                                           SymbolCase{"condition", "arrow.triangle.branch"},
                                           SymbolCase{"tool", "wrench.and.screwdriver"}, SymbolCase{"input", "person"},
                                           SymbolCase{"human", "person"}, SymbolCase{"Start", "sparkles"},
                                           SymbolCase{"", "sparkles"}));

}  // namespace
}  // namespace corvane::chatmodel
