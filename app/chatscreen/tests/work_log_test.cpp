/*
 * Checks how a list of notes becomes the rows and title of a work log, once while the run goes and
 * once after it ended. Helpers number the notes, supply the texts and reduce a log to its symbols
 * for comparison.
 */
#include "chatscreen/work_log.h"

#include <gtest/gtest.h>

namespace corvane::chatscreen {
namespace {

// Only the counted line gets a template; other keys come back as themselves, which shows that one
// note uses a key of its own.
std::string catalogue(std::string_view key) {
  if (key == "MESSAGE.WORK_LOG") return "{{count}} steps";
  return std::string(key);
}

// Numbered from 1, so notes(2) gives n1 "Step 1" and n2 "Step 2".
std::vector<WorkNote> notes(int count) {
  std::vector<WorkNote> out;
  for (int i = 1; i <= count; ++i) out.push_back({"n" + std::to_string(i), "Step " + std::to_string(i)});
  return out;
}

std::vector<std::string> symbols(const WorkLog& log) {
  std::vector<std::string> out;
  for (const auto& row : log.rows) out.push_back(row.symbol);
  return out;
}

TEST(WorkLogTest, RunningMarksTheLastNoteInProgress) {
  // A single note is also the last one, so it has no checked row before it.
  EXPECT_EQ(symbols(workLog(notes(1), true, catalogue)), (std::vector<std::string>{"ellipsis.circle"}));
  const auto log = workLog(notes(3), true, catalogue);
  EXPECT_FALSE(log.folded);
  EXPECT_TRUE(log.title.empty());
  EXPECT_EQ(symbols(log), (std::vector<std::string>{"checkmark.circle", "checkmark.circle", "ellipsis.circle"}));
}

TEST(WorkLogTest, FinishedFoldsIntoACountedLine) {
  const auto one = workLog(notes(1), false, catalogue);
  EXPECT_TRUE(one.folded);
  EXPECT_EQ(one.title, "MESSAGE.WORK_LOG_ONE");
  EXPECT_EQ(symbols(one), (std::vector<std::string>{"checkmark.circle"}));
  const auto twelve = workLog(notes(12), false, catalogue);
  EXPECT_EQ(twelve.title, "12 steps");
  EXPECT_EQ(twelve.rows.size(), 12u);
  EXPECT_EQ(twelve.rows.back().symbol, "checkmark.circle");
}

}  // namespace
}  // namespace corvane::chatscreen
