/*
 * Pins down the rules behind the recovery card, the folder list and the offline card. Recovery
 * cases start from a run that offers resume and change it through with, so an unexpected layout
 * points at the changed field. The folder and offline tests call their functions directly with
 * small literal inputs.
 */
#include "chatscreen/card_states.h"

#include <gtest/gtest.h>

namespace corvane::chatscreen {
namespace {

// The baseline. Each value set here matters to the resume button, as the cases that change one of
// them to get no card show.
RecoveryInput stoppedAgentRun() {
  RecoveryInput input;
  input.isLastMessage = true;
  input.isLocalAgentRun = true;
  input.status = "gestopt";
  input.stopReason = "user";
  input.hasModel = true;
  return input;
}

struct RecoveryCase {
  const char* name;
  RecoveryInput input;
  RecoveryLayout expected;
};

// Takes a plain function pointer, so a case's lambda cannot capture anything.
RecoveryInput with(void (*change)(RecoveryInput&)) {
  auto input = stoppedAgentRun();
  change(input);
  return input;
}

class RecoveryLayoutTest : public ::testing::TestWithParam<RecoveryCase> {};

TEST_P(RecoveryLayoutTest, ChoosesWhatTheCardShows) {
  EXPECT_EQ(recoveryLayout(GetParam().input), GetParam().expected) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecoveryLayoutTest,
    ::testing::Values(
        RecoveryCase{"stopped run offers resume", stoppedAgentRun(), RecoveryLayout::resumeButton},
        RecoveryCase{"error offers resume", with([](RecoveryInput& i) { i.status = "error"; }), RecoveryLayout::resumeButton},
        RecoveryCase{"not the last message", with([](RecoveryInput& i) { i.isLastMessage = false; }), RecoveryLayout::none},
        RecoveryCase{"finished", with([](RecoveryInput& i) { i.status = "afgerond"; }), RecoveryLayout::none},
        RecoveryCase{"not an agent run", with([](RecoveryInput& i) { i.isLocalAgentRun = false; }), RecoveryLayout::none},
        RecoveryCase{"running", with([](RecoveryInput& i) { i.chatRunning = true; }), RecoveryLayout::none},
        RecoveryCase{"no model", with([](RecoveryInput& i) { i.hasModel = false; }), RecoveryLayout::none},
        RecoveryCase{"uncertain calls", with([](RecoveryInput& i) { i.uncertainCalls = 2; }), RecoveryLayout::uncertainCalls},
        RecoveryCase{"goal paused", with([](RecoveryInput& i) { i.stopReason = "goal_paused"; }), RecoveryLayout::none},
        RecoveryCase{"goal paused with uncertain calls", with([](RecoveryInput& i) {
                       // Uncertain calls outrank a paused goal: goal_paused alone shows nothing,
                       // but one uncertain call brings up its own layout.
                       i.stopReason = "goal_paused";
                       i.uncertainCalls = 1;
                     }),
                     RecoveryLayout::uncertainCalls}));

struct ShortNameCase {
  std::string path;
  std::string expected;
};

class ShortFolderNameTest : public ::testing::TestWithParam<ShortNameCase> {};

TEST_P(ShortFolderNameTest, TakesTheLastComponent) {
  EXPECT_EQ(shortFolderName(GetParam().path), GetParam().expected);
}

// A trailing separator is dropped, backslashes separate as well, and the root stays "/" instead of
// becoming empty. Only an empty path gives an empty name here.
INSTANTIATE_TEST_SUITE_P(Cases, ShortFolderNameTest,
                         ::testing::Values(ShortNameCase{"/home/ann/work", "work"}, ShortNameCase{"/home/ann/work/", "work"},
                                           ShortNameCase{"C:\\Users\\ann\\notes", "notes"}, ShortNameCase{"/", "/"},
                                           ShortNameCase{"", ""}, ShortNameCase{"plain", "plain"}));

TEST(FolderEntriesTest, DefaultFirstAndOnce) {
  // The default moves to the front and is not repeated: /b with /a, /b, /c gives /b, /a, /c.
  const auto entries = folderEntries("/b", {"/a", "/b", "/c"});
  // Stops here on a wrong size, since the indexing below could read past the end.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0], (PlaceEntry{workspace::ChatPlace::defaultFolder(), "/b", "b", true}));
  EXPECT_EQ(entries[1].place, workspace::ChatPlace::folder("/a"));
  EXPECT_EQ(entries[2].place, workspace::ChatPlace::folder("/c"));
  EXPECT_EQ(folderEntries("/d", {}).size(), 1u);  // listed even when not approved
  EXPECT_TRUE(folderEntries(std::nullopt, {}).empty());
  // With no default, the approved folders keep their order.
  EXPECT_EQ(folderEntries(std::nullopt, {"/a", "/b"})[1].path, "/b");
}

TEST(FolderEntriesTest, TheFirstApprovedFolderBecomesTheDefaultPlace) {
  // Equal paths give the default place; a different or absent second path gives the folder itself.
  EXPECT_EQ(placeAfterApproval("/a", "/a"), workspace::ChatPlace::defaultFolder());
  EXPECT_EQ(placeAfterApproval("/a", "/b"), workspace::ChatPlace::folder("/a"));
  EXPECT_EQ(placeAfterApproval("/a", std::nullopt), workspace::ChatPlace::folder("/a"));
}

TEST(OfflineStatusTest, ThreeStates) {
  EXPECT_EQ(offlineState(true, 2), OfflineState::ready);
  EXPECT_EQ(offlineState(true, 0), OfflineState::noModel);
  // A server that is down outweighs the model count: three models still give serverNotRunning.
  EXPECT_EQ(offlineState(false, 3), OfflineState::serverNotRunning);
  EXPECT_FALSE(offlineShowsRetry(OfflineState::ready));
  EXPECT_TRUE(offlineShowsRetry(OfflineState::noModel));
  EXPECT_EQ(offlineStatusKey(OfflineState::serverNotRunning), "OFFLINE_MODE.OLLAMA_NOT_RUNNING");
}

}  // namespace
}  // namespace corvane::chatscreen
