/*
 * Exercises the in-memory list of desktop commands that belongs to a chat. Events are applied to
 * the list one by one: a state event inserts or replaces a command by id, and an output event
 * appends text to a listed command. Both the output of a command and the length of the list are
 * bounded, and a command waiting for approval survives the trimming.
 */
#include "chatrun/command_list.h"

#include <gtest/gtest.h>

namespace corvane::chatrun {
namespace {

using agent::CommandEvent;
using agent::CommandStatus;
using agent::DesktopCommand;

DesktopCommand command(std::string id, CommandStatus status, std::string output = {}) {
  DesktopCommand c;
  c.id = std::move(id);
  c.chatId = "chat";
  c.status = status;
  c.output = std::move(output);
  return c;
}

// The output starts exactly full, so ten new digits push out the ten oldest x characters and the
// size stays the same.
TEST(CommandList, OutputKeepsTheLastSeventyThousandCharacters) {
  std::vector<DesktopCommand> list{command("a", CommandStatus::running, std::string(kCommandOutputLimit, 'x'))};
  applyCommandEvent(list, CommandEvent::output("a", "0123456789"));
  ASSERT_EQ(list[0].output.size(), kCommandOutputLimit);
  EXPECT_TRUE(list[0].output.ends_with("xx0123456789"));
  // Output for a command that is not listed is dropped.
  applyCommandEvent(list, CommandEvent::output("b", "weg"));
  EXPECT_EQ(list.size(), 1u);
}

// The count is in code points, not bytes: the last two of the first string take five bytes, two
// for é and three for €.
TEST(CommandList, CutsNeverInsideACharacter) {
  EXPECT_EQ(lastCodePoints("a\xC3\xA9\xE2\x82\xAC", 2), "\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(lastCodePoints("\xF0\x9F\x98\x80z", 1), "z");
  EXPECT_EQ(lastCodePoints("kort", 10), "kort");
}

// Matching is by id, so the second state for "a" keeps its first position. Once it is queued,
// nothing in the list awaits approval.
TEST(CommandList, AStateReplacesItsCommandInPlaceOrIsAppended) {
  std::vector<DesktopCommand> list;
  applyCommandEvent(list, CommandEvent::state(command("a", CommandStatus::approval)));
  applyCommandEvent(list, CommandEvent::state(command("b", CommandStatus::running)));
  EXPECT_TRUE(awaitsApproval(list));
  applyCommandEvent(list, CommandEvent::state(command("a", CommandStatus::queued)));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, "a");
  EXPECT_EQ(list[0].status, CommandStatus::queued);
  EXPECT_FALSE(awaitsApproval(list));
}

// One waiting command plus kCommandsPerChat + 20 completed ones is 21 too many. The oldest
// completed ones, c0 to c20, are dropped, so c21 follows "waits" even though "waits" is the oldest
// entry.
TEST(CommandList, StaysBoundedAndKeepsWhatStillRunsOrWaits) {
  std::vector<DesktopCommand> list;
  applyCommandEvent(list, CommandEvent::state(command("waits", CommandStatus::approval)));
  for (std::size_t i = 0; i < kCommandsPerChat + 20; ++i) {
    applyCommandEvent(list, CommandEvent::state(command("c" + std::to_string(i), CommandStatus::completed,
                                                        std::string(1000, 'o'))));
  }
  ASSERT_EQ(list.size(), kCommandsPerChat);
  EXPECT_EQ(list.front().id, "waits");
  EXPECT_EQ(list[1].id, "c21");
  EXPECT_EQ(list.back().id, "c" + std::to_string(kCommandsPerChat + 19));
}

}  // namespace
}  // namespace corvane::chatrun
