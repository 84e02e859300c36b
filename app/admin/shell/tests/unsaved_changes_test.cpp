// The unsaved edits of a form and the question before leaving them: each
// case is a run of user steps and what the form holds after it.
#include "admin/shell/unsaved_changes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace corvane::app::admin {
namespace {

struct GuardCase {
  const char* name;
  // "edit", "edit:<key>", "close", "stay", "clear"; a close records
  // whether it let the form go.
  std::vector<std::string> steps;
  std::vector<bool> closes;
  bool dirty;
  bool leaveAsked;
  std::set<std::string> keys;
};

const GuardCase kCases[] = {
    {"UntouchedFormGoesAtOnce", {"close"}, {true}, false, false, {}},
    {"EditedFormAsksFirst", {"edit", "close"}, {false}, true, true, {}},
    {"AskingAgainKeepsTheQuestion", {"edit", "close", "close"}, {false, false}, true, true, {}},
    {"StayKeepsTheEdits", {"edit", "close", "stay"}, {false}, true, false, {}},
    {"EditingOnTakesTheQuestionBack", {"edit", "close", "edit"}, {false}, true, false, {}},
    {"ConfirmedLeaveDropsTheEdits", {"edit", "close", "clear", "close"}, {false, true}, false, false, {}},
    {"SavedFormGoesAtOnce", {"edit:a", "clear", "close"}, {true}, false, false, {}},
    {"ChangedKeysAreKeptOnceEach", {"edit:b", "edit:a", "edit:b", "close"}, {false}, true, true, {"a", "b"}},
    {"KeyedEditTakesTheQuestionBack", {"edit:a", "close", "edit:c"}, {false}, true, false, {"a", "c"}},
    {"StayWithoutQuestionChangesNothing", {"stay", "close"}, {true}, false, false, {}},
};

class UnsavedChangesTest : public ::testing::TestWithParam<GuardCase> {};

TEST_P(UnsavedChangesTest, HoldsTheEditsAndTheQuestion) {
  const GuardCase& c = GetParam();
  UnsavedChanges guard;
  std::vector<bool> closes;
  for (const std::string& step : c.steps) {
    if (step == "edit") guard.change();
    else if (step.starts_with("edit:")) guard.change(step.substr(5));
    else if (step == "close") closes.push_back(guard.requestLeave());
    else if (step == "stay") guard.stay();
    else if (step == "clear") guard.clear();
    else FAIL() << "unknown step " << step;
  }
  EXPECT_EQ(closes, c.closes);
  EXPECT_EQ(guard.dirty(), c.dirty);
  EXPECT_EQ(guard.leaveAsked(), c.leaveAsked);
  EXPECT_EQ(guard.changedKeys(), c.keys);
}

INSTANTIATE_TEST_SUITE_P(Steps, UnsavedChangesTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GuardCase>& step) { return std::string(step.param.name); });

}  // namespace
}  // namespace corvane::app::admin
