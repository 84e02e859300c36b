/*
 * Small pure rules of the chat page are checked here: run progress, inspector width, which
 * exchanges are shown, the goal texts and the choice of a folder. The functions take their values
 * as arguments and keep nothing between calls, so time comes from a manual clock and widths are
 * plain numbers. The tables concentrate on the borders, where a value is clamped, rounded down or
 * passed on to the next choice.
 */
#include "chatscreen/page_rules.h"

#include <gtest/gtest.h>

namespace corvane::chatscreen {
namespace {

using namespace std::chrono_literals;

struct ProgressCase {
  std::chrono::milliseconds sinceStart;
  std::chrono::milliseconds sinceChunk;
  RunProgress expected;
};

class RunProgressTest : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(RunProgressTest, ElapsedSecondsAndLongWait) {
  core::ManualClock clock;
  const auto now = clock.now();
  const auto& c = GetParam();
  // Both moments are counted back from one fixed `now`, so the differences are exact and do not
  // depend on how fast the test runs.
  EXPECT_EQ(runProgressAt(now - c.sinceStart, now - c.sinceChunk, now), c.expected);
}

// Elapsed seconds are cut off, not rounded: 59900 ms gives 59. The wait is measured from the last
// chunk, not from the start.
INSTANTIATE_TEST_SUITE_P(Cases, RunProgressTest,
                         ::testing::Values(ProgressCase{400ms, 400ms, {0, false}}, ProgressCase{59900ms, 0ms, {59, false}},
                                           ProgressCase{9990ms, 8000ms, {9, false}},  // exactly 8 s is not long
                                           ProgressCase{9990ms, 8001ms, {9, true}}));

TEST(RunProgressTest, NewOutputEndsTheLongWaitAtOnce) {
  core::ManualClock clock;
  const auto start = clock.now();
  clock.advance(9s);
  // Before any output the start also serves as the time of the last chunk; nine seconds is then a
  // long wait.
  EXPECT_TRUE(runProgressAt(start, start, clock.now()).longWait);
  EXPECT_FALSE(runProgressAt(start, clock.now(), clock.now()).longWait);
}

struct InspectorCase {
  double available;
  double stored;
  double maximum;
  double shown;
  double reset;
};

class InspectorWidthTest : public ::testing::TestWithParam<InspectorCase> {};

TEST_P(InspectorWidthTest, ClampsToThePage) {
  const auto& c = GetParam();
  EXPECT_EQ(inspectorMaximum(c.available), c.maximum);
  // The stored width is only limited for display: 700 stays 700 where 819 fits, but becomes 400
  // where 400 is the maximum.
  EXPECT_EQ(inspectorShownWidth(c.stored, c.available), c.shown);
  // The reset takes the maximum, not the available width, and gives 520 or the maximum if that is
  // smaller.
  EXPECT_EQ(inspectorResetWidth(c.maximum), c.reset);
}

// An available width of 1200 gives 819 and 781 gives 400, both 381 less. For 600 that would be
// 219, below the minimum, so 320 applies.
INSTANTIATE_TEST_SUITE_P(Cases, InspectorWidthTest,
                         ::testing::Values(InspectorCase{1200, 520, 819, 520, 520}, InspectorCase{600, 520, 320, 320, 320},
                                           InspectorCase{1200, 700, 819, 700, 520},
                                           InspectorCase{781, 700, 400, 400, 400}));

struct FirstShownCase {
  const char* name;
  // Absent until a first page has been chosen; from then on the index of the oldest exchange
  // shown.
  std::optional<std::size_t> shownFrom;
  std::size_t count;
  std::size_t expected;
};

class FirstShownExchangeTest : public ::testing::TestWithParam<FirstShownCase> {};

TEST_P(FirstShownExchangeTest, NewestPageFirstThenWhatIsShownStays) {
  EXPECT_EQ(firstShownExchange(GetParam().shownFrom, GetParam().count), GetParam().expected);
}

// With nothing shown yet the newest page is chosen. Later the start stays put: 970 of 1002 remains
// 970, while with only 900 exchanges left it is cut to 900.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirstShownExchangeTest,
    ::testing::Values(FirstShownCase{"ShortChatAllAtOnce", std::nullopt, 12, 0},
                      FirstShownCase{"ExactlyOnePage", std::nullopt, kFirstPageExchanges, 0},
                      FirstShownCase{"LongChatItsNewestPage", std::nullopt, 1000, 1000 - kFirstPageExchanges},
                      FirstShownCase{"NewMessagesKeepTheOlderOnesHidden", 970, 1002, 970},
                      FirstShownCase{"FewerMessagesThanTheShownStart", 970, 900, 900},
                      FirstShownCase{"AllShown", 0, 1000, 0}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(FirstShownExchangeTest, OlderStepsReachTheFirstExchange) {
  EXPECT_EQ(olderStepFrom(970), 970 - kOlderStepExchanges);
  EXPECT_EQ(olderStepFrom(kOlderStepExchanges), 0u);
  // The index is unsigned, so a step larger than the index has to stop at 0; a plain subtraction
  // would wrap to a huge number.
  EXPECT_EQ(olderStepFrom(5), 0u);
  EXPECT_EQ(olderStepFrom(0), 0u);
}

TEST(InspectorWidthTest, DragStaysBetweenMinimumAndMaximum) {
  // The drag distance is subtracted from the starting width: 520 - 100 = 420. A drag of 400 would
  // leave 120 and stops at 320; one of -900 would give 1420 and stops at 819.
  EXPECT_EQ(inspectorDragWidth(520, 100, 819), 420);   // right narrows
  EXPECT_EQ(inspectorDragWidth(520, -100, 819), 620);  // left widens
  EXPECT_EQ(inspectorDragWidth(520, 400, 819), 320);
  EXPECT_EQ(inspectorDragWidth(520, -900, 819), 819);
}

TEST(GoalRowTest, ProgressCountAndSymbol) {
  // Without criteria there is no count at all, rather than "0/0".
  EXPECT_EQ(goalProgressText({}), "");
  EXPECT_EQ(goalProgressText({{"a", true}, {"b", false}, {"c", false}}), "1/3");
  EXPECT_EQ(goalProgressText({{"a", true}, {"b", true}}), "2/2");
  EXPECT_EQ(goalStatusSymbol(GoalStatus::active), "flag");
  EXPECT_EQ(goalStatusSymbol(GoalStatus::paused), "pause.circle");
  EXPECT_EQ(goalStatusSymbol(GoalStatus::achieved), "flag.checkered");
  EXPECT_EQ(parseGoalStatus("paused"), GoalStatus::paused);
  EXPECT_EQ(parseGoalStatus("Paused"), std::nullopt);
}

TEST(GoalEditorTest, CriteriaKeepTheirFlagWhenTheTextIsUnchanged) {
  const std::vector<GoalCriterion> earlier{{"Outline", true}, {"Draft", false}, {"Sources", true}};
  // Criteria are matched by their trimmed text, not by position, so "Sources" keeps its flag
  // though it moved to the front. "Draft v2" matches nothing and starts unmet; blank rows go.
  EXPECT_EQ(editedGoalCriteria(earlier, {"  Sources\t", "", "   ", "Draft v2", "Outline"}),
            (std::vector<GoalCriterion>{{"Sources", true}, {"Draft v2", false}, {"Outline", true}}));
  EXPECT_EQ(editedGoalCriteria({}, {"a"}), (std::vector<GoalCriterion>{{"a", false}}));
  EXPECT_TRUE(goalTextSavable(" x "));
  EXPECT_FALSE(goalTextSavable(" \t "));
}

struct FolderCase {
  std::optional<std::string> project;
  std::optional<std::string> own;
  std::optional<std::string> fallback;
  std::optional<std::string> expected;
};

class ChatFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(ChatFolderTest, ProjectFolderFirst) {
  const auto& c = GetParam();
  EXPECT_EQ(chatFolder(c.project, c.own, c.fallback), c.expected);
}

// The order is project, own, fallback. An empty string counts as absent, so two empty folders fall
// through to "/def".
INSTANTIATE_TEST_SUITE_P(Cases, ChatFolderTest,
                         ::testing::Values(FolderCase{"/p", "/own", "/def", "/p"}, FolderCase{std::nullopt, "/own", "/def", "/own"},
                                           FolderCase{"", "", "/def", "/def"},
                                           FolderCase{std::nullopt, std::nullopt, std::nullopt, std::nullopt}));

TEST(OfflineChatTest, Prefix) {
  EXPECT_TRUE(isOfflineChat("offline-123"));
  EXPECT_FALSE(isOfflineChat("Offline-123"));
  EXPECT_FALSE(isOfflineChat("abc"));
}

}  // namespace
}  // namespace corvane::chatscreen
